// Writes the source of the ready DOS player (writers/pascal_writer.h) to the
// file named, for the DOS toolchain to compile at build time:
//   make_dos_player OUT.pas
#include <cstdio>
#include <string>

#include "writers/pascal_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dos_player OUT.pas\n");
    return 2;
  }
  const std::string text = DosPlayerProgramText();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
