// Standard input as a source: a tune piped in is read whole into memory
// once, so that the compile's two passes (and a loader) can read it from its
// start as often as they need, as they read a file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The name that stands for standard input where a source is taken.
constexpr std::string_view kStandardInputName = "-";
/// How the log and the screen name it.
constexpr std::string_view kStandardInputShown = "STDIN";

inline bool IsStandardInput(std::string_view name) { return name == kStandardInputName; }
/// A source's name as the log and the screen give it: STDIN for standard
/// input, else the name itself.
inline std::string ShownSourceName(const std::string& name) {
  return IsStandardInput(name) ? std::string(kStandardInputShown) : name;
}

/// Reads standard input to its end into memory, once: later calls only
/// report how the first went. False when the read failed (*why says why);
/// the bytes read so far stay.
bool LoadStandardInput(std::string* why = nullptr);
/// The bytes of standard input (empty before LoadStandardInput).
const std::string& StandardInputBytes();

/// Writes all the bytes to standard output; false when a write failed.
bool WriteStandardOutput(std::string_view bytes);

}  // namespace platform
