#include "platform/files/dos_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/files/folder_walk.h"
#include "platform/pc/cp437.h"

namespace platform {
namespace {

using namespace files_internal;

bool Fold(char c, char d) { return AsciiUpper(c) == AsciiUpper(d); }

// "*" takes any run of characters, "?" exactly one. Backtracks only to the
// last "*", so the cost stays at most pattern length times name length.
bool GlobFold(std::string_view pat, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pat.size() && (pat[p] == '?' || Fold(pat[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// As on DOS, a name without an extension has an empty one: "NAME.*" also
// finds NAME, so "*.*" finds every entry, and "*." finds the names without a
// dot.
bool PatternMatches(std::string_view pat, std::string_view name) {
  if (GlobFold(pat, name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  if (pat.ends_with(".*")) return GlobFold(pat.substr(0, pat.size() - 2), name);
  if (pat.ends_with('.')) return GlobFold(pat.substr(0, pat.size() - 1), name);
  return false;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// DOS keeps no hidden bit on Linux: a name starting with a dot stands for it.
uint8_t SpecialBits(std::string_view name, const struct stat& st) {
  uint8_t bits = 0;
  if (!name.empty() && name[0] == '.') bits |= kAttrHidden;
  if (S_ISDIR(st.st_mode)) bits |= kAttrDirectory;
  return bits;
}

// The DOS search rule: read-only and archive entries are always found; an
// entry that is hidden, system or a directory only when the mask holds each
// of those bits. Devices, FIFOs and sockets have no DOS counterpart.
bool Admitted(std::string_view name, const struct stat& st, uint8_t mask) {
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  return (SpecialBits(name, st) & ~mask) == 0;
}

void FillRecord(int dir_fd, const std::string& dir_host, const std::string& name,
                const struct stat& st, SearchRec* rec) {
  rec->name = name;
  rec->host_path = HostJoin(dir_host, name);
  rec->attr = SpecialBits(name, st);
  if (S_ISREG(st.st_mode)) {
    rec->attr |= kAttrArchive;
    if (faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS) != 0) rec->attr |= kAttrReadOnly;
  }
  rec->size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

int FindFirst(std::string_view dos_path, uint8_t attr_mask, SearchRec* rec) {
  SearchRec scratch;
  SearchRec* out = rec != nullptr ? rec : &scratch;
  *out = SearchRec{};
  DosName dos = ParseDosName(dos_path);
  FolderWalk walk(dos.absolute);
  if (!walk.EnterAll(dos.dirs)) return kDosPathNotFound;
  std::string_view pat = dos.leaf;
  if (!Nameable(pat) || pat == "." || pat == "..") return kDosFileNotFound;

  struct stat st;
  std::string exact(pat);
  if (!HasWildcards(pat) && fstatat(walk.fd(), exact.c_str(), &st, 0) == 0 &&
      Admitted(exact, st, attr_mask)) {
    FillRecord(walk.fd(), walk.host(), exact, st, out);
    return 0;
  }
  std::optional<std::string> best;
  struct stat best_st;
  ForEachEntry(walk.fd(), [&](const char* entry) {
    if (best && *best <= entry) return;
    if (!PatternMatches(pat, entry)) return;
    struct stat est;
    if (fstatat(walk.fd(), entry, &est, 0) != 0 || !Admitted(entry, est, attr_mask)) return;
    best = entry;
    best_st = est;
  });
  if (!best) return HasWildcards(pat) ? kDosNoMoreFiles : kDosFileNotFound;
  FillRecord(walk.fd(), walk.host(), *best, best_st, out);
  return 0;
}

}  // namespace platform
