{ tonecmp: compares a recording of a tune with its render, tone by tone.
  A Linux tool of the DOS checks, built with the host's fpc.

    tonecmp RECORDING.wav RENDER.wav [MIN_TONES|all]

  Both are 16-bit PCM WAV files (the recording may be stereo: its first
  channel is read). A tone is read off the rising edges of the square wave,
  found with hysteresis (up through +30 % of the peak, down through -30 %):
  a run of periods that stay within 3 % of the run's first one is a tone,
  beginning at its first edge and lasting its periods, when it lasts 10 ms
  at least (the shortest tone of the player lasts a tick, 55 ms; shorter
  runs are the ringing at a switch); between tones lies silence. Neighbours of one pitch whose gap is shorter than two periods are
  one tone (a note that follows an equal one, or a restart of the timer).

  The first tone of both is their common start. The recording may end
  before the render does (the run was ended by a key): then its last tone
  was cut, and only its pitch and onset count. It may hold no tone more
  than the render. Every tone compared must agree in pitch within 0.5 % and
  in onset and length within max(8 ms, 2.5 periods). MIN_TONES "all" asks
  for every tone of the render.

  Prints one line per difference and a summary: tones compared, the worst
  pitch difference in per cent, the worst onset and length differences in
  ms. Exit 0 when everything agrees and at least MIN_TONES (default 1)
  tones were compared, 1 otherwise, 2 for a file that cannot be read. }
PROGRAM tonecmp;

{$MODE OBJFPC}{$H+}

USES SysUtils, Classes, Math;

TYPE
  TTone = RECORD
    Start, Stop, Hz : DOUBLE;  { seconds, seconds, Hz }
  END;
  TTones = ARRAY OF TTone;
  TSamples = ARRAY OF SMALLINT;

FUNCTION ReadWave(CONST Name : STRING; OUT Rate : LONGINT; OUT Data : TSamples) : BOOLEAN;
VAR
  S : TFileStream;
  Id : ARRAY[0..3] OF CHAR;
  Size, Pos, N, I : LONGWORD;
  Channels, Bits, Format : WORD;
  Raw : ARRAY OF SMALLINT;
  HaveFmt : BOOLEAN;
BEGIN
  Result := FALSE;
  Rate := 0;
  Data := NIL;
  IF NOT FileExists(Name) THEN Exit;
  S := TFileStream.Create(Name, fmOpenRead OR fmShareDenyNone);
  TRY
    IF S.Size < 44 THEN Exit;
    S.ReadBuffer(Id, 4);
    IF Id <> 'RIFF' THEN Exit;
    S.ReadBuffer(Size, 4);
    S.ReadBuffer(Id, 4);
    IF Id <> 'WAVE' THEN Exit;
    HaveFmt := FALSE;
    Channels := 1;
    Bits := 0;
    WHILE S.Position + 8 <= S.Size DO
    BEGIN
      S.ReadBuffer(Id, 4);
      S.ReadBuffer(Size, 4);
      Pos := S.Position;
      IF Id = 'fmt ' THEN
      BEGIN
        S.ReadBuffer(Format, 2);
        S.ReadBuffer(Channels, 2);
        S.ReadBuffer(Rate, 4);
        S.Seek(6, soCurrent);
        S.ReadBuffer(Bits, 2);
        HaveFmt := (Format = 1) AND (Bits = 16) AND (Channels >= 1);
      END
      ELSE IF Id = 'data' THEN
      BEGIN
        IF NOT HaveFmt THEN Exit;
        IF Pos + Size > S.Size THEN Size := S.Size - Pos;
        N := Size DIV (2 * Channels);
        SetLength(Raw, N * Channels);
        IF N > 0 THEN S.ReadBuffer(Raw[0], N * Channels * 2);
        SetLength(Data, N);
        FOR I := 0 TO N - 1 DO Data[I] := Raw[I * Channels];
        Result := N > 0;
        Exit;
      END;
      S.Position := Pos + Size + (Size AND 1);
    END;
  FINALLY
    S.Free;
  END;
END;

FUNCTION Tones(CONST V : TSamples; Rate : LONGINT; OUT LastEdge : DOUBLE) : TTones;
VAR
  Peak, I, N, First : LONGINT;
  Hi, Lo : DOUBLE;
  IsHigh : BOOLEAN;
  Edges : ARRAY OF DOUBLE;
  Period, P : DOUBLE;
  Count : LONGINT;
  T : TTone;

  PROCEDURE Push(CONST X : TTone);
  BEGIN
    N := Length(Result);
    { One pitch on both sides of a short gap: one tone. }
    IF (N > 0) AND (Abs(Result[N - 1].Hz - X.Hz) <= 0.005 * X.Hz)
      AND (X.Start - Result[N - 1].Stop < 2 / X.Hz) THEN
      Result[N - 1].Stop := X.Stop
    ELSE
    BEGIN
      SetLength(Result, N + 1);
      Result[N] := X;
    END;
  END;

