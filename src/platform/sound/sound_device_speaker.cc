// The kernel's PC speaker, through its evdev device (the pcspkr module).
//
// Each change of the speaker is one input_event of type EV_SND, code
// SND_TONE, written at once, on the tick that makes it (the wall-clock tick
// thread drives the tune here): value v sounds 1193182 / v Hz, the kernel
// setting timer channel 2 to the divisor 1193182 / v, and 0 is silence. The
// event's time is the moment it is written (CLOCK_MONOTONIC); the kernel
// ignores it, a reader of a FIFO or a file standing in for the device sees
// when each tone began. The descriptor is non-blocking, so a write under
// the interrupt gate never waits.
#include <fcntl.h>
#include <grp.h>
#include <linux/input.h>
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

class SpeakerOutput : public ToneOutput {
 public:
  // Both called with the gate held.
  void Change(int64_t /*pit_time*/, uint32_t divisor) override {
    if (!paused_) Send(SpeakerToneValue(divisor));
  }
  void Send(int32_t value) {
    if (fd_ < 0) return;
    input_event event{};
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    event.input_event_sec = now.tv_sec;
    event.input_event_usec = now.tv_nsec / 1000;
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = value;
    if (write(fd_, &event, sizeof event) < 0) {
      // Nothing to do: the device is gone, or a reader stopped reading.
    }
  }

  std::mutex lifecycle;  // orders open and close
  int fd_ = -1;          // guarded by the gate once open
  bool paused_ = false;  // guarded by the gate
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
    speaker_device.Send(0);  // whatever the speaker did before, it starts silent
  }
  SetToneOutput(&speaker_device);
  return true;
}

void CloseSpeakerDevice() {
  std::lock_guard<std::mutex> lock(speaker_device.lifecycle);
  int fd;
  {
    InterruptsOff gate;
    if (speaker_device.fd_ < 0) return;
    if (GetToneOutput() == &speaker_device) SetToneOutput(nullptr);
    speaker_device.Send(0);
    fd = speaker_device.fd_;
    speaker_device.fd_ = -1;
  }
  close(fd);
}

bool SpeakerDeviceOpen() {
  InterruptsOff gate;
  return speaker_device.fd_ >= 0;
}

void PauseSpeakerDevice() {
  InterruptsOff gate;
  speaker_device.Send(0);
  speaker_device.paused_ = true;
}

void ResumeSpeakerDevice() {
  InterruptsOff gate;
  speaker_device.paused_ = false;
  const uint16_t hz = SpeakerHz();
  speaker_device.Send(hz != 0 ? SpeakerToneValue(DivisorForHz(hz)) : 0);
}

}  // namespace platform
