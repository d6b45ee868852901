#include "console/program.h"

int main(int argc, char** argv) { RunProgram(argc, argv); }
