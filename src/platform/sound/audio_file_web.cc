// The audio files of the web build: WAV alone, written here with the bytes
// libsndfile writes for 16-bit mono PCM (wav_head.h), as libsndfile and its
// codecs are not there. The head goes out with the first samples (the loop
// known by then) and gets its sizes when the file is committed; a file is
// replaced atomically as every output is. Standard output that can go back
// gets the sizes as well, a stream the sizes of unknown length.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/files/atomic_file.h"
#include "platform/files/write_all.h"
#include "platform/sound/audio_file.h"
#include "platform/sound/wav_head.h"

namespace platform {
namespace {

constexpr char kWavOnly[] = "this build writes WAV files only (.wav)";

std::string SystemError(int err) { return std::strerror(err); }

}  // namespace

struct AudioFile::Stream {
  AtomicFile file;
  int fd = -1;             // file.fd(), or standard output
  bool to_stdout = false;  // standard output
  bool seekable = true;    // a file whose head can be written again at base
  off_t base = 0;          // where the file starts in fd
  int sample_rate_hz = 0;
  int64_t loop_start = 0;
  int64_t loop_length = 0;  // 0: no loop
  bool head_written = false;
  int64_t max_frames = 0;  // the most the file will hold (0: not known)
  int64_t written = 0;     // bytes from base on
  int64_t reserved = 0;    // bytes from base on that the file holds already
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
  AudioFormat format;
  if (!AudioFormatForName(path, &format)) return Fail("the name must end in .wav, .flac or .ogg");
  if (format != AudioFormat::kWav) return Fail(kWavOnly);
  if (WavNeedsRf64(max_frames)) return Fail("a WAV file this long is beyond this build");
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(SystemError(EISDIR));
  if (exists && !S_ISREG(st.st_mode)) return Fail("not a regular file");
  auto stream = std::make_unique<Stream>();
  if (!stream->file.Open(path)) {
    return Fail(errno == EACCES && exists ? "the file is read-only" : SystemError(errno));
  }
  stream->fd = stream->file.fd();
  stream->sample_rate_hz = sample_rate_hz;
  stream->max_frames = max_frames;
  stream_ = std::move(stream);
  return true;
}

bool AudioFile::CreateForStandardOutput(std::string_view format_ext, int sample_rate_hz,
                                        int64_t max_frames) {
  Abandon();
  error_.clear();
  frames_ = 0;
  target_ = "standard output";
  AudioFormat format;
  if (!AudioFormatForExtension(format_ext, &format)) {
    return Fail("the format must be wav, flac or ogg");
  }
  if (format != AudioFormat::kWav) return Fail(kWavOnly);
  if (WavNeedsRf64(max_frames)) return Fail("a WAV file this long is beyond this build");
  auto stream = std::make_unique<Stream>();
  stream->to_stdout = true;
  stream->fd = STDOUT_FILENO;
  stream->sample_rate_hz = sample_rate_hz;
  struct stat st;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const off_t at = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  stream->seekable = fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 &&
                     (flags & O_APPEND) == 0 && at >= 0;
  stream->base = stream->seekable ? at : 0;
  stream_ = std::move(stream);
  return true;
}

bool AudioFile::SetLoop(int64_t start, int64_t length) {
  if (!stream_ || frames_ != 0 || stream_->head_written || start < 0 || length <= 0) {
    return Fail("a loop is set before the first samples");
  }
  if (start + length > 0xFFFFFFFFll) return Fail("a WAV file this long cannot hold the loop");
  stream_->loop_start = start;
  stream_->loop_length = length;
  return true;
}

bool AudioFile::WriteRawWavHead() {
  if (stream_->head_written) return true;
  stream_->head_written = true;
  // The sizes of a file are filled in at the end; a stream keeps these.
  const std::string head =
      WavHead(stream_->sample_rate_hz, -1, stream_->loop_start, stream_->loop_length);
  if (!WriteAll(stream_->fd, head.data(), head.size())) return Fail(SystemError(errno));
  stream_->written += static_cast<int64_t>(head.size());
  return true;
}

bool AudioFile::WriteRawWav(const int16_t* samples, size_t frames) {
  if (!WriteRawWavHead()) return false;
  // Room in the file for `end` bytes from its base. The file system in
  // memory grows a file by an eighth at a time past its first MiB, copying
  // it whole each time: a long render would copy its file dozens of times.
  // A file here takes the room of its most frames at once (memory the host
  // gives zeroed as it is touched), up to kMostReserved, else grows by
  // doubling (a copy a doubling); Commit cuts it to what was written.
  constexpr int64_t kMostReserved = int64_t{256} << 20;
  Stream& s = *stream_;
  auto reserve = [this, &s](int64_t end) {
    if (s.to_stdout || end <= s.reserved) return true;
    const int64_t most = s.written + (s.max_frames - frames_) * int64_t{kWavFrameBytes};
    const int64_t room =
        most >= end && most <= kMostReserved ? most : std::max<int64_t>(end, 2 * s.reserved);
    if (ftruncate(s.fd, s.base + room) != 0) return false;
    s.reserved = room;
    return true;
  };
  constexpr size_t kFrame = kWavFrameBytes;
  std::array<uint8_t, 65536> bytes;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, bytes.size() / kFrame);
    for (size_t i = 0; i < n; ++i) {
      const auto v = static_cast<uint16_t>(samples[done + i]);
      bytes[i * kFrame] = static_cast<uint8_t>(v);
      bytes[i * kFrame + 1] = static_cast<uint8_t>(v >> 8);
    }
    const auto piece = static_cast<int64_t>(n * kFrame);
    if (!reserve(stream_->written + piece) || !WriteAll(stream_->fd, bytes.data(), n * kFrame)) {
      return Fail(SystemError(errno));
    }
    stream_->written += piece;
    done += n;
    frames_ += static_cast<int64_t>(n);
  }
  return true;
}

size_t AudioFile::piece_frames() const {
  return stream_ ? std::max<size_t>(WritePieceBytes(stream_->fd) / kWavFrameBytes, 1) : 1;
}

bool AudioFile::Write(const int16_t* samples, size_t frames) {
  if (!stream_) return false;
  if (WavNeedsRf64(frames_ + static_cast<int64_t>(frames))) {
    return Fail("a WAV file this long is beyond this build");
  }
  return WriteRawWav(samples, frames);
}

bool AudioFile::Commit() {
  if (!stream_) {
    if (error_.empty()) error_ = "no file was started";
    return false;
  }
  if (!WriteRawWavHead()) return false;
  if (stream_->reserved > stream_->written &&
      ftruncate(stream_->fd, stream_->base + stream_->written) != 0) {
    return Fail(SystemError(errno));
  }
  if (stream_->seekable) {
    const std::string head =
        WavHead(stream_->sample_rate_hz, frames_, stream_->loop_start, stream_->loop_length);
    if (pwrite(stream_->fd, head.data(), head.size(), stream_->base) !=
        static_cast<ssize_t>(head.size())) {
      return Fail(SystemError(errno));
    }
  }
  if (!stream_->to_stdout && !stream_->file.Commit()) return Fail(SystemError(errno));
  stream_.reset();
  return true;
}

void AudioFile::Abandon() {
  if (!stream_) return;
  stream_->file.Abandon();
  stream_.reset();
}

}  // namespace platform
