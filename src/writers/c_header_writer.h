// The ".H" C header: the compiled music as a constant array of PlimaPhase for
// a C or C++ program, the sibling of the ".PAS" example program. It holds
// NAME_phases (entry 0, the phases, the end entry, as IMData) and the enum
// constant NAME_length (the phase count, as IMLen), ready for
// LoadPlimaMEMO(NAME_length, NAME_phases) of the player library (plw.h) or
// plima_tick_start(&player, NAME_phases, NAME_length) of the freestanding
// tick player (tiny/plima_tick.h). It declares PlimaPhase itself unless one
// of those two headers came first (the three share the guard
// PLIMA_PHASE_DEFINED), and needs only <stdint.h>, so it compiles as C99 and
// as C++, with -pedantic, on a host or a microcontroller.
//
// NAME is the source's base name in lower case, every character that cannot
// stand in a C name (anything but a-z, 0-9 and "_") as "_", and "_" before a
// leading digit: my-tune.mus gives my_tune_phases, 8bit.mus _8bit_phases.
// The banner holds the source name as UTF-8, "*/" in it broken to "* /" and
// control characters as "?". Lines end with LF. The file goes beside the
// source with ".H", through a temporary file, as the ".PAS" does.
#pragma once

#include <string>

/// The ".H" name of a source name: its directory part and base name + ".H".
std::string CHeaderFileName(const std::string& Name);

/// NAME of the source name: the base name as a C name (see above).
std::string CTuneName(const std::string& Name);

/// The whole header text for the source name.
std::string CHeaderText(const std::string& Name);

/// Writes CHeaderText(Name) to `output` (empty: CHeaderFileName(Name), beside
/// the source), replacing an existing file; true when the file now holds it.
/// On failure nothing is written and one line goes to the log: "! ERROR:
/// Cannot write File " + the name, or "! ERROR: File " + the name + " would
/// overwrite its own source". A tune from standard input is named STDIN.
bool WriteCHeader(const std::string& Name, const std::string& output = "");
