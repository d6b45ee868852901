#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/files/files_state.h"
#include "platform/files/folder_walk.h"
#include "platform/files/host_path.h"

namespace platform {
namespace {

// Temporary names stay within NAME_MAX (255) however long the target's name.
constexpr size_t kTempNameKeep = 200;
constexpr size_t kTempRandomChars = 6;
// What a temporary name has between the target's name and its six random
// characters: the program's name after a tilde, which no user's own file
// (".song.wav.backup", ".demo.plw.oldver") spells.
constexpr char kTempMark[] = "~dezazur-";
// statfs's f_type of /proc, whose links (/proc/self/fd/N, and /dev/stdout
// through it) are open files, not names.
constexpr long kProcSuperMagic = 0x9fa0;
// The most links followed in a row, as the kernel's own limit (ELOOP).
constexpr int kMaxLinks = 40;
constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The signals whose default action ends the process (core dumps aside): a
// named temporary file is removed before any of them ends it.
constexpr int kCleanupSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// ---- the named temporary files, as the signal handler sees them ----
//
// A fixed table, so the handler needs no allocation and no lock: a slot's
// path is filled while it is free, then the slot is armed; the handler
// removes the path of every armed slot. The states stand together, apart
// from the paths, so that a look at them all touches one page; a run that
// names no temporary file never touches the paths.
constexpr int kSlots = 8;
constexpr size_t kSlotPathSize = 4096;
constinit std::atomic<int> slot_states[kSlots] = {};  // 0 free, 1 being filled, 2 armed
constinit char slot_paths[kSlots][kSlotPathSize] = {};
static_assert(std::atomic<int>::is_always_lock_free);

sigset_t CleanupSet() {
  sigset_t set;
  sigemptyset(&set);
  AddCleanupSignals(&set);
  return set;
}

// Holds the clean-up signals off in this thread while a name is created,
// renamed or removed, so that a signal never finds the table and the disk
// disagreeing.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = CleanupSet();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int Arm(const std::string& path) {
  if (path.size() >= kSlotPathSize) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slot_states[i].compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot_paths[i], path.c_str(), path.size() + 1);
    slot_states[i].store(2);
    return i;
  }
  return -1;  // more files at once than slots: this one has no clean-up
}

void Disarm(int slot) {
  if (slot >= 0) slot_states[slot].store(0);
}

extern "C" void RemoveTemporariesAndEnd(int sig) {
  const int saved_errno = errno;
  RemoveTemporaryFiles();
  // The default action again, then the signal once more: it is blocked while
  // this handler runs, so it ends the process as soon as the handler returns.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = saved_errno;
}

void InstallCleanup() {
  struct sigaction act {};
  act.sa_handler = RemoveTemporariesAndEnd;
  act.sa_mask = CleanupSet();  // one clean-up at a time, never interrupted
  act.sa_flags = SA_RESTART;
  for (int sig : kCleanupSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;  // someone handles it
    sigaction(sig, &act, nullptr);
  }
  struct sigaction xfsz {};
  if (sigaction(SIGXFSZ, nullptr, &xfsz) == 0 && !(xfsz.sa_flags & SA_SIGINFO) &&
      xfsz.sa_handler == SIG_DFL) {
    signal(SIGXFSZ, SIG_IGN);
  }
}

// ---- names ----

struct Place {
  std::string dir;   // the folder, "" for the working folder, else ending in "/"
  std::string name;  // the target's own name
};

Place PlaceOf(const std::string& target) {
  const std::string_view name = HostLeaf(target);
  return {target.substr(0, target.size() - name.size()), std::string(name)};
}

std::string TempPrefix(const std::string& target_name) {
  return "." + target_name.substr(0, kTempNameKeep) + kTempMark;
}

