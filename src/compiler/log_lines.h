// The compile's and the load's lines in their log: each cut to a short
// string's 255 characters, as every text of the program.
#pragma once

#include <string_view>

#include "compiler/compile_target.h"
#include "platform/pc/cp437.h"

/// Writes a progress line ("- ...", "* Saving ..."); true, for chaining.
inline bool Say(CompileLog& log, std::string_view text) {
  log.Line(text.substr(0, platform::kShortStringMax));
  return true;
}

/// Writes the one error line ("! ERROR: ..."); false, the caller's result.
inline bool Fail(CompileLog& log, std::string_view text) {
  Say(log, text);
  return false;
}
