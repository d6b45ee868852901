#include "platform/files/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/files/dos_path.h"
#include "platform/files/folder_walk.h"

namespace platform {

using namespace files_internal;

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
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    close(fd);
    return dir ? kDosAccessDenied : kDosFileNotFound;
  }
  *file_size = static_cast<size_t>(st.st_size);
  bytes->resize(max_bytes);
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      bytes->clear();
      return kDosAccessDenied;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(got);
  return 0;
}

}  // namespace platform
