// The tune as a DOS program: the example Pascal program of --pas, compiled
// by the DOS toolchain (a Free Pascal cross-compiler for i8086-msdos with
// its units and the unit PLW for DOS, built by `make dos` from dos/) into a
// DOS executable; where the toolchain is not installed, the ready DOS player
// (the same program built once, writers/dos_exe_image.h) with the tune
// filled in.
#pragma once

#include <string>

/// Where the DOS toolchain is: the folder dos/ beside the program (the
/// build tree: build/dezazur and build/dos/), else lib/dezazur/dos/ of the
/// prefix the program is installed in (PREFIX/bin/dezazur). Each holds
/// bin/ppcross8086 and units/ (the run-time units, the start-up object and
/// PLW). Empty when neither is whole; `looked` then names the folders tried.
std::string FindDosToolchain(std::string* looked);

/// Where the ready DOS player is: player.exe in dos/ beside the program (the
/// build tree), else in share/dezazur/dos/ of its prefix (the install, the
/// Debian package). Empty when neither has it; `looked` then names the
/// folders tried.
std::string FindDosPlayer(std::string* looked);

/// Compiles the source as --pas does, but without writing the .PLW, and
/// builds the .PAS text that --pas writes, unchanged, into the DOS program
/// `output` (replaced only when the build succeeded); without the toolchain
/// it fills the tune into the ready player instead. The success line names
/// the road taken. Exit code: 0 built; 1 when both the toolchain and the
/// player are missing, the output cannot be written, the tune does not
/// compile, the Pascal compiler fails (its messages shown) or the player
/// cannot take the tune; in each of those cases nothing is written.
int RunExe(const std::string& source, const std::string& output);
