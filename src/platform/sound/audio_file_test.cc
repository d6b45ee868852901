#include "platform/sound/audio_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/sound/ogg_serial.h"
#include "testing/audio_reader.h"
#include "testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A second of a 440 Hz sine with a ramp on it: every sample differs from its
// neighbours, so a dropped or doubled block shows.
std::vector<int16_t> TestSignal(int frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    s[static_cast<size_t>(i)] = static_cast<int16_t>(
        9000 * std::sin(i * 2 * std::numbers::pi * 440 / 44100) + (i % 1000) - 500);
  }
  return s;
}

class AudioFileTest : public ::testing::Test {
 protected:
  ScratchDir scratch_{ScratchDir::kStay};
  const fs::path dir_ = scratch_.path();

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // Writes the samples in blocks of 1000 frames, as a stream.
  static bool WriteFile(const std::string& path, const std::vector<int16_t>& samples,
                        std::string* error) {
    AudioFile file;
    bool ok = file.Create(path, 44100);
    for (size_t at = 0; ok && at < samples.size(); at += 1000) {
      ok = file.Write(samples.data() + at, std::min<size_t>(1000, samples.size() - at));
    }
    ok = ok && file.Commit();
    *error = file.error();
    return ok;
  }
};

struct FormatCase {
  const char* name;
  AudioFormat format;
  bool lossless;
};
constexpr FormatCase kFormatCases[] = {
    {"tune.wav", AudioFormat::kWav, true},
    {"TUNE.FLAC", AudioFormat::kFlac, true},
    {"Tune.Ogg", AudioFormat::kOgg, false},
};

TEST_F(AudioFileTest, EachFormatReadsBackAtItsRate) {
  const std::vector<int16_t> signal = TestSignal(44100);
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(WriteFile(Path(c.name), signal, &error)) << error;
    AudioData data;
    ASSERT_TRUE(ReadAudioFile(Path(c.name), &data, &error)) << error;
    EXPECT_EQ(data.format, c.format);
    EXPECT_EQ(data.pcm16, c.lossless);
    EXPECT_EQ(data.sample_rate_hz, 44100);
    EXPECT_EQ(data.channels, 1);
    ASSERT_EQ(data.samples.size(), signal.size());
    if (c.lossless) {
      EXPECT_EQ(data.samples, signal);
    } else {
      // Lossy, but the same wave: the error stays well below the signal.
      double err = 0, sig = 0;
      for (size_t i = 0; i < signal.size(); ++i) {
        err += std::pow(data.samples[i] - signal[i], 2);
        sig += std::pow(signal[i], 2);
      }
      EXPECT_LT(err, sig / 100) << "signal to noise under 20 dB";
    }
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"tune.wav", "TUNE.FLAC", "Tune.Ogg"}));
}

// The same samples give the same bytes, in every format: libsndfile's
// clock-seeded Ogg serial number is replaced by the fixed one.
// The loop's tags as the readers of each format see them: the "smpl"
// chunk of a WAV file read byte by byte, the comments of FLAC and Ogg
// Vorbis through metaflac and vorbiscomment; the samples stay the same.
TEST_F(AudioFileTest, ALoopIsTaggedAsEachFormatTagsIt) {
  const std::vector<int16_t> samples = TestSignal(44100);
  for (const auto& [start, length] :
       {std::pair<int64_t, int64_t>{0, 44100}, {1000, 2345}, {123456, 9876543}}) {
    for (const FormatCase& c : kFormatCases) {
      const std::string path = Path(c.name);
      AudioFile file;
      ASSERT_TRUE(file.Create(path, 44100)) << file.error();
      ASSERT_TRUE(file.SetLoop(start, length)) << file.error();
      ASSERT_TRUE(file.Write(samples.data(), samples.size()) && file.Commit()) << file.error();
      AudioData data;
      std::string error;
      ASSERT_TRUE(ReadAudioFile(path, &data, &error)) << c.name << ": " << error;
      EXPECT_EQ(samples.size(), data.samples.size()) << c.name;
      if (c.lossless) {
        EXPECT_EQ(samples, data.samples) << c.name;
      }
      const std::string bytes = Bytes(path);
      if (c.format == AudioFormat::kWav) {
        const size_t smpl = bytes.find("smpl");
        ASSERT_NE(std::string::npos, smpl);
        auto u32 = [&](size_t at) {
          uint32_t v = 0;
          for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
          return v;
        };
        EXPECT_EQ(1u, u32(smpl + 8 + 28)) << "one loop";
        EXPECT_EQ(0u, u32(smpl + 8 + 36 + 4)) << "forward";
        EXPECT_EQ(start, u32(smpl + 8 + 36 + 8));
        EXPECT_EQ(start + length - 1, u32(smpl + 8 + 36 + 12)) << "the loop's last frame";
        EXPECT_EQ(0u, u32(smpl + 8 + 36 + 20)) << "for ever";
        continue;
      }
      const std::string tool = c.format == AudioFormat::kFlac
                                   ? "metaflac --export-tags-to=- '" + path + "'"
                                   : "vorbiscomment -l '" + path + "'";
      FILE* pipe = popen((tool + " 2>&1").c_str(), "r");
      ASSERT_NE(nullptr, pipe);
      std::string tags;
      char buf[256];
      while (fgets(buf, sizeof buf, pipe)) tags += buf;
      EXPECT_EQ(0, pclose(pipe)) << tags;
      EXPECT_NE(std::string::npos, tags.find("LOOPSTART=" + std::to_string(start) + "\n")) << tags;
      EXPECT_NE(std::string::npos, tags.find("LOOPLENGTH=" + std::to_string(length) + "\n"))
          << tags;
      EXPECT_EQ(std::string::npos, tags.find("DEZAZUR-LOOP")) << tags;
    }
  }
}

