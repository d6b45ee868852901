#include "machine/version.h"

// The version comes from the build (the project's version in CMakeLists.txt).
#ifndef DEZAZUR_VERSION
#error "DEZAZUR_VERSION is set by the build"
#endif

const char kProgramVersion[] = DEZAZUR_VERSION;
