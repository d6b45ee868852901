/*
 * Finds SDL2, libsndfile and ALSA entry points at run time with dlopen and dlsym. Sdl and Sndfile
 * each pass their own static state to Load, with a lambda that looks up the symbols; a table is
 * handed out only when every symbol was found. The ALSA setter is a single pointer and bypasses
 * Load.
 */
#include "platform/sound/host_libraries.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

// Opens the library and fills the table; the handle is kept for the run.
template <typename Calls, typename Fill>
const Calls* Load(const char* soname, std::once_flag* once, Calls* calls, bool* loaded,
                  std::string* why_not, Fill fill, std::string* why) {
  // A failed load is final too: later callers get the stored reason without another dlopen.
  // call_once also makes these writes visible to each caller, so the reads after it need no lock.
  std::call_once(*once, [&] {
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      *why_not = std::string("cannot load ") + soname + ": " + dlerror();
      return;
    }
    *loaded = fill(lib, calls, why_not);
  });
  if (*loaded) return calls;
  if (why) *why = *why_not;
  return nullptr;
}

#define DEZAZUR_CALL_FILL(name)                                             \
  calls->name = reinterpret_cast<decltype(calls->name)>(dlsym(lib, #name)); \
  if (calls->name == nullptr) {                                             \
    *why_not = std::string("no ") + #name + " in " + soname;                \
    return false;                                                           \
  }

}  // namespace

const SdlCalls* Sdl(std::string* why) {
  static std::once_flag once;
  static SdlCalls calls;
  static bool loaded = false;
  static std::string why_not;
  // Static, so the captureless lambda can still name it where the macro builds its message, such
  // as "no SDL_GetError in libSDL2-2.0.so.0".
  static const char soname[] = "libSDL2-2.0.so.0";
  return Load(
      soname, &once, &calls, &loaded, &why_not,
      [](void* lib, SdlCalls* calls, std::string* why_not) {
        DEZAZUR_SDL_CALLS(DEZAZUR_CALL_FILL)
        return true;
      },
      why);
}

const SndfileCalls* Sndfile(std::string* why) {
  static std::once_flag once;
  static SndfileCalls calls;
  static bool loaded = false;
  static std::string why_not;
  static const char soname[] = "libsndfile.so.1";
  return Load(
      soname, &once, &calls, &loaded, &why_not,
      [](void* lib, SndfileCalls* calls, std::string* why_not) {
        DEZAZUR_SNDFILE_CALLS(DEZAZUR_CALL_FILL)
        return true;
      },
      why);
}

AlsaSetErrorHandler AlsaErrorHandlerSetter() {
  // Null is remembered as well, whether the library or the symbol is missing.
  static AlsaSetErrorHandler setter = [] {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<AlsaSetErrorHandler>(dlsym(lib, "snd_lib_error_set_handler"))
               : nullptr;
  }();
  return setter;
}

}  // namespace platform
