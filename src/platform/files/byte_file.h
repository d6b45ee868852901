// A whole byte file read into memory by its host path, for the player
// library's ".PLW" loader: the program that calls it names the file in its
// own host's terms, so no DOS name lookup is made.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

/// Reads the regular file at host_path into *data, at most max_bytes of it;
/// *whole tells whether the end of the file was reached within them. False,
/// with *error holding the host's reason, when it cannot be opened or read.
bool ReadByteFile(const std::string& host_path, size_t max_bytes, std::string* data, bool* whole,
                  std::string* error);

}  // namespace platform
