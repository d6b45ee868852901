#include "platform/files/write_all.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A zero return sets no errno, so a stale value could remain.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

size_t WritePieceBytes(int fd) {
  // Fewer, larger writes: a write's own cost (the call, the file system's
  // bookkeeping) shrinks to nothing against 1 MiB of bytes.
  constexpr size_t kPieceBytes = size_t{1} << 20;
  struct stat st;
  const size_t block =
      fstat(fd, &st) == 0 && st.st_blksize > 0 ? static_cast<size_t>(st.st_blksize) : 4096;
  return (kPieceBytes + block - 1) / block * block;
}

}  // namespace platform
