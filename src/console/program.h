// The program's entry: the start-up order of the modules, the command line,
// and the three ways a run goes (usage error, failed compile, playback).
#pragma once

#include <string>
#include <string_view>

/// The normalised source name: parameter 1 upper-cased, ".MUS" added to a
/// name without extension and without a dot. Set once by the main block.
extern std::string SourceName;

/// After a successful compile: the tick hooked, the player stopped and reset,
/// the command loop until "Q", then playing off and the tick unhooked.
void RunPlaybackStage();

/// The whole program; returns only through ExitProgram.
[[noreturn]] void RunProgram(int argc, char** argv);

/// The six identification texts of the program.
void SetProgramCredits();
/// SourceName from parameter 1: upper-cased, cut to 255 characters, the
/// default extension applied.
std::string NormalisedSourceName(std::string_view parameter);
/// Reports a command-line error under the identification block and ends the
/// program with exit code 1.
[[noreturn]] void UsageError(const std::string& message);
