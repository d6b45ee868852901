#include "platform/files/text_file.h"

#ifdef __x86_64__
#include <immintrin.h>
// The C library's header is C: its two inline functions return _Bool, which
// g++ takes as an extension and clang++ does not know.
#ifdef __clang__
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files/files_state.h"
#include "platform/files/folder_walk.h"

namespace platform {

using namespace files_internal;

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
}  // namespace

std::atomic<bool> files_internal::portable_stop_map{false};

TextFile::~TextFile() { Close(); }

int TextFile::Open(std::string_view dos_path) {
  Close();
  DosName dos = ParseDosName(dos_path);
  FolderWalk walk(dos.absolute);
  if (!walk.EnterAll(dos.dirs)) {
    host_path_ = HostJoin(walk.host(), dos.leaf);
    return kDosPathNotFound;
  }
  std::optional<std::string> leaf = MatchLeaf(walk.fd(), dos.leaf);
  host_path_ = HostJoin(walk.host(), leaf ? std::string_view(*leaf) : dos.leaf);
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
  at_start_ = true;
  load_start_ = next_load_ = 0;
  end_mark_ = {};
  return 0;
}

int TextFile::OpenMemory(std::string_view bytes) {
  Close();
  memory_ = bytes.data();
  memory_size_ = bytes.size();
  memory_pos_ = 0;
  pos_ = len_ = 0;
  at_end_ = read_error_ = false;
  load_start_ = next_load_ = 0;
  end_mark_ = {};
  at_start_ = true;
  return 0;
}

int TextFile::Reset() {
  if (memory_ != nullptr) {
    memory_pos_ = 0;
    pos_ = len_ = 0;
    at_end_ = read_error_ = false;
    load_start_ = next_load_ = 0;
    end_mark_ = {};
    at_start_ = true;
    return 0;
  }
  if (fd_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0) {
    pos_ = len_ = 0;
    at_end_ = read_error_ = false;
    at_start_ = true;
    load_start_ = next_load_ = 0;
    end_mark_ = {};
    return 0;
  }
  if (host_path_.empty()) return kDosFileNotFound;
  std::string path = host_path_;
  return Open(path);
}

void TextFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  memory_ = nullptr;
  memory_size_ = memory_pos_ = 0;
  pos_ = len_ = 0;
  at_end_ = true;
}

bool TextFile::Fill() {
  pos_ = len_ = 0;
  load_start_ = next_load_;
  if (memory_ != nullptr && !at_end_) {
    // The same loads as from a file, so a line across two loads reads alike.
    const size_t n = std::min(sizeof buf_, memory_size_ - memory_pos_);
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    std::memcpy(buf_, memory_ + memory_pos_, n);
    memory_pos_ += n;
    len_ = n;
    next_load_ += n;
    MapStops();
    SkipByteOrderMark();
    return true;
  }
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
  next_load_ += len_;
  MapStops();
  SkipByteOrderMark();
  return true;
}

void TextFile::SkipByteOrderMark() {
  // A UTF-8 byte-order mark before the first line is no part of it, in a
  // file and in memory alike.
  if (!at_start_) return;
  at_start_ = false;
  if (len_ >= sizeof kUtf8Bom - 1 && std::memcmp(buf_, kUtf8Bom, sizeof kUtf8Bom - 1) == 0) {
    pos_ = sizeof kUtf8Bom - 1;
  }
}

bool TextFile::Eof() {
  if (at_end_) return true;
  while (pos_ == len_) {  // a load may hold only the byte-order mark
    if (!Fill()) return true;
  }
  if (buf_[pos_] == kCtrlZ) MarkEnd(1, /*own_line=*/true);
  return at_end_;
}

void TextFile::MarkEnd(size_t column, bool own_line) {
  at_end_ = true;
  if (end_mark_.found) return;
  const uint64_t at = load_start_ + pos_;
  uint64_t size = memory_ != nullptr ? memory_size_ : 0;
  struct stat st;
  if (memory_ == nullptr && fd_ >= 0 && fstat(fd_, &st) == 0)
    size = static_cast<uint64_t>(st.st_size);
  end_mark_ = {true, size > at + 1 ? size - at - 1 : 0, column, own_line};
}

namespace {

// The stop map of a buffer: bit i of word i / 64 is set when buf[i] is LF,
// CR or Ctrl-Z; the bits past len are clear. Returns the bytes mapped in
// whole 64-byte words; the caller maps the rest.
using StopMapper = size_t (*)(const char* buf, size_t len, uint64_t* stops);

#ifdef __x86_64__
constexpr char kCtrlZ = 0x1A;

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

// The C library has asked the processor already, at load: the answer costs
// no cpuid here, which a virtual machine may trap at some microseconds each.
StopMapper ChooseStopMapper() {
#ifdef __x86_64__
  return CPU_FEATURE_ACTIVE(AVX2) ? MapStopsAvx2 : MapStopsSse2;
#else
  return [](const char*, size_t, uint64_t*) -> size_t { return 0; };  // all the scalar way
#endif
}

const StopMapper map_stops = ChooseStopMapper();

}  // namespace

// Marks every LF, CR and Ctrl-Z of the buffer load, 64 bytes to a word, so
// that finding a line's end costs a few instructions however short it is.
void TextFile::MapStops() {
  size_t i = portable_stop_map.load(std::memory_order_relaxed) ? 0 : map_stops(buf_, len_, stops_);
  // The words mapped the scalar way start clear: they hold an earlier load's
  // stops otherwise.
  std::fill(stops_ + i / 64, stops_ + (len_ + 63) / 64, uint64_t{0});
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
      MarkEnd(line->size() + 1, /*own_line=*/false);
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

}  // namespace platform
