(***************************************************************************)
(*                                                                         *)
(*  Plima data from file A:\X.Y\TUNE                                       *)
(*                                                                         *)
(*  Compiled with DEZAZUR, the Plima_List_Compiler v1.10                   *)
(*           for The PLIMA    Unit, v1.10                                  *)
(*                                                                         *)
(***************************************************************************)

USES PLW, CRT;

CONST
  IMLen  : WORD = 2;

  IMData : ARRAY[0..3] OF PlimaPhase = (
           (Octave: 0; Note:   0; Duration:   0), (Octave: 3; Note:  10; Duration:   4), 
           (Octave: 0; Note:   1; Duration:   0), (Octave: 0; Note:   1; Duration:   0));

BEGIN
  ClrScr;
  WriteLn('Playing A:\X.Y\TUNE.......');
  WriteLn('See this source to learn how to include your music into your program.');
  WriteLn('Hit the [ANYKEY] to quit....');
  LoadPlimaMEMO(IMLen, IMData);
  LinkPlima(ON);    (* Chaining in the Ticker Interrupt *)
  SetPlima(ON);     (* Start playing *)
  Window(40,5,60,15);
  REPEAT
    Write('* JUKEBOX * ');
    Delay(50);
  UNTIL KeyPressed;
  Window(1,1,80,25);
  GotoXY(1,4);
  SetPlima(OFF);    (* Stop playing for security *)
  LinkPlima(OFF);   (* Unchain from the interrupt. VERY IMPORTANT !!!! *)
END.
