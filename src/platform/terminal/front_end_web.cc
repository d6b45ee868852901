// The front ends of the web build: the headless one alone. There is no
// terminal to draw on, so a console run reads its keys from standard input
// and writes plain lines, as it does when standard input is no terminal.
#include <unistd.h>

#include "platform/terminal/front_end.h"

namespace platform {

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd() { return MakeHeadlessFrontEnd(STDIN_FILENO); }

}  // namespace platform
