// The terminal front ends: what shows video memory to the user and turns the
// user's keys into PC key codes (keyboard.h).
//
// Interactive (ncursesw): when standard input and output are both terminals.
// A terminal thread draws the cells (code page 437 as Unicode, the 16 PC
// colours, the cursor where the console's cursor is) and decodes the keys.
// Headless: keys are the raw bytes of standard input, already PC codes (a
// line feed is Enter, as a terminal's line discipline sends it), and the end
// of input raises the quit request; in place of a screen it writes plain
// lines (the log, the play state) to standard output. Neither draws anything
// before EnterFullScreen.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  /// 3 for a terminal with colours, 7 for one without (the BIOS video mode).
  virtual uint8_t VideoMode() = 0;
  /// Starts reading keys. Called once, before the first key is wanted.
  virtual void StartInput() = 0;
  /// Starts the full-screen view of video memory; later calls do nothing.
  virtual void EnterFullScreen() = 0;
  /// True once the full-screen view was asked for and could not start (the
  /// line on standard error says why): the run then ends with exit code 1.
  virtual bool FailedToShow() const { return false; }
  /// Leaves the full-screen view and gives the terminal back in the modes it
  /// had; safe to call more than once and when the view never started.
  virtual void Restore() = 0;
  /// Rings the terminal's bell.
  virtual void Bell() = 0;
  /// A line of code-page-437 text for a run without a screen: the headless
  /// front end writes it to standard output as UTF-8, in order; the full
  /// screen drops it. Never blocks (it may be called under the gate); the
  /// lines given before Restore are all out when Restore returns.
  virtual void PlainLine(std::string_view /*text*/) {}
  /// The process is about to stop (SIGTSTP) / has been continued (SIGCONT).
  virtual void Suspend() {}
  virtual void Resume() {}
};

/// The ncursesw front end on the process's terminal.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd();
/// The headless front end reading key bytes from the file descriptor.
std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(int input_fd);

}  // namespace platform
