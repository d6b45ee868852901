#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/terminal_keys.h"

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/terminal_probe.h"

namespace platform {
namespace {

using terminal::ColourScheme;

// The entries tried, in order, when TERM names none this host knows (an ssh
// session from a terminal whose entry is not installed here) or one that
// cannot address its cursor: nearly every terminal people use today speaks
// xterm's language, colours included; vt100 is the entry every terminfo
// database has.
constexpr const char* kFallbackTerminals[] = {"xterm-256color", "xterm", "vt100"};

}  // namespace

bool HasString(const CursesCalls& c, const char* cap) {
  const char* s = c.tigetstr(cap);
  return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

TerminalProbe ProbeTerminal(const CursesCalls* curses) {
  TerminalProbe found{"vt100", false};
  if (curses == nullptr) return found;
  const CursesCalls& c = *curses;
  const char* no_color = std::getenv("NO_COLOR");
  const bool colour_wanted = no_color == nullptr || *no_color == '\0';
  auto probe = [&c, colour_wanted](const char* type, TerminalProbe* found) {
    int error = 0;
    if (c.setupterm(type, STDOUT_FILENO, &error) != OK) return false;
    const bool usable = HasString(c, "cup");
    if (usable) {
      const bool settable = HasString(c, "setaf") || HasString(c, "setf");
      *found = {type, colour_wanted && settable &&
                          terminal::ChooseColourScheme(c.tigetnum("colors"), c.tigetnum("pairs")) !=
                              ColourScheme::kMono};
    }
    c.del_curterm(*c.cur_term);
    return usable;
  };
  const char* env = std::getenv("TERM");
  if (env != nullptr && *env != '\0' && probe(env, &found)) return found;
  for (const char* type : kFallbackTerminals) {
    if (probe(type, &found)) return found;
  }
  return found;
}

// ncursesw converts wide characters through LC_CTYPE; under the C locale it
// draws every box character as a blank. Only LC_CTYPE is set: numbers and
// messages stay in the C locale, so the program's own output never depends
// on the user's locale.
void UseUtf8Ctype() {
  const char* set = std::setlocale(LC_CTYPE, "");
  if (set == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

}  // namespace platform
