// The recompile on save (--watch): the console plays the tune as usual and,
// each time its source is saved, compiles it again. The compile goes into a
// table of its own while the old tune plays on; on success the new tune
// takes the old one's place between two ticks (player/tune_swap.h) and its
// .PLW is written; on failure the old tune plays on. Either way the log
// window shows the new compile's log, and row 18 (blank inside the options
// frame), from column 41, says what the last compile gave:
//   "Watch: compile 2 ok, 16 phases"
//   "Watch: compile 3 failed, old tune on"
//   "Watch: folder gone, waiting for it"
// The command loop waits for a key or a save (platform::WaitKeyOrWake) and
// runs the recompile between two of its turns, so no command is cut short.
// A recompile reads no source above kMaxRecompileSourceBytes (16 MiB, read
// twice in a few hundredths of a second): a larger one is refused unread, so
// no save keeps a key waiting.
#pragma once

/// Starts watching the source file (SourceName) and shows the first compile's
/// result (compiled: ok with PhaseCount phases, or failed) on row 18.
/// False, with the reason on row 18, when the folder cannot be watched.
bool StartRecompileOnSave(bool compiled);
/// Ends the recompile on save.
void StopRecompileOnSave();
/// True while the source file is watched.
bool RecompilingOnSave();

/// True once for every save seen since the last call. When the source's
/// folder has gone meanwhile (renamed or deleted), row 18 says so first;
/// once the folder is back, its file counts as saved.
bool TakeSave();

/// After a save while the tune plays: the log window cleared, the compile
/// into the scratch table, then the new tune in the player or the old one
/// kept; row 18 says which. True when the new tune plays.
bool RecompileWhilePlaying();
/// After a save before any tune plays (the first compile failed): the log
/// window cleared and the compile straight into PhaseTable, as at start.
bool RecompileBeforePlaying();
