#include "cli/trace.h"

#include <cstdint>
#include <cstdio>

#include "tune/phase_lines.h"
#include "cli/batch_start.h"
#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/process.h"
#include "player/controls.h"

namespace {

// The player's state after a tick, read under the gate in one go.
struct TickLine {
  uint16_t position;
  uint16_t ticks_left;
  bool playing;
  uint8_t speed;
  uint16_t hz;
  uint32_t line;  // the source line of the position's phase, 0 for none
};

TickLine ReadTickLine() {
  platform::InterruptsOff gate;
  return {Position,
          TicksLeft,
          Playing,
          Speed,
          platform::SpeakerHz(),
          Position <= kMaxPhases ? PhaseLine[Position] : 0};
}

}  // namespace

int RunTrace(int64_t ticks, const std::string& source, const std::string& begin,
             const std::string& end, bool once) {
  if (!CompileLoggingTo(stderr, source, {.save = false, .path = ""})) return 1;
  if (!StartBatchPlayer(begin, end, once)) return 2;
  for (int64_t tick = 1; tick <= ticks; ++tick) {
    platform::FireTick();
    const TickLine line = ReadTickLine();
    if (line.hz != 0) {
      std::printf("%lld %u %u %d %u %u %u\n", static_cast<long long>(tick), line.position,
                  line.ticks_left, line.playing ? 1 : 0, line.speed, line.hz, line.line);
    } else {
      std::printf("%lld %u %u %d %u off %u\n", static_cast<long long>(tick), line.position,
                  line.ticks_left, line.playing ? 1 : 0, line.speed, line.line);
    }
    if (std::ferror(stdout)) break;  // the lines are lost: no use tracing on
  }
  std::fflush(stdout);
  SetPlima(OFF);
  LinkPlima(OFF);
  return platform::StandardOutputOk() ? 0 : 1;
}
