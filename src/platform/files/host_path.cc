#include "platform/files/host_path.h"

namespace platform {

std::string_view HostLeaf(std::string_view host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string_view::npos ? host_path : host_path.substr(slash + 1);
}

std::string_view HostExtension(std::string_view host_path) {
  const std::string_view leaf = HostLeaf(host_path);
  const size_t dot = leaf.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : leaf.substr(dot + 1);
}

std::string HostFolder(std::string_view host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(host_path.substr(0, slash));
}

std::string HostJoin(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace platform
