// The one-key command loop of the playback stage: every turn redraws the
// options menu, waits for one key and carries out its command, until "Q".
// The music plays on from the timer tick meanwhile.
#pragma once

#include <cstdint>

/// The upper-cased code of the key read last.
extern uint8_t LastKey;

/// Runs turns until "Q" (or PgDn, whose scan code is "Q"; or the quit
/// request, which reads as "Q").
void CommandLoop();
/// Carries out the command of one key code (already upper-cased).
void DoCommand(uint8_t key);
