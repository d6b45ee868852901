#include "writers/formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A file's extension in any case, the alias too; --format names exactly.
TEST(Formats, AreChosenByExtensionOrName) {
  const struct {
    const char* path;
    const char* want;  // the format's name, null for none
  } cases[] = {
      {"a/b.RTTTL", "rtttl"}, {"x.bas", "bas"},        {"x.Beep", "beep"}, {"x.grub", "grub"},
      {"x.WAV", "wav"},       {"x.flac", "flac"},      {"x.Ogg", "ogg"},   {"x.mid", "mid"},
      {"x.MIDI", "mid"},      {"x.rtttl/y", nullptr},  {"x.mus", nullptr}, {"wav", nullptr},
      {"x.", nullptr},        {"DSPISTOL.LMP", "lmp"}, {"x.pcs", "pcs"},   {"x.Wad", "wad"},
  };
  for (const auto& c : cases) {
    const OutputFormat* f = FormatOfPath(c.path);
    EXPECT_EQ(c.want == nullptr ? std::string("none") : c.want,
              f == nullptr ? std::string("none") : f->name)
        << c.path;
  }
  ASSERT_NE(FormatNamed("beep"), nullptr);
  EXPECT_EQ(FormatNamed("beep")->text, TextFormat::kBeep);
  EXPECT_EQ(FormatNamed("BEEP"), nullptr);
  EXPECT_EQ(FormatNamed("midi"), nullptr);  // an extension, not a --format name
}

// Each row's name and alias once, its kind's writer named, and the audio
// rows the platform's own formats by the same extension.
TEST(Formats, TableRowsAreWhole) {
  std::set<std::string> seen;
  for (const OutputFormat& f : kOutputFormats) {
    EXPECT_TRUE(seen.insert(f.name).second) << f.name;
    if (f.alias != nullptr) {
      EXPECT_TRUE(seen.insert(f.alias).second) << f.alias;
    }
    platform::AudioFormat audio;
    const bool platform_audio = platform::AudioFormatForName(std::string("x.") + f.name, &audio);
    EXPECT_EQ(f.kind == FormatKind::kAudio, platform_audio) << f.name;
    if (platform_audio) {
      EXPECT_EQ(f.audio, audio) << f.name;
    }
    // A loop is tagged and a rate chosen in a file of samples only.
    EXPECT_EQ(f.kind == FormatKind::kAudio, f.takes_loop) << f.name;
    EXPECT_EQ(f.kind == FormatKind::kAudio, f.takes_rate) << f.name;
  }
}

TEST(Formats, ListsReadAsEnglish) {
  EXPECT_EQ(FormatList(FormatShown::kName),
            "wav, flac, ogg, mid, rtttl, bas, beep, grub, lmp, pcs or wad");
  EXPECT_EQ(FormatList(FormatShown::kExtension),
            ".wav, .flac, .ogg, .mid, .rtttl, .bas, .beep, .grub, .lmp, .pcs or .wad");
  EXPECT_EQ(FormatList(FormatShown::kExtension, &OutputFormat::takes_loop), ".wav, .flac or .ogg");
}

}  // namespace
