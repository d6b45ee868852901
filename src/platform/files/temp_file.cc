#include "platform/files/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

// Temporary names stay within NAME_MAX (255) however long the target's name.
constexpr size_t kTempNameKeep = 200;

// The process umask without changing it (umask() is a read-modify-write of
// process state that other threads' file creation would race with).
mode_t ProcessUmask() {
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(f);
    if (found) return static_cast<mode_t>(mask);
  }
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

}  // namespace

int CreateTempBeside(const std::string& target, std::string* temp_path) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string templ = dir + "." + name.substr(0, kTempNameKeep) + ".XXXXXX";
  const int fd = mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // mkstemp creates 0600.
  struct stat st;
  const mode_t mode = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                          ? (st.st_mode & 0777)
                          : (0666 & ~ProcessUmask());
  if (fchmod(fd, mode) != 0) {
    const int err = errno;
    close(fd);
    unlink(templ.c_str());
    errno = err;
    return -1;
  }
  *temp_path = templ;
  return fd;
}

}  // namespace platform
