// For the readers' tests: a melody read, shown as one line of text.
#pragma once

#include <string>

#include "importers/melody.h"

/// The notes as "pitch start-end" on the tick line, and the end.
inline std::string Shown(const MelodyRead& r) {
  std::string s;
  for (const MelodyNote& n : r.melody.notes) {
    s += std::to_string(n.pitch) + " " + std::to_string(n.start) + "-" + std::to_string(n.end) +
         ", ";
  }
  return s + "end " + std::to_string(r.melody.end);
}