bool OnProc(const std::string& path) {
  struct statfs fs;
  return statfs(path.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kProcSuperMagic;
}

// The descriptor of this process that a link of /proc stands for
// (/proc/self/fd/N, /proc/PID/task/TID/fd/N, /dev/fd/N), else -1.
int OwnDescriptorOf(const std::string& link) {
  char folder[4096];
  if (realpath(HostFolder(link).c_str(), folder) == nullptr) return -1;
  const std::string own = "/proc/" + std::to_string(getpid()) + "/";
  const std::string_view f = folder;
  if (f.compare(0, own.size(), own) != 0 || f.size() < 3 || f.substr(f.size() - 3) != "/fd") {
    return -1;
  }
  const std::string_view leaf = HostLeaf(link);
  int fd = 0;
  for (char c : leaf) {
    if (c < '0' || c > '9' || fd > 100000000) return -1;
    fd = fd * 10 + (c - '0');
  }
  return leaf.empty() ? -1 : fd;
}

// A fresh hidden name beside the target, for the link of an unnamed file.
std::string RandomTempName(const Place& place) {
  unsigned char bytes[kTempRandomChars];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<unsigned> counter{0};
    const unsigned mix = static_cast<unsigned>(getpid()) * 2654435761u + counter++;
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
  }
  std::string name = place.dir + TempPrefix(place.name);
  for (unsigned char b : bytes) name += kNameChars[b % (sizeof kNameChars - 1)];
  return name;
}

// The process umask without changing it (umask() is a read-modify-write of
// process state that other threads' file creation would race with).
mode_t ProcessUmask() {
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(f);
    if (found) return static_cast<mode_t>(mask);
  }
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Removes the temporary files of this target that an earlier run left
// (SIGKILL, a power cut): the user's own regular files of the exact pattern
// that no living writer holds locked.
void RemoveLeftTemporaries(const Place& place) {
  const int dir_fd =
      open(place.dir.empty() ? "." : place.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  files_internal::ForEachEntry(dir_fd, [&](const char* entry) {
    if (!IsTemporaryNameOf(entry, place.name)) return;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dir_fd, entry, O_RDONLY | flags);
    if (fd < 0) fd = openat(dir_fd, entry, O_WRONLY | flags);
    if (fd < 0) return;
    struct stat held;
    struct stat named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir_fd, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      unlinkat(dir_fd, entry, 0);
    }
    close(fd);
  });
  close(dir_fd);
}

// Makes a rename durable; the bytes are already safe.
void SyncFolder(const Place& place) {
  const int dir_fd =
      open(place.dir.empty() ? "." : place.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
}

// An unnamed file is linked in through /proc.
bool UnnamedFilesWork() {
  static const bool proc = access("/proc/self/fd", X_OK) == 0;
  return proc && files_internal::unnamed_files_allowed.load();
}

}  // namespace

WriteTarget WhereWritten(const std::string& target) {
  std::string path = target;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    const std::string folder = HostFolder(path);
    if (OnProc(folder)) return {path, true};
    char link[4096];
    const ssize_t got = readlink(path.c_str(), link, sizeof link);
    if (got <= 0 || static_cast<size_t>(got) >= sizeof link) break;
    const std::string to(link, static_cast<size_t>(got));
    path = to[0] == '/' || path.find('/') == std::string::npos ? to : HostJoin(folder, to);
  }
  struct stat st;
  const bool in_place =
      stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  return {path, in_place};
}

void PrepareAtomicReplace() {
  static std::once_flag once;
  std::call_once(once, InstallCleanup);
}

namespace files_internal {

std::atomic<bool> unnamed_files_allowed{true};

}  // namespace files_internal

void AddCleanupSignals(sigset_t* set) {
  for (int sig : kCleanupSignals) sigaddset(set, sig);
}

void RemoveTemporaryFiles() {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_states[i].load() == 2) unlink(slot_paths[i]);
  }
}

