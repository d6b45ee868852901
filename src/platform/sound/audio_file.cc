#include "platform/sound/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/files/atomic_file.h"
#include "platform/files/host_path.h"
#include "platform/files/write_all.h"
#include "platform/pc/cp437.h"
#include "platform/sound/host_libraries.h"
#include "platform/sound/ogg_serial.h"
#include "platform/sound/wav_head.h"

namespace platform {
namespace {

struct FormatName {
  AudioFormat format;
  int sf_format;
};
constexpr FormatName kFormats[] = {
    {AudioFormat::kWav, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {AudioFormat::kFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {AudioFormat::kOgg, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};

const FormatName* FormatOfExt(std::string_view ext) {
  AudioFormat format;
  if (!AudioFormatForExtension(ext, &format)) return nullptr;
  for (const FormatName& f : kFormats) {
    if (f.format == format) return &f;
  }
  return nullptr;
}

const FormatName* FormatOf(std::string_view path) { return FormatOfExt(HostExtension(path)); }

std::string SystemError(int err) { return std::strerror(err); }

// The first bytes of a file, where every head libsndfile writes lies (and
// the comments of FLAC and Ogg): 64 KiB.
constexpr size_t kHeldHead = 65536;

// The samples libsndfile's Vorbis encoder takes at a time: 8192 frames, from
// the file's first on.
constexpr size_t kVorbisPieceFrames = 8192;

}  // namespace

// The open stream: the temporary file (or standard output), libsndfile's
// handle on it, and the first failure of a write that libsndfile made through
// the callbacks.
//
// Standard output that is a file libsndfile can go back in gets the bytes of
// a named file, counted from where standard output stood. A pipe cannot go
// back: the stream keeps its own position, hands on each byte past the last
// one sent and drops what libsndfile writes again behind it (the sizes it
// fills in at the end), so FLAC and Ogg go out as they stream. Ogg never
// goes back: it always streams, its pages getting their fixed serial number
// on the way, so its bytes are those of a named file.
struct AudioFile::Stream {
  AtomicFile file;
  int fd = -1;  // file.fd(), or standard output
  SNDFILE* sf = nullptr;
  AudioFormat format = AudioFormat::kWav;
  bool to_stdout = false;
  int64_t base = 0;        // standard output's offset at the start, when it can go back
  bool streaming = false;  // standard output that cannot go back
  bool raw_wav = false;    // a streamed WAV: own header, the samples written here
  int64_t position = 0;    // streaming: libsndfile's position
  int64_t sent = 0;        // streaming: the bytes handed on
  OggSerialFixer ogg;      // streaming Ogg: pages on their way
  // Streaming: the stream's first kHeldHead bytes, held until they are all
  // there (or the stream ends), so that libsndfile's rewrites of its head
  // and the loop's comments still reach them.
  std::string held;
  bool head_sent = false;
  int sample_rate_hz = 0;
  bool rf64 = false;
  // The loop: in a streamed WAV the frames of its "smpl" chunk (length 0:
  // none); in FLAC and Ogg its comments, written over the stand-in comment
  // of the same size once the head is complete.
  int64_t wav_loop_start = 0;
  int64_t wav_loop_length = 0;
  bool wav_head_written = false;
  std::string loop_start;
  std::string loop_length;
  std::string stand_in;
  std::string loop_error;  // why the loop's comments found no place
  int write_errno = 0;     // 0 while every write succeeded
  // The bytes on their way to fd, handed on in pieces of piece_bytes (the
  // small writes of libsndfile's encoders gathered): they follow fd's own
  // offset, and every other use of fd hands them on first.
  std::string out;
  size_t piece_bytes = 0;
  // A named file, which Commit syncs before the rename: each piece is sent
  // on to the disk as soon as it is written, so that the disk works while
  // the samples after it are made and the sync at the end waits only for
  // the last of them.
  bool early_writeback = false;

  // Writes the bytes whole (a piece or more at once, smaller ones gathered
  // first); false, with write_errno set, when the system refused them.
  bool WriteAll(const void* p, size_t count) {
    if (write_errno != 0) return false;
    if (count < piece_bytes) {
      out.append(static_cast<const char*>(p), count);
      return out.size() < piece_bytes || Flush();
    }
    return Flush() && Put(p, count);
  }
  // Hands the gathered bytes on; false, with write_errno set, when the
  // system refused them.
  bool Flush() {
    if (write_errno != 0) return false;
    const bool ok = out.empty() || Put(out.data(), out.size());
    out.clear();
    return ok;
  }
  bool Put(const void* p, size_t count) {
    if (!platform::WriteAll(fd, p, count)) {
      write_errno = errno;
      return false;
    }
    if (early_writeback && count >= piece_bytes) {
      // Only a start: the sync before the rename is what makes it sure.
      const off_t end = lseek(fd, 0, SEEK_CUR);
      if (end >= static_cast<off_t>(count)) {
        sync_file_range(fd, end - static_cast<off_t>(count), static_cast<off_t>(count),
                        SYNC_FILE_RANGE_WRITE);
      }
    }
    return true;
  }
  // The held head on its way, the loop's comments written into it first.
  bool SendHead();
  // Standard output that can go back may be open for writing only: its head
  // is kept as written (in held), for the loop's comments.
  void MirrorHead(const void* p, size_t count) {
    const off_t at = lseek(fd, 0, SEEK_CUR) + static_cast<off_t>(out.size()) - base;
    if (at < 0 || at >= static_cast<off_t>(kHeldHead) || at > static_cast<off_t>(held.size())) {
      return;
    }
    const size_t n = std::min(count, kHeldHead - static_cast<size_t>(at));
    const size_t over = std::min(held.size() - static_cast<size_t>(at), n);
    held.replace(static_cast<size_t>(at), over, static_cast<const char*>(p), n);
  }
  // Hands streamed bytes on: Ogg page by page, the rest as they come.
  bool Send(const uint8_t* p, size_t count) {
    if (format != AudioFormat::kOgg) return WriteAll(p, count);
    const bool ok = ogg.Take(
        p, count, [this](const uint8_t* page, size_t size) { return WriteAll(page, size); });
    if (!ok && write_errno == 0) write_errno = EPROTO;
    return ok;
  }

  static sf_count_t Length(void* user) {
    Stream* s = static_cast<Stream*>(user);
    if (s->streaming) return s->sent;
    if (!s->Flush()) return -1;
    struct stat st;
    return fstat(s->fd, &st) == 0 ? st.st_size - s->base : -1;
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Stream* s = static_cast<Stream*>(user);
    if (s->streaming) {
      const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : s->sent;
      if (from + offset < 0) return -1;
      s->position = from + offset;
      return s->position;
    }
    if (!s->Flush()) return -1;
    const off_t at = lseek(s->fd, whence == SEEK_SET ? offset + s->base : offset, whence);
    return at < 0 ? -1 : at - s->base;
  }
  static sf_count_t Read(void* p, sf_count_t count, void* user) {
    Stream* s = static_cast<Stream*>(user);
    if (s->streaming) return 0;  // nothing sent can be read back
    if (!s->Flush()) return 0;
    char* bytes = static_cast<char*>(p);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = read(s->fd, bytes + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    return done;
  }
  static sf_count_t Write(const void* p, sf_count_t count, void* user) {
    Stream* s = static_cast<Stream*>(user);
    if (!s->streaming) {
      if (s->to_stdout) s->MirrorHead(p, static_cast<size_t>(count));
      return s->WriteAll(p, static_cast<size_t>(count)) ? count : 0;
    }
    const char* bytes = static_cast<const char*>(p);
    if (!s->head_sent) {
      // Into the held head, over what is there or after it.
      if (s->position > static_cast<int64_t>(s->held.size())) {
        if (s->write_errno == 0) s->write_errno = ESPIPE;
        return 0;
      }
      const size_t at = static_cast<size_t>(s->position);
      const size_t over = std::min(s->held.size() - at, static_cast<size_t>(count));
      s->held.replace(at, over, bytes, static_cast<size_t>(count));
      s->position += count;
      if (s->held.size() >= kHeldHead && !s->SendHead()) return 0;
      return count;
    }
    if (s->position > s->sent) {  // a gap cannot be sent
      if (s->write_errno == 0) s->write_errno = ESPIPE;
      return 0;
    }
    const int64_t behind = std::min<int64_t>(count, s->sent - s->position);
    if (behind < count && !s->Send(reinterpret_cast<const uint8_t*>(bytes) + behind,
                                   static_cast<size_t>(count - behind))) {
      return 0;
    }
    s->position += count;
    s->sent = std::max(s->sent, s->position);
    return count;
  }
  static sf_count_t Tell(void* user) {
    Stream* s = static_cast<Stream*>(user);
    if (s->streaming) return s->position;
    const off_t at = lseek(s->fd, 0, SEEK_CUR);
    return at < 0 ? -1 : at + static_cast<off_t>(s->out.size()) - s->base;
  }
};

namespace {

void PutLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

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
  stream->piece_bytes = WritePieceBytes(stream->fd);
  stream->early_writeback = true;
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

// Writes the loop's two comments over the stand-in in the file's head (its
// first bytes, where the comment header lies: its vendor string, the count
// of comments, then each comment as its length and its text). False, with
// *why set, when the head holds no stand-in.
bool PatchLoopComments(std::string* head_bytes, AudioFormat format, const std::string& loop_start,
                       const std::string& loop_length, const std::string& stand_in,
                       std::string* why) {
  std::string& head = *head_bytes;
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
  if (format == AudioFormat::kOgg) {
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
  const std::string want = "comment=" + stand_in;
  if (at == std::string::npos || at + 8 > head.size()) {
    *why = "the file has no comments";
    return false;
  }
  const size_t count_at = at + 4 + u32(at);
  if (count_at + 4 > head.size()) {
    *why = "the file's comments are cut short";
    return false;
  }
  const uint32_t count = u32(count_at);
  size_t entry = count_at + 4;
  for (uint32_t i = 0; i < count && entry + 4 <= head.size(); ++i) {
    const uint32_t len = u32(entry);
    if (entry + 4 + len > head.size()) break;
    if (len == kCommentKey + 1 + stand_in.size() &&
        EqualFoldAscii(std::string_view(head).substr(entry + 4, want.size()), want)) {
      std::string loop;
      put32(&loop, static_cast<uint32_t>(loop_start.size()));
      loop += loop_start;
      put32(&loop, static_cast<uint32_t>(loop_length.size()));
      loop += loop_length;
      std::string counted;
      put32(&counted, count + 1);
      if (loop.size() != 4 + len) break;
      head.replace(count_at, 4, counted);
      head.replace(entry, loop.size(), loop);
      return true;
    }
    entry += 4 + len;
  }
  *why = "the file's comments hold no place for the loop";
  return false;
}

}  // namespace

bool AudioFile::SetLoop(int64_t start, int64_t length) {
  if (!stream_ || (stream_->sf == nullptr && !stream_->raw_wav) || frames_ != 0 || start < 0 ||
      length <= 0) {
    return Fail("a loop is set before the first samples");
  }
  if (stream_->format == AudioFormat::kWav) {
    if (stream_->rf64 || start + length > 0xFFFFFFFFll) {
      return Fail("a WAV file this long cannot hold the loop");
    }
    if (stream_->raw_wav) {
      stream_->wav_loop_start = start;
      stream_->wav_loop_length = length;
      return true;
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
  std::string head = stream_->held;
  if (!stream_->to_stdout) {
    head.assign(kHeldHead, '\0');
    const ssize_t got = pread(stream_->fd, head.data(), kHeldHead, stream_->base);
    if (got <= 0) return Fail(SystemError(got < 0 ? errno : EIO));
    head.resize(static_cast<size_t>(got));
  }
  std::string why;
  if (!PatchLoopComments(&head, stream_->format, stream_->loop_start, stream_->loop_length,
                         stream_->stand_in, &why)) {
    return Fail(why);
  }
  if (pwrite(stream_->fd, head.data(), head.size(), stream_->base) !=
      static_cast<ssize_t>(head.size())) {
    return Fail("cannot write the loop's comments");
  }
  return true;
}

bool AudioFile::Stream::SendHead() {
  head_sent = true;
  if (!stand_in.empty() &&
      !PatchLoopComments(&held, format, loop_start, loop_length, stand_in, &loop_error)) {
    if (write_errno == 0) write_errno = EPROTO;
    return false;
  }
  const bool ok = Send(reinterpret_cast<const uint8_t*>(held.data()), held.size());
  sent = static_cast<int64_t>(held.size());
  held.clear();
  held.shrink_to_fit();
  return ok;
}

bool AudioFile::CreateForStandardOutput(std::string_view format_ext, int sample_rate_hz,
                                        int64_t max_frames) {
  Abandon();
  error_.clear();
  frames_ = 0;
  target_ = "standard output";
  const FormatName* f = FormatOfExt(format_ext);
  if (f == nullptr) return Fail("the format must be wav, flac or ogg");
  std::string why;
  if (!AudioRateAllowed(f->format, sample_rate_hz, &why)) return Fail(why);
  auto stream = std::make_unique<Stream>();
  stream->format = f->format;
  stream->to_stdout = true;
  stream->fd = STDOUT_FILENO;
  stream->piece_bytes = WritePieceBytes(STDOUT_FILENO);
  struct stat st;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const off_t at = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  // Ogg never goes back, and its pages are fixed on their way: standard
  // output may then be open for writing only.
  if (f->format != AudioFormat::kOgg && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
      flags >= 0 && (flags & O_APPEND) == 0 && at >= 0) {
    stream->base = at;
  } else {
    stream->streaming = true;
  }
  stream_ = std::move(stream);
  stream_->sample_rate_hz = sample_rate_hz;
  if (stream_->streaming && f->format == AudioFormat::kWav) {
    // Its head goes out with the first samples, the loop known by then.
    stream_->raw_wav = true;
    return true;
  }
  return OpenSound(f->sf_format, sample_rate_hz, max_frames);
}

size_t AudioFile::piece_frames() const {
  return stream_ ? std::max<size_t>(stream_->piece_bytes / kWavFrameBytes, 1) : 1;
}

bool AudioFile::Write(const int16_t* samples, size_t frames) {
  if (stream_ && stream_->raw_wav) return WriteRawWav(samples, frames);
  if (!stream_ || stream_->sf == nullptr) return false;
  for (size_t done = 0; done < frames;) {
    // The Vorbis encoder's packets and pages follow how the samples come:
    // it is given them in the pieces it has always had, whatever the caller
    // hands on at once.
    size_t piece = frames - done;
    if (stream_->format == AudioFormat::kOgg) {
      piece =
          std::min(piece, kVorbisPieceFrames - static_cast<size_t>(frames_) % kVorbisPieceFrames);
    }
    const sf_count_t n =
        Sndfile()->sf_write_short(stream_->sf, samples + done, static_cast<sf_count_t>(piece));
    if (n > 0) frames_ += n;
    if (!stream_->loop_error.empty()) return Fail(stream_->loop_error);
    if (stream_->write_errno != 0) return Fail(SystemError(stream_->write_errno));
    if (n != static_cast<sf_count_t>(piece)) return Fail(Sndfile()->sf_strerror(stream_->sf));
    done += piece;
  }
  return true;
}

bool AudioFile::WriteRawWavHead() {
  if (stream_->wav_head_written) return true;
  stream_->wav_head_written = true;
  const std::string head =
      WavHead(stream_->sample_rate_hz, -1, stream_->wav_loop_start, stream_->wav_loop_length);
  if (!stream_->WriteAll(head.data(), head.size())) return Fail(SystemError(stream_->write_errno));
  return true;
}

bool AudioFile::WriteRawWav(const int16_t* samples, size_t frames) {
  if (!WriteRawWavHead()) return false;
  if constexpr (std::endian::native == std::endian::little) {
    // The samples are the file's bytes already.
    if (!stream_->WriteAll(samples, frames * kWavFrameBytes)) {
      return Fail(SystemError(stream_->write_errno));
    }
    frames_ += static_cast<int64_t>(frames);
    return true;
  }
  std::array<uint8_t, 4096> bytes;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, bytes.size() / kWavFrameBytes);
    for (size_t i = 0; i < n; ++i) {
      PutLe(&bytes[i * kWavFrameBytes], static_cast<uint16_t>(samples[done + i]), 2);
    }
    if (!stream_->WriteAll(bytes.data(), n * kWavFrameBytes)) {
      return Fail(SystemError(stream_->write_errno));
    }
    done += n;
    frames_ += static_cast<int64_t>(n);
  }
  return true;
}

bool AudioFile::Commit() {
  if (stream_ && stream_->raw_wav) {
    if (!WriteRawWavHead()) return false;
    if (!stream_->Flush()) return Fail(SystemError(stream_->write_errno));
    stream_.reset();
    return true;
  }
  if (!stream_ || stream_->sf == nullptr) {
    if (error_.empty()) error_ = "no file was started";
    return false;
  }
  const int closed = Sndfile()->sf_close(stream_->sf);
  stream_->sf = nullptr;
  if (stream_->write_errno != 0) return Fail(SystemError(stream_->write_errno));
  if (closed != 0) return Fail(Sndfile()->sf_error_number(closed));
  std::string why;
  if (stream_->streaming) {
    if (!stream_->head_sent && !stream_->SendHead()) {
      return Fail(!stream_->loop_error.empty() ? stream_->loop_error
                                               : SystemError(stream_->write_errno));
    }
    if (!stream_->ogg.Empty()) return Fail("the Ogg stream is malformed");
    if (!stream_->Flush()) return Fail(SystemError(stream_->write_errno));
  } else {
    if (!stream_->Flush()) return Fail(SystemError(stream_->write_errno));
    // The loop's comments first: the Ogg pages get their checksums anew after.
    if (!stream_->stand_in.empty() && !WriteLoopComments()) return false;
    if (stream_->format == AudioFormat::kOgg && !FixOggSerial(stream_->fd, &why)) {
      return Fail(why);
    }
  }
  if (!stream_->to_stdout && !stream_->file.Commit()) return Fail(SystemError(errno));
  stream_.reset();
  return true;
}

void AudioFile::Abandon() {
  if (!stream_) return;
  if (stream_->sf) Sndfile()->sf_close(stream_->sf);
  stream_->file.Abandon();
  stream_.reset();
}

}  // namespace platform
