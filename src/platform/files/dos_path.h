// DOS names over Linux: the path split, the host path of a name and the DOS
// error codes of the file services.
//
// The program's names are DOS names: upper case, "\\" or "/" as separators, an
// optional drive prefix ("A:", dropped, since Linux has one tree). The host
// lookup is case-insensitive per path component, as on a DOS disk: TUNE.MUS
// finds tune.mus; where several entries differ only in case, the one spelled
// exactly as given wins.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/dos_errors.h"

namespace platform {

/// A DOS path in three parts. The directory part is everything up to and
/// including the last "\", "/" or ":"; the name is the rest up to its last
/// "." (a dot that starts it excepted); the extension is everything from that
/// "." on (empty when there is no dot). DOS allowed a name of eight
/// characters and one extension; on Linux a name may hold dots of its own
/// (song.v2.mus is song.v2 of kind .MUS), and the DOS caps of 67 and 8
/// characters are not applied: they would let two sources share one output
/// name.
struct PathParts {
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts SplitPath(std::string_view path);

/// The host path of a DOS name: the drive prefix dropped, "\" turned into "/",
/// each existing component matched case-insensitively (exact spelling first);
/// components that match nothing are kept as given.
std::string HostPath(std::string_view dos_path);

/// The spelling the user typed for a name (the source's, before it was upper
/// cased): a lookup of a DOS name whose leading folders (and leaf) equal the
/// typed ones ignoring case tries the typed spelling first, so that with
/// tune.mus and TUNE.MUS both there, "tune.mus" typed opens tune.mus. Empty:
/// none. Set from the foreground before the lookups.
void SetTypedSpelling(std::string_view typed);

/// How many entries of the name's folder match its last component ignoring
/// case (0 when the folder or the entry is not there).
int CaseMatches(std::string_view dos_path);

/// What the DOS name finds when that is no regular file, as a message names
/// it: "a folder", "a FIFO", "a device", "a socket"; empty when it finds a
/// regular file or nothing.
std::string_view NonFileKindAt(std::string_view dos_path);

/// True when both host paths name one existing file (same device and inode).
bool SameFile(const std::string& host_a, const std::string& host_b);

/// The size in bytes of the file at the host path, or -1 when it cannot be
/// asked.
int64_t FileSizeAt(const std::string& host_path);

}  // namespace platform
