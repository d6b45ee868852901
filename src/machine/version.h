// The program's version, as the build states it (the project's version in
// CMakeLists.txt): what --version, the language server and the exports say.
#pragma once

/// "1.10".
extern const char kProgramVersion[];
