#include "platform/files/dos_files.h"

#include "platform/files/temp_file.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
namespace {

constexpr char kCtrlZ = 0x1A;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// A DOS disk folds only the ASCII letters; every other byte, UTF-8 included,
// must match exactly.
char Fold(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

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
    } else if (p < pat.size() && (pat[p] == '?' || Fold(pat[p]) == Fold(name[n]))) {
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

// Linux names end at a NUL byte, so a DOS name holding one names nothing.
bool Nameable(std::string_view s) { return !s.empty() && s.find('\0') == std::string_view::npos; }

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// A DOS name as host components: the drive prefix dropped, "\" and "/" both
// separators. `dirs` holds the folder components (empty ones dropped), `leaf`
// what follows the last separator, possibly empty.
struct DosName {
  bool absolute = false;
  std::vector<std::string_view> dirs;
  std::string_view leaf;
};

DosName ParseDosName(std::string_view path) {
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

using EntryFilter = std::function<bool(const struct stat&)>;

bool IsDir(const struct stat& st) { return S_ISDIR(st.st_mode); }
bool IsRegular(const struct stat& st) { return S_ISREG(st.st_mode); }
bool AnyEntry(const struct stat&) { return true; }

// Calls visit(name) for every entry of the folder but "." and "..".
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
    if (!EqualFold(entry, name) || (best && *best <= entry)) return;
    struct stat est;
    if (fstatat(dir_fd, entry, &est, 0) == 0 && accept(est)) best = entry;
  });
  return best;
}

// The file to read or write is preferably a regular file; a folder or device
// of that name is still found so that the caller can say why it is refused.
std::optional<std::string> MatchLeaf(int dir_fd, std::string_view name) {
  if (auto file = MatchEntry(dir_fd, name, IsRegular)) return file;
  return MatchEntry(dir_fd, name, AnyEntry);
}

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
        for (; i < dirs.size(); ++i) host_ = Join(host_, dirs[i]);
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
      match = MatchEntry(fd_, comp, IsDir);
    }
    if (!match) return false;
    int next = openat(fd_, match->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return false;
    close(fd_);
    fd_ = next;
    host_ = Join(host_, *match);
    return true;
  }

  int fd_;
  std::string host_;
};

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
  rec->host_path = Join(dir_host, name);
  rec->attr = SpecialBits(name, st);
  if (S_ISREG(st.st_mode)) {
    rec->attr |= kAttrArchive;
    if (faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS) != 0) rec->attr |= kAttrReadOnly;
  }
  rec->size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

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

bool HasUpper(std::string_view s) { return std::any_of(s.begin(), s.end(), IsUpper); }
bool HasLower(std::string_view s) { return std::any_of(s.begin(), s.end(), IsLower); }

std::string Lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), ToLower);
  return out;
}

std::string Uppered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Fold);
  return out;
}

// A new output name in the case style of the source's file name, so that
// "dezazur tune" beside tune.mus writes tune.plw, not TUNE.PLW.
std::string StyledLike(std::string_view name, std::string_view like_host_path) {
  size_t slash = like_host_path.rfind('/');
  std::string_view like =
      slash == std::string_view::npos ? like_host_path : like_host_path.substr(slash + 1);
  if (like.empty()) return std::string(name);
  if (!HasUpper(like)) return Lowered(name);
  if (!HasLower(like)) return Uppered(name);
  PathParts given = SplitPath(name);
  PathParts source = SplitPath(like);
  std::string base = EqualFold(given.name, source.name) ? source.name : given.name;
  std::string ext = HasLower(source.ext) && !HasUpper(source.ext) ? Lowered(given.ext) : given.ext;
  return base + ext;
}

bool WriteAll(int fd, const char* p, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t cut = path.find_last_of("\\/:");
  size_t rest = cut == std::string_view::npos ? 0 : cut + 1;
  parts.dir = std::string(path.substr(0, rest));
  std::string_view file = path.substr(rest);
  size_t dot = file.find('.');
  parts.name = std::string(file.substr(0, dot));
  if (dot != std::string_view::npos) parts.ext = std::string(file.substr(dot));
  return parts;
}

