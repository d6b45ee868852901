#include "cli/dos_exe.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/batch_start.h"
#include "cli/command_line.h"
#include "cli/render_report.h"
#include "machine/source_name.h"
#include "platform/child_process.h"
#include "platform/files/host_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/files/write_all.h"
#include "platform/process.h"
#include "player/phase_table.h"
#include "writers/dos_exe_image.h"
#include "writers/pascal_writer.h"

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
    base_ = tmpdir != nullptr && *tmpdir != '\0' && IsFolder(tmpdir) ? tmpdir : "/tmp";
    std::string pattern = HostJoin(base_, "dezazur-exe-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    } else {
      error_ = errno;
    }
  }
  ~WorkFolder() {
    if (path_.empty()) return;
    nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }
  // Where it was to be made, and why it could not be.
  const std::string& base() const { return base_; }
  int error() const { return error_; }

 private:
  std::string base_;
  std::string path_;
  int error_ = 0;
};

// The signals that end the run are held while the work folder exists, and
// waited for beside the compiler: one that comes ends the compiler (its
// whole process group) and has the folder removed before it ends the
// process (platform/child_process.h).
using platform::SignalsHeld;

// The work folder is the build's own: a plain write, no replace.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = platform::WriteAll(fd, bytes.data(), bytes.size());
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
  return got == 0;
}

// Runs the compiler in the folder, its messages into log; its exit status,
// -1 when it could not run or a signal ended the run (signals.taken()).
int RunCompiler(const std::string& toolchain, const std::string& folder, const std::string& program,
                const std::string& log, SignalsHeld* signals) {
  const std::string compiler = HostJoin(toolchain, "bin/ppcross8086");
  const std::string units = HostJoin(toolchain, "units");
  // The flags the toolchain's units were built with (dos/toolchain.sh), in
  // the TP dialect of the exported program.
  std::vector<std::string> args = {compiler,      "-n",   "-Mtp", "-Tmsdos", "-WmSmall",
                                   "-CX",         "-XX",  "-O2",  "-vew",    "-Fu" + units,
                                   "-Fo" + units, "-FE.", "-FU.", program};
  return platform::RunProgram(args, folder, log, signals);
}

// The .PAS of --pas compiled by the toolchain in a work folder of its own
// into *bytes: 0, else the exit code of --exe, the user told why.
int CompileProgram(const std::string& toolchain, const std::string& shown,
                   const std::string& output, SignalsHeld* signals, std::string* bytes) {
  WorkFolder work;
  if (work.path().empty()) {
    platform::TellUser("cannot make a work folder for the DOS build in " + work.base() +
                       (work.base() == "/tmp" ? "" : " (TMPDIR)") + ": " +
                       std::strerror(work.error()) + "; set TMPDIR to a folder you may write; no " +
                       output + " written");
    return 1;
  }
  // The program's file has one fixed name: a tune's own name may be a unit's
  // (plw, crt, dos, system, strings), which a program may not be called, or
  // hold what a Pascal name cannot (it's).
  const std::string program = "tune.pas";
  const std::string pas = HostJoin(work.path(), program);
  const std::string exe = HostJoin(work.path(), "tune.exe");
  const std::string log = HostJoin(work.path(), "compiler.log");
  if (!WriteWhole(pas, PascalProgramText(shown))) {
    platform::TellUser(std::string("cannot write the program for the DOS build: ") +
                       std::strerror(errno));
    return 1;
  }
  const int status = RunCompiler(toolchain, work.path(), program, log, signals);
  if (signals->taken() != 0) return 128 + signals->taken();
  if (status != 0 || !ReadWhole(exe, bytes) || bytes->empty()) {
    std::string messages;
    ReadWhole(log, &messages);
    platform::TellUser("the DOS compiler (" + toolchain +
                       "/bin/ppcross8086) failed on the program of " + shown +
                       (status > 0 ? " (exit code " + std::to_string(status) + ")" : "") + "; no " +
                       output + " written:");
    std::fputs(messages.c_str(), stderr);
    if (!messages.empty() && messages.back() != '\n') std::fputc('\n', stderr);
    return 1;
  }
  return 0;
}

// The tune filled into the ready player into *bytes: 0, else 1, the user
// told why.
int FillPlayer(const std::string& player, const std::string& shown, const std::string& output,
               std::string* bytes) {
  std::string stub, why;
  if (!ReadWhole(player, &stub)) {
    platform::TellUser("cannot read the ready DOS player " + player + ": " + std::strerror(errno) +
                       "; no " + output + " written");
    return 1;
  }
  if (!FillDosPlayer(stub, PhaseTable, PhaseCount, PascalPlayingLine(shown), bytes, &why)) {
    platform::TellUser(why + " (" + player + "); no " + output + " written");
    return 1;
  }
  return 0;
}

// The program by the toolchain, else by the ready player, written to output:
// the exit code of --exe. The success line names the road taken.
int BuildDosProgram(const std::string& toolchain, const std::string& player,
                    const std::string& output) {
  const std::string shown = platform::ShownSourceName(SourceName);
  std::string bytes;
  std::string road;
  if (!toolchain.empty()) {
    SignalsHeld signals;
    if (const int code = CompileProgram(toolchain, shown, output, &signals, &bytes); code != 0) {
      return code;
    }
    road = "compiled by " + HostJoin(toolchain, "bin/ppcross8086");
  } else {
    if (FillPlayer(player, shown, output, &bytes) != 0) return 1;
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

// The folder the program is in. Its own path is absolute and has no "." or
// ".." in it.
std::string ProgramFolder() {
  char self[4096];
  const ssize_t got = readlink("/proc/self/exe", self, sizeof self);
  return got > 0 && static_cast<size_t>(got) < sizeof self ? HostFolder(std::string(self, got))
                                                           : ".";
}

// "A, B and C" of the folders looked in.
std::string Looked(const std::vector<std::string>& places) {
  std::string looked;
  for (const std::string& dir : places) {
    if (!looked.empty()) looked += &dir == &places.back() ? " and " : ", ";
    looked += dir;
  }
  return looked;
}

}  // namespace

std::string FindDosToolchain(std::string* looked) {
  const std::string here = ProgramFolder();
  // In the prefix: the multiarch library folder (the install's in /usr on
  // Debian, lib/x86_64-linux-gnu), then lib.
  std::vector<std::string> places = {HostJoin(here, "dos")};
  const std::string arch = DEZAZUR_LIBRARY_ARCHITECTURE;
  if (!arch.empty()) places.push_back(HostJoin(HostFolder(here), "lib/" + arch + "/dezazur/dos"));
  places.push_back(HostJoin(HostFolder(here), "lib/dezazur/dos"));
  *looked = Looked(places);
  for (const std::string& dir : places) {
    if (WholeToolchain(dir)) return dir;
  }
  return "";
}

std::string FindDosPlayer(std::string* looked) {
  const std::string here = ProgramFolder();
  const std::vector<std::string> places = {HostJoin(here, "dos"),
                                           HostJoin(HostFolder(here), "share/dezazur/dos")};
  *looked = Looked(places);
  for (const std::string& dir : places) {
    const std::string player = HostJoin(dir, std::string(kDosPlayerFile));
    if (IsRegularFile(player)) return player;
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
  if (OutputIsTheSource(output)) return 1;
  return BuildDosProgram(toolchain, player, output);
}
