{ gentunes: writes random compiled tunes (.PLW files) for the comparison of
  the DOS unit's tick handler with dezazur --trace. A Linux tool of the DOS
  checks, built with the host's fpc.

    gentunes DIR COUNT SEED

  Writes DIR/G0001.PLW ... : each a PLIMAFILE 1.10 header and 1..60 phases
  of every kind the handler reads, the odd ones included: notes (now and
  then an octave or note outside the table), pauses, the end phase, REPEAT
  and ENDREP (nested, unbalanced, deeper than ten), jumps inside and past
  the table, SPEED with operands outside 1..6, the register operations on
  registers 0..15 with values above 255, the codes 11..15, and lengths of
  0 (a phase of 65536 ticks) or large enough to wrap the product. Control
  phases far outnumber notes in some tunes, so cycles with nothing that
  takes time occur too. }
PROGRAM gentunes;

{$MODE OBJFPC}{$H+}

USES SysUtils, Classes;

VAR
  Dir : STRING;
  Count, Seed, T, I, N, Kind, ControlBias : LONGINT;
  S : TFileStream;
  Phase : ARRAY[0..3] OF BYTE;
  Duration : LONGINT;

FUNCTION Pick(Lo, Hi : LONGINT) : LONGINT;
BEGIN
  Pick := Lo + Random(Hi - Lo + 1);
END;

FUNCTION Length16 : LONGINT;
BEGIN
  CASE Random(20) OF
    0: Length16 := 0;
    1: Length16 := Pick(10000, 65535);
  ELSE
    Length16 := Pick(1, 6);
  END;
END;

PROCEDURE Put(Octave, Note : BYTE; Dur : LONGINT);
BEGIN
  Phase[0] := Octave;
  Phase[1] := Note;
  Phase[2] := Dur AND $FF;
  Phase[3] := (Dur SHR 8) AND $FF;
  S.WriteBuffer(Phase, 4);
END;

CONST
  Header : STRING[15] = #9'PLIMAFILE'#4'1.10';

BEGIN
  IF ParamCount <> 3 THEN
  BEGIN
    WriteLn(StdErr, 'usage: gentunes DIR COUNT SEED');
    Halt(2);
  END;
  Dir := ParamStr(1);
  Count := StrToInt(ParamStr(2));
  Seed := StrToInt(ParamStr(3));
  RandSeed := Seed;
  FOR T := 1 TO Count DO
  BEGIN
    S := TFileStream.Create(Format('%s/G%.4d.PLW', [Dir, T]), fmCreate);
    TRY
      S.WriteBuffer(Header[1], 15);
      Put(0, 0, 0);
      N := Pick(1, 60);
      ControlBias := Random(3);  { 0: mostly notes ... 2: mostly control }
      FOR I := 1 TO N DO
      BEGIN
        Kind := Random(100);
        IF Kind < 40 - ControlBias * 15 THEN
        BEGIN
          IF Random(25) = 0 THEN
            Put(Pick(1, 7), Pick(0, 13), Length16)
          ELSE
            Put(Pick(1, 6), Pick(1, 12), Length16);
        END
        ELSE IF Kind < 50 - ControlBias * 15 THEN
          Put(0, 0, Length16)                                   { pause }
        ELSE IF Kind < 52 THEN
          Put(0, 1, 0)                                          { ENDPLW }
        ELSE IF Kind < 60 THEN
          Put(0, 2, Pick(0, 3))                                 { REPEAT }
        ELSE IF Kind < 68 THEN
          Put(0, 3, 0)                                          { ENDREP }
        ELSE IF Kind < 73 THEN
          Put(0, 4, Pick(0, N + 2))                             { JMP }
        ELSE IF Kind < 77 THEN
          Put(0, 5, Pick(0, 7))                                 { SPEED }
        ELSE IF Kind < 82 THEN
          Put(0, Pick(0, 3) * 16 + 6, Pick(0, 300))             { MOV }
        ELSE IF Kind < 87 THEN
          Put(0, Pick(0, 3) * 16 + 7, 0)                        { INC }
        ELSE IF Kind < 92 THEN
          Put(0, Pick(0, 3) * 16 + 8, 0)                        { DEC }
        ELSE IF Kind < 98 THEN
          Put(0, Pick(0, 3) * 16 + Pick(9, 10), Pick(0, N + 2)) { JZ, JNZ }
        ELSE
          Put(0, Pick(0, 15) * 16 + Pick(11, 15), Length16);    { undefined }
      END;
    FINALLY
      S.Free;
    END;
  END;
END.