namespace {

// The host path of a DOS name: its folders and leaf matched to existing
// entries; a leaf that matches none is spelled by new_leaf.
template <class NewLeaf>
std::string ResolveHostPath(std::string_view dos_path, NewLeaf new_leaf) {
  const DosName dos = ParseDosName(dos_path);
  FolderWalk walk(dos.absolute);
  const bool found = walk.EnterAll(dos.dirs);
  if (dos.leaf.empty()) return walk.host();
  std::optional<std::string> existing;
  if (found) existing = MatchLeaf(walk.fd(), dos.leaf);
  return Join(walk.host(), existing ? *existing : new_leaf(dos.leaf));
}

}  // namespace

std::string HostPath(std::string_view dos_path) {
  return ResolveHostPath(dos_path, [](std::string_view leaf) { return std::string(leaf); });
}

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

// ---- TextFile ----

TextFile::~TextFile() { Close(); }

int TextFile::Open(std::string_view dos_path) {
  Close();
  DosName dos = ParseDosName(dos_path);
  FolderWalk walk(dos.absolute);
  if (!walk.EnterAll(dos.dirs)) {
    host_path_ = Join(walk.host(), dos.leaf);
    return kDosPathNotFound;
  }
  std::optional<std::string> leaf = MatchLeaf(walk.fd(), dos.leaf);
  host_path_ = Join(walk.host(), leaf ? std::string_view(*leaf) : dos.leaf);
  if (!leaf) return kDosFileNotFound;
  // O_NONBLOCK so that a FIFO without a writer cannot hold the open; it is
  // refused below and the flag cleared for the regular file.
  int fd = openat(walk.fd(), leaf->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return OpenErrorCode(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return kDosFileNotFound;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return S_ISDIR(st.st_mode) ? kDosAccessDenied : kDosFileNotFound;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  pos_ = len_ = 0;
  at_end_ = read_error_ = false;
  return 0;
}

int TextFile::Reset() {
  if (fd_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0) {
    pos_ = len_ = 0;
    at_end_ = read_error_ = false;
    return 0;
  }
  if (host_path_.empty()) return kDosFileNotFound;
  std::string path = host_path_;
  return Open(path);
}

void TextFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pos_ = len_ = 0;
  at_end_ = true;
}

bool TextFile::Fill() {
  pos_ = len_ = 0;
  if (fd_ < 0 || at_end_) {
    at_end_ = true;
    return false;
  }
  ssize_t n;
  do {
    n = read(fd_, buf_, sizeof buf_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) read_error_ = true;
    at_end_ = true;
    return false;
  }
  len_ = static_cast<size_t>(n);
  MapStops();
  return true;
}

bool TextFile::Eof() {
  if (at_end_) return true;
  if (pos_ == len_ && !Fill()) return true;
  if (buf_[pos_] == kCtrlZ) at_end_ = true;
  return at_end_;
}

namespace {

// The stop map of a buffer: bit i of word i / 64 is set when buf[i] is LF,
// CR or Ctrl-Z; the bits past len are clear. Returns the bytes mapped in
// whole 64-byte words; the caller maps the rest.
using StopMapper = size_t (*)(const char* buf, size_t len, uint64_t* stops);

#ifdef __x86_64__
size_t MapStopsSse2(const char* buf, size_t len, uint64_t* stops) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), cz = _mm_set1_epi8(kCtrlZ);
  auto hits16 = [&](size_t at) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + at));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)),
                                     _mm_cmpeq_epi8(b, cz));
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit)));
  };
  size_t i = 0;
  for (; i + 64 <= len; i += 64) {
    stops[i / 64] = hits16(i) | hits16(i + 16) << 16 | hits16(i + 32) << 32 | hits16(i + 48) << 48;
  }
  return i;
}

