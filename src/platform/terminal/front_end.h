// The terminal front ends: what shows video memory to the user and turns the
// user's keys into PC key codes (keyboard.h).
//
// Interactive (ncursesw): when standard input and output are both terminals.
// A terminal thread draws the cells (code page 437 as Unicode, the 16 PC
// colours, the cursor where the console's cursor is) and decodes the keys.
// Headless: keys are the raw bytes of standard input, already PC codes, and
// the end of input raises the quit request. Neither draws anything before
// EnterFullScreen.
#pragma once

#include <cstdint>
#include <memory>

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
  /// Leaves the full-screen view and gives the terminal back in the modes it
  /// had; safe to call more than once and when the view never started.
  virtual void Restore() = 0;
  /// Rings the terminal's bell.
  virtual void Bell() = 0;
  /// The process is about to stop (SIGTSTP) / has been continued (SIGCONT).
  virtual void Suspend() {}
  virtual void Resume() {}
};

/// The ncursesw front end on the process's terminal.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd();
/// The headless front end reading key bytes from the file descriptor.
std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(int input_fd);

}  // namespace platform
