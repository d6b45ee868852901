// The host side of a DOS name, shared by the files module: the name split into
// host components, the case-insensitive walk through existing folders, and
// the match of the last component. Lookups go relative to a descriptor of the
// folder reached, so they never depend on PATH_MAX, and stat never opens an
// entry, so a FIFO cannot block a lookup.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/host_path.h"

namespace platform {
namespace files_internal {

/// The spelling the user typed for the source, which the names beside it
/// take on (SetTypedSpelling).
void KeepTypedSpelling(std::string_view typed);

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
/// Linux names end at a NUL byte, so a DOS name holding one names nothing.
inline bool Nameable(std::string_view s) {
  return !s.empty() && s.find('\0') == std::string_view::npos;
}

/// A DOS name as host components: the drive prefix dropped, "\\" and "/"
/// both separators. `dirs` holds the folder components (empty ones dropped),
/// `leaf` what follows the last separator, possibly empty.
struct DosName {
  bool absolute = false;
  std::vector<std::string_view> dirs;
  std::string_view leaf;
};
DosName ParseDosName(std::string_view path);

/// Calls visit(name) for every entry of the folder but "." and "..".
void ForEachEntry(int dir_fd, const std::function<void(const char*)>& visit);

/// The entry to read or write for a leaf: preferably a regular file whose
/// name equals it ignoring case (the exact spelling first, else the byte-wise
/// smallest), else any entry of that name, so the caller can say why it is
/// refused; for "NAME." with no such entry, the entry NAME (a name without an
/// extension, written the DOS way).
std::optional<std::string> MatchLeaf(int dir_fd, std::string_view name);
/// The folder of that name, matched the same way.
std::optional<std::string> MatchFolder(int dir_fd, std::string_view name);

// Walks from the root or the working folder through folder components,
// matching each one case-insensitively, and keeps a descriptor of the folder
// reached. Lookups relative to it never depend on PATH_MAX.
class FolderWalk {
 public:
  explicit FolderWalk(bool absolute)
      : fd_(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)),
        host_(absolute ? "/" : "") {}
  ~FolderWalk() {
    if (fd_ >= 0) close(fd_);
  }
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  /// Enters every component; false when one names no folder. The host path
  /// then holds the rest of the components as given.
  bool EnterAll(const std::vector<std::string_view>& dirs) {
    for (size_t i = 0; i < dirs.size(); ++i) {
      if (!Enter(dirs[i])) {
        for (; i < dirs.size(); ++i) host_ = HostJoin(host_, dirs[i]);
        return false;
      }
    }
    return true;
  }

  int fd() const { return fd_; }
  const std::string& host() const { return host_; }

 private:
  bool Enter(std::string_view comp) {
    if (fd_ < 0) return false;
    std::optional<std::string> match;
    if (comp == "." || comp == "..") {
      match = std::string(comp);
    } else {
      match = MatchFolder(fd_, comp);
    }
    if (!match) return false;
    int next = openat(fd_, match->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return false;
    close(fd_);
    fd_ = next;
    host_ = HostJoin(host_, *match);
    return true;
  }

  int fd_;
  std::string host_;
};

/// The host path of a DOS name: its folders and leaf matched to existing
/// entries. new_leaf spells the leaf (changing its case only): an entry of
/// exactly that spelling wins over the others of the name, and a leaf that
/// matches none is spelled so.
template <class NewLeaf>
std::string ResolveHostPath(std::string_view dos_path, NewLeaf new_leaf) {
  const DosName dos = ParseDosName(dos_path);
  FolderWalk walk(dos.absolute);
  const bool found = walk.EnterAll(dos.dirs);
  if (dos.leaf.empty()) return walk.host();
  const std::string spelled = new_leaf(dos.leaf);
  std::optional<std::string> existing;
  if (found) existing = MatchLeaf(walk.fd(), spelled);
  return HostJoin(walk.host(), existing ? *existing : spelled);
}

/// The DOS error code for an open's errno.
int OpenErrorCode(int err);

}  // namespace files_internal
}  // namespace platform
