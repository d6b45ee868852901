#include "console/command_loop.h"

#include "console/playback.h"
#include "console/range_edit.h"
#include "console/recompile_on_save.h"
#include "console/screen_layout.h"
#include "machine/source_name.h"
#include "platform/pc/cp437.h"
#include "platform/pc/keyboard.h"
#include "player/controls.h"
#include "writers/pascal_writer.h"

uint8_t LastKey = 0;

namespace {
constexpr uint8_t kEnter = 0x0D;

}  // namespace

void DoCommand(uint8_t key) {
  switch (key) {
    case kEnter:
      SetPlima(!PlimaPlaying());
      break;
    case 'T':
      LinkPlima(!PlimaLinked());
      break;
    case '!':
      ResetPlima();
      break;
    case 'R':
      RestartPlima();
      break;
    case '+': {
      const uint8_t speed = PlimaSpeed();
      if (speed > HYPERFAST) SetPlimaSpeed(speed - 1);
      break;
    }
    case '-': {
      const uint8_t speed = PlimaSpeed();
      if (speed < HYPERSLOW) SetPlimaSpeed(speed + 1);
      break;
    }
    case 'B':
      EditBegin();
      break;
    case 'E':
      EditEnd();
      break;
    case 'S': {
      LogLines log;
      WritePascalProgram(SourceName, /*output=*/"", /*say_saving=*/true);
      break;
    }
    default:  // "Q" ends the loop after its turn; other codes do nothing
      break;
  }
}

void CommandLoop() {
  do {
    ShowOptionsMenu();
    // While recompiling on save, a save wakes the loop between two keys: the recompile
    // runs, and the turn begins again with the menu.
    if (RecompilingOnSave() && !platform::WaitKeyOrWake()) {
      if (TakeSave()) RecompileWhilePlaying();
      LastKey = 0;
      continue;
    }
    // The 0 of a key without a character is a turn of its own; its scan code
    // comes in the next turn and is looked up like a character.
    LastKey = static_cast<uint8_t>(platform::AsciiUpper(static_cast<char>(platform::ReadKey())));
    DoCommand(LastKey);
  } while (LastKey != 'Q');
}