TEST_F(AudioFileTest, TheSameSamplesGiveTheSameBytes) {
  const std::vector<int16_t> signal = TestSignal(20000);
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(WriteFile(Path(std::string("a_") + c.name), signal, &error)) << error;
    ASSERT_TRUE(WriteFile(Path(std::string("b_") + c.name), signal, &error)) << error;
    const std::string a = Bytes(Path(std::string("a_") + c.name));
    EXPECT_EQ(a, Bytes(Path(std::string("b_") + c.name)));
    if (c.format == AudioFormat::kOgg) {
      ASSERT_GT(a.size(), 27u);
      uint32_t serial = 0;
      for (int i = 3; i >= 0; --i) serial = serial << 8 | static_cast<uint8_t>(a[14 + i]);
      EXPECT_EQ(serial, kOggSerial);
    }
  }
}

TEST_F(AudioFileTest, OnlyTheThreeExtensionsNameAFormat) {
  struct Case {
    const char* name;
    bool known;
  } cases[] = {
      {"a.wav", true},   {"a.WAV", true},    {"x/y.z/a.Flac", true}, {"a.ogg", true},
      {"a.mp3", false},  {"a", false},       {"a.wav.txt", false},   {"wav", false},
      {"a.wave", false}, {"a.wav/b", false}, {"a.", false},          {"a.oga", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AudioFormatForName(c.name, nullptr), c.known) << c.name;

  AudioFile file;
  EXPECT_FALSE(file.Create(Path("tune.mp3"), 48000));
  EXPECT_NE(file.error().find(".wav, .flac or .ogg"), std::string::npos) << file.error();
  const int16_t s[1] = {0};
  EXPECT_FALSE(file.Write(s, 1));
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(Listing().empty());
}

// Every failure leaves an old target whole and no temporary file: a missing
// folder, a folder where the file should be, a full disk (the file size
// limit makes write() fail with EFBIG) in each format, and a file given up.
TEST_F(AudioFileTest, FailuresLeaveTheOldFileAndNothingElse) {
  Put("old.wav", "old wav");
  Put("old.flac", "old flac");
  Put("old.ogg", "old ogg");
  fs::create_directory(Path("dir.wav"));
  const std::set<std::string> before = Listing();

  AudioFile missing;
  EXPECT_FALSE(missing.Create(Path("nope/tune.wav"), 48000));
  EXPECT_EQ(missing.error(), std::strerror(ENOENT));

  AudioFile onto_dir;
  EXPECT_FALSE(onto_dir.Create(Path("dir.wav"), 48000));
  EXPECT_EQ(onto_dir.error(), std::strerror(EISDIR));

  const std::vector<int16_t> samples = TestSignal(5 * 44100);
  for (const char* name : {"old.wav", "old.flac", "old.ogg"}) {
    SCOPED_TRACE(name);
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 8192;
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = WriteFile(Path(name), samples, &error);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, std::strerror(EFBIG));
  }

  {
    AudioFile given_up;
    ASSERT_TRUE(given_up.Create(Path("old.wav"), 48000));
    ASSERT_TRUE(given_up.Write(samples.data(), samples.size()));
    // The new file has no name yet, or a hidden one.
    EXPECT_LE(Listing().size(), before.size() + 1);
  }  // destroyed without Commit

  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(Bytes(Path("old.wav")), "old wav");
  EXPECT_EQ(Bytes(Path("old.flac")), "old flac");
  EXPECT_EQ(Bytes(Path("old.ogg")), "old ogg");
}

