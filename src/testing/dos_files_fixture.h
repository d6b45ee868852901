// The fixture of the files room's tests: a scratch folder, reached through
// DOS names of the form "C:\...\NAME", with helpers that put, get and list
// its entries by their host names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "testing/scratch_dir.h"

namespace platform {

class DosFilesTest : public ::testing::Test {
 protected:
  ScratchDir scratch_{ScratchDir::kStay};
  const std::string dir_ = scratch_.path().string();

  // The DOS name of an entry in the scratch folder, drive and backslashes.
  std::string Dos(const std::string& rel) const {
    std::string s = "C:" + dir_ + "/" + rel;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  }
  std::string Host(const std::string& rel) const { return dir_ + "/" + rel; }

  void Put(const std::string& rel, const std::string& bytes) const {
    std::ofstream(Host(rel), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Listing(const std::string& rel = "") const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Host(rel)))
      names.insert(e.path().filename());
    return names;
  }
};

}  // namespace platform
