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

#include "platform/files/temp_file.h"
#include "platform/pc/cp437.h"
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
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view ext = name.substr(dot + 1);
  for (const FormatName& f : kFormats) {
    if (EqualFoldAscii(ext, f.ext)) return &f;
  }
  return nullptr;
}

std::string SystemError(int err) { return std::strerror(err); }

// ---- the temporary file's removal on a signal ----
//
// One temporary file at a time is armed (a render writes one file). The
// handler only calls unlink and raise, both async-signal-safe; SA_RESETHAND
// gives the signal its default action again, so the raise ends the process
// as the signal would have.

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
char armed_path[4096];
volatile std::sig_atomic_t armed = 0;
bool installed[std::size(kCleanupSignals)];

extern "C" void RemoveTempFileAndEnd(int sig) {
  if (armed) unlink(armed_path);
  raise(sig);
}

bool Arm(const std::string& temp_path) {
  if (armed || temp_path.size() >= sizeof armed_path) return false;
  std::memcpy(armed_path, temp_path.c_str(), temp_path.size() + 1);
  std::atomic_signal_fence(std::memory_order_release);
  armed = 1;
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    struct sigaction old {};
    installed[i] = false;
    if (sigaction(kCleanupSignals[i], nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;  // someone handles it
    struct sigaction act {};
    act.sa_handler = RemoveTempFileAndEnd;
    act.sa_flags = SA_RESETHAND;
    sigemptyset(&act.sa_mask);
    installed[i] = sigaction(kCleanupSignals[i], &act, nullptr) == 0;
  }
  return true;
}

void Disarm() {
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    if (!installed[i]) continue;
    struct sigaction now {};
    if (sigaction(kCleanupSignals[i], nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
        now.sa_handler == RemoveTempFileAndEnd) {
      signal(kCleanupSignals[i], SIG_DFL);
    }
    installed[i] = false;
  }
  armed = 0;
  std::atomic_signal_fence(std::memory_order_release);
}

}  // namespace

bool AudioFormatForName(std::string_view path, AudioFormat* format) {
  const FormatName* f = FormatOf(path);
  if (f && format) *format = f->format;
  return f != nullptr;
}

// The open stream: the temporary file, libsndfile's handle on it, and the
// first failure of a write that libsndfile made through the callbacks.
struct AudioFile::Stream {
  int fd = -1;
  std::string temp_path;
  bool armed = false;
  SNDFILE* sf = nullptr;
  AudioFormat format = AudioFormat::kWav;
  bool to_stdout = false;  // a file in memory, copied to standard output at the end
  int write_errno = 0;     // 0 while every write succeeded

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

bool AudioFile::Create(const std::string& path, int sample_rate_hz) {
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

  auto stream = std::make_unique<Stream>();
  stream->format = f->format;
  stream->fd = CreateTempBeside(path, &stream->temp_path);
  if (stream->fd < 0) return Fail(SystemError(errno));
  stream->armed = Arm(stream->temp_path);
  stream_ = std::move(stream);

  return OpenSound(f->sf_format, sample_rate_hz);
}

bool AudioFile::OpenSound(int sf_format, int sample_rate_hz) {
  SF_VIRTUAL_IO io{&Stream::Length, &Stream::Seek, &Stream::Read, &Stream::Write, &Stream::Tell};
  SF_INFO info{};
  info.samplerate = sample_rate_hz;
  info.channels = 1;
  info.format = sf_format;
  stream_->sf = sf_open_virtual(&io, SFM_WRITE, &info, stream_.get());
  if (stream_->sf == nullptr) {
    const int err = stream_->write_errno;
    return Fail(err != 0 ? SystemError(err) : std::string(sf_strerror(nullptr)));
  }
  return true;
}

bool AudioFile::CreateForStandardOutput(std::string_view format_ext, int sample_rate_hz) {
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
  return OpenSound(f->sf_format, sample_rate_hz);
}

bool AudioFile::Write(const int16_t* samples, size_t frames) {
  if (!stream_ || stream_->sf == nullptr) return false;
  const sf_count_t n = sf_write_short(stream_->sf, samples, static_cast<sf_count_t>(frames));
  if (n > 0) frames_ += n;
  if (stream_->write_errno != 0) return Fail(SystemError(stream_->write_errno));
  if (n != static_cast<sf_count_t>(frames)) return Fail(sf_strerror(stream_->sf));
  return true;
}

bool AudioFile::Commit() {
  if (!stream_ || stream_->sf == nullptr) {
    if (error_.empty()) error_ = "no file was started";
    return false;
  }
  const int closed = sf_close(stream_->sf);
  stream_->sf = nullptr;
  if (stream_->write_errno != 0) return Fail(SystemError(stream_->write_errno));
  if (closed != 0) return Fail(sf_error_number(closed));
  std::string why;
  if (stream_->format == AudioFormat::kOgg && !FixOggSerial(stream_->fd, &why)) {
    return Fail(why);
  }
  if (stream_->to_stdout) return CopyToStandardOutput();
  if (fsync(stream_->fd) != 0) return Fail(SystemError(errno));
  const int fd = stream_->fd;
  stream_->fd = -1;
  if (close(fd) != 0) return Fail(SystemError(errno));
  if (rename(stream_->temp_path.c_str(), target_.c_str()) != 0) return Fail(SystemError(errno));
  stream_->temp_path.clear();
  if (stream_->armed) Disarm();
  stream_.reset();
  // Makes the rename itself durable; the bytes are already safe.
  const size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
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
  if (stream_->sf) sf_close(stream_->sf);
  if (stream_->fd >= 0) close(stream_->fd);
  if (!stream_->temp_path.empty()) unlink(stream_->temp_path.c_str());
  if (stream_->armed) Disarm();
  stream_.reset();
}

}  // namespace platform
