// A scratch folder for tests and benchmarks: made fresh under the system's
// temporary folder with a name of its own (test processes run in parallel),
// optionally entered as the working folder (so DOS names stay short, as
// TUNE.MUS), and removed with everything in it when it goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

class ScratchDir {
 public:
  enum Where { kEnter, kStay };

  explicit ScratchDir(Where where = kEnter) : previous_(std::filesystem::current_path()) {
    std::string templ = (std::filesystem::temp_directory_path() / "dezazur-test.XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::filesystem::filesystem_error("mkdtemp", {});
    path_ = templ;
    entered_ = where == kEnter;
    if (entered_) std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (entered_) std::filesystem::current_path(previous_, ignored);
    // Back to writable, so a test that took a permission away still cleans up.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The host path of an entry in the folder.
  std::string Path(std::string_view name) const { return (path_ / name).string(); }

  /// Writes a file, bytes as given.
  static void Put(const std::filesystem::path& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  /// The bytes of a file; empty when it cannot be read.
  static std::string Get(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  bool entered_ = false;
};
