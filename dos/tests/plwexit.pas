{ PLWEXIT: what a program leaves of the machine when it ends linked.

    PLWEXIT V    prints the tick vector (interrupt 1Ch) and whether the
                 speaker's gate is open
    PLWEXIT H    links and plays a tone, then ends with Halt(3), linked
    PLWEXIT R    the same, but ends with a run-time error (201)
    PLWEXIT Z    the same, but divides by zero (run-time error 200)
    PLWEXIT C    the same, but ends by Ctrl-Break (INT 23h, as DOS calls
                 it when it sees the key)

  Run V before and after H or R: the vector must be the one before, the
  speaker off. }
PROGRAM PlwExit;

USES Dos, PLW;

CONST
  Tune : ARRAY[0..2] OF PlimaPhase = (
    (Octave: 0; Note: 0; Duration: 0),
    (Octave: 4; Note: 10; Duration: 100),
    (Octave: 0; Note: 1; Duration: 0));

VAR
  V : {$IFDEF FPC} FarPointer {$ELSE} POINTER {$ENDIF};
  W, Zero : WORD;
  I : INTEGER;
  R : Dos.Registers;

BEGIN
  IF ParamStr(1) = 'V' THEN
  BEGIN
    GetIntVec($1C, V);
    WriteLn(Seg(V^), ':', Ofs(V^), ' speaker ', Port[$61] AND 3);
    Halt(0);
  END;
  LoadPlimaMEMO(1, Tune);
  LinkPlima(ON);
  SetPlima(ON);
  { Two ticks, so that the tone sounds. }
  FOR I := 1 TO 2 DO
  BEGIN
    W := MemW[$40 : $6C];
    WHILE MemW[$40 : $6C] = W DO ;
  END;
  IF ParamStr(1) = 'R' THEN RunError(201);
  IF ParamStr(1) = 'Z' THEN
  BEGIN
    Zero := Length(ParamStr(2));  { 0, unknown to the compiler }
    W := W DIV Zero;
    WriteLn('not stopped: ', W);
  END;
  IF ParamStr(1) = 'C' THEN
  BEGIN
    Intr($23, R);
    WriteLn('not stopped');
  END;
  Halt(3);
END.
