#include "testing/tone_recorder.h"

namespace testing_support {

void ToneRecorder::Change(int64_t pit_time, uint32_t divisor) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back({pit_time, divisor});
}

std::vector<ToneEvent> ToneRecorder::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

ToneEvent ToneRecorder::Last() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_.empty() ? ToneEvent{} : events_.back();
}

void ToneRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

}  // namespace testing_support