bool IsTemporaryNameOf(const std::string& name, const std::string& target_name) {
  const std::string prefix = TempPrefix(target_name);
  if (name.size() != prefix.size() + kTempRandomChars || name.compare(0, prefix.size(), prefix)) {
    return false;
  }
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open(const std::string& given) {
  Abandon();
  PrepareAtomicReplace();
  if (HostLeaf(given).empty() || HostLeaf(given) == "." || HostLeaf(given) == "..") {
    errno = EISDIR;
    return false;
  }
  // A user's link to a file keeps being a link: the file it leads to is
  // replaced. What stands for an open file or a device is written in place.
  const WriteTarget where = WhereWritten(given);
  if (where.in_place) return OpenStraight(where.path);
  const std::string& target = where.path;
  struct stat link;
  if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    errno = ELOOP;  // links in a circle, or too many: nothing to replace
    return false;
  }
  const Place place = PlaceOf(target);
  if (place.name.empty() || place.name == "." || place.name == "..") {
    errno = EISDIR;
    return false;
  }
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // A read-only file stays, though the rename would need only the folder.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, 0) != 0 && errno == EACCES) {
    return false;
  }
  RemoveLeftTemporaries(place);
  const mode_t mode =
      exists ? (st.st_mode & 07777 & ~(S_ISUID | S_ISGID)) : (0666 & ~ProcessUmask());

  int fd = -1;
  if (UnnamedFilesWork()) {
    fd = open(place.dir.empty() ? "." : place.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  if (fd >= 0) {
    flock(fd, LOCK_EX);  // nobody else can see it yet: held at once
  } else {
    // A named file from the start: armed for the signal handler before it
    // exists, locked before a cleaner of another run could take it for a
    // left one (one that got it in between has removed it: make another).
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
      std::string templ = place.dir + TempPrefix(place.name) + "XXXXXX";
      {
        SignalsHeld held;
        fd = mkostemp(templ.data(), O_CLOEXEC);
        if (fd < 0) return false;
        slot_ = Arm(templ);
      }
      named_ = templ;
      struct stat now;
      if (flock(fd, LOCK_EX) == 0 && fstat(fd, &now) == 0 && now.st_nlink > 0) break;
      fd_ = fd;
      Abandon();
      fd = -1;
    }
    if (fd < 0) {
      errno = EEXIST;
      return false;
    }
  }
  fd_ = fd;
  target_ = target;
  if (fchmod(fd_, mode) != 0) {
    const int err = errno;
    Abandon();
    errno = err;
    return false;
  }
  return true;
}

// A device or a FIFO (-o /dev/null, a named pipe) is no file to replace, and
// holds no half-written file when a write fails: the bytes go straight in.
// A FIFO without a reader is refused (ENXIO) rather than waited for. A link
// of /proc to one of this process's own descriptors (-o /dev/stdout) writes
// to that descriptor, where its offset stands (after a ">>", at the end);
// one to another open file opens that file anew, emptied.
bool AtomicFile::OpenStraight(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const int own = OwnDescriptorOf(target);
  int fd = -1;
  if (own >= 0) {
    const int mode = fcntl(own, F_GETFL);
    if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
      errno = EBADF;
      return false;
    }
    fd = fcntl(own, F_DUPFD_CLOEXEC, 0);
  } else {
    const int trunc = S_ISREG(st.st_mode) ? O_TRUNC : 0;
    fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | trunc);
  }
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (own < 0 && flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  target_ = target;
  straight_ = true;
  return true;
}

bool AtomicFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (straight_) {
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    straight_ = false;
    return closed;
  }
  auto fail = [this] {
    const int err = errno;
    Abandon();
    errno = err;
    return false;
  };
  if (fsync(fd_) != 0) return fail();
  const Place place = PlaceOf(target_);
  {
    SignalsHeld held;
    if (named_.empty()) {
      // The unnamed file gets a hidden name, then the target's, with the
      // clean-up signals held; SIGKILL in between leaves a name the next run
      // recognises.
      const std::string proc_path = "/proc/self/fd/" + std::to_string(fd_);
      for (int attempt = 0; named_.empty(); ++attempt) {
        const std::string name = RandomTempName(place);
        slot_ = Arm(name);
        if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          named_ = name;
          break;
        }
        const int err = errno;
        Disarm(slot_);
        slot_ = -1;
        errno = err;
        if (err != EEXIST || attempt >= 8) return fail();
      }
    }
    if (rename(named_.c_str(), target_.c_str()) != 0) return fail();
    named_.clear();
    Disarm(slot_);
    slot_ = -1;
  }
  // The lock is held until the file has its name: closed only now.
  close(fd_);
  fd_ = -1;
  SyncFolder(place);
  return true;
}

void AtomicFile::Abandon() {
  if (!named_.empty() || slot_ >= 0) {
    SignalsHeld held;
    if (!named_.empty()) unlink(named_.c_str());
    named_.clear();
    Disarm(slot_);
    slot_ = -1;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  straight_ = false;
}

}  // namespace platform
