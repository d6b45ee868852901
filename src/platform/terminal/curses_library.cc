#include "platform/terminal/curses_library.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

constexpr char kSoname[] = "libncursesw.so.6";

// Opens the library and fills the table; the handle is kept for the run.
// dlsym looks in libtinfo.so.6 too, which the library brings.
bool Load(CursesCalls* calls, std::string* why_not) {
  void* lib = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    *why_not = std::string("cannot load ") + kSoname + ": " + dlerror();
    return false;
  }
#define DEZAZUR_CURSES_FILL(name)                                           \
  calls->name = reinterpret_cast<decltype(calls->name)>(dlsym(lib, #name)); \
  if (calls->name == nullptr) {                                             \
    *why_not = std::string("no ") + #name + " in " + kSoname;               \
    return false;                                                           \
  }
  DEZAZUR_CURSES_CALLS(DEZAZUR_CURSES_FILL)
  DEZAZUR_TERMINFO_CALLS(DEZAZUR_CURSES_FILL)
  DEZAZUR_CURSES_VARIABLES(DEZAZUR_CURSES_FILL)
#undef DEZAZUR_CURSES_FILL
  return true;
}

}  // namespace

const CursesCalls* Curses(std::string* why) {
  static std::once_flag once;
  static CursesCalls calls;
  static bool loaded = false;
  static std::string why_not;
  std::call_once(once, [] { loaded = Load(&calls, &why_not); });
  if (loaded) return &calls;
  if (why) *why = why_not;
  return nullptr;
}

}  // namespace platform
