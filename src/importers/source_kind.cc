#include "importers/source_kind.h"

#include <string>

#include "importers/midi_reader.h"
#include "importers/play_reader.h"
#include "importers/rtttl_reader.h"
#include "platform/pc/cp437.h"

namespace {

struct Extension {
  std::string_view ext;
  SourceKind kind;
};
constexpr Extension kExtensions[] = {
    {"MUS", SourceKind::kMus},     {"MID", SourceKind::kMidi},  {"MIDI", SourceKind::kMidi},
    {"RTTTL", SourceKind::kRtttl}, {"RTX", SourceKind::kRtttl}, {"BAS", SourceKind::kBasic},
    {"PLAY", SourceKind::kPlay},
};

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
  if (LooksLikeRtttl(bytes)) return SourceKind::kRtttl;
  if (LooksLikeBasicPlay(bytes)) return SourceKind::kBasic;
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
    default:
      return "Music List";
  }
}
