// A tone output that records the speaker's changes, for the tests of the
// subsystems that drive the speaker (the player, the console): each change
// is kept with its PIT time, in the order it came.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/pc/speaker.h"

namespace testing_support {

/// One change of the speaker: at pit_time the divisor became `divisor`
/// (0: silence).
struct ToneEvent {
  int64_t pit_time = 0;
  uint32_t divisor = 0;
  bool operator==(const ToneEvent&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const ToneEvent& e) {
  return os << "{" << e.pit_time << ", " << e.divisor << "}";
}

/// Records every change it is given. Safe to read from one thread while the
/// tick writes from another.
class ToneRecorder : public platform::ToneOutput {
 public:
  void Change(int64_t pit_time, uint32_t divisor) override;
  /// A copy of the changes so far.
  std::vector<ToneEvent> Events() const;
  /// The last change, or {0, 0} when there was none.
  ToneEvent Last() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<ToneEvent> events_;
};

}  // namespace testing_support
