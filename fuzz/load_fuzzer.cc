// libFuzzer target: the ".PLW" loader on the fuzzer's bytes, then what a run
// does with a loaded table: the player plays it for a few hundred ticks on
// the manual tick source, and the listing writes it back as a source. Phases
// the compiler never makes (any octave, note, code, register or jump) must
// play and list without a fault.
#include <cstdint>
#include <string_view>

#include "compiler/music_file.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "player/controls.h"
#include "player/phase_table.h"
#include "toolkit/toolkit.h"
#include "writers/music_lister.h"

namespace {

constexpr int kTicks = 400;

void Setup() {
  platform::ResetTextConsole();
  InitToolkit();
  InitPlayer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  PhaseCount = 0;
  if (ParseMusicFile(std::string_view(reinterpret_cast<const char*>(data), size), PhaseTable,
                     &PhaseCount) != MusicFileProblem::kNone) {
    return 0;
  }
  LinkPlima(ON);
  ResetPlima();
  // The play range from the input's last bytes, as a range edit could set it.
  if (PhaseCount >= 2 && size >= 2) {
    const uint16_t b = static_cast<uint16_t>(1 + data[size - 2] % PhaseCount);
    const uint16_t e = static_cast<uint16_t>(1 + data[size - 1] % PhaseCount);
    if (b < e) {
      SetPlimaBeginPos(b);
      SetPlimaEndPos(e);
    }
  }
  SetPlima(ON);
  for (int i = 0; i < kTicks; ++i) platform::FireTick();
  SetPlima(OFF);
  LinkPlima(OFF);
  ListMusic("FUZZ.PLW");
  return 0;
}