TEST_F(AudioFileTest, AReadOnlyFolderIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::create_directory(Path("ro"));
  fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  AudioFile file;
  EXPECT_FALSE(file.Create(Path("ro/tune.wav"), 48000));
  EXPECT_EQ(file.error(), std::strerror(EACCES));
  EXPECT_TRUE(fs::is_empty(Path("ro")));
  fs::permissions(Path("ro"), fs::perms::owner_all);
}

TEST_F(AudioFileTest, AReplacedFileKeepsItsMode) {
  Put("tune.wav", "old");
  fs::permissions(Path("tune.wav"), static_cast<fs::perms>(0640));
  const int16_t s[4] = {1, 2, 3, 4};
  AudioFile file;
  ASSERT_TRUE(file.Create(Path("tune.wav"), 8000));
  ASSERT_TRUE(file.Write(s, 4));
  ASSERT_TRUE(file.Commit()) << file.error();
  struct stat st;
  ASSERT_EQ(stat(Path("tune.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(file.frames(), 4);
}

// A plain RIFF file counts its bytes in 32 bits: past that a WAV file is
// RF64, which no reader takes for a few seconds' worth.
TEST(WavSizeTest, Rf64OnlyPastWhatRiffCounts) {
  // The RIFF size is 36 header bytes + 2 a frame, at most 2^32 - 1.
  const int64_t last_plain = (0xFFFFFFFFll - 36) / kWavFrameBytes;
  struct Case {
    int64_t max_frames;
    bool rf64;
  } cases[] = {
      {0, false},
      {48000 * 600, false},
      {last_plain, false},
      {last_plain + 1, true},
      {int64_t{192000} * 11200, true},  // the 4.3 GB render that wrapped to 15 s
  };
  for (const Case& c : cases) EXPECT_EQ(WavNeedsRf64(c.max_frames), c.rf64) << c.max_frames;
  EXPECT_LE(36 + last_plain * kWavFrameBytes, 0xFFFFFFFFll);
}

// A file that may pass 4 GiB is RF64, and one that stays small after all is
// a RIFF file every reader takes, with the right length; a file known to be
// small is the plain 44-byte-header WAV it always was.
TEST_F(AudioFileTest, AWavThatMayPass4GiBCountsRight) {
  std::vector<int16_t> samples(12345);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 37);
  struct Case {
    const char* name;
    int64_t max_frames;
    size_t header_bytes;
  } cases[] = {
      {"small.wav", 0, 44},
      {"may_be_big.wav", int64_t{192000} * 11200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioFile file;
    ASSERT_TRUE(file.Create(Path(c.name), 192000, c.max_frames)) << file.error();
    ASSERT_TRUE(file.Write(samples.data(), samples.size()));
    ASSERT_TRUE(file.Commit()) << file.error();
    const std::string bytes = Bytes(Path(c.name));
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    if (c.header_bytes != 0) {
      EXPECT_EQ(bytes.size(), c.header_bytes + samples.size() * 2);
      EXPECT_EQ(bytes.substr(12, 4), "fmt ");
    }
    AudioData data;
    std::string error;
    ASSERT_TRUE(ReadAudioFile(Path(c.name), &data, &error)) << error;
    EXPECT_EQ(data.samples, samples);
    EXPECT_EQ(data.sample_rate_hz, 192000);
  }
}

// FLAC codes a rate above 65535 Hz in steps of 10 Hz: other such rates are
// refused with that reason, before any file is made.
TEST_F(AudioFileTest, FlacRatesAbove65535OnlyInStepsOf10) {
  struct Case {
    const char* name;
    int rate_hz;
    bool allowed;
  } cases[] = {
      {"a.flac", 65535, true},  {"b.flac", 96000, true},  {"c.flac", 96001, false},
      {"d.flac", 192000, true}, {"e.flac", 65537, false}, {"f.wav", 96001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioFile file;
    EXPECT_EQ(file.Create(Path(c.name), c.rate_hz), c.allowed) << file.error();
    if (!c.allowed) {
      EXPECT_EQ(file.error(), "FLAC takes a rate above 65535 Hz only in steps of 10 Hz");
    }
    file.Abandon();
  }
  EXPECT_TRUE(Listing().empty());
}

// A signal while the file is being written ends the process as the signal
// does, and takes the temporary file with it.
TEST_F(AudioFileTest, ASignalRemovesTheTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AudioFile file;
      const int16_t s[4] = {1, 2, 3, 4};
      if (!file.Create(Path("tune.flac"), 48000) || !file.Write(s, 4)) _exit(1);
      raise(sig);
      _exit(2);  // the signal did not end the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_TRUE(Listing().empty());
  }
}

}  // namespace
}  // namespace platform
