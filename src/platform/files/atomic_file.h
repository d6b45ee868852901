// The one atomic replace of every output file (.PLW, .PAS, audio): the bytes
// go to a new file in the target's folder that takes the target's name only
// when it is whole, so a reader sees the old file or the new one, never a
// part.
//
// Where the file system allows it the new file has no name while it is
// written (O_TMPFILE): a crash, a signal or SIGKILL leaves nothing behind.
// At the commit it is linked in under a hidden name beside the target and
// renamed over it, with the clean-up signals blocked. Elsewhere it is a
// hidden named file from the start (".NAME~dezazur-XXXXXX"), and a handler of the
// signals that end a process removes it first: it is installed once, blocks
// every clean-up signal while it runs, and ends the process as the signal
// would have (no SA_RESETHAND: a second signal finds the same handler, and
// waits for the first to finish). SIGXFSZ is ignored, so a file that reaches
// the size limit fails its write with EFBIG instead of ending the process.
//
// A hidden file that SIGKILL left (the one thing no handler sees) is
// recognised by its name, ".NAME~dezazur-" and six letters or digits for that
// very target (a mark no user's own hidden file has), and removed by the next run that writes the
// target, when it is a regular file of the same user that no living writer holds: every writer
// holds a lock on its file for as long as it writes.
//
// The target's symbolic links are followed: a user's link to a file stays a
// link, and the file it leads to is replaced. A device, a FIFO, and a link of
// /proc to an open file (-o /dev/stdout, /proc/self/fd/N) are written in
// place, never renamed over: standard output redirected to a file gets the
// bytes, and /dev/stdout stays a link.
//
// An existing target that the user may not write (a read-only file) is not
// replaced: the open fails with EACCES, as DOS refused to overwrite a
// read-only file, although a rename would need only the folder's permission.
#pragma once

#include <signal.h>

#include <string>

namespace platform {

/// A new file that replaces its target atomically. Not thread-safe; several
/// may be open at once.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // abandons an uncommitted file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// Starts the file that will replace the host path target, open for reading
  /// and writing, with the mode of the file it replaces, or that of a newly
  /// created file (0666 less the umask). False with errno set when it cannot
  /// be made, and EACCES for a target the user may not write. An existing
  /// device or FIFO, or a link of /proc to an open file, is written straight,
  /// as it cannot be replaced (-o /dev/null, -o /dev/stdout); a FIFO with no
  /// reader is refused (ENXIO).
  bool Open(const std::string& target);
  /// The descriptor to write to (-1 when none is open).
  int fd() const { return fd_; }
  /// Flushes the bytes to the disk and puts the file in the target's place.
  /// False with errno set, and nothing left behind, when that fails.
  bool Commit();
  /// Drops the new file; the target stays as it was.
  void Abandon();

 private:
  bool OpenStraight(const std::string& target);

  int fd_ = -1;
  bool straight_ = false;  // a device or FIFO, written in place
  int slot_ = -1;          // the clean-up table's entry of a named file
  std::string target_;
  std::string named_;  // the hidden name while the file has one
};

/// Where a write to the host path lands: the path with its symbolic links
/// followed (a relative link from its own folder), and whether it is
/// written in place (a device, a FIFO, a link of /proc to an open file)
/// rather than replaced.
struct WriteTarget {
  std::string path;
  bool in_place = false;
};
WriteTarget WhereWritten(const std::string& target);

/// Installs the clean-up handler (for the signals whose action is still the
/// default) and ignores SIGXFSZ. Called by the host at start and by every
/// AtomicFile::Open; only the first call does anything.
void PrepareAtomicReplace();

/// Adds the signals the clean-up handler takes (those whose default action
/// ends the process) to the set.
void AddCleanupSignals(sigset_t* set);

/// Removes every named temporary file still open: for a process that ends
/// without its destructors (_exit). Async-signal-safe.
void RemoveTemporaryFiles();

/// True when name is a temporary file of the target's name, as AtomicFile
/// names them: "." + the target's name (its first 200 bytes) + "~dezazur-" +
/// six letters or digits.
bool IsTemporaryNameOf(const std::string& name, const std::string& target_name);

}  // namespace platform
