// The sound device through SDL2 audio.
//
// Two threads meet here. The tick (and the foreground, both under the gate)
// push changes into a small ring behind its own mutex, which the audio
// callback holds only while it copies the ring out: the tick never waits for
// a render. Everything else the callback uses (the synthesiser, the PIT-time
// mapping) belongs to the callback alone while the device runs, and to the
// opener and closer only while the device is locked or not running.
#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/pc/speaker.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/synth.h"

namespace platform {
namespace {

constexpr int kWantRateHz = 48000;
// 1024 samples at 48 kHz: 21 ms a buffer, a third of the latency.
constexpr int kWantBufferFrames = 1024;

struct QueuedChange {
  int64_t pit_time;
  uint32_t divisor;
};

// The changes on their way from the tick to the audio callback. At 18.2
// ticks a second a full ring means the callback has not run for many
// seconds; the newest change then takes the last slot, so the speaker's
// latest state is never lost.
class ChangeQueue {
 public:
  static constexpr size_t kCapacity = 1024;

  void Push(int64_t pit_time, uint32_t divisor) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == kCapacity) {
      ring_[(head_ + count_ - 1) % kCapacity] = {pit_time, divisor};
      return;
    }
    ring_[(head_ + count_) % kCapacity] = {pit_time, divisor};
    ++count_;
  }

  // Moves up to max changes out, oldest first; returns how many.
  size_t Take(QueuedChange* out, size_t max) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = std::min(max, count_);
    for (size_t i = 0; i < n; ++i) out[i] = ring_[(head_ + i) % kCapacity];
    head_ = (head_ + n) % kCapacity;
    count_ -= n;
    return n;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = count_ = 0;
  }

 private:
  std::mutex mutex_;
  std::array<QueuedChange, kCapacity> ring_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

class DeviceOutput : public ToneOutput {
 public:
  explicit DeviceOutput(ChangeQueue* queue) : queue_(queue) {}
  void Change(int64_t pit_time, uint32_t divisor) override { queue_->Push(pit_time, divisor); }

 private:
  ChangeQueue* queue_;
};

struct Device {
  std::mutex lifecycle;  // orders open and close
  bool open = false;
  bool real = false;  // false: the dummy driver stands in
  // What SoundDeviceOpen and SoundSampleRateHz read without the lifecycle
  // lock (they may be asked under the gate, which Close takes inside it).
  std::atomic<bool> open_flag{false};
  std::atomic<int> open_rate_hz{0};
  std::string why_not;
  bool subsystem_up = false;   // SDL_InitSubSystem succeeded
  bool audio_init_up = false;  // SDL_AudioInit was called by hand
  SDL_AudioDeviceID id = 0;
  int channels = 1;
  int buffer_frames = kWantBufferFrames;  // the frames of one callback
  int rate_hz = kWantRateHz;

  ChangeQueue queue;
  DeviceOutput output{&queue};
  std::atomic<uint64_t> callbacks{0};

  // The callback's own (see the top of the file).
  std::unique_ptr<SquareSynth> synth;
  std::vector<int16_t> mono;
  int64_t latency_samples = 0;
  bool anchored = false;
  // Between PauseSoundDevice and ResumeSoundDevice the changes the tick
  // still makes until the process stops are dropped: the sound stays silent.
  bool paused = false;
  int64_t offset = 0;  // device sample = SampleOfPitTime(t) + offset
};
Device device;

// ALSA and SDL would write their complaints on stderr, over the screen.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentLog(void*, int, SDL_LogPriority, const char*) {}

// Places a change on the device's clock: the same offset as the changes
// before it while that keeps it between now and twice the latency ahead.
void PlaceChange(const QueuedChange& change) {
  SquareSynth& synth = *device.synth;
  const int64_t base = synth.SampleOfPitTime(change.pit_time);
  const int64_t now = synth.position();
  const int64_t at = base + device.offset;
  if (!device.anchored || at < now || at > now + 2 * device.latency_samples) {
    device.offset = now + device.latency_samples - base;
    device.anchored = true;
  }
  synth.ChangeAtSample(base + device.offset, change.divisor);
}

void AudioCallback(void*, Uint8* stream, int len) {
  std::array<QueuedChange, 64> changes;
  size_t n;
  while ((n = device.queue.Take(changes.data(), changes.size())) > 0) {
    if (device.paused) continue;
    for (size_t i = 0; i < n; ++i) PlaceChange(changes[i]);
  }
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  size_t frames = static_cast<size_t>(len) / (sizeof(int16_t) * device.channels);
  if (device.channels == 1) {
    device.synth->Render(out, frames);
  } else {
    while (frames > 0) {
      const size_t part = std::min(frames, device.mono.size());
      device.synth->Render(device.mono.data(), part);
      for (size_t i = 0; i < part; ++i) {
        for (int c = 0; c < device.channels; ++c) *out++ = device.mono[i];
      }
      frames -= part;
    }
  }
  device.callbacks.fetch_add(1, std::memory_order_release);
}

