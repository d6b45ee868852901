#include "writers/dos_exe_image.h"

#include <cstddef>
#include <utility>

namespace {

constexpr size_t kHeader = kDosPlayerMark.size() + 4 * 2;

uint16_t WordAt(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

bool FillDosPlayer(std::string_view stub, const PlimaPhase* table, int count, std::string_view text,
                   std::string* exe, std::string* why) {
  const size_t at = stub.find(kDosPlayerMark);
  if (stub.size() < 2 || stub.substr(0, 2) != "MZ" || at == std::string_view::npos ||
      stub.find(kDosPlayerMark, at + 1) != std::string_view::npos) {
    *why = "the ready DOS player is damaged: not one tune block in it";
    return false;
  }
  if (stub.size() - at < kHeader) {
    *why = "the ready DOS player is damaged: its tune block is cut short";
    return false;
  }
  const size_t text_room = WordAt(stub, at + 16);
  const size_t phase_room = WordAt(stub, at + 18);
  const size_t text_at = at + kHeader;
  const size_t phases_at = text_at + text_room;
  const size_t end = phases_at + (phase_room + 2) * 4;
  if (end > stub.size()) {
    *why = "the ready DOS player is damaged: its tune block is cut short";
    return false;
  }
  if (count < 0 || static_cast<size_t>(count) > phase_room) {
    *why = "the tune has " + std::to_string(count) + " phases, the ready DOS player room for " +
           std::to_string(phase_room);
    return false;
  }
  if (text.size() > text_room) {
    *why = "the tune's name is too long for the ready DOS player: its first line, " +
           std::to_string(text.size()) + " characters, has room for " + std::to_string(text_room);
    return false;
  }
  std::string out(stub);
  PutWord(out, at + 20, static_cast<uint16_t>(count));
  PutWord(out, at + 22, static_cast<uint16_t>(text.size()));
  for (size_t i = 0; i < text_room; ++i) out[text_at + i] = i < text.size() ? text[i] : '\0';
  for (size_t i = 0; i < phase_room + 2; ++i) {
    PlimaPhase phase{0, 0, 0};
    if (i >= 1 && i <= static_cast<size_t>(count)) phase = table[i];
    if (i == static_cast<size_t>(count) + 1) phase = ControlPhase(kEndPlw, 0, 0);
    const size_t p = phases_at + i * 4;
    out[p] = static_cast<char>(phase.Octave);
    out[p + 1] = static_cast<char>(phase.Note);
    PutWord(out, p + 2, phase.Duration);
  }
  *exe = std::move(out);
  return true;
}
