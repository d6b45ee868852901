/* The bare program a batch run is held against: reads the file named, whole. */
#include <stdio.h>

int main(int argc, char** argv) {
  char buffer[65536];
  size_t total = 0, got;
  FILE* f = argc > 1 ? fopen(argv[1], "rb") : NULL;
  if (f == NULL) return 1;
  while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) total += got;
  fclose(f);
  return total == 0;
}
