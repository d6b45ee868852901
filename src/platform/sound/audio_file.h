// Audio files of the speaker's sound: 16-bit mono samples streamed to a WAV,
// FLAC or Ogg Vorbis file through libsndfile.
//
// The format follows the file name's extension. The samples go to the file
// as they come, so memory stays the same whatever the length. The file
// replaces its target atomically, as the program's other outputs do: the
// bytes go to a temporary file in the target's folder, which is renamed over
// the target only when the whole stream has been written, closed and
// flushed, through the one atomic replace of every output (atomic_file.h:
// no temporary file outlives a signal, a read-only target is refused). Every
// byte libsndfile writes goes through this module's own write, so a short
// write (a full disk, a file size limit) is never lost inside the library: it
// fails the file and an old target stays whole.
//
// A WAV file that may pass 4 GiB is written as RF64 (64-bit sizes; plain RIFF
// again when it stays small), so no reader sees a wrapped length. FLAC codes
// a rate above 65535 Hz in steps of 10 Hz: other such rates are refused.
//
// The bytes depend on the samples and the rate alone: libsndfile gives each
// Ogg stream a serial number from the clock, so the Ogg pages get a fixed
// serial number (and their checksums again) before the file is committed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sound/wav_head.h"

namespace platform {

/// The file formats, each 16-bit mono at the file's rate.
enum class AudioFormat {
  kWav,   // ".wav": RIFF WAVE, 16-bit PCM
  kFlac,  // ".flac": FLAC, 16-bit, lossless
  kOgg,   // ".ogg": Ogg Vorbis, libsndfile's default quality
};

/// The format that a file name asks for by its extension (any case);
/// false for any other extension.
bool AudioFormatForName(std::string_view path, AudioFormat* format);
/// The format that an extension without the dot names ("wav", any case).
bool AudioFormatForExtension(std::string_view ext, AudioFormat* format);

/// True when a WAV file of that many frames at most would pass the 4 GiB
/// that a plain RIFF file can count, and so is RF64.
bool WavNeedsRf64(int64_t max_frames);

/// The highest rate FLAC codes to the Hz; above it, only multiples of 10 Hz.
constexpr int64_t kFlacPlainRateMaxHz = 65535;
/// False, with *why saying so, when the format cannot hold the rate.
bool AudioRateAllowed(AudioFormat format, int64_t rate_hz, std::string* why);

/// An audio file being written. Not thread-safe.
class AudioFile {
 public:
  AudioFile();
  ~AudioFile();  // abandons an uncommitted file
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;

  /// Starts a file at the host path, in the format of its extension, to hold
  /// at most max_frames frames (0: a file known to stay small; a WAV file
  /// that may pass 4 GiB is RF64). False, with error() saying why, when the
  /// extension names no format, the format cannot hold the rate, the target
  /// is read-only or the new file cannot be made (no such folder, no
  /// permission).
  bool Create(const std::string& path, int sample_rate_hz, int64_t max_frames = 0);
  /// Starts a stream for standard output in the format named by its
  /// extension without the dot ("wav", "flac", "ogg"), written as it comes
  /// with flat memory. Standard output that is a file (not in append mode)
  /// gets the bytes of a named file (RF64 as for Create), from where it
  /// stands. A pipe gets the stream as it goes: a WAV whose RIFF and data
  /// sizes are kStreamedWavSize, a FLAC whose head leaves the length and
  /// checksum unknown, the same Ogg as a named file.
  bool CreateForStandardOutput(std::string_view format_ext, int sample_rate_hz,
                               int64_t max_frames = 0);
  /// Marks a loop of length frames from frame start, for game engines and
  /// players that loop a sound: in a WAV file a "smpl" chunk with one
  /// forward loop (its end the loop's last frame), in FLAC and Ogg Vorbis
  /// the comments LOOPSTART=start and LOOPLENGTH=length. Called after Create
  /// and before the first Write; false (the file abandoned) when the format
  /// cannot hold it (RF64, whose chunk libsndfile does not write).
  bool SetLoop(int64_t start, int64_t length);
  /// Appends frames samples. False once a write has failed; the file is then
  /// abandoned.
  bool Write(const int16_t* samples, size_t frames);
  /// Ends the stream, flushes it and renames it over the target: true when
  /// the target now holds the whole file. False, with error() set, leaves no
  /// temporary file and an old target whole.
  bool Commit();
  /// Removes the temporary file; the target stays as it was.
  void Abandon();

  /// Why the last call failed: the system's reason, or libsndfile's.
  const std::string& error() const { return error_; }
  /// The frames written so far.
  int64_t frames() const { return frames_; }
  /// The frames best handed to Write at once, for a started file: a piece
  /// of the output's own write size (WritePieceBytes), or more.
  size_t piece_frames() const;

 private:
  struct Stream;
  bool Fail(std::string why);
  bool OpenSound(int sf_format, int sample_rate_hz, int64_t max_frames);
  bool WriteRawWavHead();
  bool WriteRawWav(const int16_t* samples, size_t frames);
  bool WriteLoopComments();
  std::unique_ptr<Stream> stream_;
  std::string target_;
  std::string error_;
  int64_t frames_ = 0;
};

}  // namespace platform
