// The kernel's PC speaker, through its evdev device (the pcspkr module).
//
// Each change of the speaker is one input_event of type EV_SND, code
// SND_TONE, written at once, on the tick that makes it (the wall-clock tick
// thread drives the tune here): value v sounds 1193182 / v Hz, the kernel
// setting timer channel 2 to the divisor 1193182 / v, and 0 is silence. The
// event's time is the moment it is written (CLOCK_MONOTONIC); the kernel
// ignores it, a reader of a FIFO or a file standing in for the device sees
// when each tone began. The descriptor is non-blocking, so a write under
// the interrupt gate never waits; only the silences written outside it (at
// the close, and while the process is stopped) wait a moment for a reader
// that has fallen behind, as the speaker must never be left sounding. A FIFO
// whose reader has gone would raise SIGPIPE and end the process: the write
// takes that signal itself, and the run carries on without the device.
#include <fcntl.h>
#include <grp.h>
#include <linux/input.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"

namespace platform {
namespace {

// The kernel sounds values strictly between these; any other is silence.
constexpr int32_t kLowestValue = 21;
constexpr int32_t kHighestValue = 32766;

// How long a silence written outside the gate waits for room in a FIFO
// whose reader has fallen behind.
constexpr int kFinalSilenceWaitMs = 2000;

enum class Sent { kDone, kFull, kGone };

// One SND_TONE event, written whole or not at all. With wait_ms, a full FIFO
// is waited on that long (never under the gate). SIGPIPE is blocked in this
// thread around the write and a pending one taken, so a reader that went
// away shows as kGone instead of ending the process.
Sent WriteEvent(int fd, int32_t value, int wait_ms) {
  input_event event{};
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  event.input_event_sec = now.tv_sec;
  event.input_event_usec = now.tv_nsec / 1000;
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = value;
  sigset_t pipe_only, before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  Sent sent = Sent::kDone;
  for (;;) {
    if (write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) break;
    if (errno == EPIPE) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &none) == SIGPIPE) {
      }
      sent = Sent::kGone;
      break;
    }
    if (errno == EINTR) continue;
    pollfd room{fd, POLLOUT, 0};
    if (errno == EAGAIN && wait_ms > 0 && poll(&room, 1, wait_ms) == 1 &&
        (room.revents & POLLOUT)) {
      wait_ms = 0;
      continue;
    }
    // The device is gone otherwise, or a reader stopped reading.
    sent = errno == EAGAIN ? Sent::kFull : Sent::kGone;
    break;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return sent;
}

class SpeakerOutput : public ToneOutput {
 public:
  // Both called with the gate held.
  void Change(int64_t /*pit_time*/, uint32_t divisor) override {
    if (!paused_) Send(SpeakerToneValue(divisor));
  }
  void Send(int32_t value) {
    if (fd_ < 0 || gone_) return;
    if (WriteEvent(fd_, value, 0) == Sent::kGone) {
      gone_ = true;
      if (lost_hook_ != nullptr) lost_hook_();
    }
  }
  // A silence that waits for room: called without the gate, on a descriptor
  // taken out under it.
  static void SendSilenceWaiting(int fd) { WriteEvent(fd, 0, kFinalSilenceWaitMs); }

  std::mutex lifecycle;            // orders open and close
  int fd_ = -1;                    // guarded by the gate once open
  bool paused_ = false;            // guarded by the gate
  bool gone_ = false;              // guarded by the gate: the reader went away
  void (*lost_hook_)() = nullptr;  // guarded by the gate
};
SpeakerOutput speaker_device;

// The name of the group that owns path, or "" when it has none we can name.
std::string GroupOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  const group* g = getgrgid(st.st_gid);
  return g != nullptr ? g->gr_name : "";
}

std::string WhyNot(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
      return "no PC speaker at " + path +
             ": the kernel's pcspkr module makes it (sudo modprobe pcspkr; to load it at every "
             "boot, put pcspkr in /etc/modules)";
    case EACCES:
    case EPERM: {
      const std::string group = GroupOf(path);
      std::string why = "no permission to write " + path;
      if (!group.empty() && group != "root") {
        why += " (group " + group + "): join that group (sudo usermod -aG " + group +
               " $USER, then log in again), or";
      } else {
        why += ":";
      }
      return why +
             " give the seat's user access with a udev rule, e.g. in "
             "/etc/udev/rules.d/70-pcspkr.rules: SUBSYSTEM==\"input\", "
             "ATTRS{name}==\"PC Speaker\", TAG+=\"uaccess\"";
    }
    case ENXIO:
      return path + " is a FIFO that nobody reads";
    default:
      return path + ": " + std::strerror(error);
  }
}

}  // namespace

int32_t SpeakerToneValue(uint32_t divisor) {
  if (divisor == 0) return 0;
  // floor(N / v) for v = floor(N / d) is at least d, and for v + 1 below it.
  const int64_t v = kPitHz / divisor;
  int64_t best = v;
  if (v == 0 || kPitHz / v != divisor) {
    const int64_t over = v > 0 ? kPitHz / v - divisor : INT64_MAX;
    const int64_t under = static_cast<int64_t>(divisor) - kPitHz / (v + 1);
    if (under < over) best = v + 1;
  }
  if (best < kLowestValue) best = kLowestValue;
  if (best > kHighestValue) best = kHighestValue;
  return static_cast<int32_t>(best);
}

bool OpenSpeakerDevice(const std::string& path, std::string* why_not) {
  std::lock_guard<std::mutex> lock(speaker_device.lifecycle);
  {
    InterruptsOff gate;
    if (speaker_device.fd_ >= 0) return true;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_APPEND);
  if (fd < 0) {
    if (why_not) *why_not = WhyNot(path, errno);
    return false;
  }
  {
    InterruptsOff gate;
    speaker_device.fd_ = fd;
    speaker_device.paused_ = false;
    speaker_device.gone_ = false;
    speaker_device.Send(0);  // whatever the speaker did before, it starts silent
  }
  SetToneOutput(&speaker_device);
  return true;
}

void CloseSpeakerDevice() {
  std::lock_guard<std::mutex> lock(speaker_device.lifecycle);
  int fd;
  bool gone;
  {
    InterruptsOff gate;
    if (speaker_device.fd_ < 0) return;
    if (GetToneOutput() == &speaker_device) SetToneOutput(nullptr);
    fd = speaker_device.fd_;
    speaker_device.fd_ = -1;
    gone = speaker_device.gone_;
  }
  if (!gone) SpeakerOutput::SendSilenceWaiting(fd);
  close(fd);
}

void SetSpeakerDeviceLostHook(void (*hook)()) {
  InterruptsOff gate;
  speaker_device.lost_hook_ = hook;
}

bool SpeakerDeviceOpen() {
  InterruptsOff gate;
  return speaker_device.fd_ >= 0;
}

void PauseSpeakerDevice() {
  std::lock_guard<std::mutex> lock(speaker_device.lifecycle);
  int fd;
  {
    InterruptsOff gate;
    speaker_device.paused_ = true;
    if (speaker_device.fd_ < 0 || speaker_device.gone_) return;
    fd = speaker_device.fd_;
  }
  SpeakerOutput::SendSilenceWaiting(fd);
}

void ResumeSpeakerDevice() {
  InterruptsOff gate;
  speaker_device.paused_ = false;
  const uint16_t hz = SpeakerHz();
  speaker_device.Send(hz != 0 ? SpeakerToneValue(DivisorForHz(hz)) : 0);
}

}  // namespace platform
