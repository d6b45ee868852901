// What kind of tune a source is: by its name's extension where the name has
// one of the known ones, else (and for standard input) by its bytes.
#pragma once

#include <cstdint>
#include <string_view>

enum class SourceKind : uint8_t {
  kUnknown,  // the name says nothing: look at the bytes
  kMus,      // a ".MUS" music list
  kMidi,     // a Standard MIDI File: .mid, .midi, or bytes that begin "MThd"
  kRtttl,    // a ringtone: .rtttl, .rtx, or a text name:d=4,o=5,b=100:notes
  kBasic,    // a BASIC program's PLAY statements: .bas, or a text with PLAY "..."
  kPlay,     // one bare PLAY string: .play
};

/// The kind that the extension of the name's last part names (any case).
SourceKind SourceKindOfName(std::string_view name);
/// The kind the bytes show; kMus for any other text.
SourceKind SourceKindOfBytes(std::string_view bytes);
/// How the log names a kind: "MIDI File", "RTTTL Tune", "BASIC PLAY Music".
std::string_view SourceKindName(SourceKind kind);
