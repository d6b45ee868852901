#include "platform/files/files_seams.h"

#include <utility>

#include "platform/files/files_state.h"

namespace platform {

void SetStandardInputForTest(std::string bytes) {
  files_internal::standard_input.bytes = std::move(bytes);
  files_internal::standard_input.loaded = true;
  files_internal::standard_input.load_ok = true;
}

void SetUnnamedFilesAllowed(bool allowed) { files_internal::unnamed_files_allowed.store(allowed); }

void SetPortableLineEndMap(bool portable) { files_internal::portable_stop_map.store(portable); }

}  // namespace platform
