#include "platform/files/standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files_state.h"
#include "platform/files/write_all.h"

namespace platform {
namespace files_internal {

StandardInputState standard_input;

}  // namespace files_internal
namespace {

std::string& bytes = files_internal::standard_input.bytes;
bool& loaded = files_internal::standard_input.loaded;
bool& load_ok = files_internal::standard_input.load_ok;
std::string& load_error = files_internal::standard_input.load_error;

}  // namespace

bool LoadStandardInput(std::string* why) {
  if (!loaded) {
    loaded = true;
    char buf[65536];
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        load_ok = false;
        load_error = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<size_t>(n));
    }
  }
  if (!load_ok && why) *why = load_error;
  return load_ok;
}

const std::string& StandardInputBytes() { return bytes; }

bool WriteStandardOutput(std::string_view data) {
  std::fflush(stdout);  // what stdio holds goes first
  return WriteAll(STDOUT_FILENO, data.data(), data.size());
}

}  // namespace platform
