// The file watch of the web build: none. The files there are in memory and
// change only when the page writes them, which it tells itself.
#include "platform/files/file_watch.h"

namespace platform {

bool FileWatch::Start(const std::string&, std::function<void()>, std::string* why_not,
                      std::function<void()>) {
  *why_not = "this build cannot watch a file for its saves";
  return false;
}

void FileWatch::Stop() {}

}  // namespace platform
