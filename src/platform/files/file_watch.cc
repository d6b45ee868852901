#include "platform/files/file_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/files/host_path.h"
#include "platform/pc/cp437.h"

namespace platform {
namespace {

// A write in place ends with a close after writing; a new file arrives by
// a rename (or is created and written under its name). The folder's own
// going ends the watch on it.
constexpr uint32_t kMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

bool FileWatch::Start(const std::string& host_path, std::function<void()> on_change,
                      std::string* why_not, std::function<void()> on_gone) {
  Stop();
  folder_ = HostFolder(host_path);
  const std::string& folder = folder_;
  name_ = HostLeaf(host_path);
  on_change_ = std::move(on_change);
  on_gone_ = std::move(on_gone);
  inotify_fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd_ < 0) {
    *why_not = std::string("inotify: ") + std::strerror(errno);
    return false;
  }
  if (inotify_add_watch(inotify_fd_, folder.c_str(), kMask) < 0) {
    *why_not = folder + ": " + std::strerror(errno);
    close(inotify_fd_);
    inotify_fd_ = -1;
    return false;
  }
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd_ < 0) {
    *why_not = std::string("eventfd: ") + std::strerror(errno);
    close(inotify_fd_);
    inotify_fd_ = -1;
    return false;
  }
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "dezazur-watch");
    Run();
  });
  return true;
}

void FileWatch::Stop() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    if (write(stop_fd_, &one, sizeof one) < 0) {
      // An eventfd write fails only on overflow, when the thread is woken anyway.
    }
    thread_.join();
  }
  if (inotify_fd_ >= 0) close(inotify_fd_);
  if (stop_fd_ >= 0) close(stop_fd_);
  inotify_fd_ = stop_fd_ = -1;
}

void FileWatch::Run() {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
  using Clock = std::chrono::steady_clock;
  bool pending = false;       // a save of the file has begun and not yet settled
  Clock::time_point settled;  // when it counts as done, unless more events come
  bool gone = false;          // the folder went: looked for every kRewatchMs
  for (;;) {
    int timeout_ms = -1;
    if (gone) {
      if (inotify_add_watch(inotify_fd_, folder_.c_str(), kMask) >= 0) {
        gone = false;
        pending = true;
        settled = Clock::now() + std::chrono::milliseconds(kDebounceMs);
      } else {
        timeout_ms = kRewatchMs;
      }
    }
    if (pending) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(settled - Clock::now());
      timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (pending && Clock::now() >= settled) {  // the file's events have stopped
      pending = false;
      on_change_();
    }
    if (ready == 0) continue;
    for (;;) {
      const ssize_t got = read(inotify_fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & kFolderGone) != 0 && !gone) {
          // Renamed away, the watch would follow the folder: it is taken
          // off, and the path looked for again.
          inotify_rm_watch(inotify_fd_, event->wd);
          gone = true;
          pending = false;
          if (on_gone_) on_gone_();
        } else if (!gone && event->len > 0 && EqualFoldAscii(event->name, name_)) {
          pending = true;
          settled = Clock::now() + std::chrono::milliseconds(kDebounceMs);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
}

}  // namespace platform
