#include "writers/formats.h"

#include "platform/files/host_path.h"
#include "platform/pc/cp437.h"

std::string FormatList(FormatShown shown, bool OutputFormat::*only) {
  std::string items[sizeof kOutputFormats / sizeof kOutputFormats[0]];
  size_t n = 0;
  for (const OutputFormat& f : kOutputFormats) {
    if (only != nullptr && !(f.*only)) continue;
    items[n++] = (shown == FormatShown::kExtension ? "." : "") + std::string(f.name);
  }
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += i + 1 == n ? " or " : ", ";
    out += items[i];
  }
  return out;
}

const OutputFormat* FormatNamed(std::string_view name) {
  for (const OutputFormat& f : kOutputFormats) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

const OutputFormat* FormatOfPath(std::string_view path) {
  const std::string_view ext = platform::HostExtension(path);
  for (const OutputFormat& f : kOutputFormats) {
    if (platform::EqualFoldAscii(ext, f.name) ||
        (f.alias != nullptr && platform::EqualFoldAscii(ext, f.alias))) {
      return &f;
    }
  }
  return nullptr;
}
