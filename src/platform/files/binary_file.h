// A small binary file read whole, as the DOS file services opened a file of
// record size 1 and read it in one block: found as a DOS name is found (each
// component matched ignoring case), or, for the player library, by the host
// path its caller gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// Reads at most max_bytes of an existing regular file into *bytes: 0, or a
/// DOS error code (kDosFileNotFound, kDosPathNotFound, kDosAccessDenied for a
/// folder or no permission); *file_size is the file's whole size, which may
/// be more than was read. A read error gives kDosAccessDenied too. Never
/// blocks on a FIFO.
int ReadBinaryFile(std::string_view dos_path, size_t max_bytes, std::string* bytes,
                   size_t* file_size);

/// The same by a host path, with no DOS lookup: *whole tells whether the
/// whole file fitted in max_bytes. False, with *error holding the host's
/// reason, when it cannot be opened or read.
bool ReadByteFile(const std::string& host_path, size_t max_bytes, std::string* data, bool* whole,
                  std::string* error);

}  // namespace platform
