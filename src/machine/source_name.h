// The source name of the run, formed by one rule from the command line's
// parameter: what the compile opens, the status window shows and the exports
// are named after.
#pragma once

#include <string>
#include <string_view>

/// The normalised source name: parameter 1 upper-cased, ".MUS" added to a
/// name whose last part has no dot. Set once by the main block (or
/// a batch mode) and read by the compiler, the status window and the export.
extern std::string SourceName;

/// SourceName from parameter 1: upper-cased, cut to 255 characters, the
/// default extension applied.
std::string NormalisedSourceName(std::string_view parameter);

/// The name as typed with the default extension in the case of its letters
/// ("tune" gives tune.mus, "TUNE" TUNE.MUS): the spelling looked for first.
std::string TypedSourceName(std::string_view parameter);

/// Sets SourceName from parameter 1, and hands the files module the name as
/// typed (with the default extension in the case of the name's letters), so
/// that its host lookup tries that spelling first: with tune.mus and
/// TUNE.MUS both there, "tune.mus" opens tune.mus.
void SetSourceName(std::string_view parameter);
