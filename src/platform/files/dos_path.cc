#include "platform/files/dos_path.h"

#include <sys/stat.h>

#include "platform/files/folder_walk.h"
#include "platform/pc/cp437.h"

namespace platform {

using files_internal::ResolveHostPath;

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t cut = path.find_last_of("\\/:");
  size_t rest = cut == std::string_view::npos ? 0 : cut + 1;
  parts.dir = std::string(path.substr(0, rest));
  std::string_view file = path.substr(rest);
  // The extension is the last one: song.v2.mus is song.v2 of kind .mus, so
  // that its outputs (song.v2.plw) never take song.plw's place.
  size_t dot = file.rfind('.');
  if (file.find_first_not_of('.') == std::string_view::npos) dot = file.find('.');
  parts.name = std::string(file.substr(0, dot));
  if (dot != std::string_view::npos) parts.ext = std::string(file.substr(dot));
  return parts;
}

void SetTypedSpelling(std::string_view typed) { files_internal::KeepTypedSpelling(typed); }

std::string HostPath(std::string_view dos_path) {
  return ResolveHostPath(dos_path, [](std::string_view leaf) { return std::string(leaf); });
}

int CaseMatches(std::string_view dos_path) {
  const files_internal::DosName dos = files_internal::ParseDosName(dos_path);
  files_internal::FolderWalk walk(dos.absolute);
  if (dos.leaf.empty() || !walk.EnterAll(dos.dirs)) return 0;
  int matches = 0;
  files_internal::ForEachEntry(walk.fd(), [&](const char* entry) {
    if (EqualFoldAscii(entry, dos.leaf)) ++matches;
  });
  return matches;
}

std::string_view NonFileKindAt(std::string_view dos_path) {
  struct stat st;
  if (stat(HostPath(dos_path).c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

bool SameFile(const std::string& host_a, const std::string& host_b) {
  struct stat a;
  struct stat b;
  if (stat(host_a.c_str(), &a) != 0 || stat(host_b.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int64_t FileSizeAt(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace platform
