#include "platform/files/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool ReadByteFile(const std::string& host_path, size_t max_bytes, std::string* data, bool* whole,
                  std::string* error) {
  data->clear();
  *whole = false;
  // O_NONBLOCK: a FIFO or a device in the way must not hang the caller.
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is no regular file";
    close(fd);
    return false;
  }
  char buffer[4096];
  for (;;) {
    const size_t room = max_bytes + 1 - data->size();  // one more: is there more?
    const ssize_t n = read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) {
      *whole = true;
      break;
    }
    data->append(buffer, static_cast<size_t>(n));
    if (data->size() > max_bytes) {
      data->resize(max_bytes);
      break;
    }
  }
  close(fd);
  return true;
}

}  // namespace platform
