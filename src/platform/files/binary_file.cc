#include "platform/files/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files/dos_path.h"
#include "platform/files/folder_walk.h"

namespace platform {

using namespace files_internal;

namespace {

// Reads at most max_bytes of the open file, which it closes: 0, or the errno
// of the failure (EISDIR for a folder, EINVAL for a device or a FIFO).
// O_NONBLOCK on the open keeps a FIFO or a device in the way from hanging.
int ReadOpenFile(int fd, size_t max_bytes, std::string* bytes, size_t* file_size) {
  bytes->clear();
  *file_size = 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return err;
  }
  *file_size = static_cast<size_t>(st.st_size);
  // Room for the size fstat gives and one byte more, where the read that
  // finds the end lands; a file that grows meanwhile (or one whose size the
  // system does not know, 0) makes the room grow as it is read.
  bytes->resize(std::min(max_bytes, *file_size + 1));
  size_t got = 0;
  for (;;) {
    if (got == bytes->size()) {
      if (got >= max_bytes) break;
      bytes->resize(std::min(max_bytes, std::max<size_t>(2 * got, 4096)));
    }
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      bytes->clear();
      return err;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(got);
  return 0;
}

}  // namespace

int ReadBinaryFile(std::string_view dos_path, size_t max_bytes, std::string* bytes,
                   size_t* file_size) {
  bytes->clear();
  *file_size = 0;
  const DosName dos = ParseDosName(dos_path);
  FolderWalk walk(dos.absolute);
  if (!walk.EnterAll(dos.dirs)) return kDosPathNotFound;
  const std::optional<std::string> leaf = MatchLeaf(walk.fd(), dos.leaf);
  if (!leaf) return kDosFileNotFound;
  const int fd = openat(walk.fd(), leaf->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return OpenErrorCode(errno);
  switch (ReadOpenFile(fd, max_bytes, bytes, file_size)) {
    case 0:
      return 0;
    case EINVAL:
      return kDosFileNotFound;
    default:
      return kDosAccessDenied;
  }
}

bool ReadByteFile(const std::string& host_path, size_t max_bytes, std::string* data, bool* whole,
                  std::string* error) {
  *whole = false;
  data->clear();
  const int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_t file_size = 0;
  switch (const int err = ReadOpenFile(fd, max_bytes, data, &file_size)) {
    case 0:
      *whole = data->size() == file_size;
      return true;
    case EISDIR:
      *error = "it is a folder";
      return false;
    case EINVAL:
      *error = "it is no regular file";
      return false;
    default:
      *error = std::strerror(err);
      return false;
  }
}

}  // namespace platform
