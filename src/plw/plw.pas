{ The player unit PLW for Free Pascal programs: the tick player of DEZAZUR
  by its own names, over the player library (plw.h tells each call in full).

  A program loads a tune (LoadPlimaMEMO from an array of phases, as the
  exported example program does, or LoadPlimaFile from a .PLW file), links
  the player to the timer tick with LinkPlima(ON) and plays with
  SetPlima(ON); SetPlima(OFF) and LinkPlima(OFF) end it. The library opens
  the sound device while linked and, should a program end still linked,
  stops, unlinks and silences everything at its exit.

  The library is linked by its full path (plw_link.inc, written when the unit
  is built or installed), so a program finds it at run time wherever it is
  started, with no search path set. }
UNIT PLW;

{$MODE FPC}

INTERFACE

{$I plw_link.inc}

TYPE
  { One phase of the music, 4 bytes: a note (Octave 1..6, Note 1..12) or,
    with Octave 0, a control phase. }
  PlimaPhase = PACKED RECORD
    Octave, Note : BYTE;
    Duration     : WORD;
  END;

{$PACKRECORDS C}
  { What the player does now (GetPlimaStatus). }
  PlimaStatus = RECORD
    Playing, Linked : BOOLEAN;
    Speed           : BYTE;
    Position        : WORD;
    BeginPos        : WORD;
    EndPos          : WORD;
  END;
{$PACKRECORDS DEFAULT}

CONST
  ON  = TRUE;
  OFF = FALSE;

  HYPERFAST = 1;
  FAST      = 2;
  NORMAL    = 3;
  SLOW      = 4;
  SLOWEST   = 5;
  HYPERSLOW = 6;

{ Takes the tune from memory: Data is entry 0, the Len phases and the end
  entry, as IMData with IMLen. False when Len is above 2000. }
FUNCTION LoadPlimaMEMO(Len : LONGWORD; CONST Data) : BOOLEAN; cdecl;
  external name 'LoadPlimaMEMO';
{ Takes the tune from a .PLW file; false, with nothing changed, when the
  file is no whole PLIMAFILE 1.10 file. }
FUNCTION LoadPlimaFile(Path : PCHAR) : BOOLEAN; cdecl;
  external name 'LoadPlimaFile';
{ ON: hooks the player on the timer tick; OFF: unhooks it. }
PROCEDURE LinkPlima(State : BOOLEAN); cdecl; external name 'LinkPlima';
{ ON: plays; OFF: stops, the speaker silent. }
PROCEDURE SetPlima(State : BOOLEAN); cdecl; external name 'SetPlima';
{ HYPERFAST..HYPERSLOW; any other value changes nothing. }
PROCEDURE SetPlimaSpeed(Speed : LONGINT); cdecl; external name 'SetPlimaSpeed';
{ Stop, the whole tune as the range, position 0, speed NORMAL. }
PROCEDURE ResetPlima; cdecl; external name 'ResetPlima';
{ Back to the start of the range. }
PROCEDURE RestartPlima; cdecl; external name 'RestartPlima';
FUNCTION GetPlimaStatus(VAR Status : PlimaStatus) : BOOLEAN; cdecl;
  external name 'GetPlimaStatus';
{ Why the last call did not do all it was asked, or an empty text. }
FUNCTION PlimaError : PCHAR; cdecl; external name 'PlimaError';

IMPLEMENTATION

END.
