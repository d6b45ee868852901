// The files module's module state that its test seams (files_seams.h) set, shared
// by the modules that own it and the seams' definitions, and by nothing else.
#pragma once

#include <atomic>
#include <string>

namespace platform {
namespace files_internal {

/// Standard input as read once (standard_input.cc).
struct StandardInputState {
  std::string bytes;
  bool loaded = false;
  bool load_ok = true;
  std::string load_error;
};
extern StandardInputState standard_input;

/// Whether a new atomic file may be unnamed (atomic_file.cc).
extern std::atomic<bool> unnamed_files_allowed;

/// Whether the text reader maps its line ends the portable way, as every
/// host without SSE2 does, instead of with the processor's vector
/// instructions (text_file.cc).
extern std::atomic<bool> portable_stop_map;

}  // namespace files_internal
}  // namespace platform
