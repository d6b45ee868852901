// The C entry points of the player library: each checks its arguments, says
// in the calling thread's error what it could not do, and runs the machine
// (library_machine.h) with every other call shut out, so the calls of a program's
// threads and the exit hook follow one another.
#include "plw/plw.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files/binary_file.h"
#include "platform/pc/tick.h"
#include "plw/library_machine.h"

extern "C" {
extern void* __dso_handle;
int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
}

namespace {

// Never destroyed while another thread may still be in a call: a mutex and
// plain flags (the exit hook and the unload take the lock before they end
// the machine).
std::mutex calls;
bool hooks_set = false;
pid_t hooks_pid = 0;  // the process that set the exit hook
// A child of a process whose machine ran: the sound device is the parent's.
bool forked_while_running = false;
// Set when the process exits: every call from then on returns at once.
std::atomic<bool> exiting{false};

// One tick, the longest exit waits for a call of another thread.
constexpr std::chrono::microseconds kTick(platform::kPitClocksPerTick * 1000000 / platform::kPitHz);

// Takes the calls' lock if it comes free within the time (tried over and
// over: a timed lock would escape ThreadSanitizer's view).
bool LockWithin(std::chrono::microseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!calls.try_lock()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The calling thread's last error: plain storage, which a thread's end or an
// unload leaves nothing to destroy.
struct ThreadError {
  int code;
  char text[512];
};
thread_local ThreadError error;

void ClearError() {
  error.code = PLIMA_ERROR_NONE;
  error.text[0] = '\0';
}

__attribute__((format(printf, 2, 3))) void Fail(int code, const char* format, ...) {
  error.code = code;
  va_list args;
  va_start(args, format);
  std::vsnprintf(error.text, sizeof error.text, format, args);
  va_end(args);
}

void ForkPrepare() {
  calls.lock();
  plw::ForkPrepare();
}
void ForkParent() {
  plw::ForkParent();
  calls.unlock();
}
void ForkChild() {
  if (plw::ForkChild()) forked_while_running = true;
  calls.unlock();
}

void ExitHook() {
  exiting.store(true);
  if (getpid() != hooks_pid) return;  // a forked child: the parent's to do
  if (!LockWithin(kTick)) return;
  if (!forked_while_running) plw::ShutDown();
  calls.unlock();
}

// The library unloaded (dlclose), or the process ending after the exit
// hook: everything the player holds is given back.
struct Unload {
  ~Unload() {
    // At exit the hook has had its tick already: no second wait.
    if (!(exiting.load() ? calls.try_lock() : LockWithin(kTick))) return;
    if (!forked_while_running && (hooks_pid == 0 || getpid() == hooks_pid)) plw::FreeAll();
    calls.unlock();
  }
} unload;

// Holds the calls' lock, starts the player on the first call, carries out
// a stop asked for in between and clears the error: one for every entry
// point. Once the process exits, it takes nothing and says so.
class Call {
 public:
  explicit Call(const char* name) : lock_(calls, std::defer_lock) {
    ClearError();
    if (exiting.load()) {
      Fail(PLIMA_ERROR_EXITING, "%s: the process is exiting", name);
      return;
    }
    lock_.lock();
    plw::StartPlayerOnce();
    if (!hooks_set) {
      hooks_set = true;
      hooks_pid = getpid();
      // Tied to this library as its static objects are (as atexit would be,
      // but also where a sanitizer takes atexit over): the hook runs before
      // their destructors, at exit and at an unload alike.
      __cxa_atexit([](void*) { ExitHook(); }, nullptr, &__dso_handle);
      pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    }
    plw::ApplyStopRequest();
  }
  bool ok() const { return lock_.owns_lock(); }

 private:
  std::unique_lock<std::mutex> lock_;
};

const char* const kTooLong = "more than the 2000 phases a tune may hold";

// The load of a ".PLW" image, and what failed said: who names the call,
// what the bytes' source, whole says that they are all there were.
bool LoadImage(const char* who, const std::string& what, std::string_view bytes, bool whole) {
  switch (plw::LoadMusicImage(bytes, whole)) {
    case plw::ImageProblem::kNone:
      return true;
    case plw::ImageProblem::kNotPlw:
      Fail(PLIMA_ERROR_NOT_PLW, "%s: %s is no PLIMAFILE 1.10 file", who, what.c_str());
      return false;
    case plw::ImageProblem::kTooLong:
      Fail(PLIMA_ERROR_TOO_LONG, "%s: %s holds %s", who, what.c_str(), kTooLong);
      return false;
    case plw::ImageProblem::kCutShort:
      Fail(PLIMA_ERROR_CUT_SHORT, "%s: %s is cut short: its size is no whole number of phases", who,
           what.c_str());
      return false;
  }
  return false;
}

}  // namespace

extern "C" {

int LoadPlimaMEMO(unsigned int len, const PlimaPhase* data) {
  Call call("LoadPlimaMEMO");
  if (!call.ok()) return 0;
  if (data == nullptr) {
    Fail(PLIMA_ERROR_NULL, "LoadPlimaMEMO: no data (a null pointer)");
    return 0;
  }
  if (len > PLIMA_MAX_PHASES) {
    Fail(PLIMA_ERROR_TOO_LONG, "LoadPlimaMEMO: %u phases, %s", len, kTooLong);
    return 0;
  }
  // PlimaPhase is the file's record on this little-endian machine.
  plw::LoadPhases(static_cast<uint16_t>(len), reinterpret_cast<const uint8_t*>(data), true);
  return 1;
}

int LoadPlimaData(const void* bytes, size_t size) {
  Call call("LoadPlimaData");
  if (!call.ok()) return 0;
  if (bytes == nullptr) {
    Fail(PLIMA_ERROR_NULL, "LoadPlimaData: no data (a null pointer)");
    return 0;
  }
  const size_t largest = plw::LargestMusicFile();
  // Only the header is looked at of an image too large for a tune.
  const std::string_view image(static_cast<const char*>(bytes), size <= largest ? size : largest);
  return LoadImage("LoadPlimaData", "the image of " + std::to_string(size) + " bytes", image,
                   size <= largest);
}

int LoadPlimaFile(const char* path) {
  Call call("LoadPlimaFile");
  if (!call.ok()) return 0;
  if (path == nullptr) {
    Fail(PLIMA_ERROR_NULL, "LoadPlimaFile: no file name (a null pointer)");
    return 0;
  }
  std::string bytes, why;
  bool whole = false;
  if (!platform::ReadByteFile(path, plw::LargestMusicFile(), &bytes, &whole, &why)) {
    Fail(PLIMA_ERROR_READ, "LoadPlimaFile: cannot read %s: %s", path, why.c_str());
    return 0;
  }
  return LoadImage("LoadPlimaFile", path, bytes, whole);
}

void LinkPlima(int on) {
  Call call("LinkPlima");
  if (!call.ok()) return;
  if (!on) {
    plw::Unlink();
    return;
  }
  if (forked_while_running) {
    Fail(PLIMA_ERROR_FORKED,
         "LinkPlima: this process was forked from one that linked: its sound device and tick "
         "are the parent's");
    return;
  }
  std::string why_not;
  if (!plw::Link(&why_not)) {
    Fail(PLIMA_ERROR_NO_DEVICE, "LinkPlima: %s: playing silently", why_not.c_str());
  }
}

void SetPlima(int on) {
  if (!on) {
    // Safe in a signal handler: a lock-free request, carried out at once
    // when the calls' lock is free, else by the next tick or call.
    plw::RequestStop();
    std::unique_lock<std::mutex> lock(calls, std::try_to_lock);
    ClearError();
    if (lock.owns_lock() && !exiting.load()) {
      plw::StartPlayerOnce();
      plw::ApplyStopRequest();
    }
    return;
  }
  Call call("SetPlima");
  if (!call.ok()) return;
  plw::Play(true);
  const plw::Snapshot s = plw::Status();
  if (s.count == 0) {
    Fail(PLIMA_ERROR_NO_TUNE, "SetPlima: no tune loaded: nothing plays");
  } else if (!s.linked) {
    Fail(PLIMA_ERROR_NOT_LINKED, "SetPlima: not linked: nothing plays until LinkPlima(ON)");
  }
}

void SetPlimaSpeed(int speed) {
  Call call("SetPlimaSpeed");
  if (!call.ok()) return;
  if (speed < PLIMA_HYPERFAST || speed > PLIMA_HYPERSLOW) {
    Fail(PLIMA_ERROR_SPEED, "SetPlimaSpeed: %d is no speed (1 to 6)", speed);
    return;
  }
  plw::SetSpeed(static_cast<uint8_t>(speed));
}

int SetPlimaRange(unsigned int begin, unsigned int end) {
  Call call("SetPlimaRange");
  if (!call.ok()) return 0;
  const unsigned count = plw::Status().count;
  if (begin < 1 || begin > end || end > count) {
    Fail(PLIMA_ERROR_RANGE, "SetPlimaRange: %u..%u is no range within the tune's %u phases", begin,
         end, count);
    return 0;
  }
  plw::SetRange(static_cast<uint16_t>(begin), static_cast<uint16_t>(end));
  return 1;
}

void ResetPlima(void) {
  Call call("ResetPlima");
  if (call.ok()) plw::Reset();
}

void RestartPlima(void) {
  Call call("RestartPlima");
  if (call.ok()) plw::Restart();
}

int GetPlimaStatus(PlimaStatus* status) {
  Call call("GetPlimaStatus");
  if (!call.ok()) return 0;
  if (status == nullptr) {
    Fail(PLIMA_ERROR_NULL, "GetPlimaStatus: nowhere to write (a null pointer)");
    return 0;
  }
  const plw::Snapshot s = plw::Status();
  *status = PlimaStatus{};
  status->Playing = s.playing;
  status->Linked = s.linked;
  status->Speed = s.speed;
  status->Position = s.position;
  status->BeginPos = s.begin;
  status->EndPos = s.end;
  status->Ended = s.ended;
  status->HasEnd = s.has_end;
  status->Length = s.length;
  status->Played = s.played;
  return 1;
}

const char* PlimaError(void) { return error.text; }

int PlimaErrorCode(void) { return error.code; }

long PlimaVersion(void) { return PLW_VERSION; }

}  // extern "C"
