#include "console/batch/dos_exe.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/batch/batch_start.h"
#include "console/command_line.h"
#include "export/dos_exe_image.h"
#include "export/pascal_writer.h"
#include "platform/files/host_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/files/write_all.h"
#include "platform/process.h"
#include "player/phase.h"

namespace {

using platform::HostFolder;
using platform::HostJoin;

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tests one executable and three unit files as a sign of a usable folder, so a half-installed
// toolchain is passed over and the next place tried.
bool WholeToolchain(const std::string& dir) {
  return access(HostJoin(dir, "bin/ppcross8086").c_str(), X_OK) == 0 &&
         IsRegularFile(HostJoin(dir, "units/plw.ppu")) &&
         IsRegularFile(HostJoin(dir, "units/prt0s.o")) &&
         IsRegularFile(HostJoin(dir, "units/system.ppu"));
}

// Removes an entry of a folder being emptied, the entries inside a folder
// first; one that cannot be removed does not stop the rest.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
  remove(path);
  return 0;
}

// A private folder for one build in $TMPDIR (else /tmp), removed with
// everything in it; symbolic links inside are removed, never followed.
class WorkFolder {
 public:
  WorkFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base =
        tmpdir != nullptr && *tmpdir != '\0' && IsFolder(tmpdir) ? tmpdir : "/tmp";
    std::string pattern = HostJoin(base, "dezazur-exe-XXXXXX");
    // mkdtemp replaces the X's in pattern itself. On failure path_ stays empty, which RunExe tests
    // and the destructor takes as nothing to remove.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~WorkFolder() {
    if (path_.empty()) return;
    // 16 limits the folders nftw holds open at once, not the depth it can reach.
    nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The work folder is the build's own: a plain write, no replace.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = platform::WriteAll(fd, bytes.data(), bytes.size());
  // close stands first so that it runs even after a failed write; its own result counts too, since
  // an error may show only there.
  return close(fd) == 0 && written;
}

bool ReadWhole(const std::string& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes->clear();
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    bytes->append(buffer, static_cast<size_t>(got));
  close(fd);
  // read gives 0 at the end of the file and -1 on an error, so a partial read returns false with
  // the bytes so far left in place.
  return got == 0;
}

// Runs the compiler in the folder, its messages into log; its exit status.
int RunCompiler(const std::string& toolchain, const std::string& folder, const std::string& program,
                const std::string& log) {
  const std::string compiler = HostJoin(toolchain, "bin/ppcross8086");
  const std::string units = HostJoin(toolchain, "units");
  // The flags the toolchain's units were built with (dos/toolchain.sh), in
  // the TP dialect of the exported program.
  std::vector<std::string> args = {compiler,      "-n",   "-Mtp", "-Tmsdos", "-WmSmall",
                                   "-CX",         "-XX",  "-O2",  "-vew",    "-Fu" + units,
                                   "-Fo" + units, "-FE.", "-FU.", program};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until execv.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Empties the stdio buffers before the fork, so the child inherits no pending output.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Opened before chdir, so that a relative log path still starts from the parent's folder.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails. Standard error is the log by now, so RunExe shows this text
    // among the compiler's messages.
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait, which is then taken up again; otherwise the child would be
  // left unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by signal 9 gives 137, as a shell reports it. -1 is kept for a failed fork or
  // wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The folders a DOS part of the program is looked for in: dos/ beside the
// program (the build tree), then the place the install gave it, below the
// prefix the program is installed in. The program's own path is absolute and
// has no "." or ".." in it.
std::vector<std::string> DosPlaces(const char* installed) {
  char self[4096];
  const ssize_t got = readlink("/proc/self/exe", self, sizeof self);
  const std::string here =
      got > 0 && static_cast<size_t>(got) < sizeof self ? HostFolder(std::string(self, got)) : ".";
  return {HostJoin(here, "dos"), HostJoin(HostFolder(here), installed)};
}

void AddLooked(std::string* looked, const std::string& dir) {
  if (!looked->empty()) *looked += " and ";
  *looked += dir;
}

// The .PAS of --pas compiled by the toolchain into *bytes; false with the
// user told why.
bool CompileProgram(const std::string& toolchain, const std::string& shown,
                    const std::string& output, std::string* bytes) {
  WorkFolder work;
  if (work.path().empty()) {
    platform::TellUser(std::string("cannot make a work folder for the DOS build: ") +
                       std::strerror(errno));
    return false;
  }
  // The program's file takes the name --pas gives it, so that the compiler's
  // messages name it so; in lower case, as the compiler names its output.
  std::string program = platform::NameBeside(shown, ".PAS");
  const size_t cut = program.find_last_of("\\/:");
  if (cut != std::string::npos) program.erase(0, cut + 1);
  for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (program.size() <= 4) program = "tune.pas";
  const std::string pas = HostJoin(work.path(), program);
  const std::string exe = HostJoin(work.path(), program.substr(0, program.size() - 4) + ".exe");
  const std::string log = HostJoin(work.path(), "compiler.log");
  if (!WriteWhole(pas, PascalProgramText(shown))) {
    platform::TellUser(std::string("cannot write the program for the DOS build: ") +
                       std::strerror(errno));
    return false;
  }
  const int status = RunCompiler(toolchain, work.path(), program, log);
  if (status != 0 || !ReadWhole(exe, bytes) || bytes->empty()) {
    std::string messages;
    ReadWhole(log, &messages);
    platform::TellUser("the DOS compiler (" + toolchain + "/bin/ppcross8086) failed on " + program +
                       (status > 0 ? " (exit code " + std::to_string(status) + ")" : "") + "; no " +
                       output + " written:");
    std::fputs(messages.c_str(), stderr);
    if (!messages.empty() && messages.back() != '\n') std::fputc('\n', stderr);
    return false;
  }
  return true;
}

}  // namespace

