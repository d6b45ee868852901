{ SPDX-License-Identifier: MIT }
{ PLW, the player unit for DOS programs: plays a table of phases through
  the PC speaker from the BIOS timer tick (interrupt 1Ch), in the background
  of whatever the program does, and shows its state in fixed cells of the
  text screen.

  Written for Turbo Pascal 7 and for Free Pascal in its TP mode (-Mtp), in
  the language both accept.

  A program loads a tune (LoadPlimaMEMO), links the player to the tick
  (LinkPlima(ON)) and plays it (SetPlima(ON)); SetPlima(OFF) and
  LinkPlima(OFF) end it. What the unit does to the machine while linked:
  - the tick vector 1Ch points into the program; the handler runs on every
    tick, then calls the handler that was there before;
  - timer channel 2 and port 61h sound the speaker;
  - the cells of row 2, columns 46-49, 58-61 and 75-78 (begin, end and
    position), and of row 4, columns 9-16, 28-31, 42-50 and 73-78 (link
    state, play state, speed, tick watch) are written straight into video
    memory (segment B800h, B000h on a monochrome adapter).
  LinkPlima(OFF) puts the old vector back; the program must call it before
  it ends. Should it end or stop with a run-time error while linked, the
  unit's exit procedure silences the speaker and puts the vector back.

  The player's state is public, as the program's own console reads it. Its
  register file is named Registers, as the Dos unit's record type is: a
  program that uses both writes Dos.Registers for the type. }
UNIT PLW;

{$R-,S-}
{$IFDEF FPC}
{$Q-}
{$ENDIF}

INTERFACE

TYPE
  { A far address: the tick vector. }
{$IFDEF FPC}
  FarAddress = FarPointer;
{$ELSE}
  FarAddress = POINTER;
{$ENDIF}
  { One phase of the music, 4 bytes: a note (Octave 1..6, Note 1..12,
    Duration in units) or, with Octave 0, a control phase (Note: register
    * 16 + code, Duration: the operand). }
  PlimaPhase = RECORD
    Octave   : BYTE;
    Note     : BYTE;
    Duration : WORD;
  END;
  PlimaTable = ARRAY[0..2000] OF PlimaPhase;
  PlimaTablePtr = ^PlimaTable;
  RepeatFrame = RECORD
    ReturnPos   : WORD;
    RepeatsLeft : WORD;
  END;

CONST
  ON  = TRUE;
  OFF = FALSE;

  HYPERFAST = 1;
  FAST      = 2;
  NORMAL    = 3;
  SLOW      = 4;
  SLOWEST   = 5;
  HYPERSLOW = 6;

