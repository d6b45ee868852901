// The file of an export (the .PAS program, the C header): beside its source,
// or under a name of the user's own, written whole or not at all.
#pragma once

#include <functional>
#include <string>

/// Writes the export of the source `Name` (STDIN for standard input) to
/// `file_name`, as `text` makes it. The file takes the case style of the
/// source's file on the disk, unless `own_name` (-o: it keeps its spelling).
/// False, with the line in the log window (export_log.h), when it would
/// overwrite its source ("! ERROR: File " + the name + " would overwrite its
/// own source": no text is made) or cannot be written ("! ERROR: Cannot
/// write File " + the name).
bool WriteExportFile(const std::string& Name, const std::string& file_name, bool own_name,
                     const std::function<std::string()>& text);
