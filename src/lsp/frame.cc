#include "lsp/frame.h"

#include <cstdint>

namespace lsp {

namespace {

// A header line longer than this is no header of the protocol's.
constexpr size_t kMaxHeaderLine = 1024;

enum class LineResult { kLine, kEnd, kTooLong };

// One header line without its CR LF (a lone LF ends it too).
LineResult ReadHeaderLine(std::FILE* in, std::string* line) {
  line->clear();
  bool too_long = false;
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF) return LineResult::kEnd;
    if (c == '\n') break;
    if (line->size() < kMaxHeaderLine) {
      line->push_back(static_cast<char>(c));
    } else {
      too_long = true;
    }
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return too_long ? LineResult::kTooLong : LineResult::kLine;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The decimal value of a Content-Length header, blanks around it allowed.
bool ParseLength(std::string_view text, uint64_t* length) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > 18) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  *length = value;
  return true;
}

}  // namespace

FrameResult ReadFrame(std::FILE* in, std::string* body, std::string* why) {
  std::string line;
  bool have_length = false;
  bool broken = false;
  uint64_t length = 0;
  size_t lines = 0;
  // Blank lines between frames are passed over.
  for (;;) {
    const LineResult r = ReadHeaderLine(in, &line);
    if (r == LineResult::kEnd) return FrameResult::kEnd;
    if (r == LineResult::kTooLong) {
      broken = true;
      *why = "a header line is longer than " + std::to_string(kMaxHeaderLine) + " bytes";
      ++lines;
      continue;
    }
    if (line.empty()) {
      if (lines == 0) continue;
      break;
    }
    ++lines;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      if (!broken) *why = "a header line without a colon";
      broken = true;
      continue;
    }
    if (EqualsIgnoringCase(std::string_view(line).substr(0, colon), "Content-Length")) {
      if (!ParseLength(std::string_view(line).substr(colon + 1), &length)) {
        if (!broken) *why = "Content-Length is not a number";
        broken = true;
      }
      have_length = true;
    }
  }
  if (broken) return FrameResult::kBroken;
  if (!have_length) {
    *why = "a header without Content-Length";
    return FrameResult::kBroken;
  }
  if (length > kMaxBodyBytes) {
    // Read past, in pieces: the stream stays in step for the next frame.
    char chunk[65536];
    uint64_t left = length;
    while (left > 0) {
      const size_t n = std::fread(chunk, 1, left < sizeof chunk ? left : sizeof chunk, in);
      if (n == 0) return FrameResult::kEnd;
      left -= n;
    }
    *why = "a message of " + std::to_string(length) + " bytes, more than the " +
           std::to_string(kMaxBodyBytes >> 20) + " MiB taken";
    return FrameResult::kBroken;
  }
  body->resize(length);
  if (length > 0 && std::fread(body->data(), 1, length, in) != length) return FrameResult::kEnd;
  return FrameResult::kMessage;
}

std::string Frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

}  // namespace lsp
