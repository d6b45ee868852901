(***************************************************************************)
(*                                                                         *)
(*  Plima data from file ONE.MUS                                           *)
(*                                                                         *)
(*  Compiled with DEZAZUR, the Plima_List_Compiler v1.10                   *)
(*           for The PLIMA    Unit, v1.10                                  *)
(*                                                                         *)
(***************************************************************************)

USES PLW, CRT;

CONST
  IMLen  : WORD = 1;

  IMData : ARRAY[0..2] OF PlimaPhase = (
           (Octave: 0; Note:   0; Duration:   0), (Octave: 0; Note:   1; Duration:   0), 
           (Octave: 0; Note:   1; Duration:   0));

VAR
  Key : CHAR;

BEGIN
  ClrScr;
  WriteLn('Playing ONE.MUS.......');
  GotoXY(1,3);      (* Rows 2 and 4 hold the player's state *)
  WriteLn('See this source to learn how to include your music into your program.');
  GotoXY(1,5);
  WriteLn('Hit the [ANYKEY] to quit....');
  LoadPlimaMEMO(IMLen, IMData);
  LinkPlima(ON);    (* Chaining in the Ticker Interrupt *)
  SetPlima(ON);     (* Start playing *)
  Window(40,5,60,15);
  REPEAT
    Write('* JUKEBOX * ');
    Delay(50);
  UNTIL KeyPressed;
  Key := ReadKey;   (* The key read, both halves of an extended one, *)
  IF Key = #0 THEN Key := ReadKey;  (* so that DOS does not get it *)
  Window(1,1,80,25);
  GotoXY(1,16);
  SetPlima(OFF);    (* Stop playing for security *)
  LinkPlima(OFF);   (* Unchain from the interrupt. VERY IMPORTANT !!!! *)
END.
