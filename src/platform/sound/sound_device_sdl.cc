// The sound device through SDL2 audio.
//
// The audio callback drives the tune: it hands each buffer to the device's
// TickClock (tick_clock.h), which fires the ticks that fall inside it and
// synthesises it. The clock belongs to the callback while the device runs,
// and to the opener and closer only while the device is locked or not
// running; the speaker reaches it only under the interrupt gate. The
// callback holds SDL's device lock and takes the gate inside it, so no
// thread may take the device lock while it holds the gate.
//
// A good neighbour in a program that uses SDL itself: only SDL's audio
// subsystem is initialised, and quit once for each time it was initialised
// (SDL counts the program's own uses beside these), never SDL_Quit. The
// program's log function, hints, ALSA error handler and signal handlers stay
// as they are (SDL would install its own for SIGINT and SIGTERM with its
// event subsystem: they are put back). A process forked from the one that
// opened the device never touches it: its close forgets the device. A
// driver that writes its samples through stdio (SDL's "disk") is held
// between two writes while a library forks (HoldSoundDeviceForFork), so
// that the child's copy of stdio holds none of them.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/host_libraries.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/tick_clock.h"

namespace platform {
namespace {

constexpr int kWantRateHz = 48000;
// 1024 samples at 48 kHz: 21 ms a buffer, the longest a key waits to be
// heard.
constexpr int kWantBufferFrames = 1024;
// How much silence a device is given to play before it closes or the
// process stops.
constexpr int kPlayOutMs = 100;

struct Device {
  std::mutex lifecycle;  // orders open and close
  bool open = false;     // a device plays (SDL audio is up)
  pid_t owner = 0;       // the process that opened it
  bool asked = false;    // opened since the last close, with or without a device
  bool answer = false;   // what that open returned
  // What SoundDeviceOpen and SoundSampleRateHz read without the lifecycle
  // lock (they may be asked under the gate, which Close takes inside it).
  std::atomic<bool> open_flag{false};
  std::atomic<int> open_rate_hz{0};
  std::string why_not;
  SDL_AudioDeviceID id = 0;
  int channels = 1;
  int buffer_frames = kWantBufferFrames;  // the frames of one callback
  int rate_hz = kWantRateHz;
  std::atomic<uint64_t> callbacks{0};
  std::atomic<bool> writes_stdio{false};  // the driver is SDL's "disk"
  std::atomic<bool> fork_hold{false};     // a fork waits for the callback to stand still
  std::atomic<bool> parked{false};        // the callback stands still at its end