VAR
  { The tune: entries 1..PhaseCount of the table. }
  PhaseTable  : PlimaTablePtr;
  PhaseCount  : WORD;
  { The player's state. }
  BeginPos    : WORD;
  EndPos      : WORD;
  Position    : WORD;
  TicksLeft   : WORD;
  Speed       : BYTE;
  RepeatStack : ARRAY[1..10] OF RepeatFrame;
  Registers   : ARRAY[1..15] OF BYTE;
  RepeatDepth : BYTE;
  OldTickVector : FarAddress;  { nil while unlinked }
  Playing     : BOOLEAN;
  { The segment of the text page the cells go to. }
  VideoSeg    : WORD;

{ Takes the tune from memory: Data holds entry 0, the Len phases and the end
  entry (IMData with IMLen, as the exported program declares them). The
  player is reset and stopped, its registers cleared. False, with nothing
  changed, when Len is above 2000. }
FUNCTION LoadPlimaMEMO(Len : WORD; VAR Data) : BOOLEAN;
{ ON: hooks the tick handler on interrupt 1Ch (once); OFF: puts the old
  vector back. The speaker and the play state stay as they are. }
PROCEDURE LinkPlima(State : BOOLEAN);
{ ON: plays; OFF: stops, the speaker silent. }
PROCEDURE SetPlima(State : BOOLEAN);
{ HYPERFAST..HYPERSLOW, from the next phase on; any other value changes
  nothing. }
PROCEDURE SetPlimaSpeed(NewSpeed : BYTE);
{ Stops, the whole tune as the range, position 0, speed NORMAL. }
PROCEDURE ResetPlima;
{ Back to just before the range's first phase; the rest stays. }
PROCEDURE RestartPlima;
{ The tone the speaker sounds now, in Hz; 0 while it is silent. }
FUNCTION PlimaTone : WORD;

IMPLEMENTATION

USES Dos;

CONST
  MaxPhases = 2000;
  { A cycle of control phases with nothing on it that takes time would keep
    one tick stepping for ever: after this many control phases the tick
    ends, silent, and the next tick steps on from there. }
  MaxControlSteps = 65536;
  { A tune's own control steps are a handful a tick; past this many the
    tick looks for a cycle of them, whose whole rounds change nothing. }
  CycleCheckFrom = 256;

  FreqTable : ARRAY[1..6, 1..12] OF WORD = (
    (65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 116, 123),
    (131, 138, 146, 155, 164, 174, 185, 196, 207, 219, 233, 246),
    (261, 277, 293, 310, 329, 348, 369, 391, 414, 439, 465, 493),
    (522, 553, 586, 621, 658, 697, 738, 782, 829, 878, 930, 985),
    (1044, 1106, 1172, 1242, 1315, 1394, 1476, 1564, 1657, 1756, 1860, 1971),
    (2088, 2212, 2344, 2483, 2631, 2787, 2953, 3128, 3314, 3512, 3720, 3942));

  SpeedNames : ARRAY[1..6] OF STRING[9] = (
    'HYPERFAST', 'FAST     ', 'NORMAL   ', 'SLOW     ', 'SLOWEST  ', 'HYPERSLOW');
  PlayStateText : ARRAY[BOOLEAN] OF STRING[4] = ('STOP', 'PLAY');

  { The watch: frame k has a full block (DBh) in cell k + 1, a medium shade
    (B1h) in the others, all yellow on blue (1Eh). }
  WatchBlock = $DB;
  WatchShade = $B1;
  WatchAttr  = $1E;
  NormalAttr = $07;
  HighAttr   = $0F;

  CodePause  = 0;
  CodeEndPlw = 1;
  CodeRepeat = 2;
  CodeEndRep = 3;
  CodeJmp    = 4;
  CodeSpeed  = 5;
  CodeMov    = 6;
  CodeInc    = 7;
  CodeDec    = 8;
  CodeJz     = 9;
  CodeJnz    = 10;

TYPE
  { What a control step reads and writes besides the cells; when it comes
    round again, the steps from there repeat it for ever. }
  ControlState = RECORD
    Pos    : WORD;
    Spd    : BYTE;
    Depth  : BYTE;
    Regs   : ARRAY[1..15] OF BYTE;
    Stack  : ARRAY[1..10] OF RepeatFrame;
  END;

VAR
  WatchFrame : BYTE;
  ToneHz     : WORD;
  ExitSave   : {$IFDEF FPC} CodePointer {$ELSE} POINTER {$ENDIF};
  { The tick's working state lies here, not on the stack: the handler runs
    on whatever stack the tick interrupted. }
  Steps      : LONGINT;
  CycleOn    : BOOLEAN;
  Skipped    : BOOLEAN;
  CycleLen   : LONGINT;
  CyclePower : LONGINT;
  Saved      : ControlState;
  Digits     : ARRAY[1..4] OF CHAR;

{ The speaker. }

PROCEDURE SpeakerOff;
BEGIN
  Port[$61] := Port[$61] AND $FC;
  ToneHz := 0;
END;

PROCEDURE SpeakerOn(Hz : WORD);
VAR
  Divisor : LONGINT;
BEGIN
  Divisor := 1193182 DIV Hz;
  IF Divisor > 65535 THEN Divisor := 65535;
  IF Divisor < 1 THEN Divisor := 1;
  Port[$43] := $B6;
  Port[$42] := Lo(WORD(Divisor));
  Port[$42] := Hi(WORD(Divisor));
  Port[$61] := Port[$61] OR 3;
  ToneHz := Hz;
END;

{ The cells: column c, row r at offset (r - 1) * 160 + (c - 1) * 2. }

PROCEDURE PutCell(Column, Row : BYTE; Ch : CHAR; Attr : BYTE);
BEGIN
  MemW[VideoSeg : (Row - 1) * 160 + (Column - 1) * 2] := Attr * 256 + Ord(Ch);
END;

PROCEDURE PutText(Column, Row : BYTE; CONST Text : STRING; Attr : BYTE);
VAR
  I : BYTE;
BEGIN
  FOR I := 1 TO Length(Text) DO
    PutCell(Column + I - 1, Row, Text[I], Attr);
END;

{ Value right-aligned in 4 characters with leading blanks, into Digits. }
PROCEDURE FourWide(Value : WORD);
VAR
  I : BYTE;
BEGIN
  Value := Value MOD 10000;
  FOR I := 4 DOWNTO 1 DO
  BEGIN
    IF (Value = 0) AND (I < 4) THEN
      Digits[I] := ' '
    ELSE
      Digits[I] := Chr(Ord('0') + Value MOD 10);
    Value := Value DIV 10;
  END;
END;

PROCEDURE ShowNumber(Column, Row : BYTE; Value : WORD);
VAR
  I : BYTE;
BEGIN
  FourWide(Value);
  FOR I := 1 TO 4 DO
    PutCell(Column + I - 1, Row, Digits[I], NormalAttr);
END;

PROCEDURE ShowPosition;
BEGIN
  ShowNumber(75, 2, Position);
END;

PROCEDURE ShowPlayState;
BEGIN
  PutText(28, 4, PlayStateText[Playing], HighAttr);
END;

PROCEDURE ShowSpeedName;
BEGIN
  IF (Speed >= HYPERFAST) AND (Speed <= HYPERSLOW) THEN
    PutText(42, 4, SpeedNames[Speed], HighAttr);
END;

PROCEDURE StepWatch;
VAR
  I : BYTE;
BEGIN
  WatchFrame := (WatchFrame + 1) MOD 8;
  FOR I := 0 TO 5 DO
    IF I = WatchFrame THEN
      PutCell(73 + I, 4, Chr(WatchBlock), WatchAttr)
    ELSE
      PutCell(73 + I, 4, Chr(WatchShade), WatchAttr);
END;

PROCEDURE ShowNumbers;
BEGIN
  ShowNumber(75, 2, Position);
  ShowNumber(46, 2, BeginPos);
  ShowNumber(58, 2, EndPos);
END;

PROCEDURE ClearRepeatStack;
VAR
  I : BYTE;
BEGIN
  RepeatDepth := 0;
  FOR I := 1 TO 10 DO
  BEGIN
    RepeatStack[I].ReturnPos := 0;
    RepeatStack[I].RepeatsLeft := 0;
  END;
END;

{ The tick. }

PROCEDURE ControlStep(Code, Reg : BYTE; Operand : WORD);
BEGIN
  CASE Code OF
    CodeRepeat:
      IF RepeatDepth < 10 THEN
      BEGIN
        Inc(RepeatDepth);
        RepeatStack[RepeatDepth].ReturnPos := Position;
        RepeatStack[RepeatDepth].RepeatsLeft := Operand;
      END;
    CodeEndRep:
      IF RepeatDepth > 0 THEN
      BEGIN
        IF RepeatStack[RepeatDepth].RepeatsLeft > 0 THEN
        BEGIN
          Dec(RepeatStack[RepeatDepth].RepeatsLeft);
          Position := RepeatStack[RepeatDepth].ReturnPos;
        END
        ELSE
          Dec(RepeatDepth);
      END;
    CodeJmp:
      { A jump sets Position one before its target: the next step
        advances first. }
      IF Operand = 0 THEN
        Position := 0
      ELSE IF Operand <= PhaseCount THEN
        Position := Operand - 1;
    CodeSpeed:
      BEGIN
        IF (Operand >= HYPERFAST) AND (Operand <= HYPERSLOW) THEN
          Speed := Operand;
        ShowSpeedName;
      END;
    { Register number 0 is never compiled: its operations do nothing. }
    CodeMov:
      IF Reg <> 0 THEN Registers[Reg] := Lo(Operand);
    CodeInc:
      IF Reg <> 0 THEN Registers[Reg] := (Registers[Reg] + 1) AND $FF;
    CodeDec:
      IF Reg <> 0 THEN Registers[Reg] := (Registers[Reg] + 255) AND $FF;
    CodeJz:
      IF (Reg <> 0) AND (Registers[Reg] = 0) THEN Position := Operand - 1;
    CodeJnz:
      IF (Reg <> 0) AND (Registers[Reg] <> 0) THEN Position := Operand - 1;
  END;
END;

PROCEDURE TakeState(VAR S : ControlState);
BEGIN
  S.Pos := Position;
  S.Spd := Speed;
  S.Depth := RepeatDepth;
  Move(Registers, S.Regs, SizeOf(Registers));
  Move(RepeatStack, S.Stack, SizeOf(RepeatStack));
END;

{ The state now against the one saved, read where it lies: no copy a step.
  The position differs on most steps of a cycle and is looked at first. }
FUNCTION SameAsSaved : BOOLEAN;
VAR
  I : BYTE;
BEGIN
  SameAsSaved := FALSE;
  IF (Saved.Pos <> Position) OR (Saved.Spd <> Speed) OR (Saved.Depth <> RepeatDepth) THEN Exit;
  FOR I := 1 TO 15 DO
    IF Saved.Regs[I] <> Registers[I] THEN Exit;
  FOR I := 1 TO 10 DO
    IF (Saved.Stack[I].ReturnPos <> RepeatStack[I].ReturnPos)
      OR (Saved.Stack[I].RepeatsLeft <> RepeatStack[I].RepeatsLeft) THEN Exit;
  SameAsSaved := TRUE;
END;

{ After a control step past CycleCheckFrom: Brent's method, the state kept
  at every power of two of steps and compared with each state after it.
  Once a cycle's length is known, the whole rounds that still fit into the
  tick's steps are skipped: the state after them is the state now, and
  every cell a round writes (the speed name) holds what the last one wrote.
  Where the search starts changes nothing but its cost: from a state that
  comes round the tick's last state is the same whichever round is found. }
PROCEDURE LookForCycle;
BEGIN
  IF NOT CycleOn THEN
  BEGIN
    CycleOn := TRUE;
    TakeState(Saved);
    CyclePower := 1;
    CycleLen := 0;
    Exit;
  END;
  Inc(CycleLen);
  IF SameAsSaved THEN
  BEGIN
    Steps := Steps + (MaxControlSteps - Steps) DIV CycleLen * CycleLen;
    Skipped := TRUE;
  END
  ELSE IF CycleLen = CyclePower THEN
  BEGIN
    TakeState(Saved);
    CyclePower := CyclePower * 2;
    CycleLen := 0;
  END;
END;

{ The phase at a position: a range set beyond the table reads like the zero
  entries above PhaseCount. }
PROCEDURE ReadPhase(Pos : WORD; VAR P : PlimaPhase);
BEGIN
  IF Pos <= MaxPhases THEN
    P := PhaseTable^[Pos]
  ELSE
  BEGIN
    P.Octave := 0;
    P.Note := 0;
    P.Duration := 0;
  END;
END;

{ The smallest loops that run a long time without their state coming round,
  carried out whole instead of step by step (the same loops as the Linux
  player's, and one more): an empty repeat block (its ENDREP right after
  its REPEAT), a count to zero (INC or DEC Xr, then JNZ Xr back onto it) and
  a count that never ends (INC or DEC Xr, then JNZ Xs back onto it, Xs not
  zero and untouched). Called at the position p the step has just advanced
  to, before its phase is carried out, where the loop's last round began at
  p - 1. Carries out whole rounds, each ending here again, no more of them
  than Budget steps hold, and returns the steps they take (0: no such loop
  here). What they leave is what single steps leave: only the frame's count
  or the register changes. }
FUNCTION RunSmallLoop(Code : BYTE; Operand : WORD; Reg : BYTE; Budget : LONGINT) : LONGINT;
VAR
  P : WORD;
  Before : PlimaPhase;
  BeforeCode, BeforeReg : BYTE;
  Rounds : LONGINT;
BEGIN
  RunSmallLoop := 0;
  P := Position;
  { The advance from p - 1 comes here. }
  IF (P < 1) OR (P - 1 >= EndPos) THEN Exit;
  IF Code = CodeEndRep THEN
  BEGIN
    IF RepeatDepth = 0 THEN Exit;
    IF RepeatStack[RepeatDepth].ReturnPos <> P - 1 THEN Exit;
    { A round: ENDREP loops back to p - 1, the advance comes here again. }
    Rounds := RepeatStack[RepeatDepth].RepeatsLeft;
    IF Rounds > Budget THEN Rounds := Budget;
    Dec(RepeatStack[RepeatDepth].RepeatsLeft, WORD(Rounds));
    RunSmallLoop := Rounds;
    Exit;
  END;
  IF Code <> CodeJnz THEN Exit;
  IF (Reg = 0) OR (Operand <> P - 1) OR (P < 2) OR (P - 2 >= EndPos) THEN Exit;
  ReadPhase(P - 1, Before);
  IF Before.Octave <> 0 THEN Exit;
  BeforeCode := Before.Note AND $0F;
  BeforeReg := Before.Note SHR 4;
  IF ((BeforeCode <> CodeInc) AND (BeforeCode <> CodeDec)) OR (BeforeReg = 0) THEN Exit;
  { A round: JNZ jumps to p - 2, the advance reaches the INC or DEC at p - 1,
    which moves its register by one, and the next advance comes here again;
    the rounds go on until the register JNZ reads is 0. }
  IF BeforeReg = Reg THEN
  BEGIN
    IF BeforeCode = CodeInc THEN
      Rounds := (256 - Registers[Reg]) MOD 256
    ELSE
      Rounds := Registers[Reg];
    IF Rounds > Budget DIV 2 THEN Rounds := Budget DIV 2;
  END
  ELSE IF Registers[Reg] <> 0 THEN
    Rounds := Budget DIV 2
  ELSE
    Exit;
  IF BeforeCode = CodeInc THEN
    Registers[BeforeReg] := (Registers[BeforeReg] + Rounds) AND $FF
  ELSE
    Registers[BeforeReg] := (Registers[BeforeReg] + 256 - Rounds MOD 256) AND $FF;
  RunSmallLoop := 2 * Rounds;
END;

{ The ticks of a phase that takes time, at the speed now. }
PROCEDURE CountTicks(Duration : WORD);
BEGIN
  TicksLeft := WORD(LONGINT(Speed) * Duration);
END;

{ The phase steps of a tick whose phase has run out, until a phase ends
  the tick. True when the tick goes on to count that phase's first tick;
  false when TicksLeft stays 0: after the end phase (so that playing on
  goes straight to the next phase) and after the step limit. A control
  phase sets no TicksLeft: the next phase or the end of the tick does. }
FUNCTION StepPhases : BOOLEAN;
VAR
  Code : BYTE;
  Phase : PlimaPhase;
  Run : LONGINT;
BEGIN
  Steps := 0;
  CycleOn := FALSE;
  Skipped := FALSE;
  WHILE TRUE DO
  BEGIN
    IF Position >= EndPos THEN
      Position := BeginPos
    ELSE
      Inc(Position);
    ReadPhase(Position, Phase);
    IF Phase.Octave <> 0 THEN
    BEGIN
      CountTicks(Phase.Duration);
      { A note outside the table, which only a hand-made tune holds, is
        silent for its length. }
      IF (Phase.Octave <= 6) AND (Phase.Note >= 1) AND (Phase.Note <= 12) THEN
        SpeakerOn(FreqTable[Phase.Octave, Phase.Note]);
      StepPhases := TRUE;
      Exit;
    END;
    Code := Phase.Note AND $0F;
    CASE Code OF
      CodePause:
        BEGIN
          CountTicks(Phase.Duration);
          SpeakerOff;
          StepPhases := TRUE;
          Exit;
        END;
      CodeEndPlw:
        BEGIN
          Playing := OFF;
          SpeakerOff;
          ShowPlayState;
          TicksLeft := 0;
          StepPhases := FALSE;
          Exit;
        END;
      CodeRepeat..CodeJnz:
        BEGIN
          IF (Code = CodeEndRep) OR (Code = CodeJnz) THEN
          BEGIN
            Run := RunSmallLoop(Code, Phase.Duration, Phase.Note SHR 4, MaxControlSteps - Steps);
            IF Run <> 0 THEN
            BEGIN
              Steps := Steps + Run;
              CycleOn := FALSE;  { its count of steps starts again from here }
              IF Steps >= MaxControlSteps THEN
              BEGIN
                { The last step was the round's last, which left the
                  position where the round began. }
                Dec(Position);
                TicksLeft := 0;
                StepPhases := FALSE;
                Exit;
              END;
            END;
          END;
          ControlStep(Code, Phase.Note SHR 4, Phase.Duration);
          Inc(Steps);
          IF (NOT Skipped) AND (Steps >= CycleCheckFrom) THEN LookForCycle;
          IF Steps >= MaxControlSteps THEN
          BEGIN
            TicksLeft := 0;
            StepPhases := FALSE;
            Exit;
          END;
        END;
    ELSE
      { 11..15: a silent phase of its length. }
      CountTicks(Phase.Duration);
      StepPhases := TRUE;
      Exit;
    END;
  END;
END;

PROCEDURE CallOldTick;
BEGIN
  ASM
    pushf
    call dword ptr [OldTickVector]
  END;
END;

PROCEDURE TickHandler; INTERRUPT;
BEGIN
  IF NOT Playing THEN
    SpeakerOff
  ELSE IF TicksLeft <> 0 THEN
    Dec(TicksLeft)
  ELSE
  BEGIN
    SpeakerOff;  { the phase that has just run out ends here }
    IF StepPhases THEN Dec(TicksLeft);
    ShowPosition;
  END;
  StepWatch;
  CallOldTick;
END;

{ The controls. }

PROCEDURE LinkPlima(State : BOOLEAN);
VAR
  Old : FarAddress;
BEGIN
  IF State THEN
  BEGIN
    IF OldTickVector = NIL THEN
    BEGIN
      { No tick may find the handler installed with OldTickVector nil. }
      ASM cli END;
      GetIntVec($1C, Old);
      OldTickVector := Old;
      SetIntVec($1C, Ptr(Seg(TickHandler), Ofs(TickHandler)));
      ASM sti END;
    END;
    PutText(9, 4, 'LINKED  ', HighAttr);
  END
  ELSE
  BEGIN
    IF OldTickVector <> NIL THEN
    BEGIN
      ASM cli END;
      SetIntVec($1C, OldTickVector);
      ASM sti END;
      { Cleared only now, when the handler can no longer be entered. }
      OldTickVector := NIL;
    END;
    PutText(9, 4, 'UNLINKED', HighAttr);
  END;
END;

PROCEDURE SetPlima(State : BOOLEAN);
BEGIN
  Playing := State;
  IF NOT State THEN SpeakerOff;
  PutText(28, 4, PlayStateText[State], HighAttr);
END;

PROCEDURE SetPlimaSpeed(NewSpeed : BYTE);
BEGIN
  IF (NewSpeed < HYPERFAST) OR (NewSpeed > HYPERSLOW) THEN Exit;
  Speed := NewSpeed;
  ShowSpeedName;
END;

PROCEDURE ResetPlima;
BEGIN
  SetPlima(OFF);
  BeginPos := 1;
  EndPos := PhaseCount;
  Position := 0;
  TicksLeft := 0;
  SetPlimaSpeed(NORMAL);
  ShowNumbers;
  ClearRepeatStack;
END;

PROCEDURE RestartPlima;
BEGIN
  Position := BeginPos - 1;
  TicksLeft := 0;
  ShowNumbers;
  ClearRepeatStack;
END;

FUNCTION PlimaTone : WORD;
BEGIN
  PlimaTone := ToneHz;
END;

FUNCTION LoadPlimaMEMO(Len : WORD; VAR Data) : BOOLEAN;
VAR
  Last, I : WORD;
BEGIN
  LoadPlimaMEMO := FALSE;
  IF Len > MaxPhases THEN Exit;
  SetPlima(OFF);
  Last := Len;
  IF Len < MaxPhases THEN Last := Len + 1;  { the end entry too, when it fits }
  FillChar(PhaseTable^, SizeOf(PlimaTable), 0);
  FOR I := 1 TO Last DO
    PhaseTable^[I] := PlimaTable(Data)[I];
  PhaseCount := Len;
  FOR I := 1 TO 15 DO Registers[I] := 0;
  ResetPlima;
  LoadPlimaMEMO := TRUE;
END;

{ The unit's exit procedure: a program that ends (or stops with a run-time
  error) while linked must not leave the tick vector pointing into memory
  that DOS takes back, nor the speaker sounding. }
{$F+}
PROCEDURE PlimaExit;
BEGIN
  ExitProc := ExitSave;
  Playing := OFF;
  SpeakerOff;
  IF OldTickVector <> NIL THEN
  BEGIN
    ASM cli END;
    SetIntVec($1C, OldTickVector);
    ASM sti END;
    OldTickVector := NIL;
  END;
END;
{$F-}

FUNCTION DisplayMode : BYTE;
VAR
  R : Dos.Registers;
BEGIN
  R.AX := $0F00;
  Intr($10, R);
  DisplayMode := R.AL;
END;

BEGIN
  { The text page: a monochrome adapter (mode 7) has it at B000h. }
  IF DisplayMode = 7 THEN VideoSeg := $B000 ELSE VideoSeg := $B800;
  OldTickVector := NIL;
  Playing := OFF;
  PhaseCount := 0;
  EndPos := 0;
  BeginPos := 1;
  Speed := NORMAL;
  WatchFrame := 1;
  ToneHz := 0;
  { Timer channel 2 set once, the speaker's gate left off: some speakers
    (DOSBox's among them) start their first tone late otherwise. }
  Port[$61] := Port[$61] AND $FC;
  Port[$43] := $B6;
  Port[$42] := Lo(1193);
  Port[$42] := Hi(1193);
  ResetPlima;
  New(PhaseTable);
  FillChar(PhaseTable^, SizeOf(PlimaTable), 0);
  ExitSave := ExitProc;
  ExitProc := @PlimaExit;
END.
