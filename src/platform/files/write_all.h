// Bytes written to a descriptor whole: write() again after a short write or
// an interrupted one, until all are out or the system refuses them.
#pragma once

#include <cstddef>

namespace platform {

/// Writes the size bytes at data to fd. False, with errno set (EIO when the
/// system took nothing without saying why), when a write fails.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace platform
