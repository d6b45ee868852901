#include "platform/pc/gate.h"

#include <mutex>

namespace platform {
namespace {
std::recursive_mutex& Gate() {
  static std::recursive_mutex gate;
  return gate;
}
}  // namespace

void DisableInterrupts() { Gate().lock(); }
void EnableInterrupts() { Gate().unlock(); }

}  // namespace platform
