// Bytes written to a descriptor whole: write() again after a short write or
// an interrupted one, until all are out or the system refuses them.
#pragma once

#include <cstddef>

namespace platform {

/// Writes the size bytes at data to fd. False, with errno set (EIO when the
/// system took nothing without saying why), when a write fails.
bool WriteAll(int fd, const void* data, size_t size);

/// The bytes a large output hands fd at a time: 1 MiB, in whole blocks of
/// the file system's preferred size for it (st_blksize).
size_t WritePieceBytes(int fd);

}  // namespace platform
