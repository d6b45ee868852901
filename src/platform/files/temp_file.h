// The temporary file of an atomic replace: written beside its target, then
// renamed over it, so a failed write never leaves a broken target.
#pragma once

#include <string>

namespace platform {

/// Creates a hidden, unique file in the target's folder (".NAME.XXXXXX",
/// the name kept within the 255 bytes a name may have), with the mode of the
/// file it will replace, or that of a newly created file (0666 less the
/// umask). Returns its descriptor (close-on-exec) and fills *temp_path, or -1
/// with errno set and no file left.
int CreateTempBeside(const std::string& target, std::string* temp_path);

}  // namespace platform
