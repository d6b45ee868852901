// A host path (a Linux path, "/" between its parts) split at its last "/":
// the folder it is in and its own name.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The last part of a host path: what follows its last "/", or the whole
/// path when it has none.
std::string_view HostLeaf(std::string_view host_path);

/// The extension of a host path: what follows the last "." of its last
/// part, empty when that part has no ".".
std::string_view HostExtension(std::string_view host_path);

/// The folder of a host path, as it is opened: what comes before its last
/// "/", "/" when that is the root, "." when the path has no "/".
std::string HostFolder(std::string_view host_path);

/// A name inside a host folder: the two with one "/" between them (none
/// added after a folder that ends with one, nor before an empty folder).
std::string HostJoin(std::string_view folder, std::string_view name);

}  // namespace platform
