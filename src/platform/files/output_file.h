// An output file that replaces its target atomically, for the .PLW and .PAS
// files: written beside the target, renamed over it only when whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class AtomicFile;

/// The name of an output that goes beside its source: the source's directory
/// part and name (up to the last dot of the file name, SplitPath) with the
/// extension; SONG.TXT gives SONG.PLW, C:\TUNES\SONG.MUS gives
/// C:\TUNES\SONG.PLW, song.v2.mus gives song.v2.PLW. Never cut: a cut name
/// would be another file's.
std::string NameBeside(std::string_view source_name, std::string_view ext);

/// True when the output (a DOS name, spelled on the disk as OutputFile would
/// spell it next to the source) is the source itself: the same file. The
/// source is given by the host path it was found at (HostPath).
bool WouldOverwriteSource(std::string_view output_name, const std::string& source_host_path);

/// An output file that replaces its target atomically (atomic_file.h): the
/// target gets the bytes only when everything has been written and flushed.
/// A failed or abandoned write leaves the old file, if any, whole, and no
/// temporary file behind. An existing target the user may not write (a
/// read-only file) is refused.
class OutputFile {
 public:
  OutputFile();
  ~OutputFile();  // abandons an uncommitted file
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Starts the file for a DOS name. The target takes the spelling of an
  /// existing entry of that name, else the case style of like_host_path (the
  /// source's host path: an all-lower-case source gives a lower-case output).
  bool Create(std::string_view dos_path, std::string_view like_host_path);
  /// Starts the file for a host path as given (a render's output). False,
  /// with errno set, when no temporary file can be made beside it or the
  /// target is a folder.
  bool CreateAtHostPath(const std::string& host_path);
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  /// Flushes, closes and renames: true when the target now holds the bytes.
  bool Commit();
  /// Drops the new file; the target stays as it was.
  void Abandon();
  const std::string& target_host_path() const { return target_; }
  /// The system's reason (an errno value) for the last failure, 0 for none.
  int error() const { return error_; }

 private:
  std::unique_ptr<AtomicFile> file_;
  bool failed_ = false;
  int error_ = 0;
  std::string target_;
};

/// Whether a file can be written at the host path, asked before any work is
/// done for it: its folder exists, is a folder and may be written, and the
/// path is no folder itself, nor a file the user may not write. False, with
/// why saying what is wrong, else true.
bool CanWriteFileAt(const std::string& host_path, std::string* why);

/// Makes the file at the host path executable, as far as the user's umask
/// lets a new program be (0777 less the mask). False, with errno set, when
/// its mode cannot be changed.
bool MakeExecutable(const std::string& host_path);

/// The host path that OutputFile::Create would write for the DOS name.
std::string OutputHostPath(std::string_view dos_path, std::string_view like_host_path);

}  // namespace platform
