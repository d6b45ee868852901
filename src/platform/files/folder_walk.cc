#include "platform/files/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files/dos_errors.h"
#include "platform/pc/cp437.h"

namespace platform {
namespace files_internal {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

using EntryFilter = std::function<bool(const struct stat&)>;

bool IsDir(const struct stat& st) { return S_ISDIR(st.st_mode); }
bool IsRegular(const struct stat& st) { return S_ISREG(st.st_mode); }

}  // namespace

void ForEachEntry(int dir_fd, const std::function<void(const char*)>& visit) {
  int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* dir = fdopendir(list_fd);
  if (dir == nullptr) {
    close(list_fd);
    return;
  }
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    visit(e->d_name);
  }
  closedir(dir);
}

namespace {

// The entry of the folder whose name equals `name` ignoring case and which
// `accept` admits: the exact spelling when it qualifies, else the byte-wise
// smallest spelling, so the choice does not depend on the folder's order.
// stat follows symbolic links and never opens the entry: FIFOs cannot block.
std::optional<std::string> MatchEntry(int dir_fd, std::string_view name,
                                      const EntryFilter& accept) {
  if (!Nameable(name)) return std::nullopt;
  std::string exact(name);
  struct stat st;
  if (fstatat(dir_fd, exact.c_str(), &st, 0) == 0 && accept(st)) return exact;
  if (name == "." || name == "..") return std::nullopt;
  std::optional<std::string> best;
  ForEachEntry(dir_fd, [&](const char* entry) {
    if (!EqualFoldAscii(entry, name) || (best && *best <= entry)) return;
    struct stat est;
    if (fstatat(dir_fd, entry, &est, 0) == 0 && accept(est)) best = entry;
  });
  return best;
}

}  // namespace

// The file to read or write is preferably a regular file; a folder or device
// of that name is still found so that the caller can say why it is refused.
// In turn: the exact spelling as a regular file, another spelling as one,
// the exact spelling as any entry, another spelling as any; the folder is
// listed once for both kinds.
std::optional<std::string> MatchLeaf(int dir_fd, std::string_view name) {
  if (!Nameable(name)) return std::nullopt;
  const std::string exact(name);
  struct stat st;
  const bool exact_found = fstatat(dir_fd, exact.c_str(), &st, 0) == 0;
  if (exact_found && IsRegular(st)) return exact;
  if (name == "." || name == "..")
    return exact_found ? std::optional<std::string>(exact) : std::nullopt;
  std::optional<std::string> best_file;
  std::optional<std::string> best_any;
  ForEachEntry(dir_fd, [&](const char* entry) {
    if (!EqualFoldAscii(entry, name)) return;
    const bool better_file = !best_file || entry < *best_file;
    const bool better_any = !best_any || entry < *best_any;
    if (!better_file && !better_any) return;
    struct stat est;
    if (fstatat(dir_fd, entry, &est, 0) != 0) return;
    if (better_file && IsRegular(est)) best_file = entry;
    if (better_any) best_any = entry;
  });
  if (best_file) return best_file;
  if (exact_found) return exact;
  if (best_any) return best_any;
  // "NAME." is NAME with an empty extension, as the directory search takes
  // it: without an entry spelled with the dot, the one without it.
  const bool bare_with_dot = name.size() >= 2 && name.find('.') == name.size() - 1;
  if (bare_with_dot) return MatchLeaf(dir_fd, name.substr(0, name.size() - 1));
  return std::nullopt;
}

std::optional<std::string> MatchFolder(int dir_fd, std::string_view name) {
  return MatchEntry(dir_fd, name, IsDir);
}

namespace {

std::string& TypedSpelling() {
  static std::string typed;
  return typed;
}

DosName SplitDosName(std::string_view path) {
  DosName out;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
  out.absolute = !path.empty() && IsSeparator(path[0]);
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (!IsSeparator(path[i])) continue;
    if (i > start) out.dirs.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  out.leaf = path.substr(start);
  return out;
}

}  // namespace

// The typed spelling replaces the components it matches from the start, so
// a name beside the source (its .PLW) finds the source's folders as typed.
DosName ParseDosName(std::string_view path) {
  DosName out = SplitDosName(path);
  const std::string& typed_text = TypedSpelling();
  if (typed_text.empty()) return out;
  const DosName typed = SplitDosName(typed_text);
  if (typed.absolute != out.absolute) return out;
  size_t i = 0;
  for (; i < out.dirs.size() && i < typed.dirs.size(); ++i) {
    if (!EqualFoldAscii(out.dirs[i], typed.dirs[i])) return out;
    out.dirs[i] = typed.dirs[i];
  }
  if (i == out.dirs.size() && i == typed.dirs.size() && EqualFoldAscii(out.leaf, typed.leaf)) {
    out.leaf = typed.leaf;
  }
  return out;
}

void KeepTypedSpelling(std::string_view typed) { TypedSpelling() = typed; }

int OpenErrorCode(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EISDIR:
      return kDosAccessDenied;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    default:
      return kDosFileNotFound;
  }
}

}  // namespace files_internal
}  // namespace platform
