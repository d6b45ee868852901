// The terminal library, loaded when the console starts: libncursesw.so.6
// (and libtinfo.so.6, which it brings), for the full-screen front end
// alone. A batch run (the compile, the listing, a render) never loads it.
//
// The table holds the calls that front end makes, by their own names and
// types, so that the compiler checks every call as it would a linked one,
// and the addresses of the variables it reads. The first request loads it
// (dlopen, once, from any thread) and later ones return the same table.
// Null when the library cannot be loaded: *why says why.
//
// Include it last: term.h defines a macro for every terminfo capability
// name.
#pragma once

#include <string>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace platform {

// The screen (libncursesw.so.6): start and end, modes, keys, colours,
// drawing. getmaxyx is getmaxy and getmaxx; mvwadd_wchnstr and mvwaddnstr
// are calls of their own under NCURSES_NOMACROS.
// clang-format off
#define DEZAZUR_CURSES_CALLS(X)                                                             \
  X(newterm) X(endwin) X(doupdate)                                                          \
  X(raw) X(noecho) X(nonl) X(keypad) X(meta) X(intrflush) X(set_escdelay) X(typeahead)      \
  X(key_defined) X(define_key) X(wtimeout) X(wget_wch)                                      \
  X(has_colors) X(start_color) X(assume_default_colors) X(init_pair)                        \
  X(curs_set) X(beep) X(getmaxy) X(getmaxx) X(werase) X(clearok) X(wmove) X(wrefresh)       \
  X(setcchar) X(mvwadd_wchnstr) X(mvwaddnstr)
// clang-format on

// The terminal's entry (libtinfo.so.6, which ncursesw brings): read before
// the screen starts, and the sequences of a frame sent without curses.
#define DEZAZUR_TERMINFO_CALLS(X) \
  X(setupterm) X(del_curterm) X(tigetstr) X(tigetnum) X(tiparm) X(tputs)

// The variables read: the windows, the colours the terminal has, and the
// terminfo entry setupterm set up.
#define DEZAZUR_CURSES_VARIABLES(X) X(stdscr) X(curscr) X(COLORS) X(COLOR_PAIRS) X(cur_term)

#define DEZAZUR_CURSES_ENTRY(name) decltype(&::name) name = nullptr;

struct CursesCalls {
  DEZAZUR_CURSES_CALLS(DEZAZUR_CURSES_ENTRY)
  DEZAZUR_TERMINFO_CALLS(DEZAZUR_CURSES_ENTRY)
  DEZAZUR_CURSES_VARIABLES(DEZAZUR_CURSES_ENTRY)
};

#undef DEZAZUR_CURSES_ENTRY

/// libncursesw.so.6.
const CursesCalls* Curses(std::string* why = nullptr);

}  // namespace platform
