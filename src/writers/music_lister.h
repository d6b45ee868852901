// The listing: the tune in PhaseTable written back as a ".MUS" source that
// compiles to the same phases, byte for byte.
//
// Every phase becomes the one statement that compiles to it: notes as the
// language writes them (4C, 4C+ ... 4B, 4H), pauses, REPEAT and ENDREP (the
// block's body indented), speeds by name, the register operations and the
// jumps. Labels are not saved in a ".PLW" file, so each jump target t gets
// the label :Pt on the line before phase t (or after the last phase, for
// PhaseCount + 1). A phase that no statement compiles to (octave 7, note 0
// or 13, a code of 11..15, register 0, a jump outside 1..PhaseCount + 1, a
// zero length where the compiler makes 1 of it) and a non-zero entry 0 are
// written as comments saying so, and each gives a warning: the listing of
// such a table does not compile back to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MusicListing {
  std::string text;                   // the source, one statement a line, LF line ends
  std::vector<std::string> warnings;  // one per phase listed as a comment
};

/// Lists entries 1..PhaseCount of PhaseTable (and entry 0 when it is not
/// zero); name is the tune's name for the opening comment.
MusicListing ListMusic(const std::string& name);

