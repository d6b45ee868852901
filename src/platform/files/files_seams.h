// The files module's test seams: what a test sets that the program never does
// (the state they set: files_state.h). They are defined in files_seams.cc,
// which only the test programs link (through the platform's test kit): a
// call from the program does not link.
#pragma once

#include <string>

namespace platform {

/// The bytes that stand for standard input from now on (loaded, no error).
void SetStandardInputForTest(std::string bytes);

/// False makes every new atomic file a named one from the start, as on a file
/// system without unnamed files; true (at start) lets them be unnamed again.
void SetUnnamedFilesAllowed(bool allowed);

/// True makes the text reader map its line ends the portable way (every host
/// other than x86-64 takes it), false (at start) with the vector instructions
/// where the host has them.
void SetPortableLineEndMap(bool portable);

}  // namespace platform
