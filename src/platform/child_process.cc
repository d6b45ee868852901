#include "platform/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/atomic_file.h"

namespace platform {
namespace {

// The child between fork and exec takes no lock another thread may have
// held (stdio's among them): plain writes only.
void SayInChild(const char* text) {
  const size_t n = std::strlen(text);
  if (write(STDERR_FILENO, text, n) < 0) return;
}

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  AddCleanupSignals(&ending);
  sigemptyset(&held_);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now {};
    if (sigismember(&ending, sig) == 1 && sigaction(sig, nullptr, &now) == 0 &&
        ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_IGN)) {
      sigaddset(&held_, sig);
    }
  }
  sigaddset(&held_, SIGCHLD);  // the child's end, waited for with them
  pthread_sigmask(SIG_BLOCK, &held_, &old_);
}

SignalsHeld::~SignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  if (taken_ != 0) raise(taken_);
}

int RunProgram(const std::vector<std::string>& args, const std::string& folder,
               const std::string& log, SignalsHeld* signals) {
  if (args.empty()) return -1;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // A process group of its own, so that the program and whatever it
    // starts end together; the signals as the program had them.
    setpgid(0, 0);
    pthread_sigmask(SIG_SETMASK, &signals->old(), nullptr);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execv(argv[0], argv.data());
    const char* why = std::strerror(errno);
    SayInChild("cannot run ");
    SayInChild(argv[0]);
    SayInChild(": ");
    SayInChild(why);
    SayInChild("\n");
    _exit(127);
  }
  setpgid(pid, pid);
  int status = 0;
  for (;;) {
    const int sig = sigwaitinfo(&signals->held(), nullptr);
    if (sig < 0 && errno != EINTR) return -1;
    if (sig == SIGCHLD || sig < 0) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) return -1;
      continue;
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    signals->Take(sig);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace platform
