{ TRACE: runs the unit PLW's tick handler on a virtual clock and prints the
  player's state after each tick, for the comparison with dezazur --trace.

    TRACE TUNE.PLW TICKS OUT.TXT    one tune
    TRACE @LIST.TXT                 one tune a line of the list: TUNE TICKS OUT

  The timer's interrupt is masked at the interrupt controller while a tune
  runs, so no real tick comes; each tick is an INT 1Ch, which enters the
  handler as the BIOS would, and the handler chains to the vector found
  before it. The tune is loaded as the exported program loads it
  (LoadPlimaMEMO), then linked and played. One line a tick:
    tick position ticks_left playing speed tone
  the tone in Hz, or "off". Exit code 0, or 1 when a file cannot be read. }
PROGRAM Trace;

USES PLW;

CONST
  HeaderSize = 15;

VAR
  Phases : PlimaTable;
  List : TEXT;
  Line : STRING;

FUNCTION Field(VAR S : STRING) : STRING;
VAR
  I : INTEGER;
BEGIN
  WHILE (Length(S) > 0) AND (S[1] = ' ') DO Delete(S, 1, 1);
  I := Pos(' ', S);
  IF I = 0 THEN I := Length(S) + 1;
  Field := Copy(S, 1, I - 1);
  Delete(S, 1, I);
END;

FUNCTION RunTune(CONST Name : STRING; Ticks : LONGINT; CONST OutName : STRING) : BOOLEAN;
VAR
  F : FILE;
  Header : ARRAY[1..HeaderSize] OF CHAR;
  Size, Count : LONGINT;
  Got : WORD;
  Tick : LONGINT;
  Out : TEXT;
  W : WORD;
BEGIN
  RunTune := FALSE;
  Assign(F, Name);
  {$I-} Reset(F, 1); {$I+}
  IF IOResult <> 0 THEN Exit;
  Size := FileSize(F);
  IF (Size < HeaderSize + 4) OR ((Size - HeaderSize) MOD 4 <> 0) THEN
  BEGIN
    Close(F);
    Exit;
  END;
  Count := (Size - HeaderSize) DIV 4 - 1;
  IF Count > 2000 THEN
  BEGIN
    Close(F);
    Exit;
  END;
  BlockRead(F, Header, HeaderSize, Got);
  FillChar(Phases, SizeOf(Phases), 0);
  BlockRead(F, Phases, (Count + 1) * 4, Got);
  Close(F);
  LoadPlimaMEMO(Count, Phases);
  Assign(Out, OutName);
  Rewrite(Out);
  Port[$21] := Port[$21] OR 1;
  LinkPlima(ON);
  SetPlima(ON);
  FOR Tick := 1 TO Ticks DO
  BEGIN
    ASM int 1Ch END;
    Write(Out, Tick, ' ', Position, ' ', TicksLeft, ' ', Ord(Playing), ' ', Speed, ' ');
    IF PlimaTone = 0 THEN WriteLn(Out, 'off') ELSE WriteLn(Out, PlimaTone);
  END;
  SetPlima(OFF);
  LinkPlima(OFF);
  Port[$21] := Port[$21] AND $FE;
  { Real ticks let through before going on: DOSBox hangs at the end of the
    program otherwise, after a tune that sounded, and at a fixed speed of
    about 1000 instructions a millisecond when the program ends at some
    moments of a tick. The first tick comes at once (it was pending while
    masked); after the second the program ends at the start of a tick. }
  W := MemW[$40 : $6C];
  WHILE MemW[$40 : $6C] = W DO ;
  W := MemW[$40 : $6C];
  WHILE MemW[$40 : $6C] = W DO ;
  Close(Out);
  RunTune := TRUE;
END;

FUNCTION RunLine(S : STRING) : BOOLEAN;
VAR
  Name, OutName : STRING;
  Ticks : LONGINT;
  Code : INTEGER;
BEGIN
  Name := Field(S);
  Val(Field(S), Ticks, Code);
  OutName := Field(S);
  RunLine := (Code = 0) AND RunTune(Name, Ticks, OutName);
END;

BEGIN
  IF (ParamCount = 1) AND (Copy(ParamStr(1), 1, 1) = '@') THEN
  BEGIN
    Assign(List, Copy(ParamStr(1), 2, 255));
    {$I-} Reset(List); {$I+}
    IF IOResult <> 0 THEN Halt(1);
    WHILE NOT Eof(List) DO
    BEGIN
      ReadLn(List, Line);
      IF Line <> '' THEN
        IF NOT RunLine(Line) THEN
        BEGIN
          WriteLn('TRACE: cannot run ', Line);
          Halt(1);
        END;
    END;
    Close(List);
  END
  ELSE IF ParamCount = 3 THEN
  BEGIN
    IF NOT RunLine(ParamStr(1) + ' ' + ParamStr(2) + ' ' + ParamStr(3)) THEN Halt(1);
  END
  ELSE
  BEGIN
    WriteLn('usage: TRACE TUNE.PLW TICKS OUT.TXT, or TRACE @LIST.TXT');
    Halt(2);
  END;
END.
