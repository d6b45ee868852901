{ The player unit's interface as the exported example program uses it, with
  empty bodies: enough for a Pascal compiler to check the export, nothing
  that plays. The entries of IMData are records of two bytes and a word, four
  bytes each, as in the compiled music. }
UNIT PLW;

INTERFACE

TYPE
  PlimaPhase = RECORD
    Octave, Note : BYTE;
    Duration     : WORD;
  END;

CONST
  ON  = TRUE;
  OFF = FALSE;

{ Takes the music from memory: Len phases after the fixed entry 0. The array
  is untyped, as its bounds differ from tune to tune. }
PROCEDURE LoadPlimaMEMO(Len : WORD; VAR Data);
PROCEDURE LinkPlima(State : BOOLEAN);
PROCEDURE SetPlima(State : BOOLEAN);

IMPLEMENTATION

PROCEDURE LoadPlimaMEMO(Len : WORD; VAR Data);
BEGIN
END;

PROCEDURE LinkPlima(State : BOOLEAN);
BEGIN
END;

PROCEDURE SetPlima(State : BOOLEAN);
BEGIN
END;

END.
