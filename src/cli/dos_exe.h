// The tune as a DOS program: the example Pascal program of --pas, compiled
// by the DOS toolchain (a Free Pascal cross-compiler for i8086-msdos with
// its units and the unit PLW for DOS, built by `make dos` from dos/) into a
// DOS executable.
#pragma once

#include <string>

/// Where the DOS toolchain is: the folder dos/ beside the program (the
/// build tree: build/dezazur and build/dos/), else lib/dezazur/dos/ of the
/// prefix the program is installed in (PREFIX/bin/dezazur). Each holds
/// bin/ppcross8086 and units/ (the run-time units, the start-up object and
/// PLW). Empty when neither is whole; `looked` then names the folders tried.
std::string FindDosToolchain(std::string* looked);

/// Compiles the source as --pas does, but without writing the .PLW, and
/// builds the .PAS text that --pas writes, unchanged, into the DOS program
/// `output` (replaced only when the build succeeded). Exit code: 0 built;
/// 1 when the toolchain is missing, the output cannot be written, the tune
/// does not compile or the Pascal compiler fails (its messages shown); in
/// each of those cases nothing is written.
int RunExe(const std::string& source, const std::string& output);
