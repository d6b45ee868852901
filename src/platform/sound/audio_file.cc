#include "platform/sound/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/files/temp_file.h"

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

const FormatName* FormatOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view ext = name.substr(dot + 1);
  for (const FormatName& f : kFormats) {
    const std::string_view want = f.ext;
    if (ext.size() != want.size()) continue;
    bool same = true;
    for (size_t i = 0; i < ext.size(); ++i) {
      const char c =
          ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
      same = same && c == want[i];
    }
    if (same) return &f;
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

// ---- Ogg pages ----
//
// A page: "OggS", version 0, header type, 64-bit granule position, 32-bit
// stream serial number (offset 14), page sequence number, CRC-32 (offset 22,
// polynomial 04C11DB7h, MSB first, initial 0, taken over the whole page with
// the CRC field zero), the number of segments (offset 26), the segment
// table, then the body of the segments' lengths.

constexpr size_t kOggHeader = 27;

constexpr std::array<uint32_t, 256> MakeOggCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kOggCrcTable = MakeOggCrcTable();

uint32_t OggCrc(const uint8_t* p, size_t n) {
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ kOggCrcTable[((crc >> 24) ^ p[i]) & 0xFF];
  return crc;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads size bytes at offset: the count read (less only at the end), -1 on
// an error.
ssize_t ReadAt(int fd, uint8_t* p, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, p + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool WriteAt(int fd, const uint8_t* p, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, p + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Gives every page of the stream the fixed serial number and its checksum
// again, in place: one page in memory at a time.
bool FixOggSerial(int fd, std::string* why) {
  std::vector<uint8_t> page(kOggHeader + 255 + 255 * 255);
  off_t at = 0;
  int pages = 0;
  for (;;) {
    const ssize_t got = ReadAt(fd, page.data(), kOggHeader, at);
    if (got < 0) {
      *why = SystemError(errno);
      return false;
    }
    if (got == 0 && pages > 0) return true;
    if (got != static_cast<ssize_t>(kOggHeader) || std::memcmp(page.data(), "OggS", 4) != 0 ||
        page[4] != 0) {
      *why = "the Ogg stream is malformed";
      return false;
    }
    const size_t segments = page[26];
    if (ReadAt(fd, page.data() + kOggHeader, segments, at + static_cast<off_t>(kOggHeader)) !=
        static_cast<ssize_t>(segments)) {
      *why = "the Ogg stream is malformed";
      return false;
    }
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += page[kOggHeader + i];
    const size_t head = kOggHeader + segments;
    if (ReadAt(fd, page.data() + head, body, at + static_cast<off_t>(head)) !=
        static_cast<ssize_t>(body)) {
      *why = "the Ogg stream is malformed";
      return false;
    }
    PutLe32(&page[14], kOggSerial);
    PutLe32(&page[22], 0);
    PutLe32(&page[22], OggCrc(page.data(), head + body));
    if (!WriteAt(fd, page.data(), kOggHeader, at)) {
      *why = SystemError(errno);
      return false;
    }
    at += static_cast<off_t>(head + body);
    ++pages;
  }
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

  SF_VIRTUAL_IO io{&Stream::Length, &Stream::Seek, &Stream::Read, &Stream::Write, &Stream::Tell};
  SF_INFO info{};
  info.samplerate = sample_rate_hz;
  info.channels = 1;
  info.format = f->sf_format;
  stream_->sf = sf_open_virtual(&io, SFM_WRITE, &info, stream_.get());
  if (stream_->sf == nullptr) {
    const int err = stream_->write_errno;
    return Fail(err != 0 ? SystemError(err) : std::string(sf_strerror(nullptr)));
  }
  return true;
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

void AudioFile::Abandon() {
  if (!stream_) return;
  if (stream_->sf) sf_close(stream_->sf);
  if (stream_->fd >= 0) close(stream_->fd);
  if (!stream_->temp_path.empty()) unlink(stream_->temp_path.c_str());
  if (stream_->armed) Disarm();
  stream_.reset();
}

bool ReadAudioFile(const std::string& path, AudioData* data, std::string* error) {
  SF_INFO info{};
  SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
  if (sf == nullptr) {
    *error = sf_strerror(nullptr);
    return false;
  }
  bool known = true;
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
      data->format = AudioFormat::kWav;
      break;
    case SF_FORMAT_FLAC:
      data->format = AudioFormat::kFlac;
      break;
    case SF_FORMAT_OGG:
      data->format = AudioFormat::kOgg;
      break;
    default:
      known = false;
  }
  if (!known || info.channels < 1) {
    sf_close(sf);
    *error = "not a WAV, FLAC or Ogg file";
    return false;
  }
  data->pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  data->sample_rate_hz = info.samplerate;
  data->channels = info.channels;
  data->samples.clear();
  std::vector<int16_t> chunk(4096 * static_cast<size_t>(info.channels));
  for (;;) {
    const sf_count_t n = sf_readf_short(sf, chunk.data(), 4096);
    if (n <= 0) break;
    data->samples.insert(data->samples.end(), chunk.begin(), chunk.begin() + n * info.channels);
  }
  const int err = sf_error(sf);
  sf_close(sf);
  if (err != 0) {
    *error = sf_error_number(err);
    return false;
  }
  return true;
}

}  // namespace platform
