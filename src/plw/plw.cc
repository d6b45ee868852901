// The C entry points of the player library: each checks its arguments, says
// in the error text what it could not do, and runs the machine (machine.h)
// with every other call shut out, so the calls of a program's threads and
// the exit hook follow one another.
#include "plw/plw.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/files/binary_file.h"
#include "plw/machine.h"

namespace {

std::mutex calls;
std::string last_error;
bool exit_hook_set = false;

void ExitHook() {
  std::lock_guard<std::mutex> lock(calls);
  plw::ShutDown();
}

// Holds the calls' lock, starts the player on the first call and clears the
// error text: one for every entry point.
class Call {
 public:
  Call() : lock_(calls) {
    plw::StartPlayerOnce();
    last_error.clear();
  }

 private:
  std::lock_guard<std::mutex> lock_;
};

}  // namespace

extern "C" {

bool LoadPlimaMEMO(unsigned int len, const PlimaPhase* data) {
  Call call;
  if (data == nullptr) {
    last_error = "LoadPlimaMEMO: no data (a null pointer)";
    return false;
  }
  if (len > PLIMA_MAX_PHASES) {
    last_error = "LoadPlimaMEMO: " + std::to_string(len) + " phases, more than the " +
                 std::to_string(PLIMA_MAX_PHASES) + " a tune may hold";
    return false;
  }
  // PlimaPhase is the file's record on this little-endian machine.
  plw::LoadPhases(static_cast<uint16_t>(len), reinterpret_cast<const uint8_t*>(data), true);
  return true;
}

bool LoadPlimaFile(const char* path) {
  Call call;
  if (path == nullptr) {
    last_error = "LoadPlimaFile: no file name (a null pointer)";
    return false;
  }
  std::string bytes, why;
  bool whole = false;
  const std::string_view header = plw::MusicFileHeaderBytes();
  const size_t kHeaderBytes = header.size();
  if (!platform::ReadByteFile(path, plw::LargestMusicFile(), &bytes, &whole, &why)) {
    last_error = std::string("LoadPlimaFile: cannot read ") + path + ": " + why;
    return false;
  }
  const bool header_begun = bytes.size() < kHeaderBytes && header.substr(0, bytes.size()) == bytes;
  if (!header_begun && std::string_view(bytes).substr(0, kHeaderBytes) != header) {
    last_error = std::string("LoadPlimaFile: ") + path + " is no PLIMAFILE 1.10 file";
    return false;
  }
  const size_t size = bytes.size();
  if (!whole || size < kHeaderBytes + 4 || (size - kHeaderBytes) % 4 != 0) {
    last_error = std::string("LoadPlimaFile: ") + path +
                 (whole ? " is cut short: its size is no whole number of phases"
                        : " holds more than the 2000 phases a tune may hold");
    return false;
  }
  const size_t count = (size - kHeaderBytes) / 4 - 1;
  plw::LoadPhases(static_cast<uint16_t>(count),
                  reinterpret_cast<const uint8_t*>(bytes.data() + kHeaderBytes), false);
  return true;
}

void LinkPlima(bool on) {
  Call call;
  if (!on) {
    plw::Unlink();
    return;
  }
  if (!exit_hook_set) {
    exit_hook_set = std::atexit(ExitHook) == 0;
  }
  std::string why_not;
  if (!plw::Link(&why_not)) last_error = "LinkPlima: " + why_not + ": playing silently";
}

void SetPlima(bool on) {
  Call call;
  plw::Play(on);
  if (!on) return;
  const plw::Snapshot s = plw::Status();
  if (s.count == 0) {
    last_error = "SetPlima: no tune loaded: nothing plays";
  } else if (!s.linked) {
    last_error = "SetPlima: not linked: nothing plays until LinkPlima(ON)";
  }
}

void SetPlimaSpeed(int speed) {
  Call call;
  if (speed < PLIMA_HYPERFAST || speed > PLIMA_HYPERSLOW) {
    last_error = "SetPlimaSpeed: " + std::to_string(speed) + " is no speed (1 to 6)";
    return;
  }
  plw::SetSpeed(static_cast<uint8_t>(speed));
}

void ResetPlima(void) {
  Call call;
  plw::Reset();
}

void RestartPlima(void) {
  Call call;
  plw::Restart();
}

bool GetPlimaStatus(PlimaStatus* status) {
  std::lock_guard<std::mutex> lock(calls);
  plw::StartPlayerOnce();
  if (status == nullptr) return false;
  const plw::Snapshot s = plw::Status();
  *status = {s.playing, s.linked, s.speed, s.position, s.begin, s.end};
  return true;
}

const char* PlimaError(void) {
  std::lock_guard<std::mutex> lock(calls);
  return last_error.c_str();
}

}  // extern "C"
