/* The bare program the compile's write is held against: reads the file
 * named, then writes its bytes to OUT as carefully as the compile writes a
 * .PLW (a temporary file beside OUT, fsync, rename over OUT, fsync of the
 * folder). */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char buffer[65536], temp[4096];
  size_t total = 0, got;
  FILE* f = argc > 2 ? fopen(argv[1], "rb") : NULL;
  if (f == NULL) return 1;
  while ((got = fread(buffer + total, 1, sizeof buffer - total, f)) > 0) total += got;
  fclose(f);
  snprintf(temp, sizeof temp, "%s.tmpXXXXXX", argv[2]);
  int fd = mkstemp(temp);
  if (fd < 0) return 1;
  if (write(fd, buffer, total) != (ssize_t)total || fsync(fd) != 0 || close(fd) != 0 ||
      rename(temp, argv[2]) != 0)
    return 1;
  char* slash = strrchr(argv[2], '/');
  if (slash) *slash = '\0';
  int dir = open(slash ? argv[2] : ".", O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  return 0;
}
