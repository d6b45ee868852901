{ RUN: starts a DOS program and ends it with a key after a number of timer
  ticks, for the checks of exported programs in DOSBox.

    RUN WAIT|GO TICKS PROGRAM [PAGES]

  WAIT first waits for a key (the checks start DOSBox's sound capture, then
  press it), GO starts at once. RUN hooks the timer tick (interrupt 1Ch)
  before the program starts, so a program that hooks the tick itself runs
  its handler before RUN's; TICKS ticks after the start RUN puts a key into
  the BIOS keyboard buffer. With PAGES, the text page of the last two ticks
  before the key (4000 bytes each, from B800h) goes to that file. A key
  the program left in the keyboard buffer, which DOS would read next, is
  reported. Exit code: the program's, or 3 when it could not be started. }
PROGRAM Run;

USES Dos;

VAR
  OldTick  : {$IFDEF FPC} FarPointer {$ELSE} POINTER {$ENDIF};
  Ticks    : LONGINT;
  KeyAt    : LONGINT;
  Pages    : ARRAY[0..1, 0..1999] OF WORD;
  Code     : INTEGER;
  F        : FILE;
  Page     : BYTE;
  Cell     : WORD;

PROCEDURE CallOldTick;
BEGIN
  ASM
    pushf
    call dword ptr [OldTick]
  END;
END;

PROCEDURE PutKey;
VAR
  Tail, Next : WORD;
BEGIN
  Tail := MemW[$40 : $1C];
  Next := Tail + 2;
  IF Next >= MemW[$40 : $82] THEN Next := MemW[$40 : $80];
  IF Next = MemW[$40 : $1A] THEN Exit;  { full }
  MemW[$40 : Tail] := $3920;  { the space bar }
  MemW[$40 : $1C] := Next;
END;

PROCEDURE TickHandler; INTERRUPT;
BEGIN
  Inc(Ticks);
  IF (Ticks = KeyAt - 1) OR (Ticks = KeyAt) THEN
  BEGIN
    Page := Ticks - KeyAt + 1;
    FOR Cell := 0 TO 1999 DO
      Pages[Page, Cell] := MemW[$B800 : Cell * 2];
  END;
  IF Ticks = KeyAt THEN PutKey;
  CallOldTick;
END;

FUNCTION WaitKey : BOOLEAN;
VAR
  R : Registers;
BEGIN
  R.AX := 0;
  Intr($16, R);
  WaitKey := TRUE;
END;

BEGIN
  IF ParamCount < 3 THEN
  BEGIN
    WriteLn('usage: RUN WAIT|GO TICKS PROGRAM [PAGES]');
    Halt(2);
  END;
  Val(ParamStr(2), KeyAt, Code);
  IF (Code <> 0) OR (KeyAt < 2) THEN Halt(2);
  IF ParamStr(1) = 'WAIT' THEN WaitKey;
  Ticks := 0;
  GetIntVec($1C, OldTick);
  SetIntVec($1C, Ptr(Seg(TickHandler), Ofs(TickHandler)));
  Exec(ParamStr(3), '');
  SetIntVec($1C, OldTick);
  IF DosError <> 0 THEN
  BEGIN
    WriteLn('RUN: cannot start ', ParamStr(3), ': DOS error ', DosError);
    Halt(3);
  END;
  IF MemW[$40 : $1A] <> MemW[$40 : $1C] THEN
    WriteLn('RUN: ', ParamStr(3), ' left a key in the keyboard buffer');
  IF ParamCount >= 4 THEN
  BEGIN
    Assign(F, ParamStr(4));
    Rewrite(F, 1);
    BlockWrite(F, Pages, SizeOf(Pages));
    Close(F);
  END;
  Halt(DosExitCode);
END.
