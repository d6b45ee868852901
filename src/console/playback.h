// The machine and the player as every run of the program starts them: the
// modules in their fixed order, the player after a compile, and the clock
// that ticks under the console.
#pragma once

/// The modules' start, in their order: the toolkit (the credit defaults,
/// then the text page by the display type), the player's screen (the
/// toolkit's writers and text page), then the player, whose ResetPlima
/// already writes its texts onto the screen.
void StartModules();

/// The player after a successful compile: the tick hooked, the player
/// stopped and reset, speed NORMAL.
void StartPlayer();

/// The machine under the console: the speaker on the sound device, whose
/// sample clock fires the timer tick, or on the PC speaker's device (opened
/// before) with the tick from the real-time clock. Without a sound device
/// the tune plays on silently on the real-time clock, and row 18, blank
/// inside the options frame, says so.
void StartMachineClock();

/// For a run without the full-screen view: while a LogLines lives, what the
/// console writes (the compile's and the export's log) goes to standard
/// output as plain lines too; the play state goes there on every change.
class LogLines {
 public:
  LogLines();
  ~LogLines();
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
};
