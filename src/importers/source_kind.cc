#include "importers/source_kind.h"

#include <string>

#include "importers/abc_reader.h"
#include "importers/midi_reader.h"
#include "importers/play_reader.h"
#include "importers/rtttl_reader.h"
#include "platform/pc/cp437.h"
#include "tune/statements.h"

namespace {

struct Extension {
  std::string_view ext;
  SourceKind kind;
};
constexpr Extension kExtensions[] = {
    {"MUS", SourceKind::kMus},     {"MID", SourceKind::kMidi},  {"MIDI", SourceKind::kMidi},
    {"RTTTL", SourceKind::kRtttl}, {"RTX", SourceKind::kRtttl}, {"BAS", SourceKind::kBasic},
    {"PLAY", SourceKind::kPlay},   {"ABC", SourceKind::kAbc},   {"BEEP", SourceKind::kNoTune},
    {"GRUB", SourceKind::kNoTune},
};

// Calls f on each line of the text (its line end cut off).
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    f(line);
    at = end + 1;
  }
}

std::string_view FirstWord(std::string_view line) {
  size_t p = 0;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  size_t end = p;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ';') ++end;
  return line.substr(p, end - p);
}

// A line a ".MUS" source may hold, and whether it says something only a
// ".MUS" source says: a statement other than P (every word that begins with
// P is a pause, BASIC's PLAY too) or a note ("4C", "3F+").
bool MusLine(std::string_view word, bool* telling) {
  if (word.empty() || word[0] == ':') return true;  // a blank line, a comment, a label
  if (word.size() >= 2 && word[0] >= kLowestOctave && word[0] <= kHighestOctave &&
      kNoteLetters.find(platform::AsciiUpper(word[1])) != std::string_view::npos) {
    *telling = true;
    return true;
  }
  for (const StatementRow& row : kStatements) {
    if (row.prefix ? word.size() >= row.keyword.size() &&
                         platform::EqualFoldAscii(word.substr(0, row.keyword.size()), row.keyword)
                   : platform::EqualFoldAscii(word, row.keyword)) {
      if (!row.prefix) *telling = true;
      return true;
    }
  }
  return false;
}

// A text every line of which a ".MUS" source may hold, with at least one
// that only such a source holds.
bool ReadsAsMus(std::string_view text) {
  bool all = true, telling = false;
  ForEachLine(text,
              [&](std::string_view line) { all = all && MusLine(FirstWord(line), &telling); });
  return all && telling;
}

// Bytes that are no text: a compressed file's magic, or control bytes a
// text never holds (a zero byte, the most telling).
bool LooksBinary(std::string_view bytes) {
  if (bytes.starts_with("\x1F\x8B") || bytes.starts_with("PK\x03\x04") ||
      bytes.starts_with("BZh") ||
      bytes.starts_with("\xFD"
                        "7zXZ") ||
      bytes.starts_with("RIFF") || bytes.starts_with("fLaC") || bytes.starts_with("OggS")) {
    return true;
  }
  const std::string_view head = bytes.substr(0, 4096);
  size_t control = 0;
  for (const char c : head) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) return true;
    if (b < 0x20 && b != '\n' && b != '\r' && b != '\t' && b != 0x1A && b != 0x0C) ++control;
  }
  return control * 20 > head.size();
}

// The text without its ".MUS" comment lines (";" first), which may name a
// PLAY statement or hold a "key: value" without being either.
std::string WithoutCommentLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachLine(text, [&](std::string_view line) {
    size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p < line.size() && line[p] == ';') return;
    out += line;
    out += '\n';
  });
  return out;
}

}  // namespace

SourceKind SourceKindOfName(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  const std::string_view leaf = name.substr(cut == std::string_view::npos ? 0 : cut + 1);
  const size_t dot = leaf.rfind('.');
  if (dot == std::string_view::npos) return SourceKind::kUnknown;
  const std::string_view ext = leaf.substr(dot + 1);
  for (const Extension& e : kExtensions) {
    if (platform::EqualFoldAscii(ext, e.ext)) return e.kind;
  }
  return SourceKind::kUnknown;
}

SourceKind SourceKindOfBytes(std::string_view bytes) {
  if (LooksLikeMidi(bytes)) return SourceKind::kMidi;
  if (LooksBinary(bytes)) return SourceKind::kNoTune;
  if (ReadsAsMus(bytes)) return SourceKind::kMus;
  const std::string text = WithoutCommentLines(bytes);
  if (LooksLikeAbc(text)) return SourceKind::kAbc;
  if (LooksLikeRtttl(text)) return SourceKind::kRtttl;
  if (LooksLikeBasicPlay(text)) return SourceKind::kBasic;
  return SourceKind::kMus;
}

std::string_view SourceKindName(SourceKind kind) {
  switch (kind) {
    case SourceKind::kMidi:
      return "MIDI File";
    case SourceKind::kRtttl:
      return "RTTTL Tune";
    case SourceKind::kBasic:
    case SourceKind::kPlay:
      return "BASIC PLAY Music";
    case SourceKind::kAbc:
      return "ABC Tune";
    case SourceKind::kNoTune:
      return "File";
    default:
      return "Music List";
  }
}
