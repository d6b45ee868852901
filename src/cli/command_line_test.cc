#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/text.h"
#include "writers/formats.h"

namespace {

TEST(CommandLineTest, SourceNameTakesTheDefaultExtensionWhenItsLastPartHasNoDot) {
  struct Case {
    std::string parameter, expected;
  } cases[] = {
      {"tune", "TUNE.MUS"},
      {"a:\\songs\\tune", "A:\\SONGS\\TUNE.MUS"},
      // The dots of the folder part do not count.
      {"..\\tune", "..\\TUNE.MUS"},
      {"./demo", "./DEMO.MUS"},
      {"../tunes/song", "../TUNES/SONG.MUS"},
      {"a:\\x.y\\tune", "A:\\X.Y\\TUNE.MUS"},
      {"x.y/tune.txt", "X.Y/TUNE.TXT"},
      {"b:tune", "B:TUNE.MUS"},
      {".hidden", ".HIDDEN"},
      {"..", ".."},
      {"tune.txt", "TUNE.TXT"},
      {"tune.", "TUNE."},
      {"songs/my_long_tune", "SONGS/MY_LONG_TUNE.MUS"},
      {".", "."},
      {"", ".MUS"},
      {std::string(300, 'x'), std::string(255, 'X')},  // cut to the short string
      {std::string(253, 'x'), std::string(253, 'X') + ".M"},
      {"\xE4nderung", "\xE4NDERUNG.MUS"},  // bytes above 7Fh stay as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalisedSourceName(c.parameter), c.expected) << c.parameter;
  }
}

TEST(CommandLineTest, Options) {
  struct Case {
    std::vector<std::string> args;
    RunMode mode;
    std::string source;
  } cases[] = {
      {{"tune"}, RunMode::kConsole, "tune"},
      {{}, RunMode::kConsole, ""},  // the console's own usage error follows
      // Options anywhere, as GNU tools take them; one source a run.
      {{"tune", "--compile"}, RunMode::kCompile, "tune"},
      {{"--render", "out.wav", "melody", "--seconds", "2"}, RunMode::kRender, "melody"},
      {{"--compile", "a", "b"}, RunMode::kBadUsage, ""},
      {{"a", "b"}, RunMode::kBadUsage, ""},
      {{"--compile", "a", "--", "b"}, RunMode::kBadUsage, ""},
      {{"tune", "--bogus"}, RunMode::kBadUsage, ""},
      {{"tune", "--", "--compile"}, RunMode::kBadUsage, ""},  // two names
      {{"--compile", "tune"}, RunMode::kCompile, "tune"},
      {{"--pas", "tune"}, RunMode::kPas, "tune"},
      {{"--trace", "5", "--begin", "2", "--end", "4", "tune"}, RunMode::kTrace, "tune"},
      {{"--render", "out.wav", "--seconds", "3", "--rate", "22050", "tune"},
       RunMode::kRender,
       "tune"},
      {{"--compile", "--", "--odd"}, RunMode::kCompile, "--odd"},
      {{"--", "--odd"}, RunMode::kConsole, "--odd"},
      {{"--help"}, RunMode::kHelp, ""},
      {{"--lsp"}, RunMode::kLsp, ""},
      {{"--lsp", "tune"}, RunMode::kBadUsage, ""},            // the editor sends the documents
      {{"--lsp", "--compile", "x"}, RunMode::kBadUsage, ""},  // two modes
      {{"-q", "--lsp"}, RunMode::kBadUsage, ""},
      {{"--compile"}, RunMode::kBadUsage, ""},
      {{"--trace", "x", "tune"}, RunMode::kBadUsage, ""},
      {{"--rate", "22050", "tune"}, RunMode::kBadUsage, ""},  // a render's option alone
      // The options of tunes from elsewhere, in every mode (the source's kind
      // decides later whether they do anything).
      {{"--seconds", "3", "--channel", "16", "--track", "2", "song.mid"},
       RunMode::kConsole,
       "song.mid"},
      {{"--list", "--voice", "lowest", "--transpose", "-127", "s.mid"}, RunMode::kList, "s.mid"},
      {{"--trace", "9", "--voice", "highest", "--transpose", "127", "s"}, RunMode::kTrace, "s"},
      {{"--list", "--channel", "0", "s.mid"}, RunMode::kBadUsage, ""},
      {{"--list", "--channel", "17", "s.mid"}, RunMode::kBadUsage, ""},
      {{"--list", "--track", "0", "s.mid"}, RunMode::kBadUsage, ""},
      {{"--list", "--voice", "middle", "s.mid"}, RunMode::kBadUsage, ""},
      {{"--list", "--transpose", "128", "s.mid"}, RunMode::kBadUsage, ""},
      {{"--bogus", "tune"}, RunMode::kBadUsage, ""},
      {{"-x", "tune"}, RunMode::kBadUsage, ""},  // an unknown short option too
      {{"-h"}, RunMode::kHelp, ""},
      {{"-V"}, RunMode::kVersion, ""},
      {{"--version", "tune"}, RunMode::kVersion, ""},
      {{"-q", "--compile", "tune"}, RunMode::kCompile, "tune"},
      {{"-q", "tune"}, RunMode::kBadUsage, ""},  // the console has no quiet mode
      {{"--render", "x.wav", "--pas", "tune"}, RunMode::kBadUsage, ""},  // two modes
      {{"--pas", "--pas", "tune"}, RunMode::kPas, "tune"},               // one mode twice
      {{"--render", "x.wav", "--seconds", "inf", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "x.wav", "--seconds", "nan", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "x.wav", "--seconds", "0", "tune"}, RunMode::kBadUsage, ""},
      {{"--trace", "4294967296", "tune"}, RunMode::kTrace, "tune"},  // the full range
      {{"--trace", "99999999999999999999", "tune"}, RunMode::kBadUsage, ""},
      {{"--trace", "5", "--begin", "4294967297", "tune"}, RunMode::kTrace, "tune"},
      {{"--trace", "5", "--begin", "-1", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "x.flac", "--rate", "96001", "tune"}, RunMode::kBadUsage, ""},  // FLAC's rule
      {{"--rate", "100005", "--render", "x.FLAC", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "x.flac", "--rate", "96010", "tune"}, RunMode::kRender, "tune"},
      {{"--render", "x.wav", "--rate", "96001", "tune"}, RunMode::kRender, "tune"},
      // --loop and --rate are a render of samples' only: no MIDI or text file.
      {{"--render", "x.ogg", "--loop", "tune"}, RunMode::kRender, "tune"},
      {{"--render", "-", "--format", "flac", "--loop", "--rate", "8000", "tune"},
       RunMode::kRender,
       "tune"},
      {{"--render", "x.mid", "--loop", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "x.mid", "--rate", "8000", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "-", "--format", "grub", "--rate", "8000", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "x.MIDI", "tune"}, RunMode::kRender, "tune"},
      {{"--compile", "-"}, RunMode::kCompile, "-"},  // "-" is a name
      {{"--compile", "--", "-h"}, RunMode::kCompile, "-h"},
      {{"--list", "tune.plw"}, RunMode::kList, "tune.plw"},
      {{"-q", "--list", "-"}, RunMode::kList, "-"},
      {{"--list", "--compile", "tune"}, RunMode::kBadUsage, ""},
      {{"--render", "-", "--format", "flac", "-"}, RunMode::kRender, "-"},
      {{"--render", "-", "--format", "mid", "tune"}, RunMode::kRender, "tune"},
      {{"--render", "-", "tune"}, RunMode::kBadUsage, ""},                     // no format
      {{"--render", "-", "--format", "mp3", "tune"}, RunMode::kBadUsage, ""},  // no such format
      {{"--render", "x.wav", "--format", "wav", "tune"},
       RunMode::kBadUsage,
       ""},  // named: its extension
      {{"--format", "wav", "--trace", "5", "tune"}, RunMode::kBadUsage, ""},
      {{"--speaker", "--trace", "5", "tune"}, RunMode::kBadUsage, ""},
      {{"--speaker-device"}, RunMode::kBadUsage, ""},
      // Play-range bounds: a number, :LABEL or @LINE; in the console run too.
      {{"--trace", "5", "--begin", ":top", "--end", "@12", "tune"}, RunMode::kTrace, "tune"},
      {{"--begin", ":TOP", "--end", "@3", "tune"}, RunMode::kConsole, "tune"},
      {{"--trace", "5", "--begin", ":", "tune"}, RunMode::kBadUsage, ""},
      {{"--trace", "5", "--begin", "@0", "tune"}, RunMode::kBadUsage, ""},
      {{"--trace", "5", "--end", "@x", "tune"}, RunMode::kBadUsage, ""},
      {{"--compile", "--begin", ":TOP", "tune"}, RunMode::kBadUsage, ""},
      // The watch is the console's, the map --compile's, -Werror the batch modes'.
      {{"--watch", "tune"}, RunMode::kConsole, "tune"},
      {{"--watch", "--compile", "tune"}, RunMode::kBadUsage, ""},
      {{"--compile", "--map", "tune"}, RunMode::kCompile, "tune"},
      {{"--trace", "5", "--map", "tune"}, RunMode::kBadUsage, ""},
      {{"-Werror", "--render", "x.wav", "tune"}, RunMode::kRender, "tune"},
      {{"-Werror", "tune"}, RunMode::kBadUsage, ""},
      // --exe takes its program's file name; -o and a second mode are refused.
      {{"--exe", "TUNE.EXE", "-q", "tune"}, RunMode::kExe, "tune"},
      {{"--exe", "TUNE.EXE"}, RunMode::kBadUsage, ""},  // no source
      {{"--exe", "-", "tune"}, RunMode::kBadUsage, ""},
      {{"--exe", "TUNE.EXE", "-o", "x.pas", "tune"}, RunMode::kBadUsage, ""},
      {{"--exe", "TUNE.EXE", "--pas", "tune"}, RunMode::kBadUsage, ""},
      {{"--exe", "TUNE.EXE", "--begin", "2", "tune"}, RunMode::kBadUsage, ""},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("dezazur")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    const Options o = ParseOptions(static_cast<int>(argv.size()), argv.data());
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(o.mode, c.mode) << line << o.error;
    EXPECT_EQ(o.source, c.source) << line;
  }

  // The speaker's options choose the console run on the name after them.
  struct SpeakerCase {
    std::vector<const char*> argv;
    std::string source;
    std::string device;
  } speaker_cases[] = {
      {{"dezazur", "--speaker", "tune"}, "tune", ""},
      {{"dezazur", "--speaker-device", "/tmp/f", "tune"}, "tune", "/tmp/f"},
      {{"dezazur", "--speaker", "--", "--odd"}, "--odd", ""},
      {{"dezazur", "tune", "--speaker"}, "tune", ""},
  };
  for (auto& c : speaker_cases) {
    const Options s =
        ParseOptions(static_cast<int>(c.argv.size()), const_cast<char**>(c.argv.data()));
    EXPECT_EQ(s.mode, RunMode::kConsole) << c.argv[1];
    EXPECT_TRUE(s.speaker) << c.argv[1];
    EXPECT_EQ(s.source, c.source) << c.argv[1];
    EXPECT_EQ(s.speaker_device, c.device) << c.argv[1];
  }
}

// The entry of an option in a text: from the line that begins with its
// name (after the indent) to the next entry, its words joined by one space.
std::string EntryOf(const std::string& text, const std::string& start, const std::string& next) {
  const size_t at = text.find(start);
  if (at == std::string::npos) return "";
  const size_t end = text.find(next, at + start.size());
  std::istringstream words(text.substr(at, end == std::string::npos ? end : end - at));
  std::string word, out;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(std::string(DEZAZUR_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The help and the man page list the formats of the table: the --format
// values, every extension of --render and those of --loop.
TEST(CommandLineTest, HelpAndManPageListTheFormatTable) {
  const std::string names = FormatList(FormatShown::kName);
  const std::string help = kHelpText;
  EXPECT_NE(EntryOf(help, "\n  --format F", "\n  -").find("--render -: " + names),
            std::string::npos)
      << names;
  const std::string render = EntryOf(help, "\n  --render OUT", "\n  -");
  for (const OutputFormat& f : kOutputFormats) {
    const std::string ext = std::string(".") + f.name;
    EXPECT_TRUE(render.find("(" + ext + " ") != std::string::npos ||
                render.find("(" + ext + ")") != std::string::npos ||
                render.find(" " + ext + " ") != std::string::npos ||
                render.find(" " + ext + ")") != std::string::npos)
        << ext << " in " << render;
  }
  EXPECT_NE(EntryOf(help, "\n  --loop", "\n  -")
                .find("(--render to " +
                      FormatList(FormatShown::kExtension, &OutputFormat::takes_loop) + ")"),
            std::string::npos);

  const std::string man = FileText("doc/dezazur.1");
  ASSERT_FALSE(man.empty());
  EXPECT_NE(EntryOf(man, ".BI \\-\\-format", "\n.TP").find(names + " ("), std::string::npos)
      << EntryOf(man, ".BI \\-\\-format", "\n.TP");
  const std::string man_render = EntryOf(man, ".BI \\-\\-render", "\n.TP");
  for (const OutputFormat& f : kOutputFormats) {
    const std::string ext = std::string(".") + f.name;
    EXPECT_TRUE(man_render.find(ext + " ") != std::string::npos ||
                man_render.find(ext + ",") != std::string::npos ||
                man_render.find(ext + ")") != std::string::npos)
        << ext << " in " << man_render;
  }
}

}  // namespace
