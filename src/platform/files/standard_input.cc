#include "platform/files/standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

std::string bytes;
bool loaded = false;
bool load_ok = true;
std::string load_error;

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
  while (!data.empty()) {
    const ssize_t n = write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void SetStandardInputForTest(std::string test_bytes) {
  bytes = std::move(test_bytes);
  loaded = true;
  load_ok = true;
}

}  // namespace platform
