// Where a tune comes from: a ".MUS" source is compiled, a ".PLW" file (what
// an earlier compile saved) is loaded as it is. Either fills PhaseTable and
// PhaseCount, with the same kind of lines in the log window, so everything
// after (the console, the trace, the render, the export, the listing) works
// alike on both. Standard input ("-"), and a file of any other name, may hold
// either: a ".PLW" is known by its header.
#pragma once

#include <string>
#include <string_view>

#include "compiler/compile.h"

/// True for a name whose extension is ".PLW" (any case).
bool IsMusicFileName(std::string_view name);
/// True for a ".PLW" file: by its name's extension, or a file of another
/// name whose bytes begin with the ".PLW" header.
bool IsMusicFileSource(std::string_view name);

/// Loads the tune of the source name: LoadMusicFile for a ".PLW" file (by
/// its name, or a file or standard input that begins with its header), CompileMusic otherwise, its
/// ".PLW" where `output` says. Standard input that looks like a ".PLW" file
/// with a broken header (its first 19 bytes a ".PLW"'s with one or two
/// wrong) is refused with one error line.
bool LoadTune(const std::string& source_name, const MusicOutput& output = {});
