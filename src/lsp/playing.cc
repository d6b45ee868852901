#include "lsp/playing.h"

#include <algorithm>

#include "machine/clock.h"
#include "lsp/inbox.h"
#include "machine/clock.h"
#include "machine/play_range.h"
#include "machine/start.h"
#include "platform/pc/gate.h"
#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"
#include "player/controls.h"
#include "player/player_state.h"
#include "player/tune_swap.h"
#include "tune/phase_lines.h"

namespace lsp {

namespace {

bool machine_started = false;
std::string playing_uri;

// Shared with the tick: read and written under the gate only.
uint32_t tune_lines[kPhaseTableSize];  // the source line (1-based) of each phase in the player
uint32_t last_line = 0;                // the line last seen playing, 0 for none
bool was_playing = false;
// The changes seen and not yet taken; when the foreground falls behind, the
// oldest go.
constexpr size_t kRingSize = 256;
int64_t ring[kRingSize];
size_t ring_start = 0, ring_count = 0;

void Keep(int64_t line) {
  if (ring_count == kRingSize) {
    ring_start = (ring_start + 1) % kRingSize;
    --ring_count;
  }
  ring[(ring_start + ring_count) % kRingSize] = line;
  ++ring_count;
}

// The tick vector behind the player's handler: runs on every tick, the gate
// held. It allocates nothing and only wakes the loop.
void WatchTick() {
  bool changed = false;
  if (Playing) {
    const uint32_t line = Position <= kMaxPhases ? tune_lines[Position] : 0;
    if (line != 0 && line != last_line) {
      Keep(static_cast<int64_t>(line) - 1);
      last_line = line;
      changed = true;
    }
    was_playing = true;
  } else if (was_playing) {
    Keep(-1);
    was_playing = false;
    last_line = 0;
    changed = true;
  }
  if (changed) WakeInbox();
}

// Under the gate: the tune's line map, nothing seen yet.
void LoadLines(const Document& doc) {
  std::fill(std::begin(tune_lines), std::end(tune_lines), 0);
  std::copy(doc.phase_lines.begin(), doc.phase_lines.end(), tune_lines);
}

void ForgetSeen() {
  ring_start = ring_count = 0;
  last_line = 0;
  was_playing = false;
}

}  // namespace

bool PlayDocument(const Document& doc, uint32_t line, std::string* why) {
  if (!doc.compiled) {
    *why = "the tune does not compile";
    for (const Finding& f : doc.findings) {
      if (f.kind == DiagnosticKind::kError) {
        *why += " (line " + std::to_string(f.line) + ": " + f.text + ")";
        break;
      }
    }
    return false;
  }
  // The document's own map: the last compile may be another document's.
  const uint64_t line1 = uint64_t{line} + 1;  // 2^32 - 1 too has no phase
  const uint16_t phase =
      line1 > UINT32_MAX ? 0 : FirstPhaseAtLine(line + 1, doc.count, doc.phase_lines.data());
  if (phase == 0) {
    *why = "no phase is compiled from line " + std::to_string(line1) + " or a later one";
    return false;
  }
  if (!machine_started) {
    platform::SetTickVector(WatchTick);
    StartMachineClock();
    StartPlayer();
    machine_started = true;
  } else {
    SetPlima(OFF);
  }
  {
    platform::InterruptsOff gate;
    LoadLines(doc);
    ReplaceTune(doc.table.data(), doc.count);
    ForgetSeen();
  }
  ResetPlima();
  if (!ApplyPlayRange(std::to_string(phase), "", why)) return false;
  playing_uri = doc.uri;
  SetPlima(ON);
  return true;
}

std::string StopPlaying() {
  std::string uri = std::move(playing_uri);
  playing_uri.clear();
  if (!machine_started) return uri;
  SetPlima(OFF);
  platform::InterruptsOff gate;
  ForgetSeen();
  return uri;
}

const std::string& PlayingUri() { return playing_uri; }

void SwapPlayingTune(const Document& doc) {
  if (doc.uri != playing_uri || !doc.compiled) return;
  platform::InterruptsOff gate;
  LoadLines(doc);
  ReplaceTune(doc.table.data(), doc.count);
}

std::vector<int64_t> TakePlayedLines() {
  int64_t taken[kRingSize];
  size_t count = 0;
  {
    platform::InterruptsOff gate;
    for (; count < ring_count; ++count) taken[count] = ring[(ring_start + count) % kRingSize];
    ring_start = ring_count = 0;
  }
  return std::vector<int64_t>(taken, taken + count);
}

bool PlayingAloud() { return machine_started && platform::SoundDeviceOpen(); }

void ShutDownPlayer() {
  if (!machine_started) return;
  SetPlima(OFF);
  LinkPlima(OFF);
}

}  // namespace lsp
