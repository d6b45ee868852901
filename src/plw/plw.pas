{ SPDX-License-Identifier: MIT }
{ The player unit PLW for Free Pascal programs: the tick player of DEZAZUR
  by its own names, over the player library (plw.h tells each call in full).

  A program loads a tune (LoadPlimaMEMO from an array of phases, as the
  exported example program does, LoadPlimaData from a .PLW file's bytes, or
  LoadPlimaFile from a .PLW file, by a String or a PCHAR), links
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
  { What the player does now (GetPlimaStatus); times in timer ticks. }
  PlimaStatus = RECORD
    Playing, Linked : BOOLEAN;
    Speed           : BYTE;
    Position        : WORD;
    BeginPos        : WORD;
    EndPos          : WORD;
    Ended           : BOOLEAN;  { the end phase stopped it }
    HasEnd          : BOOLEAN;  { the tune has an end: Length holds }
    Length          : LONGWORD; { ticks from ResetPlima to the end phase }
    Played          : LONGWORD; { ticks played since the load, reset or restart }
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

  { What PlimaErrorCode returns. }
  PLIMA_ERROR_NONE       = 0;
  PLIMA_ERROR_NULL       = 1;
  PLIMA_ERROR_TOO_LONG   = 2;
  PLIMA_ERROR_READ       = 3;
  PLIMA_ERROR_NOT_PLW    = 4;
  PLIMA_ERROR_CUT_SHORT  = 5;
  PLIMA_ERROR_SPEED      = 6;
  PLIMA_ERROR_RANGE      = 7;
  PLIMA_ERROR_NO_TUNE    = 8;
  PLIMA_ERROR_NOT_LINKED = 9;
  PLIMA_ERROR_NO_DEVICE  = 10;
  PLIMA_ERROR_FORKED     = 11;
  PLIMA_ERROR_EXITING    = 12;

{ The C calls take and give an int for a truth value: LONGBOOL. }

{ Takes the tune from memory: Data is entry 0, the Len phases and the end
  entry, as IMData with IMLen. False when Len is above 2000. }
FUNCTION LoadPlimaMEMO(Len : LONGWORD; CONST Data) : LONGBOOL; cdecl;
  external name 'LoadPlimaMEMO';
{ Takes the tune from the Size bytes of a .PLW file's image. }
FUNCTION LoadPlimaData(CONST Bytes; Size : PtrUInt) : LONGBOOL; cdecl;
  external name 'LoadPlimaData';
{ Takes the tune from a .PLW file; false, with nothing changed, when the
  file is no whole PLIMAFILE 1.10 file. }
FUNCTION LoadPlimaFile(Path : PCHAR) : LONGBOOL; cdecl;
  external name 'LoadPlimaFile';
FUNCTION LoadPlimaFile(CONST Path : STRING) : LONGBOOL;
{ ON: hooks the player on the timer tick; OFF: unhooks it. }
PROCEDURE LinkPlima(State : LONGBOOL); cdecl; external name 'LinkPlima';
{ ON: plays; OFF: stops, the speaker silent. }
PROCEDURE SetPlima(State : LONGBOOL); cdecl; external name 'SetPlima';
{ HYPERFAST..HYPERSLOW; any other value changes nothing. }
PROCEDURE SetPlimaSpeed(Speed : LONGINT); cdecl; external name 'SetPlimaSpeed';
{ The play range: 1 <= BeginPos <= EndPos <= the tune's phases. }
FUNCTION SetPlimaRange(BeginPos, EndPos : LONGWORD) : LONGBOOL; cdecl;
  external name 'SetPlimaRange';
{ Stop, the whole tune as the range, position 0, speed NORMAL. }
PROCEDURE ResetPlima; cdecl; external name 'ResetPlima';
{ Back to the start of the range. }
PROCEDURE RestartPlima; cdecl; external name 'RestartPlima';
FUNCTION GetPlimaStatus(VAR Status : PlimaStatus) : LONGBOOL; cdecl;
  external name 'GetPlimaStatus';
{ Why the last call of this thread did not do all it was asked, or an
  empty text; and the same as a code. }
FUNCTION PlimaError : PCHAR; cdecl; external name 'PlimaError';
FUNCTION PlimaErrorCode : LONGINT; cdecl; external name 'PlimaErrorCode';
{ The library's version: major * 10000 + minor * 100 + patch. }
FUNCTION PlimaVersion : PtrInt; cdecl; external name 'PlimaVersion';

IMPLEMENTATION

FUNCTION LoadPlimaFile(CONST Path : STRING) : LONGBOOL;
VAR
  Name : ARRAY[0..255] OF CHAR;
BEGIN
  Move(Path[1], Name[0], Length(Path));
  Name[Length(Path)] := #0;
  LoadPlimaFile := LoadPlimaFile(PCHAR(@Name[0]));
END;

END.
