// A small binary file read whole, found as a DOS name is found (each
// component matched ignoring case), as the DOS file services opened a file
// of record size 1 and read it in one block.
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

}  // namespace platform
