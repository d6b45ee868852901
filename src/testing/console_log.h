// The text console's log as a test reads it: a tap on every byte the console
// writes (scrolled out of its window or not), split at its CR LF line ends.
// One log for the process, as there is one console: Start empties it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/text_console.h"

class ConsoleLog {
 public:
  /// Empties the log and taps the console's output into it.
  static void Start() {
    Clear();
    platform::SetOutputTap([](std::string_view bytes) { Bytes().append(bytes); });
  }
  /// Ends the tap; the log stays readable.
  static void Stop() { platform::SetOutputTap(nullptr); }
  /// Forgets what was written so far.
  static void Clear() { Bytes().clear(); }
  /// Every line ended so far, without its line end; *rest, when given, gets
  /// what follows the last line end (a line not yet ended).
  static std::vector<std::string> Lines(std::string* rest = nullptr) {
    const std::string& bytes = Bytes();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(bytes.substr(start, end - start));
    }
    if (rest != nullptr) *rest = bytes.substr(start);
    return lines;
  }

 private:
  static std::string& Bytes() {
    static std::string bytes;
    return bytes;
  }
};
