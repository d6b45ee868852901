#include "cli/performance_render.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/batch_start.h"
#include "cli/render_report.h"
#include "machine/source_name.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/process.h"
#include "player/controls.h"
#include "player/player_state.h"

namespace {

using platform::kPitClocksPerTick;

// The speaker's changes by tick, the render's first tick being tick 0.
class Recording : public platform::ToneOutput {
 public:
  explicit Recording(int64_t first_tick_pit) : first_tick_pit_(first_tick_pit) {}
  void Change(int64_t pit_time, uint32_t divisor) override {
    recorder.Change((pit_time - first_tick_pit_) / kPitClocksPerTick, divisor);
  }
  PerformanceRecorder recorder;

 private:
  int64_t first_tick_pit_;
};

}  // namespace

int RenderTextFormat(const Options& options, TextFormat format) {
  const std::string name = platform::SplitPath(platform::ShownSourceName(SourceName)).name;
  Recording recording(static_cast<int64_t>(platform::TicksFired()) * kPitClocksPerTick);
  platform::SetToneOutput(&recording);
  const double limit_ticks = std::min(options.seconds * platform::kPitHz / kPitClocksPerTick, 9e15);
  bool ended = false;
  int64_t end = 0;
  bool too_long = false;
  for (;; ++end) {
    if (static_cast<double>(end) >= limit_ticks) break;
    platform::FireTick();
    if (!PlimaPlaying()) {
      ended = true;
      break;
    }
    if (recording.recorder.size() > kMostPerformedTones) {
      too_long = true;
      break;
    }
  }
  platform::SetToneOutput(nullptr);
  SetPlima(OFF);
  LinkPlima(OFF);
  if (too_long) {
    char at[32];
    std::snprintf(
        at, sizeof at, "%.0f",
        static_cast<double>(end) * kPitClocksPerTick / static_cast<double>(platform::kPitHz));
    CannotWrite(OutputShown(options), "the performance passes " +
                                          std::to_string(kMostPerformedTones) + " tones at " + at +
                                          " s, more than a text format is for: take a part with "
                                          "--seconds S");
    return 1;
  }
  const WrittenTune tune = WriteTextFormat(format, recording.recorder.Finish(name, end));
  if (!tune.error.empty()) {
    CannotWrite(OutputShown(options), tune.error);
    return 1;
  }

  if (ToStandardOutput(options)) {
    if (!platform::WriteStandardOutput(tune.text)) {
      CannotWrite(OutputShown(options), std::strerror(errno));
      return 1;
    }
  } else {
    platform::OutputFile file;
    if (!file.CreateAtHostPath(options.output) || !file.Write(tune.text) || !file.Commit()) {
      CannotWrite(options.output, std::strerror(file.error() != 0 ? file.error() : errno));
      return 1;
    }
    if (TextFormatIsExecutable(format)) {
      if (!platform::MakeExecutable(options.output)) {
        platform::TellUser("cannot make " + options.output +
                           " executable: " + std::strerror(errno));
        return 1;
      }
    }
  }
  SayHowTheRenderEnded(
      options, static_cast<double>(end) * kPitClocksPerTick / static_cast<double>(platform::kPitHz),
      ended);
  if (!BatchQuiet()) {
    std::fprintf(stderr, "largest timing error %.3f ms (%s)\n", tune.max_error_ms,
                 tune.timing.c_str());
    if (tune.max_pitch_error_cents >= 0) {
      std::fprintf(stderr, "largest pitch error %.1f cents\n", tune.max_pitch_error_cents);
    }
  }
  return 0;
}
