#include <signal.h>
#include <unistd.h>

#include <cstdint>

#include "platform/pc/keyboard.h"
#include "platform/terminal/terminal_keys.h"

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/terminal_input.h"

namespace platform {
namespace {

constexpr wint_t kEsc = 0x1B;
constexpr uint8_t kCtrlL = 0x0C;

}  // namespace

bool ReadTerminalKeys(const CursesCalls& c) {
  bool repaint = false;
  c.wtimeout(*c.stdscr, 0);
  while (!KeyBufferFull()) {
    wint_t key = 0;
    const int status = c.wget_wch(*c.stdscr, &key);
    if (status == ERR) return repaint;
    terminal::KeyEvent event = terminal::DecodeKey(status == KEY_CODE_YES, key);
    if (status == OK && key == kEsc) {
      // A character that came with the Esc (ncurses waited the escape
      // delay for it) is an Alt chord: Esc and the key. A function key
      // (or a resize) after it is taken as itself, after the Esc.
      wint_t next = 0;
      const int next_status = c.wget_wch(*c.stdscr, &next);
      if (next_status == OK) {
        event = terminal::DecodeAltChord(false, next);
      } else if (next_status == KEY_CODE_YES) {
        PushKey(event.code);
        event = terminal::DecodeKey(true, next);
      }
    }
    switch (event.kind) {
      case terminal::KeyEvent::Kind::kNone:
        break;
      case terminal::KeyEvent::Kind::kChar:
        // Ctrl-L draws the whole screen again, as in most full-screen
        // programs; the program gets its code too, as the PC gave it.
        if (event.code == kCtrlL) repaint = true;
        PushKey(event.code);
        break;
      case terminal::KeyEvent::Kind::kExtended:
        PushExtendedKey(event.code);
        break;
      case terminal::KeyEvent::Kind::kQuit:
        // As SIGINT: the host's signal thread ends the run in order, or on
        // its own when the foreground is too busy (a long compile).
        RequestQuit();
        kill(getpid(), SIGINT);
        break;
      case terminal::KeyEvent::Kind::kSuspend:
        // Raw mode keeps the terminal from sending it: the host's signal
        // thread stops the process in order (terminal, then sound).
        kill(getpid(), SIGTSTP);
        break;
      case terminal::KeyEvent::Kind::kResize:
        repaint = true;
        break;
    }
  }
  return repaint;
}

}  // namespace platform
