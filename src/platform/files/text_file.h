// A text file for reading, line by line, as the DOS text-file services read
// it: lines end at CR LF, LF or a lone CR, and a Ctrl-Z byte ends the data.
// A UTF-8 byte-order mark at the start (what some editors put before the
// first line) is skipped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/dos_path.h"

namespace platform {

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
  /// Opens bytes held in memory (standard input read whole) for reading as a
  /// file; they must stay while the file is open. Always 0.
  int OpenMemory(std::string_view bytes);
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
  /// The host path Open looked the name up at (also when it failed).
  const std::string& host_path() const { return host_path_; }
  /// Reopens at the start: 0, or a DOS error code.
  int Reset();
  void Close();
  /// True when a read failed since the last Open or Reset.
  bool ReadError() const { return read_error_; }
  /// Where a Ctrl-Z byte ended the data, when it did: the bytes of the file
  /// after it (the mark's own not counted), the column of the mark (from 1)
  /// and whether it stood after the last line given (at the start of a line
  /// of its own) or inside it.
  struct EndMark {
    bool found = false;
    uint64_t bytes_after = 0;
    size_t column = 0;
    bool own_line = false;
  };
  const EndMark& CtrlZ() const { return end_mark_; }

 private:
  static constexpr char kCtrlZ = 0x1A;
  bool Fill();
  // Notes the Ctrl-Z at buf_[pos_] as the end of the data.
  void MarkEnd(size_t column, bool own_line);
  void SkipByteOrderMark();  // after the first load only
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
  // OpenMemory: the bytes, and how far they have been loaded into buf_.
  const char* memory_ = nullptr;
  size_t memory_size_ = 0;
  size_t memory_pos_ = 0;
  char buf_[65536];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool at_end_ = false;
  bool read_error_ = false;
  bool at_start_ = false;    // the next load is the file's first: a BOM is skipped
  uint64_t load_start_ = 0;  // the file offset of buf_[0]
  uint64_t next_load_ = 0;   // the file offset of the next load
  EndMark end_mark_;
  uint64_t stops_[sizeof(buf_) / 64];  // bit i: buf_[i] is LF, CR or Ctrl-Z
  std::string scratch_;                // the line of NextLineSlow
};

}  // namespace platform
