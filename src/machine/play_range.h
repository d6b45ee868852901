// A play range from the command line: each bound a phase number, ":LABEL"
// (the phase that follows the label) or "@LINE" (the first phase compiled
// from that line of the source or a later one). Labels and lines are
// resolved after the compile, from its label table and its phase-to-line
// map; the range is then checked and stored as the range editor does it,
// keeping 1 <= BeginPos < EndPos <= PhaseCount.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// True for a bound's text: digits, ":" and a name, or "@" and a line
/// number from 1.
bool IsRangeBound(std::string_view text);

/// The phase a bound names in the tune compiled last; false, with the
/// reason, for a label or a line that names none.
bool ResolveRangeBound(const std::string& text, int64_t* phase, std::string* why);

/// Sets the range from the two bounds (empty: not given, the bound stays as
/// the reset left it), each in a single store; a begin given also restarts
/// there (RestartPlima), so playing starts at it. False, with the reason and
/// the range untouched, when a bound names no phase or the range would not
/// keep 1 <= begin < end <= PhaseCount.
bool ApplyPlayRange(const std::string& begin, const std::string& end, std::string* why);
