// The calls of the host's C library that emscripten's lacks, as the web
// build needs them: a thread's name and its scheduling (the build has no
// threads: nothing to name or schedule) and random bytes (the random device
// of the page or of node, through getentropy, 256 bytes at most a call).
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" int pthread_setname_np(pthread_t, const char*) { return 0; }
extern "C" int pthread_setschedparam(pthread_t, int, const sched_param*) { return ENOTSUP; }
extern "C" int sched_get_priority_min(int) { return 0; }
extern "C" int prctl(int, ...) {
  errno = EINVAL;
  return -1;
}

extern "C" ssize_t getrandom(void* buf, size_t len, unsigned) {
  char* bytes = static_cast<char*>(buf);
  for (size_t done = 0; done < len;) {
    const size_t n = std::min<size_t>(len - done, 256);
    if (getentropy(bytes + done, n) != 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += n;
  }
  return static_cast<ssize_t>(len);
}
