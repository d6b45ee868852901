// DOS file services over Linux: the path split, the directory search, text
// files for reading and output files that replace their target atomically.
//
// The program's names are DOS names: upper case, "\" or "/" as separators, an
// optional drive prefix ("A:", dropped, since Linux has one tree). The host
// lookup is case-insensitive per path component, as on a DOS disk: TUNE.MUS
// finds tune.mus; where several entries differ only in case, the one spelled
// exactly as given wins.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

/// A DOS path in three parts. The directory part is everything up to and
/// including the last "\", "/" or ":"; the name is the rest up to its first
/// "."; the extension is everything from that "." on (empty when there is no
/// dot). The DOS caps of 67 and 8 characters are not applied: on Linux they
/// would let two sources share one output name.
struct PathParts {
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts SplitPath(std::string_view path);

// Directory entry attributes of the DOS search.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeId = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// DOS error codes.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosAccessDenied = 5;
constexpr int kDosNoMoreFiles = 18;

struct SearchRec {
  std::string name;       // the entry's name as it stands on the disk
  std::string host_path;  // the host path of the entry
  uint8_t attr = 0;
  int64_t size = 0;
};

/// Find-first: looks for the first entry that matches the path (whose last
/// component may hold "*" and "?") and whose attributes the mask admits.
/// Regular files are archive entries (read-only when not writable, hidden when
/// the name starts with a dot) and are found when the mask holds their bits as
/// DOS does; directories need kAttrDirectory; devices, FIFOs and sockets are
/// never found. Returns 0 when found, else kDosFileNotFound, kDosPathNotFound
/// or kDosNoMoreFiles. Never blocks.
int FindFirst(std::string_view dos_path, uint8_t attr_mask, SearchRec* rec);

/// The host path of a DOS name: the drive prefix dropped, "\" turned into "/",
/// each existing component matched case-insensitively (exact spelling first);
/// components that match nothing are kept as given.
std::string HostPath(std::string_view dos_path);

/// A text file open for reading, line by line. Lines end at CR LF, LF or a
/// lone CR; a Ctrl-Z byte (1Ah) ends the data. Memory stays constant whatever
/// the length of a line or of the file.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  /// Opens an existing regular file for reading: 0, or a DOS error code
  /// (kDosFileNotFound, kDosPathNotFound, kDosAccessDenied). Never blocks.
  int Open(std::string_view dos_path);
  /// True at the end of the data or at a Ctrl-Z byte; also after a read error.
  bool Eof();
  /// Reads the next line into *line: its first max_chars characters are kept
  /// and the rest of a longer line is skipped. At the end gives an empty line.
  void ReadLine(std::string* line, size_t max_chars = 255);
  /// Calls f(line) for every line from here to the end of the data, as
  /// Eof and ReadLine would give them, until f returns false. The line is a
  /// view that is valid during the call. Returns false when f stopped it. A
  /// line cut short by a read error is not passed on (see ReadError).
  template <class F>
  bool ForEachLine(size_t max_chars, F&& f) {
    std::string_view line;
    for (;;) {
      // The lines that lie whole in the buffer load, with their line ends,
      // go straight from the map of line ends: no copy, no call.
      size_t pos = pos_;
      const size_t len = len_;
      const size_t words = (len + 63) / 64;
      size_t word = pos / 64;
      uint64_t bits = pos < len ? stops_[word] & (~uint64_t{0} << (pos % 64)) : 0;
      for (;;) {
        while (bits == 0 && ++word < words) bits = stops_[word];
        if (bits == 0) break;
        const size_t end = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
        bits &= bits - 1;
        if (end < pos) continue;  // the LF of a CR LF pair
        const char stop = buf_[end];
        if (stop == kCtrlZ || end + 1 >= len) break;  // the long way
        line = std::string_view(buf_ + pos, std::min(end - pos, max_chars));
        pos = end + 1;
        if (stop == '\r' && buf_[pos] == '\n') ++pos;
        if (!f(line)) {
          pos_ = pos;
          return false;
        }
      }
      pos_ = pos;
      // A line across two buffer loads, a CR that ends a load, Ctrl-Z or the
      // end of the data.
      if (!NextLineSlow(&line, max_chars) || read_error_) return true;
      if (!f(line)) return false;
    }
  }
  /// Reopens at the start: 0, or a DOS error code.
  int Reset();
  void Close();
  /// True when a read failed since the last Open or Reset.
  bool ReadError() const { return read_error_; }

 private:
  static constexpr char kCtrlZ = 0x1A;
  bool Fill();
  bool NextLineSlow(std::string_view* line, size_t max_chars);
  void MapStops();
  // The offset of the next LF, CR or Ctrl-Z at or after pos_, or len_.
  size_t ScanLine() const {
    size_t word = pos_ / 64;
    uint64_t bits = stops_[word] & (~uint64_t{0} << (pos_ % 64));
    const size_t words = (len_ + 63) / 64;
    while (bits == 0) {
      if (++word >= words) return len_;
      bits = stops_[word];
    }
    return std::min(word * 64 + static_cast<size_t>(__builtin_ctzll(bits)), len_);
  }
  int fd_ = -1;
  std::string host_path_;
  char buf_[65536];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool at_end_ = false;
  bool read_error_ = false;
  uint64_t stops_[sizeof(buf_) / 64];  // bit i: buf_[i] is LF, CR or Ctrl-Z
  std::string scratch_;                // the line of NextLineSlow
};

/// An output file that replaces its target atomically: the bytes go to a
/// temporary file in the target's folder, which is renamed over the target
/// only when everything has been written and flushed. A failed or abandoned
/// write leaves the old file, if any, whole, and no temporary file behind.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // abandons an uncommitted file
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Starts the file for a DOS name. The target takes the spelling of an
  /// existing entry of that name, else the case style of like_host_path (the
  /// source's host path: an all-lower-case source gives a lower-case output).
  bool Create(std::string_view dos_path, std::string_view like_host_path);
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  /// Flushes, closes and renames: true when the target now holds the bytes.
  bool Commit();
  /// Removes the temporary file.
  void Abandon();
  const std::string& target_host_path() const { return target_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temp_;
};

/// The host path that OutputFile::Create would write for the DOS name.
std::string OutputHostPath(std::string_view dos_path, std::string_view like_host_path);

/// True when both host paths name one existing file (same device and inode).
bool SameFile(const std::string& host_a, const std::string& host_b);

}  // namespace platform
