#include "platform/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/atomic_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/folder_walk.h"
#include "platform/files/host_path.h"
#include "platform/files/write_all.h"
#include "platform/pc/cp437.h"

namespace platform {
namespace {

using namespace files_internal;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool HasUpper(std::string_view s) { return std::any_of(s.begin(), s.end(), IsUpper); }
bool HasLower(std::string_view s) { return std::any_of(s.begin(), s.end(), IsLower); }

std::string Lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
  return out;
}

std::string Uppered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
  return out;
}

// A new output name in the case style of the source's file name, so that
// "dezazur tune" beside tune.mus writes tune.plw, not TUNE.PLW.
std::string StyledLike(std::string_view name, std::string_view like_host_path) {
  const std::string_view like = HostLeaf(like_host_path);
  if (like.empty()) return std::string(name);
  if (!HasUpper(like)) return Lowered(name);
  if (!HasLower(like)) return Uppered(name);
  PathParts given = SplitPath(name);
  PathParts source = SplitPath(like);
  std::string base = EqualFoldAscii(given.name, source.name) ? source.name : given.name;
  std::string ext = HasLower(source.ext) && !HasUpper(source.ext) ? Lowered(given.ext) : given.ext;
  return base + ext;
}

}  // namespace

std::string NameBeside(std::string_view source_name, std::string_view ext) {
  const PathParts parts = SplitPath(source_name);
  return parts.dir + parts.name + std::string(ext);
}

bool WouldOverwriteSource(std::string_view output_name, const std::string& source_host_path) {
  return SameFile(source_host_path, OutputHostPath(output_name, source_host_path));
}

bool CanWriteFileAt(const std::string& given, std::string* why) {
  // Asked of where the bytes land: through the user's links, and in place
  // for a device, a FIFO or an open file of /proc, whose folder does not
  // matter.
  const WriteTarget where = WhereWritten(given);
  const std::string& host_path = where.path;
  const std::string folder = HostFolder(host_path);
  struct stat st;
  if (given.empty() || given.back() == '/') {
    *why = "no file name";
  } else if (where.in_place) {
    if (access(host_path.c_str(), W_OK) == 0) return true;
    *why = stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
               ? "the file is read-only"
               : "the device cannot be written";
  } else if (stat(folder.c_str(), &st) != 0) {
    *why = "no such folder " + folder;
  } else if (!S_ISDIR(st.st_mode)) {
    *why = folder + " is not a folder";
  } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *why = "the folder " + folder + " cannot be written";
  } else if (stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *why = "it is a folder";
  } else if (access(host_path.c_str(), F_OK) == 0 && access(host_path.c_str(), W_OK) != 0 &&
             errno == EACCES) {
    *why = "the file is read-only";
  } else {
    return true;
  }
  return false;
}

std::string OutputHostPath(std::string_view dos_path, std::string_view like_host_path) {
  return ResolveHostPath(dos_path, [like_host_path](std::string_view leaf) {
    return StyledLike(leaf, like_host_path);
  });
}

OutputFile::OutputFile() : file_(std::make_unique<AtomicFile>()) {}

OutputFile::~OutputFile() = default;

bool OutputFile::Create(std::string_view dos_path, std::string_view like_host_path) {
  Abandon();
  failed_ = true;
  error_ = 0;
  target_ = OutputHostPath(dos_path, like_host_path);
  const std::string name(HostLeaf(target_));
  if (ParseDosName(dos_path).leaf.empty() || !Nameable(name) || !Nameable(target_)) {
    error_ = EINVAL;
    return false;
  }
  if (!file_->Open(target_)) {
    error_ = errno;
    return false;
  }
  failed_ = false;
  return true;
}

bool OutputFile::CreateAtHostPath(const std::string& host_path) {
  Abandon();
  failed_ = true;
  target_ = host_path;
  error_ = 0;
  if (!file_->Open(target_)) {
    error_ = errno;
    return false;
  }
  failed_ = false;
  return true;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (file_->fd() < 0 || failed_) return false;
  if (!WriteAll(file_->fd(), data, size)) {
    error_ = errno != 0 ? errno : EIO;
    Abandon();
    failed_ = true;
    return false;
  }
  return true;
}

bool OutputFile::Commit() {
  if (file_->fd() < 0 || failed_) {
    Abandon();
    failed_ = true;
    return false;
  }
  if (!file_->Commit()) {
    error_ = errno;
    failed_ = true;
    return false;
  }
  return true;
}

void OutputFile::Abandon() { file_->Abandon(); }

bool MakeExecutable(const std::string& host_path) {
  const mode_t mask = umask(0);
  umask(mask);
  return chmod(host_path.c_str(), 0777 & ~mask) == 0;
}

}  // namespace platform