SDL_AudioDeviceID OpenDevice(SDL_AudioSpec* have) {
  SDL_AudioSpec want{};
  want.freq = kWantRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kWantBufferFrames;
  want.callback = AudioCallback;
  return SDL_OpenAudioDevice(nullptr, 0, &want, have,
                             SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                 SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
}

void ShutDownSdl() {
  if (device.subsystem_up) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else if (device.audio_init_up) {
    SDL_AudioQuit();
  }
  SDL_Quit();
  device.subsystem_up = device.audio_init_up = false;
}

// Silence from the next sample on (a half edge, no click), also over the
// tones placed up to the latency ahead, which would otherwise still sound;
// then the device is given the time to play it out: the latency, which
// covers what the device itself holds, and two callbacks more (at most
// 500 ms). Lifecycle lock held.
void SilenceAndPlayOut(bool pause) {
  SDL_LockAudioDevice(device.id);
  device.queue.Clear();
  device.synth->ChangeNow(0);
  device.paused = pause;
  const uint64_t seen = device.callbacks.load(std::memory_order_acquire);
  SDL_UnlockAudioDevice(device.id);
  const int64_t frames = std::max(device.buffer_frames, 1);
  const uint64_t buffers =
      2 + static_cast<uint64_t>((device.latency_samples + frames - 1) / frames);
  // The callbacks may run ahead of what the device has taken (the library
  // can buffer between them), so the time those buffers last must pass too.
  const auto start = std::chrono::steady_clock::now();
  const auto played = start + std::chrono::microseconds(static_cast<int64_t>(buffers) * frames *
                                                        1000000 / std::max(device.rate_hz, 1));
  const auto give_up = start + std::chrono::milliseconds(500);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) break;
    if (now >= played && device.callbacks.load(std::memory_order_acquire) >= seen + buffers) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

bool OpenSoundDevice(std::string* why_not) {
  std::lock_guard<std::mutex> lock(device.lifecycle);
  if (device.open) {
    if (!device.real && why_not) *why_not = device.why_not;
    return device.real;
  }
  snd_lib_error_set_handler(SilentAlsa);
  SDL_LogSetOutputFunction(SilentLog, nullptr);
  // SDL would otherwise take SIGINT and SIGTERM for itself; the host's
  // signal thread must see them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  SDL_AudioSpec have{};
  device.subsystem_up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  device.id = device.subsystem_up ? OpenDevice(&have) : 0;
  device.real = device.id != 0;
  if (!device.real) {
    // With no sound card the default driver initialises and only the open
    // fails: run the dummy driver in its place.
    device.why_not = std::string("no sound device (") + SDL_GetError() + ")";
    if (device.subsystem_up) SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0) {
      device.audio_init_up = true;
      device.id = OpenDevice(&have);
    }
    if (device.id == 0) {
      ShutDownSdl();
      if (why_not) *why_not = device.why_not;
      return false;
    }
  }

  device.channels = std::max<int>(have.channels, 1);
  device.buffer_frames = have.samples;
  device.rate_hz = have.freq;
  device.latency_samples =
      std::max<int64_t>(int64_t{have.freq} * kSoundLatencyMs / 1000, 3 * int64_t{have.samples});
  device.synth = std::make_unique<SquareSynth>(have.freq);
  device.mono.assign(std::max<int>(have.samples, 256), 0);
  device.anchored = false;
  device.paused = false;
  device.queue.Clear();
  device.open = true;
  device.open_flag.store(true);
  device.open_rate_hz.store(have.freq);
  SetToneOutput(&device.output);
  SDL_PauseAudioDevice(device.id, 0);

  if (!device.real && why_not) *why_not = device.why_not;
  return device.real;
}

void CloseSoundDevice() {
  std::lock_guard<std::mutex> lock(device.lifecycle);
  if (!device.open) return;
  if (GetToneOutput() == &device.output) SetToneOutput(nullptr);
  // Silence first, from the next sample on (a half edge, no click), and let
  // the device play it out before it closes.
  SilenceAndPlayOut(/*pause=*/false);
  SDL_CloseAudioDevice(device.id);
  device.id = 0;
  device.synth.reset();
  ShutDownSdl();
  device.open = false;
  device.real = false;
  device.open_flag.store(false);
  device.open_rate_hz.store(0);
}

void PauseSoundDevice() {
  std::lock_guard<std::mutex> lock(device.lifecycle);
  if (!device.open) return;
  SilenceAndPlayOut(/*pause=*/true);
}

void ResumeSoundDevice() {
  const uint16_t hz = SpeakerHz();
  std::lock_guard<std::mutex> lock(device.lifecycle);
  if (!device.open) return;
  SDL_LockAudioDevice(device.id);
  device.anchored = false;  // the clocks ran on while the process stood still
  device.paused = false;
  device.synth->ChangeNow(hz != 0 ? DivisorForHz(hz) : 0);
  SDL_UnlockAudioDevice(device.id);
}

bool SoundDeviceOpen() { return device.open_flag.load(); }

int SoundSampleRateHz() { return device.open_rate_hz.load(); }

}  // namespace platform
