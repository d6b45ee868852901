// The plain lines of a run without the full-screen view. The clock that
// ticks under it, the modules and the player start below (machine/).
#pragma once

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
