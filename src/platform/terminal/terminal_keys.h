// The decisions of the ncursesw front end that need no terminal: which PC key
// code a terminal key becomes, and how a cell's attribute byte is shown with
// the colours the terminal has. Kept apart from the drawing so that both are
// tested as tables; only front_end_terminal.cc uses them.
//
// Keys come from wget_wch: either a character (a Unicode code point) or a
// function key (an ncurses KEY_* code). Colours follow the PC's attribute
// byte: the low nibble is the foreground (bit 3 high intensity), bits 4-6 the
// background, bit 7 blink.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::terminal {

/// What one key read from the terminal asks for.
struct KeyEvent {
  enum class Kind {
    kNone,      // nothing: a key without a PC code
    kChar,      // PushKey(code)
    kExtended,  // PushExtendedKey(code): 0 then the scan code
    kQuit,      // Ctrl-C: RequestQuit()
    kSuspend,   // Ctrl-Z: stop the process as the terminal's own Ctrl-Z would
    kResize,    // the terminal changed size: redraw everything
  };
  Kind kind = Kind::kNone;
  uint8_t code = 0;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

/// Decodes what wget_wch returned: `function_key` when it answered
/// KEY_CODE_YES (then `key` is a KEY_* code), else `key` is a character.
KeyEvent DecodeKey(bool function_key, uint32_t key);

/// An escape sequence that common terminals send for a key, and the ncurses
/// KEY_* code it stands for.
struct KeySequence {
  const char* sequence;
  int key;
};

/// The sequences of xterm (normal and application cursor modes, and the
/// vt220-style editing and function keys it shares with most emulators), the
/// vt220 itself, rxvt and the Linux console for Home, End, Ins, Del, PgUp,
/// PgDn, the arrows and F1-F12. The front end teaches ncurses every one that
/// the terminfo entry does not already name, so these keys work whatever
/// entry TERM chose.
const std::vector<KeySequence>& CommonKeySequences();

/// How the terminal's colours are used.
enum class ColourScheme {
  kMono,     // no colours: intensity as bold, the monochrome adapter's looks
  kEight,    // 8 colours: 64 pairs, pair 0 fixed to light grey on black,
             // high intensity as bold
  kSixteen,  // 16 or more colours: 128 pairs (1-128), colours 8-15 bright
};

/// The scheme for a terminal with `colours` colours and `pairs` colour pairs
/// (both as ncurses reports them; negative when unknown).
ColourScheme ChooseColourScheme(int colours, int pairs);

/// A colour pair to set up with init_pair: curses colour numbers.
struct PairColours {
  int pair;
  int fg;
  int bg;

  friend bool operator==(const PairColours&, const PairColours&) = default;
};

/// The pairs to set up for the scheme (none for kMono). Under kEight, pair 0
/// is not among them: it is fixed, and the caller makes it light grey on
/// black (assume_default_colors(COLOR_WHITE, COLOR_BLACK)).
std::vector<PairColours> PairsFor(ColourScheme scheme);

/// How one attribute byte is drawn.
struct CellStyle {
  int pair = 0;
  bool bold = false;
  bool blink = false;
  bool underline = false;  // monochrome: foreground 1 on black
  bool reverse = false;    // monochrome: black on light grey (70h)
  bool invisible = false;  // monochrome: black on black; draw a blank

  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

CellStyle StyleFor(ColourScheme scheme, uint8_t attribute);

}  // namespace platform::terminal
