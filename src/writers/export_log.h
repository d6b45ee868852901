// The one way the exports report a failure, or say what they do: a line in
// the log window of the console screen (in a batch run the console's tap
// turns it into a line of the log), below what the log holds.
#pragma once

#include <string>

/// Writes the line (an error, or what the export does: "* Saving TUNE.PAS")
/// in the log window, where it stays visible while the command loop goes on,
/// then puts the whole-screen window, the cursor and the attribute back for
/// the caller.
void ShowExportLine(const std::string& line);
