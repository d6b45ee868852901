#include "platform/pc/gate.h"

#include <mutex>
#include <new>

namespace platform {
namespace {
std::recursive_mutex& Gate() {
  static std::recursive_mutex gate;
  return gate;
}
}  // namespace

void DisableInterrupts() { Gate().lock(); }
void EnableInterrupts() { Gate().unlock(); }

void GateAfterFork() {
  // The copy is held by the forking thread of the parent, which is no thread
  // here: a recursive mutex cannot be unlocked by another, so it starts anew.
  new (&Gate()) std::recursive_mutex;
}

}  // namespace platform