std::string FindDosToolchain(std::string* looked) {
  looked->clear();
  for (const std::string& dir : DosPlaces("lib/dezazur/dos")) {
    if (WholeToolchain(dir)) return dir;
    AddLooked(looked, dir);
  }
  return "";
}

std::string FindDosPlayer(std::string* looked) {
  looked->clear();
  for (const std::string& dir : DosPlaces("share/dezazur/dos")) {
    const std::string player = HostJoin(dir, std::string(kDosPlayerFile));
    if (IsRegularFile(player)) return player;
    AddLooked(looked, dir);
  }
  return "";
}

int RunExe(const std::string& source, const std::string& output) {
  if (!OutputWritable(output)) return 1;
  std::string looked_toolchain, looked_player, player;
  const std::string toolchain = FindDosToolchain(&looked_toolchain);
  if (toolchain.empty()) player = FindDosPlayer(&looked_player);
  if (toolchain.empty() && player.empty()) {
    std::fprintf(stderr,
                 "dezazur: the DOS toolchain is missing (looked in %s), and so is the ready DOS "
                 "player (looked in %s): build them with \"make dos\" in the source tree, and "
                 "install them with \"make install\" after that; no %s written\n",
                 looked_toolchain.c_str(), looked_player.c_str(), output.c_str());
    return 1;
  }
  if (!CompileLoggingTo(stderr, source, {.save = false, .path = ""})) return 1;

  const std::string shown = platform::ShownSourceName(SourceName);
  std::string bytes;
  std::string road;
  if (!toolchain.empty()) {
    if (!CompileProgram(toolchain, shown, output, &bytes)) return 1;
    road = "compiled by " + HostJoin(toolchain, "bin/ppcross8086");
  } else {
    std::string stub, why;
    if (!ReadWhole(player, &stub)) {
      platform::TellUser("cannot read the ready DOS player " + player + ": " +
                         std::strerror(errno) + "; no " + output + " written");
      return 1;
    }
    if (!FillDosPlayer(stub, PhaseTable, PhaseCount, PascalPlayingLine(shown), &bytes, &why)) {
      platform::TellUser(why + " (" + player + "); no " + output + " written");
      return 1;
    }
    road = "the ready player " + player + " filled in";
  }
  platform::OutputFile file;
  if (!file.CreateAtHostPath(output) || !file.Write(bytes) || !file.Commit()) {
    platform::TellUser("cannot write " + output + ": " +
                       std::strerror(file.error() != 0 ? file.error() : errno));
    return 1;
  }
  if (!BatchQuiet()) {
    std::fprintf(stderr, "built %s for DOS: %zu bytes, %s\n", output.c_str(), bytes.size(),
                 road.c_str());
  }
  return 0;
}
