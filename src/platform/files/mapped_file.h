// A large file read by looking at it: its pages mapped into memory, read-only,
// so a reader pays for the bytes it touches, not for a copy of the whole file
// (an 8 MB MIDI file of which an import reads the first minute). A file of
// less than 64 KB, or one mapped while another is, is read whole as
// ReadByteFile reads it.
//
// A mapped file that another program cuts short while it is mapped would end
// the process with SIGBUS at the first byte past its new end: while a file
// is mapped, a handler of that signal puts zeros in place of the lost pages
// and marks the file changed, so the reader sees a broken file and its
// caller says the file changed while it was read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  /// Maps (or reads) at most max_bytes of the regular file at the host path;
  /// *whole tells whether the whole file fitted. False, with *error holding
  /// the reason, as ReadByteFile says it.
  bool Open(const std::string& host_path, size_t max_bytes, bool* whole, std::string* error);

  /// The file's bytes, valid while this lives.
  std::string_view bytes() const { return bytes_; }

  /// True when the file was cut short while mapped: its bytes past the cut
  /// read as zeros.
  bool changed() const;

 private:
  void Close();

  std::string read_;  // a small file's bytes
  std::string_view bytes_;
  void* map_ = nullptr;
  size_t map_length_ = 0;
};

}  // namespace platform
