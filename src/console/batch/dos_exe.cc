#include "console/batch/dos_exe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "console/batch/batch_start.h"
#include "console/command_line.h"
#include "export/pascal_writer.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

bool WholeToolchain(const fs::path& dir) {
  std::error_code ec;
  return access((dir / "bin" / "ppcross8086").c_str(), X_OK) == 0 &&
         fs::is_regular_file(dir / "units" / "plw.ppu", ec) &&
         fs::is_regular_file(dir / "units" / "prt0s.o", ec) &&
         fs::is_regular_file(dir / "units" / "system.ppu", ec);
}

// A private folder for one build, removed with everything in it.
class WorkFolder {
 public:
  WorkFolder() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    std::string pattern = (ec ? fs::path("/tmp") : base) / "dezazur-exe-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

bool ReadWhole(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Runs the compiler in the folder, its messages into log; its exit status.
int RunCompiler(const fs::path& toolchain, const fs::path& folder, const std::string& program,
                const fs::path& log) {
  const std::string compiler = toolchain / "bin" / "ppcross8086";
  const std::string units = toolchain / "units";
  // The flags the toolchain's units were built with (dos/toolchain.sh), in
  // the TP dialect of the exported program.
  std::vector<std::string> args = {compiler,      "-n",   "-Mtp", "-Tmsdos", "-WmSmall",
                                   "-CX",         "-XX",  "-O2",  "-vew",    "-Fu" + units,
                                   "-Fo" + units, "-FE.", "-FU.", program};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string FindDosToolchain(std::string* looked) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path here = ec ? fs::path(".") : self.parent_path();
  const fs::path places[] = {here / "dos", here.parent_path() / "lib" / "dezazur" / "dos"};
  looked->clear();
  for (const fs::path& p : places) {
    const fs::path dir = p.lexically_normal();
    if (WholeToolchain(dir)) return dir;
    if (!looked->empty()) *looked += " and ";
    *looked += dir.string();
  }
  return "";
}

int RunExe(const std::string& source, const std::string& output) {
  if (!OutputWritable(output)) return 1;
  std::string looked;
  const std::string toolchain = FindDosToolchain(&looked);
  if (toolchain.empty()) {
    std::fprintf(stderr,
                 "dezazur: the DOS toolchain is missing (looked in %s): build it with "
                 "\"make dos\" in the source tree, and install it with \"make install\" after "
                 "that; no %s written\n",
                 looked.c_str(), output.c_str());
    return 1;
  }
  if (!CompileLoggingTo(stderr, source, {.save = false, .path = ""})) return 1;

  const std::string shown = platform::ShownSourceName(SourceName);
  WorkFolder work;
  if (work.path().empty()) {
    platform::TellUser(std::string("cannot make a work folder for the DOS build: ") +
                       std::strerror(errno));
    return 1;
  }
  // The program's file takes the name --pas gives it, so that the compiler's
  // messages name it so; in lower case, as the compiler names its output.
  std::string program = platform::NameBeside(shown, ".PAS");
  const size_t cut = program.find_last_of("\\/:");
  if (cut != std::string::npos) program.erase(0, cut + 1);
  for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (program.size() <= 4) program = "tune.pas";
  const fs::path pas = work.path() / program;
  const fs::path exe = work.path() / (program.substr(0, program.size() - 4) + ".exe");
  const fs::path log = work.path() / "compiler.log";
  if (!WriteWhole(pas, PascalProgramText(shown))) {
    platform::TellUser(std::string("cannot write the program for the DOS build: ") +
                       std::strerror(errno));
    return 1;
  }
  const int status = RunCompiler(toolchain, work.path(), program, log);
  std::string bytes;
  if (status != 0 || !ReadWhole(exe, &bytes) || bytes.empty()) {
    std::string messages;
    ReadWhole(log, &messages);
    platform::TellUser("the DOS compiler (" + toolchain + "/bin/ppcross8086) failed on " + program +
                       (status > 0 ? " (exit code " + std::to_string(status) + ")" : "") + "; no " +
                       output + " written:");
    std::fputs(messages.c_str(), stderr);
    if (!messages.empty() && messages.back() != '\n') std::fputc('\n', stderr);
    return 1;
  }
  platform::OutputFile file;
  if (!file.CreateAtHostPath(output) || !file.Write(bytes) || !file.Commit()) {
    platform::TellUser("cannot write " + output + ": " +
                       std::strerror(file.error() != 0 ? file.error() : errno));
    return 1;
  }
  if (!BatchQuiet()) {
    std::fprintf(stderr, "built %s for DOS: %zu bytes\n", output.c_str(), bytes.size());
  }
  return 0;
}
