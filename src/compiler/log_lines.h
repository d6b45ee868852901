// The compile's and the load's lines in their log: each cut to a short
// string's 255 characters, as every text of the program.
#pragma once

#include <string>
#include <string_view>

#include "compiler/compile_target.h"
#include "platform/files/dos_path.h"
#include "platform/pc/cp437.h"

/// Writes a progress line ("- ...", "* Saving ..."); true, for chaining.
inline bool Say(CompileLog& log, std::string_view text) {
  log.Line(text.substr(0, platform::kShortStringMax));
  return true;
}

/// Why a name found no file to read, after "File NAME": "not found.", or
/// what it found instead ("is a folder, not a file").
inline std::string MissingFileWhy(std::string_view dos_name) {
  const std::string_view kind = platform::NonFileKindAt(dos_name);
  return kind.empty() ? std::string("not found.") : "is " + std::string(kind) + ", not a file";
}

/// Writes the one error line ("! ERROR: ..."); false, the caller's result.
inline bool Fail(CompileLog& log, std::string_view text) {
  Say(log, text);
  return false;
}