__attribute__((target("avx2"))) size_t MapStopsAvx2(const char* buf, size_t len, uint64_t* stops) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'),
                cz = _mm256_set1_epi8(kCtrlZ);
  size_t i = 0;
  for (; i + 64 <= len; i += 64) {
    uint64_t word = 0;
    for (size_t half = 0; half < 64; half += 32) {
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + i + half));
      const __m256i hit =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(b, cr)),
                          _mm256_cmpeq_epi8(b, cz));
      word |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit))) << half;
    }
    stops[i / 64] = word;
  }
  return i;
}
#endif

StopMapper ChooseStopMapper() {
#ifdef __x86_64__
  return __builtin_cpu_supports("avx2") ? MapStopsAvx2 : MapStopsSse2;
#else
  return [](const char*, size_t, uint64_t*) -> size_t { return 0; };  // all the scalar way
#endif
}

const StopMapper map_stops = ChooseStopMapper();

}  // namespace

// Marks every LF, CR and Ctrl-Z of the buffer load, 64 bytes to a word, so
// that finding a line's end costs a few instructions however short it is.
void TextFile::MapStops() {
  size_t i = map_stops(buf_, len_, stops_);
  if (i < len_) stops_[i / 64] = 0;
  for (; i < len_; ++i) {
    const char c = buf_[i];
    if (c == '\n' || c == '\r' || c == kCtrlZ) stops_[i / 64] |= uint64_t{1} << (i % 64);
  }
}

void TextFile::ReadLine(std::string* line, size_t max_chars) {
  line->clear();
  for (;;) {
    if (at_end_ || (pos_ == len_ && !Fill())) return;
    size_t start = pos_;
    pos_ = ScanLine();
    if (line->size() < max_chars) {
      line->append(buf_ + start, std::min(pos_ - start, max_chars - line->size()));
    }
    if (pos_ == len_) continue;
    char end = buf_[pos_];
    if (end == kCtrlZ) {
      at_end_ = true;
      return;
    }
    ++pos_;
    // A CR LF pair may straddle two buffer loads; it is still one line end.
    if (end == '\r' && (pos_ < len_ || Fill()) && buf_[pos_] == '\n') ++pos_;
    return;
  }
}

bool TextFile::NextLineSlow(std::string_view* line, size_t max_chars) {
  if (Eof()) return false;
  ReadLine(&scratch_, max_chars);
  *line = scratch_;
  return true;
}

// ---- OutputFile ----

std::string OutputHostPath(std::string_view dos_path, std::string_view like_host_path) {
  return ResolveHostPath(dos_path, [like_host_path](std::string_view leaf) {
    return StyledLike(leaf, like_host_path);
  });
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Create(std::string_view dos_path, std::string_view like_host_path) {
  Abandon();
  failed_ = true;
  target_ = OutputHostPath(dos_path, like_host_path);
  if (ParseDosName(dos_path).leaf.empty()) return false;
  size_t slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (!Nameable(name) || name == "." || name == ".." || !Nameable(target_)) return false;

  std::string temp;
  const int fd = CreateTempBeside(target_, &temp);
  if (fd < 0) return false;
  fd_ = fd;
  temp_ = temp;
  failed_ = false;
  return true;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  if (!WriteAll(fd_, static_cast<const char*>(data), size)) {
    Abandon();
    failed_ = true;
    return false;
  }
  return true;
}

bool OutputFile::Commit() {
  if (fd_ < 0 || failed_) {
    Abandon();
    failed_ = true;
    return false;
  }
  bool ok = fsync(fd_) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok || rename(temp_.c_str(), target_.c_str()) != 0) {
    Abandon();
    failed_ = true;
    return false;
  }
  temp_.clear();
  // Makes the rename itself durable; the bytes are already safe.
  size_t slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return true;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

bool SameFile(const std::string& host_a, const std::string& host_b) {
  struct stat a;
  struct stat b;
  if (stat(host_a.c_str(), &a) != 0 || stat(host_b.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
