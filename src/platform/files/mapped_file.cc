#include "platform/files/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/files/binary_file.h"

namespace platform {

namespace {

// Below this a copy costs less than the mapping.
constexpr size_t kSmallestMapped = size_t{64} << 10;

// The one guarded mapping, read by the signal handler.
std::atomic<char*> guarded_base{nullptr};
std::atomic<size_t> guarded_length{0};
size_t page_size = 4096;
volatile sig_atomic_t guarded_changed = 0;
struct sigaction previous_action;

void OnBusError(int, siginfo_t* info, void*) {
  char* const base = guarded_base.load();
  const size_t length = guarded_length.load();
  char* const at = static_cast<char*>(info->si_addr);
  if (base != nullptr && at >= base && at < base + length) {
    // The file lost its pages from here on: zeros in their place, and the
    // read goes on.
    char* const from = base + static_cast<size_t>(at - base) / page_size * page_size;
    mmap(from, static_cast<size_t>(base + length - from), PROT_READ,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    guarded_changed = 1;
    return;
  }
  // Not ours: the fault comes again under what was there before.
  sigaction(SIGBUS, &previous_action, nullptr);
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

void MappedFile::Close() {
  if (map_ != nullptr) {
    sigaction(SIGBUS, &previous_action, nullptr);
    guarded_base.store(nullptr);
    guarded_length.store(0);
    munmap(map_, map_length_);
    map_ = nullptr;
  }
  read_.clear();
  bytes_ = {};
}

bool MappedFile::Open(const std::string& host_path, size_t max_bytes, bool* whole,
                      std::string* error) {
  Close();
  *whole = false;
  struct stat st;
  const bool large = stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                     static_cast<size_t>(st.st_size) >= kSmallestMapped;
  char* expected = nullptr;
  if (large && guarded_base.load() == nullptr) {
    const int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const auto size = static_cast<size_t>(st.st_size);
      const size_t length = std::min(size, max_bytes);
      void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED &&
          guarded_base.compare_exchange_strong(expected, static_cast<char*>(map))) {
        close(fd);
        page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        guarded_length.store(length);
        guarded_changed = 0;
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previous_action);
        map_ = map;
        map_length_ = length;
        bytes_ = std::string_view(static_cast<const char*>(map), length);
        *whole = length == size;
        return true;
      }
      if (map != MAP_FAILED) munmap(map, length);
    }
    if (fd >= 0) close(fd);
  }
  if (!ReadByteFile(host_path, max_bytes, &read_, whole, error)) return false;
  bytes_ = read_;
  return true;
}

bool MappedFile::changed() const { return map_ != nullptr && guarded_changed != 0; }

}  // namespace platform