  // The callback's own (see the top of the file).
  std::unique_ptr<TickClock> clock;
  std::vector<int16_t> mono;
};
Device device;

void AudioCallback(void*, Uint8* stream, int len) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  size_t frames = static_cast<size_t>(len) / (sizeof(int16_t) * device.channels);
  if (device.channels == 1) {
    device.clock->Render(out, frames);
  } else {
    while (frames > 0) {
      const size_t part = std::min(frames, device.mono.size());
      device.clock->Render(device.mono.data(), part);
      for (size_t i = 0; i < part; ++i) {
        for (int c = 0; c < device.channels; ++c) *out++ = device.mono[i];
      }
      frames -= part;
    }
  }
  device.callbacks.fetch_add(1, std::memory_order_release);
  // Here SDL has written the last buffer and will write this one only when
  // the callback returns: a fork waits for the thread to stand here.
  if (device.fork_hold.load(std::memory_order_acquire)) {
    device.parked.store(true, std::memory_order_release);
    device.fork_hold.wait(true, std::memory_order_acquire);
    device.parked.store(false, std::memory_order_release);
  }
}

SDL_AudioDeviceID OpenDevice(SDL_AudioSpec* have) {
  SDL_AudioSpec want{};
  want.freq = kWantRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kWantBufferFrames;
  want.callback = AudioCallback;
  return Sdl()->SDL_OpenAudioDevice(nullptr, 0, &want, have,
                                    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE |
                                        SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                        SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
}

// The dispositions SDL's event subsystem replaces, kept while it starts.
constexpr int kSdlSignals[] = {SIGINT, SIGTERM};

bool InitSdlAudio() {
  struct sigaction kept[std::size(kSdlSignals)];
  for (size_t i = 0; i < std::size(kSdlSignals); ++i) sigaction(kSdlSignals[i], nullptr, &kept[i]);
  const bool up = Sdl()->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  for (size_t i = 0; i < std::size(kSdlSignals); ++i) sigaction(kSdlSignals[i], &kept[i], nullptr);
  return up;
}

void ShutDownSdl(bool audio_up) {
  if (audio_up) Sdl()->SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Silence from the next sample on (a half edge, no click), and no tick
// fires any more; then the device is given the time to play out what it
// holds: the buffers of kPlayOutMs, which covers what a device queues, and
// two callbacks more, and the time those buffers last (at most 500 ms).
// Lifecycle lock held, the gate not.
void SilenceAndPlayOut() {
  Sdl()->SDL_LockAudioDevice(device.id);
  device.clock->Pause();
  const uint64_t seen = device.callbacks.load(std::memory_order_acquire);
  Sdl()->SDL_UnlockAudioDevice(device.id);
  const int64_t frames = std::max(device.buffer_frames, 1);
  const uint64_t buffers =
      2 +
      static_cast<uint64_t>((int64_t{device.rate_hz} * kPlayOutMs / 1000 + frames - 1) / frames);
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
  if (device.asked) {
    if (!device.answer && why_not) *why_not = device.why_not;
    return device.answer;
  }
  device.asked = true;
  std::string no_sdl;
  if (Sdl(&no_sdl) == nullptr) {
    // No SDL: the tune plays silently on the wall-clock tick.
    device.why_not = "no sound device (" + no_sdl + ")";
    if (why_not) *why_not = device.why_not;
    return false;
  }
  const bool audio_up = InitSdlAudio();
  const char* driver = audio_up ? Sdl()->SDL_GetCurrentAudioDriver() : nullptr;
  if (driver != nullptr && std::strcmp(driver, "dummy") == 0) {
    // SDL's dummy driver, which SDL starts only when it is asked for by
    // name, plays nothing and is no clock (it paces its callbacks by whole
    // milliseconds): silence was asked for, and it costs no audio thread.
    ShutDownSdl(audio_up);
    device.answer = true;
    return true;
  }
  SDL_AudioSpec have{};
  device.id = audio_up ? OpenDevice(&have) : 0;
  if (device.id != 0) {
    device.channels = std::max<int>(have.channels, 1);
    device.buffer_frames = have.samples;
    device.rate_hz = have.freq;
    device.clock = std::make_unique<TickClock>(have.freq, &FireTick);
    device.mono.assign(std::max<int>(have.samples, 256), 0);
    device.open = true;
    device.owner = getpid();
    device.writes_stdio.store(driver != nullptr && std::strcmp(driver, "disk") == 0);
    device.open_flag.store(true);
    device.open_rate_hz.store(have.freq);
    SetToneOutput(device.clock.get());
    Sdl()->SDL_PauseAudioDevice(device.id, 0);
    device.answer = true;
    return true;
  }
  device.why_not = std::string("no sound device (") + Sdl()->SDL_GetError() + ")";
  // No device: the tune plays silently on the wall-clock tick.
  ShutDownSdl(audio_up);
  if (why_not) *why_not = device.why_not;
  return false;
}

void CloseSoundDevice() {
  std::lock_guard<std::mutex> lock(device.lifecycle);
  device.asked = device.answer = false;
  device.why_not.clear();
  if (!device.open) return;
  if (GetToneOutput() == device.clock.get()) SetToneOutput(nullptr);
  if (device.owner != getpid()) {
    // A forked child: the device, SDL's audio thread and its state are the
    // parent's. Forgotten here, never closed (the clock is left behind too:
    // the parent's audio thread, which does not run here, owned it).
    device.clock.release();
    device.id = 0;
    device.open = false;
    device.open_flag.store(false);
    device.open_rate_hz.store(0);
    return;
  }
  // Silence first, from the next sample on (a half edge, no click), and let
  // the device play it out before it closes.
  SilenceAndPlayOut();
  Sdl()->SDL_CloseAudioDevice(device.id);
  device.id = 0;
  device.clock.reset();
  ShutDownSdl(/*audio_up=*/true);
  device.open = false;
  device.open_flag.store(false);
  device.open_rate_hz.store(0);
}

void PauseSoundDevice() {
  std::lock_guard<std::mutex> lock(device.lifecycle);
  if (!device.open) return;
  SilenceAndPlayOut();
}

void ResumeSoundDevice() {
  const uint16_t hz = SpeakerHz();
  std::lock_guard<std::mutex> lock(device.lifecycle);
  if (!device.open) return;
  Sdl()->SDL_LockAudioDevice(device.id);
  device.clock->Resume(hz != 0 ? DivisorForHz(hz) : 0);
  Sdl()->SDL_UnlockAudioDevice(device.id);
}

bool SoundDeviceOpen() { return device.open_flag.load(); }

void HoldSoundDeviceForFork() {
  if (!device.open_flag.load() || !device.writes_stdio.load() || device.owner != getpid()) return;
  device.fork_hold.store(true, std::memory_order_release);
  // A callback comes every buffer; a device that gives none in four
  // buffers' time and a little more is not waited for.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(50) +
                       std::chrono::microseconds(int64_t{4} * device.buffer_frames * 1000000 /
                                                 std::max(device.open_rate_hz.load(), 1));
  while (!device.parked.load(std::memory_order_acquire) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void ReleaseSoundDeviceAfterFork() {
  if (!device.fork_hold.exchange(false, std::memory_order_acq_rel)) return;
  device.fork_hold.notify_all();
}

int SoundSampleRateHz() { return device.open_rate_hz.load(); }

bool StartSoundAndClock(std::string* why_not) {
  const bool real = OpenSoundDevice(why_not);
  if (!SoundDeviceOpen()) StartRealTimeTick();
  return real;
}

}  // namespace platform
