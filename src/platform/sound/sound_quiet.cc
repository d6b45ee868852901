// The program's own settings of the sound libraries, apart from the device
// so that the player library, which leaves them to its program, does not
// carry them.
#include "platform/sound/host_libraries.h"
#include "platform/sound/sound_device.h"

namespace platform {
namespace {

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

void QuietSoundLibraries() {
  // ALSA and SDL would write their complaints on stderr, over the screen;
  // SDL would take SIGINT and SIGTERM for itself, which the host's signal
  // thread must see.
  if (AlsaSetErrorHandler set = AlsaErrorHandlerSetter()) set(SilentAlsa);
  if (const SdlCalls* sdl = Sdl()) {
    sdl->SDL_LogSetOutputFunction(SilentLog, nullptr);
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  }
}

}  // namespace platform