BEGIN
  Result := NIL;
  LastEdge := 0;
  Peak := 0;
  FOR I := 0 TO High(V) DO
    IF Abs(LONGINT(V[I])) > Peak THEN Peak := Abs(LONGINT(V[I]));
  IF Peak = 0 THEN Exit;
  Hi := 0.3 * Peak;
  Lo := -0.3 * Peak;
  IsHigh := FALSE;
  Edges := NIL;
  FOR I := 1 TO High(V) DO
  BEGIN
    IF (NOT IsHigh) AND (V[I] > Hi) THEN
    BEGIN
      IsHigh := TRUE;
      { Where the wave crosses the threshold, between the two samples. }
      N := Length(Edges);
      SetLength(Edges, N + 1);
      IF V[I] <> V[I - 1] THEN
        Edges[N] := (I - 1 + (Hi - V[I - 1]) / (V[I] - V[I - 1])) / Rate
      ELSE
        Edges[N] := I / Rate;
    END
    ELSE IF IsHigh AND (V[I] < Lo) THEN
      IsHigh := FALSE;
  END;
  IF Length(Edges) < 2 THEN Exit;
  LastEdge := Edges[High(Edges)];
  First := 0;
  WHILE First < High(Edges) DO
  BEGIN
    Period := Edges[First + 1] - Edges[First];
    Count := 1;
    WHILE (First + Count < High(Edges)) DO
    BEGIN
      P := Edges[First + Count + 1] - Edges[First + Count];
      IF Abs(P - Period) > 0.03 * Period THEN Break;
      Inc(Count);
    END;
    T.Start := Edges[First];
    T.Hz := Count / (Edges[First + Count] - Edges[First]);
    T.Stop := Edges[First + Count] + 1 / T.Hz;
    { A few periods at a switch of pitch (the render's band-limited edges
      ring there) are no tone: the player's shortest lasts a tick, 55 ms. }
    IF (Count >= 2) AND (T.Stop - T.Start >= 0.01) THEN Push(T);
    First := First + Count;
  END;
END;

VAR
  RecRate, RenRate : LONGINT;
  RecData, RenData : TSamples;
  Rec, Ren : TTones;
  RecEnd, RenEnd, Shift, Tol, D, WorstHz, WorstOn, WorstLen : DOUBLE;
  I, Compared, Bad, MinTones : LONGINT;
  AllTones : BOOLEAN;
BEGIN
  IF ParamCount < 2 THEN
  BEGIN
    WriteLn(StdErr, 'usage: tonecmp RECORDING.wav RENDER.wav [MIN_TONES]');
    Halt(2);
  END;
  MinTones := 1;
  AllTones := (ParamCount >= 3) AND (ParamStr(3) = 'all');
  IF (ParamCount >= 3) AND NOT AllTones THEN MinTones := StrToIntDef(ParamStr(3), 1);
  IF NOT ReadWave(ParamStr(1), RecRate, RecData) THEN
  BEGIN
    WriteLn(StdErr, 'tonecmp: cannot read ', ParamStr(1), ' as a 16-bit WAV file');
    Halt(2);
  END;
  IF NOT ReadWave(ParamStr(2), RenRate, RenData) THEN
  BEGIN
    WriteLn(StdErr, 'tonecmp: cannot read ', ParamStr(2), ' as a 16-bit WAV file');
    Halt(2);
  END;
  Rec := Tones(RecData, RecRate, RecEnd);
  Ren := Tones(RenData, RenRate, RenEnd);
  IF (Length(Rec) = 0) OR (Length(Ren) = 0) THEN
  BEGIN
    WriteLn('no tones: the recording holds ', Length(Rec), ', the render ', Length(Ren));
    Halt(1);
  END;
  Shift := Rec[0].Start - Ren[0].Start;
  Compared := Min(Length(Rec), Length(Ren));
  IF AllTones THEN MinTones := Length(Ren);
  Bad := 0;
  WorstHz := 0;
  WorstOn := 0;
  WorstLen := 0;
  FOR I := 0 TO Compared - 1 DO
  BEGIN
    Tol := Max(0.008, 2.5 / Ren[I].Hz);
    D := Abs(Rec[I].Hz - Ren[I].Hz) / Ren[I].Hz * 100;
    WorstHz := Max(WorstHz, D);
    IF D > 0.5 THEN
    BEGIN
      WriteLn(Format('tone %d: %.2f Hz, the render %.2f Hz', [I + 1, Rec[I].Hz, Ren[I].Hz]));
      Inc(Bad);
    END;
    D := Abs(Rec[I].Start - Shift - Ren[I].Start);
    WorstOn := Max(WorstOn, D);
    IF D > Tol THEN
    BEGIN
      WriteLn(Format('tone %d (%.1f Hz): starts at %.4f s, the render at %.4f s',
        [I + 1, Ren[I].Hz, Rec[I].Start - Shift, Ren[I].Start]));
      Inc(Bad);
    END;
    { The recording's last tone, when the render goes on, was cut by the
      end of the run. }
    IF (I = Compared - 1) AND (Length(Rec) < Length(Ren)) THEN Break;
    D := Abs((Rec[I].Stop - Rec[I].Start) - (Ren[I].Stop - Ren[I].Start));
    WorstLen := Max(WorstLen, D);
    IF D > Tol THEN
    BEGIN
      WriteLn(Format('tone %d (%.1f Hz): lasts %.4f s, the render %.4f s',
        [I + 1, Ren[I].Hz, Rec[I].Stop - Rec[I].Start, Ren[I].Stop - Ren[I].Start]));
      Inc(Bad);
    END;
  END;
  IF Length(Rec) > Length(Ren) THEN
  BEGIN
    WriteLn(Format('%d tones more than the render, the first of %.1f Hz at %.3f s',
      [Length(Rec) - Length(Ren), Rec[Compared].Hz, Rec[Compared].Start - Shift]));
    Inc(Bad);
  END;
  IF Compared < MinTones THEN
  BEGIN
    WriteLn(Format('only %d tones compared, %d wanted', [Compared, MinTones]));
    Inc(Bad);
  END;
  WriteLn(Format('%d tones compared, worst pitch %.3f %%, onset %.1f ms, length %.1f ms',
    [Compared, WorstHz, WorstOn * 1000, WorstLen * 1000]));
  IF Bad > 0 THEN Halt(1);
END.
