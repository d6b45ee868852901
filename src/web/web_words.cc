// The words of the music language for a page's highlighter, from the
// statement table itself: a statement added or renamed there is highlighted
// so at the next build.
#include <string>

#include "tune/phase.h"
#include "tune/statements.h"

extern "C" {

/// {"statements": [{"keyword", "prefix", "operand"}], "noteLetters",
/// "octaves": [lowest, highest], "labelMax", "speeds": [the speed names,
/// HYPERFAST first]} as a JSON text; operand is
/// none, number, label, speed, register, registerValue or registerLabel.
const char* dz_language_words() {
  static const std::string words = [] {
    static constexpr const char* kOperandNames[] = {
        "none", "number", "label", "speed", "register", "registerValue", "registerLabel"};
    std::string out = "{\"statements\":[";
    for (size_t k = 0; k < kStatementCount; ++k) {
      const StatementRow& row = kStatements[k];
      if (k != 0) out += ",";
      out += "{\"keyword\":\"" + std::string(row.keyword) +
             "\",\"prefix\":" + (row.prefix ? "true" : "false") + ",\"operand\":\"" +
             kOperandNames[static_cast<int>(row.operand)] + "\"}";
    }
    out += "],\"noteLetters\":\"" + std::string(kNoteLetters) + "\",\"octaves\":[" +
           std::string(1, kLowestOctave) + "," + std::string(1, kHighestOctave) +
           "],\"labelMax\":" + std::to_string(kLabelNameMax) + ",\"speeds\":[";
    for (size_t s = 0; s < kSpeedCount; ++s) {
      out += (s != 0 ? ",\"" : "\"") + std::string(kSpeedNames[s]) + "\"";
    }
    out += "]}";
    return out;
  }();
  return words.c_str();
}

}  // extern "C"
