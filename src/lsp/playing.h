// Playing a document: the console's machine and player (the sound device
// whose clock fires the tick, or the wall clock; the player linked, reset,
// speed NORMAL), started at the first play and kept until the server ends.
//
// The play starts at the first phase at or after a line, as the console's
// --begin @LINE does. While it plays, a watch chained behind the player's
// tick handler (installed as the tick vector before the player links, so
// the player calls it after its work on every tick, as a PC chain of tick
// handlers runs) compares the line of the phase at the position with the
// line it last saw, keeps each change, and wakes the server's loop, which
// tells the client. An edit of the playing document that compiles goes into
// the player between two ticks (ReplaceTune), its line map with it, as the
// console's recompile on save does; one that fails leaves the old tune on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/documents.h"

namespace lsp {

/// Plays the document's last compile from the first phase at or after the
/// line (0-based). False, with the reason and nothing started, when the
/// document does not compile or no phase is there or after.
bool PlayDocument(const Document& doc, uint32_t line, std::string* why);

/// Stops playing; the URI that played, empty when none did.
std::string StopPlaying();

/// The URI of the document playing (playing or stopped at its end), empty
/// for none.
const std::string& PlayingUri();

/// The document's new compile in the player, if it is the one playing and
/// it compiled.
void SwapPlayingTune(const Document& doc);

/// The playing lines seen since the last call, in order: a 0-based line
/// each time it changed, -1 when playing stopped (the tune's end).
std::vector<int64_t> TakePlayedLines();

/// True when the machine has a sound device that plays (false: silent, or
/// not started).
bool PlayingAloud();

/// Stops and unlinks the player (before the server ends).
void ShutDownPlayer();

}  // namespace lsp
