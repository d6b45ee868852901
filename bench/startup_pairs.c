/* Whole-process start-up, pair by pair: startup_pairs RUNS -- A... -- B...
 * runs A and B in turn RUNS times (after one warm-up of each), each with its
 * output thrown away, and prints the medians of A's and B's wall times and
 * the median of the ratios A/B of each pair, so that a drift of the
 * machine's speed falls on both sides of a pair. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double RunOnce(char** argv) {
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    exit(2);
  }
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    fprintf(stderr, "startup_pairs: %s did not run\n", argv[0]);
    exit(2);
  }
  return (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
}

static int Less(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static double Median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, Less);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[2], "--") != 0) {
    fprintf(stderr, "usage: startup_pairs RUNS -- A... -- B...\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  char **a = argv + 3, **b = NULL;
  for (int i = 3; i < argc; ++i)
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      b = argv + i + 1;
      break;
    }
  if (runs < 1 || b == NULL || *b == NULL) {
    fprintf(stderr, "usage: startup_pairs RUNS -- A... -- B...\n");
    return 2;
  }
  double *ta = malloc(sizeof(double) * (size_t)runs), *tb = malloc(sizeof(double) * (size_t)runs);
  double* ratio = malloc(sizeof(double) * (size_t)runs);
  RunOnce(a);
  RunOnce(b);
  for (int i = 0; i < runs; ++i) {
    ta[i] = RunOnce(a);
    tb[i] = RunOnce(b);
    ratio[i] = ta[i] / tb[i];
  }
  printf("%.2f ms  %.2f ms  %.2fx\n", Median(ta, runs) * 1e3, Median(tb, runs) * 1e3,
         Median(ratio, runs));
  return 0;
}
