#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/pc/cp437.h"
#include "platform/pc/video.h"

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_probe.h"

namespace platform {
namespace {

using terminal::ColourScheme;

std::string* put_into = nullptr;  // where Put's tputs writes

// Appends a terminfo string as tputs sends it (padding included).
void Put(const CursesCalls& c, const char* sequence, std::string* out) {
  if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
  put_into = out;
  c.tputs(sequence, 1, [](int byte) {
    put_into->push_back(static_cast<char>(byte));
    return byte;
  });
  put_into = nullptr;
}

}  // namespace

ColourScheme SetUpColours(const CursesCalls& c, bool colour, CellLooks* looks) {
  ColourScheme scheme = ColourScheme::kMono;
  if (colour && c.has_colors() && c.start_color() == OK) {
    scheme = terminal::ChooseColourScheme(*c.COLORS, *c.COLOR_PAIRS);
    // On 8 colours all 64 pairs are needed and pair 0 cannot be set up:
    // declare it light grey on black, the PC's 07h.
    if (scheme == ColourScheme::kEight) c.assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (const terminal::PairColours& p : terminal::PairsFor(scheme)) {
      c.init_pair(static_cast<short>(p.pair), static_cast<short>(p.fg), static_cast<short>(p.bg));
    }
  }
  for (int a = 0; a < 256; ++a) {
    const terminal::CellStyle style = terminal::StyleFor(scheme, static_cast<uint8_t>(a));
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (style.underline) attrs |= A_UNDERLINE;
    if (style.reverse) attrs |= A_REVERSE;
    (*looks)[a] = {attrs, static_cast<short>(style.pair), style.invisible};
  }
  return scheme;
}

bool BuildFrameCodes(const CursesCalls& c, ColourScheme scheme, terminal::FrameCodes* codes) {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) return false;
  if (!HasString(c, "cup") || !HasString(c, "sgr0") || c.tigetnum("xmc") > 0) return false;
  const bool colour = scheme != ColourScheme::kMono;
  if (colour && (!HasString(c, "setaf") || !HasString(c, "setab") || c.tigetnum("ncv") > 0)) {
    return false;
  }
  std::array<terminal::PairColours, 256> pairs{};
  pairs[0] = {0, COLOR_WHITE, COLOR_BLACK};  // curses' pair 0 unless told otherwise
  for (const terminal::PairColours& p : terminal::PairsFor(scheme)) pairs[p.pair] = p;
  // Pair 0 under eight colours is the terminal's own colours, taken as
  // light grey on black (SetUpColours).
  auto colours = [&](int pair, std::string* out) {
    if (!colour) return;
    if (scheme == ColourScheme::kEight && pair == 0 && HasString(c, "op")) {
      Put(c, c.tigetstr("op"), out);
      return;
    }
    Put(c, c.tiparm(c.tigetstr("setaf"), pairs[pair].fg), out);
    Put(c, c.tiparm(c.tigetstr("setab"), pairs[pair].bg), out);
  };
  for (int a = 0; a < 256; ++a) {
    const terminal::CellStyle style = terminal::StyleFor(scheme, static_cast<uint8_t>(a));
    std::string look;
    Put(c, c.tigetstr("sgr0"), &look);
    const std::pair<bool, const char*> modes[] = {{style.bold, "bold"},
                                                  {style.blink, "blink"},
                                                  {style.underline, "smul"},
                                                  {style.reverse, "rev"}};
    for (const auto& [on, cap] : modes) {
      if (!on) continue;
      if (!HasString(c, cap)) return false;
      Put(c, c.tigetstr(cap), &look);
    }
    colours(style.pair, &look);
    codes->looks[a] = look;
    codes->blank[a] = style.invisible;
  }
  codes->normal.clear();
  Put(c, c.tigetstr("sgr0"), &codes->normal);
  colours(0, &codes->normal);
  codes->move = [&c, cup = c.tigetstr("cup")](int row, int column, std::string* out) {
    Put(c, c.tiparm(cup, row, column), out);
  };
  return true;
}

void PutCell(const CursesCalls& c, const CellLooks& looks, int cell, uint8_t character,
             uint8_t attribute) {
  const CellLook& look = looks[attribute];
  const wchar_t text[2] = {static_cast<wchar_t>(look.invisible ? U' ' : Cp437ToUnicode(character)),
                           L'\0'};
  cchar_t wide;
  c.setcchar(&wide, text, look.attrs, look.pair, nullptr);
  // wadd_wchnstr neither moves the cursor nor wraps, so the bottom-right
  // cell is written like any other.
  c.mvwadd_wchnstr(*c.stdscr, cell / kScreenColumns, cell % kScreenColumns, &wide, 1);
}

void WriteToTerminal(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace platform
