// The sound libraries, loaded when first needed: SDL2 when a sound device
// opens, libsndfile (with its codecs) when an audio file is written, ALSA
// when a program quietens it. A run that never plays or renders (the batch
// compile, the listing) never loads them, nor the dozens of libraries they
// bring.
//
// Each table holds the library's calls that this module makes, by their own
// names and types; the first request loads it (dlopen, once, from any
// thread) and later ones return the same table. Null when the library
// cannot be loaded: *why says why.
#pragma once

#include <SDL.h>
#include <sndfile.h>

#include <string>

namespace platform {

#define DEZAZUR_SDL_CALLS(X)                                                                  \
  X(SDL_InitSubSystem)                                                                        \
  X(SDL_QuitSubSystem)                                                                        \
  X(SDL_GetCurrentAudioDriver) X(SDL_OpenAudioDevice) X(SDL_GetError) X(SDL_PauseAudioDevice) \
      X(SDL_LockAudioDevice) X(SDL_UnlockAudioDevice) X(SDL_CloseAudioDevice)                 \
          X(SDL_LogSetOutputFunction) X(SDL_SetHint)

#define DEZAZUR_SNDFILE_CALLS(X) \
  X(sf_open_virtual)             \
  X(sf_command) X(sf_write_short) X(sf_close) X(sf_strerror) X(sf_error_number) X(sf_set_string)

#define DEZAZUR_CALL_POINTER(name) decltype(&::name) name = nullptr;

struct SdlCalls {
  DEZAZUR_SDL_CALLS(DEZAZUR_CALL_POINTER)
};
struct SndfileCalls {
  DEZAZUR_SNDFILE_CALLS(DEZAZUR_CALL_POINTER)
};

/// libSDL2-2.0.so.0.
const SdlCalls* Sdl(std::string* why = nullptr);
/// libsndfile.so.1.
const SndfileCalls* Sndfile(std::string* why = nullptr);
/// ALSA's snd_lib_error_set_handler (libasound.so.2), as a plain pointer
/// (its handler type is variadic); null when ALSA cannot be loaded.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);
AlsaSetErrorHandler AlsaErrorHandlerSetter();

}  // namespace platform
