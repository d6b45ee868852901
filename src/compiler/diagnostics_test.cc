#include "compiler/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "compiler/compile_fixture_test.h"
#include "platform/pc/text_console.h"
#include "testing/scratch_dir.h"
#include "tune/phase.h"

namespace {

namespace fs = std::filesystem;

// The corpus: each source says what it must give in lines
// "; expect: LINE:COLUMN: KIND: TEXT" (comments, so the compile skips them).
const fs::path kCorpus = fs::path(DEZAZUR_SOURCE_DIR) / "src/compiler/testdata/diagnostics";

// The findings of the last compile as the batch modes print them, without
// the file name.
std::vector<std::string> Given() {
  std::vector<std::string> given;
  for (const KeptDiagnostic& k : compile_fixture::findings) {
    const std::string text = FormatDiagnostic("", Diagnostic{k.kind, k.line, k.column, k.text});
    given.push_back(text.substr(text[0] == ':' ? 1 : 0));
  }
  return given;
}

std::vector<std::string> Expected(const fs::path& source) {
  std::vector<std::string> expected;
  std::ifstream in(source);
  const std::string tag = "; expect: ";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(tag)) expected.push_back(line.substr(tag.size()));
  }
  return expected;
}

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    compile_fixture::Clear();
  }
  ScratchDir dir_;
};

TEST_F(DiagnosticsTest, TheCorpusGivesWhatEachSourceExpects) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(kCorpus)) sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_FALSE(sources.empty());
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    SetUp();
    fs::copy_file(source, "TUNE.MUS", fs::copy_options::overwrite_existing);
    std::vector<std::string> expected = Expected(source);
    const bool fails = std::any_of(expected.begin(), expected.end(), [](const std::string& e) {
      return e.find(": error: ") != std::string::npos;
    });
    EXPECT_EQ(compile_fixture::Compile("TUNE.MUS"), !fails);
    // The order among a line's diagnostics is the checks'; compare as sets.
    std::vector<std::string> given = Given();
    std::sort(expected.begin(), expected.end());
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, expected);
  }
}

TEST_F(DiagnosticsTest, TheDemoTuneHasItsTwoQuirks) {
  fs::copy_file(fs::path(DEZAZUR_SOURCE_DIR) / "src/compiler/testdata/demo.mus", "TUNE.MUS");
  EXPECT_TRUE(compile_fixture::Compile("TUNE.MUS"));
  EXPECT_EQ(Given(), (std::vector<std::string>{
                         "15:4: warning: length missing: 1 used",
                         "12:1: warning: code after JMP is never played: no jump reaches it",
                     }));
}

TEST_F(DiagnosticsTest, CleanTunesGiveNoWarnings) {
  for (const char* name :
       {"frere_jacques.mus", "ode_to_joy.mus", "mountain_king.mus", "twinkle_six_octaves.mus",
        "minuet_in_g.mus", "greensleeves_forever.mus"}) {
    SCOPED_TRACE(name);
    SetUp();
    fs::copy_file(fs::path(DEZAZUR_SOURCE_DIR) / "examples" / name, "TUNE.MUS",
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(compile_fixture::Compile("TUNE.MUS"));
    std::vector<std::string> warnings;
    for (const std::string& g : Given()) {
      if (g.find(": note: ") == std::string::npos) warnings.push_back(g);
    }
    EXPECT_EQ(warnings, std::vector<std::string>{});
  }
}

TEST_F(DiagnosticsTest, WarningsAsErrorsFailTheCompileBeforeTheSave) {
  ScratchDir::Put("TUNE.MUS", "SPEED fats\n4C 4\n");
  compile_fixture::settings.werror = true;
  EXPECT_FALSE(compile_fixture::Compile("TUNE.MUS"));
  EXPECT_FALSE(fs::exists("TUNE.PLW"));
  EXPECT_EQ(compile_fixture::count, 0);
  ASSERT_EQ(Given().size(), 2u);
  EXPECT_EQ(Given()[1], " error: warnings treated as errors (-Werror)");
  // A tune without warnings compiles as ever.
  compile_fixture::findings.clear();
  ScratchDir::Put("TUNE.MUS", "SPEED fast\n4C 4\n");
  EXPECT_TRUE(compile_fixture::Compile("TUNE.MUS"));
  EXPECT_TRUE(Given().empty());
}

TEST(FormatDiagnosticTest, TheGnuForms) {
  struct Case {
    Diagnostic d;
    const char* expected;
  } cases[] = {
      {{DiagnosticKind::kError, 5, 7, "label ':X' is not defined"},
       "tune.mus:5:7: error: label ':X' is not defined"},
      {{DiagnosticKind::kWarning, 12, 0, "w"}, "tune.mus:12: warning: w"},
      {{DiagnosticKind::kNote, 0, 0, "n"}, "tune.mus: note: n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDiagnostic("tune.mus", c.d), c.expected);
}

}  // namespace
