// The file watch of the web build: no thread and no notification. The
// files there are in memory and change only when the page writes them,
// which it tells the watch (TellWatchedFileSaved).
#include "platform/files/file_watch.h"

namespace platform {

namespace {
FileWatch* active = nullptr;  // the watch started last, until it stops
}  // namespace

bool FileWatch::Start(const std::string& host_path, std::function<void()> on_change, std::string*,
                      std::function<void()> on_gone) {
  Stop();
  name_ = host_path;
  on_change_ = std::move(on_change);
  on_gone_ = std::move(on_gone);
  active = this;
  return true;
}

void FileWatch::Stop() {
  if (active == this) active = nullptr;
  on_change_ = nullptr;
  on_gone_ = nullptr;
}

void TellWatchedFileSaved() {
  if (active != nullptr && active->on_change_) active->on_change_();
}

}  // namespace platform
