#include "platform/sound/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/files/atomic_file.h"
#include "platform/files/host_path.h"
#include "platform/pc/cp437.h"
#include "platform/sound/host_libraries.h"
#include "platform/sound/ogg_serial.h"

namespace platform {
namespace {

struct FormatName {
  const char* ext;
  AudioFormat format;
  int sf_format;
};
constexpr FormatName kFormats[] = {
    {"wav", AudioFormat::kWav, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"flac", AudioFormat::kFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"ogg", AudioFormat::kOgg, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};

const FormatName* FormatOfExt(std::string_view ext) {
  for (const FormatName& f : kFormats) {
    if (EqualFoldAscii(ext, f.ext)) return &f;
  }
  return nullptr;
}

const FormatName* FormatOf(std::string_view path) {
  const std::string_view name = HostLeaf(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view ext = name.substr(dot + 1);
  for (const FormatName& f : kFormats) {
    if (EqualFoldAscii(ext, f.ext)) return &f;
  }
  return nullptr;
}

std::string SystemError(int err) { return std::strerror(err); }

// A plain WAV file counts its bytes in 32 bits: the RIFF chunk's size (the
// data, the 8-byte chunk heads and the 4-byte "WAVE") must stay below 2^32.
// libsndfile's 16-bit mono header is 44 bytes: 36 of them are counted.
constexpr int64_t kRiffCountedHeaderBytes = 36;
constexpr int64_t kRiffMaxCount = 0xFFFFFFFFll;

}  // namespace

bool AudioFormatForName(std::string_view path, AudioFormat* format) {
  const FormatName* f = FormatOf(path);
  if (f && format) *format = f->format;
  return f != nullptr;
}

bool WavNeedsRf64(int64_t max_frames) {
  return max_frames > (kRiffMaxCount - kRiffCountedHeaderBytes) / kWavFrameBytes;
}

bool AudioRateAllowed(AudioFormat format, int64_t rate_hz, std::string* why) {
  if (format == AudioFormat::kFlac && rate_hz > kFlacPlainRateMaxHz && rate_hz % 10 != 0) {
    if (why) *why = "FLAC takes a rate above 65535 Hz only in steps of 10 Hz";
    return false;
  }
  return true;
}

// The open stream: the temporary file, libsndfile's handle on it, and the
// first failure of a write that libsndfile made through the callbacks.
struct AudioFile::Stream {
  AtomicFile file;
  int fd = -1;  // file.fd(), or the file in memory for standard output
  SNDFILE* sf = nullptr;
  AudioFormat format = AudioFormat::kWav;
  bool to_stdout = false;  // a file in memory, copied to standard output at the end
  bool rf64 = false;
  // The loop comments of FLAC and Ogg: written over the stand-in comment,
  // of the same size, once libsndfile has closed the file.
  std::string loop_start;
  std::string loop_length;
  std::string stand_in;
  int write_errno = 0;  // 0 while every write succeeded

  static sf_count_t Length(void* user) {
    struct stat st;
    return fstat(static_cast<Stream*>(user)->fd, &st) == 0 ? st.st_size : -1;
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    return lseek(static_cast<Stream*>(user)->fd, offset, whence);
  }
  static sf_count_t Read(void* p, sf_count_t count, void* user) {
    const int fd = static_cast<Stream*>(user)->fd;
    char* bytes = static_cast<char*>(p);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = read(fd, bytes + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    return done;
  }
  static sf_count_t Write(const void* p, sf_count_t count, void* user) {
    Stream* s = static_cast<Stream*>(user);
    const char* bytes = static_cast<const char*>(p);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = write(s->fd, bytes + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (s->write_errno == 0) s->write_errno = n < 0 ? errno : EIO;
        break;
      }
      done += n;
    }
    return done;
  }
  static sf_count_t Tell(void* user) { return lseek(static_cast<Stream*>(user)->fd, 0, SEEK_CUR); }
};

AudioFile::AudioFile() = default;

AudioFile::~AudioFile() { Abandon(); }

bool AudioFile::Fail(std::string why) {
  error_ = std::move(why);
  Abandon();
  return false;
}

bool AudioFile::Create(const std::string& path, int sample_rate_hz, int64_t max_frames) {
  Abandon();
  error_.clear();
  frames_ = 0;
  target_ = path;
  const FormatName* f = FormatOf(path);
  if (f == nullptr) return Fail("the name must end in .wav, .flac or .ogg");
  // The target is replaced by a rename: it must be a file (or nothing).
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(SystemError(EISDIR));
  if (exists && !S_ISREG(st.st_mode)) return Fail("not a regular file");

  std::string why;
  if (!AudioRateAllowed(f->format, sample_rate_hz, &why)) return Fail(why);

  auto stream = std::make_unique<Stream>();
  stream->format = f->format;
  if (!stream->file.Open(path)) {
    return Fail(errno == EACCES && exists ? "the file is read-only" : SystemError(errno));
  }
  stream->fd = stream->file.fd();
  stream_ = std::move(stream);

  return OpenSound(f->sf_format, sample_rate_hz, max_frames);
}

bool AudioFile::OpenSound(int sf_format, int sample_rate_hz, int64_t max_frames) {
  // A WAV file that may pass 4 GiB is RF64, which counts in 64 bits; should
  // it stay small after all, libsndfile writes it as a plain RIFF file.
  const bool rf64 = stream_->format == AudioFormat::kWav && WavNeedsRf64(max_frames);
  if (rf64) sf_format = SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
  std::string no_sndfile;
  if (Sndfile(&no_sndfile) == nullptr) return Fail(no_sndfile);
  SF_VIRTUAL_IO io{&Stream::Length, &Stream::Seek, &Stream::Read, &Stream::Write, &Stream::Tell};
  SF_INFO info{};
  info.samplerate = sample_rate_hz;
  info.channels = 1;
  info.format = sf_format;
  stream_->sf = Sndfile()->sf_open_virtual(&io, SFM_WRITE, &info, stream_.get());
  if (stream_->sf == nullptr) {
    const int err = stream_->write_errno;
    return Fail(err != 0 ? SystemError(err) : std::string(Sndfile()->sf_strerror(nullptr)));
  }
  if (rf64) Sndfile()->sf_command(stream_->sf, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  stream_->rf64 = rf64;
  return true;
}

// libsndfile writes the comments of FLAC and Ogg Vorbis itself, each under
// a name of its own ("comment" for SF_STR_COMMENT), and no others: the loop's
// two comments take the place of a stand-in comment of the same size, so
// that no page, packet or block changes its length.
namespace {
constexpr std::string_view kStandInMark = "DEZAZUR-LOOP";
constexpr size_t kCommentKey = 7;  // "comment" or "COMMENT"
}  // namespace

bool AudioFile::SetLoop(int64_t start, int64_t length) {
  if (!stream_ || stream_->sf == nullptr || frames_ != 0 || start < 0 || length <= 0) {
    return Fail("a loop is set before the first samples");
  }
  if (stream_->format == AudioFormat::kWav) {
    if (stream_->rf64 || start + length > 0xFFFFFFFFll) {
      return Fail("a WAV file this long cannot hold the loop");
    }
    SF_INSTRUMENT instrument{};
    instrument.basenote = 60;
    instrument.key_hi = 127;
    instrument.velocity_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = static_cast<unsigned int>(start);
    instrument.loops[0].end = static_cast<unsigned int>(start + length);  // the chunk says end - 1
    instrument.loops[0].count = 0;                                        // for ever
    if (Sndfile()->sf_command(stream_->sf, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) !=
        SF_TRUE) {
      return Fail("libsndfile takes no loop for this file");
    }
    return true;
  }
  stream_->loop_start = "LOOPSTART=" + std::to_string(start);
  stream_->loop_length = "LOOPLENGTH=" + std::to_string(length);
  // One comment of 4 + 7 + 1 + n bytes stands in for two of 4 + each.
  const size_t n = 4 + stream_->loop_start.size() + stream_->loop_length.size() - kCommentKey - 1;
  stream_->stand_in = std::string(kStandInMark) + std::string(n - kStandInMark.size(), '-');
  if (Sndfile()->sf_set_string(stream_->sf, SF_STR_COMMENT, stream_->stand_in.c_str()) != 0) {
    return Fail(Sndfile()->sf_strerror(stream_->sf));
  }
  return true;
}

bool AudioFile::WriteLoopComments() {
  // The comment header is among the file's first bytes: its vendor string,
  // the count of comments, then each comment as its length and its text.
  constexpr size_t kHead = 65536;
  std::string head(kHead, '\0');
  const ssize_t got = pread(stream_->fd, head.data(), kHead, 0);
  if (got <= 0) return Fail(SystemError(got < 0 ? errno : EIO));
  head.resize(static_cast<size_t>(got));
  auto u32 = [&head](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  auto put32 = [](std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) *out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // Where the comments start: after "\x03vorbis" (Ogg) or at the FLAC
  // metadata block of type 4.
  size_t at = std::string::npos;
  if (stream_->format == AudioFormat::kOgg) {
    const size_t packet = head.find(std::string_view("\x03vorbis", 7));
    if (packet != std::string::npos) at = packet + 7;
  } else if (head.compare(0, 4, "fLaC") == 0) {
    for (size_t block = 4; block + 4 <= head.size();) {
      const auto type = static_cast<unsigned char>(head[block]);
      const size_t size = static_cast<unsigned char>(head[block + 1]) << 16 |
                          static_cast<unsigned char>(head[block + 2]) << 8 |
                          static_cast<unsigned char>(head[block + 3]);
      if ((type & 0x7F) == 4) {
        at = block + 4;
        break;
      }
      if (type & 0x80) break;
      block += 4 + size;
    }
  }
  const std::string want = "comment=" + stream_->stand_in;
  if (at == std::string::npos || at + 8 > head.size()) return Fail("the file has no comments");
  const size_t count_at = at + 4 + u32(at);
  if (count_at + 4 > head.size()) return Fail("the file's comments are cut short");
  const uint32_t count = u32(count_at);
  size_t entry = count_at + 4;
  for (uint32_t i = 0; i < count && entry + 4 <= head.size(); ++i) {
    const uint32_t len = u32(entry);
    if (entry + 4 + len > head.size()) break;
    if (len == kCommentKey + 1 + stream_->stand_in.size() &&
        EqualFoldAscii(std::string_view(head).substr(entry + 4, want.size()), want)) {
      std::string loop;
      put32(&loop, static_cast<uint32_t>(stream_->loop_start.size()));
      loop += stream_->loop_start;
      put32(&loop, static_cast<uint32_t>(stream_->loop_length.size()));
      loop += stream_->loop_length;
      std::string counted;
      put32(&counted, count + 1);
      if (loop.size() != 4 + len ||
          pwrite(stream_->fd, counted.data(), 4, static_cast<off_t>(count_at)) != 4 ||
          pwrite(stream_->fd, loop.data(), loop.size(), static_cast<off_t>(entry)) !=
              static_cast<ssize_t>(loop.size())) {
        return Fail("cannot write the loop's comments");
      }
      return true;
    }
    entry += 4 + len;
  }
  return Fail("the file's comments hold no place for the loop");
}

bool AudioFile::CreateForStandardOutput(std::string_view format_ext, int sample_rate_hz,
                                        int64_t max_frames) {
  Abandon();
  error_.clear();
  frames_ = 0;
  target_ = "standard output";
  const FormatName* f = FormatOfExt(format_ext);
  if (f == nullptr) return Fail("the format must be wav, flac or ogg");
  auto stream = std::make_unique<Stream>();
  stream->format = f->format;
  stream->to_stdout = true;
  stream->fd = memfd_create("dezazur-render", MFD_CLOEXEC);
  if (stream->fd < 0) return Fail(SystemError(errno));
  stream_ = std::move(stream);
  std::string why;
  if (!AudioRateAllowed(f->format, sample_rate_hz, &why)) return Fail(why);
  return OpenSound(f->sf_format, sample_rate_hz, max_frames);
}

bool AudioFile::Write(const int16_t* samples, size_t frames) {
  if (!stream_ || stream_->sf == nullptr) return false;
  const sf_count_t n =
      Sndfile()->sf_write_short(stream_->sf, samples, static_cast<sf_count_t>(frames));
  if (n > 0) frames_ += n;
  if (stream_->write_errno != 0) return Fail(SystemError(stream_->write_errno));
  if (n != static_cast<sf_count_t>(frames)) return Fail(Sndfile()->sf_strerror(stream_->sf));
  return true;
}

bool AudioFile::Commit() {
  if (!stream_ || stream_->sf == nullptr) {
    if (error_.empty()) error_ = "no file was started";
    return false;
  }
  const int closed = Sndfile()->sf_close(stream_->sf);
  stream_->sf = nullptr;
  if (stream_->write_errno != 0) return Fail(SystemError(stream_->write_errno));
  if (closed != 0) return Fail(Sndfile()->sf_error_number(closed));
  // The loop's comments first: the Ogg pages get their checksums anew after.
  if (!stream_->stand_in.empty() && !WriteLoopComments()) return false;
  std::string why;
  if (stream_->format == AudioFormat::kOgg && !FixOggSerial(stream_->fd, &why)) {
    return Fail(why);
  }
  if (stream_->to_stdout) return CopyToStandardOutput();
  if (!stream_->file.Commit()) return Fail(SystemError(errno));
  stream_.reset();
  return true;
}

bool AudioFile::CopyToStandardOutput() {
  if (lseek(stream_->fd, 0, SEEK_SET) != 0) return Fail(SystemError(errno));
  char buf[65536];
  for (;;) {
    const ssize_t n = read(stream_->fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(STDOUT_FILENO, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Fail(SystemError(w < 0 ? errno : EIO));
      done += w;
    }
  }
  close(stream_->fd);
  stream_->fd = -1;
  stream_.reset();
  return true;
}

void AudioFile::Abandon() {
  if (!stream_) return;
  if (stream_->sf) Sndfile()->sf_close(stream_->sf);
  if (stream_->to_stdout && stream_->fd >= 0) close(stream_->fd);  // the file in memory
  stream_->file.Abandon();
  stream_.reset();
}

}  // namespace platform
