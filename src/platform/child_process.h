// Programs this one runs: a child process started in a process group of its
// own, waited for beside the signals that end the run, and its exit status
// told, for the tools a mode hands its work to (the DOS compiler of --exe).
#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace platform {

/// The signals that end the run (atomic_file.h's clean-up signals that are
/// not ignored: nohup's SIGHUP stays ignored) and SIGCHLD, held from its
/// making to its end, so that a mode can wait for them beside a child
/// (RunProgram) and clean up (its work folder) before one ends the process.
/// At its end the signal taken, if any, ends the process as it would have.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  const sigset_t& held() const { return held_; }
  const sigset_t& old() const { return old_; }
  void Take(int sig) { taken_ = sig; }
  /// The signal that came, 0 for none.
  int taken() const { return taken_; }

 private:
  sigset_t held_;
  sigset_t old_;
  int taken_ = 0;
};

/// Runs the program at the path args[0] with args as its arguments, in the
/// folder, in a process group of its own with the signals as the program had
/// them before *signals held them, standard input on /dev/null, standard
/// output and error written to the file log (made or emptied, mode 0600),
/// and waits for it. Returns its exit code; 128 + the signal's number when a
/// signal ended it; 127 when it could not be started (the reason in the log,
/// when the log could be made); -1 when no process could be made or waited
/// for, or when a held signal came: then the child's whole group is killed
/// and the signal is signals->taken().
int RunProgram(const std::vector<std::string>& args, const std::string& folder,
               const std::string& log, SignalsHeld* signals);

}  // namespace platform
