// The clock that ticks under the console, and the plain lines of a run
// without the full-screen view. The modules and the player start below
// (machine/start.h).
#pragma once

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
