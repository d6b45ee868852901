#include "lsp/frame.h"

#include <cstdint>

namespace lsp {

namespace {

// A header line longer than this is no header of the protocol's.
constexpr size_t kMaxHeaderLine = 1024;

// A body longer than this is read past (64 MiB to 1 GiB); a length beyond it
// is no client's, and reading past it would stall the server for good.
constexpr uint64_t kMaxSkipBytes = uint64_t{1} << 30;

constexpr std::string_view kLengthName = "content-length:";

enum class LineResult { kLine, kEnd, kTooLong };

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Where "Content-Length:" begins in the text (any case), or npos.
size_t FindLengthName(std::string_view text) {
  for (size_t at = 0; at + kLengthName.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < kLengthName.size() && Lower(text[at + i]) == kLengthName[i]) ++i;
    if (i == kLengthName.size()) return at;
  }
  return std::string_view::npos;
}

// One header line without its CR LF (a lone LF ends it too). Of a line too
// long only its last bytes are kept: when a broken frame's body (which ends
// in no line end) runs into the next frame's header, that is where the
// header stands.
LineResult ReadHeaderLine(std::FILE* in, std::string* line) {
  line->clear();
  bool too_long = false;
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF) return LineResult::kEnd;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
    if (line->size() > 2 * kMaxHeaderLine) {
      line->erase(0, line->size() - kMaxHeaderLine);
      too_long = true;
    }
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (line->size() > kMaxHeaderLine) too_long = true;
  return too_long ? LineResult::kTooLong : LineResult::kLine;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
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
  if (value > kMaxSkipBytes) return false;
  *length = value;
  return true;
}

// Reads and drops the bytes; false when the stream ends first.
bool Skip(std::FILE* in, uint64_t length) {
  char chunk[65536];
  while (length > 0) {
    const size_t n = std::fread(chunk, 1, length < sizeof chunk ? length : sizeof chunk, in);
    if (n == 0) return false;
    length -= n;
  }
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
    LineResult r = ReadHeaderLine(in, &line);
    if (r == LineResult::kEnd) return FrameResult::kEnd;
    // After a frame whose body could not be passed over, its bytes come
    // first: the next frame begins at its Content-Length, after them on the
    // same line or on a line of its own.
    if (!have_length) {
      const size_t at = FindLengthName(line);
      if (at != std::string::npos) {
        line.erase(0, at);
        r = LineResult::kLine;
        broken = false;
      }
    }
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
      if (have_length) {
        if (!broken) *why = "two Content-Length headers";
        broken = true;
      } else if (ParseLength(std::string_view(line).substr(colon + 1), &length)) {
        have_length = true;
      } else {
        if (!broken) *why = "Content-Length is not a number up to " + std::to_string(kMaxSkipBytes);
        broken = true;
      }
    }
  }
  if (!broken && !have_length) {
    *why = "a header without Content-Length";
    return FrameResult::kBroken;
  }
  if (broken || length > kMaxBodyBytes) {
    // Read past, in pieces: the stream stays in step for the next frame.
    if (have_length && !Skip(in, length)) return FrameResult::kEnd;
    if (!broken) {
      *why = "a message of " + std::to_string(length) + " bytes, more than the " +
             std::to_string(kMaxBodyBytes >> 20) + " MiB taken";
    }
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
