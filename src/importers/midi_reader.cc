#include "importers/midi_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

namespace {

constexpr int kDrumChannel = 10;            // as MIDI counts channels, 1..16
constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter: 120 a minute
// A tick count past this ends the track: no file of music comes near it, and
// every product of the time sums stays far inside 128 bits.
constexpr int64_t kMaxTick = int64_t{1} << 48;

struct Chunk {
  size_t begin, end;  // the track's event bytes
  bool cut;           // its length pointed past the end of the file
};

uint32_t Be(std::string_view b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// What a walk through one track hands on.
struct Event {
  int64_t tick;
  uint8_t status;         // 0x80..0xEF, or 0xFF for a meta event
  uint8_t a, b;           // data bytes (meta: the type in a)
  std::string_view data;  // a meta event's data
};

// Walks the events of a track; returns false when it is broken (a length
// past its end, a byte that begins no event), *broken_at the offset in the
// file. *end_tick is the tick of its last event (its end-of-track event).
template <class F>
bool WalkTrack(std::string_view file, const Chunk& chunk, int64_t* end_tick, size_t* broken_at,
               F&& on_event) {
  size_t p = chunk.begin;
  const size_t end = chunk.end;
  int64_t tick = 0;
  uint8_t running = 0;
  auto varlen = [&](uint32_t* v) {
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p >= end) return false;
      const auto c = static_cast<uint8_t>(file[p++]);
      *v = *v << 7 | (c & 0x7F);
      if ((c & 0x80) == 0) return true;
    }
    return false;  // more than four bytes
  };
  size_t event_at = p;
  auto broken = [&] {
    *broken_at = event_at;
    *end_tick = tick;
    return false;
  };
  while (p < end) {
    event_at = p;
    uint32_t delta;
    if (!varlen(&delta)) return broken();
    tick += delta;
    if (tick > kMaxTick) return broken();
    if (p >= end) return broken();
    uint8_t status = static_cast<uint8_t>(file[p]);
    if (status < 0x80) {
      if (running == 0) return broken();
      status = running;  // running status: the byte is data
    } else {
      ++p;
    }
    if (status < 0xF0) {
      running = status;
      const int n = (status & 0xE0) == 0xC0 ? 1 : 2;  // program and pressure: one byte
      if (end - p < static_cast<size_t>(n)) return broken();
      Event e{tick,
              status,
              static_cast<uint8_t>(file[p] & 0x7F),
              n == 2 ? static_cast<uint8_t>(file[p + 1] & 0x7F) : uint8_t{0},
              {}};
      p += static_cast<size_t>(n);
      on_event(e);
    } else if (status == 0xF0 || status == 0xF7) {  // sysex: passed over
      uint32_t length;
      if (!varlen(&length) || end - p < length) return broken();
      p += length;
    } else if (status == 0xFF) {
      if (p >= end) return broken();
      const auto type = static_cast<uint8_t>(file[p++]);
      uint32_t length;
      if (!varlen(&length) || end - p < length) return broken();
      const std::string_view data = file.substr(p, length);
      p += length;
      if (type == 0x2F) break;  // the end of the track
      on_event(Event{tick, 0xFF, type, 0, data});
    } else {
      return broken();  // system common and real-time bytes have no place in a file
    }
  }
  *end_tick = tick;
  return true;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The tempo map: from each change on, the time at its tick and the tempo.
struct TempoStep {
  int64_t tick;
  __int128 num;    // the time at the tick, in microseconds x division
  uint32_t tempo;  // microseconds a quarter
};

}  // namespace

bool LooksLikeMidi(std::string_view bytes) { return bytes.starts_with("MThd"); }

MelodyRead ReadMidi(std::string_view file, const MidiChoice& asked,
                    std::vector<MidiVoice>* listed) {
  MidiChoice choice = asked;
  MelodyRead out;
  if (file.size() < 14 || !LooksLikeMidi(file)) {
    out.error.text = "no MIDI header (MThd and 6 bytes)";
    return out;
  }
  const uint32_t header_length = Be(file, 4, 4);
  if (header_length < 6 || header_length > file.size() - 8) {
    out.error.text = "the MIDI header's length " + std::to_string(header_length) + " is broken";
    return out;
  }
  const uint32_t format = Be(file, 8, 2);
  const uint32_t division = Be(file, 12, 2);
  if (format > 2) {
    out.error.text = "MIDI format " + std::to_string(format) + " is none of 0, 1 and 2";
    return out;
  }
  // Time: seconds = num / den for the time counted in num.
  bool smpte = (division & 0x8000) != 0;
  int64_t den = 0;
  int64_t smpte_factor = 1;
  std::string timing;
  if (smpte) {
    const int fps = -static_cast<int8_t>(division >> 8);
    const uint32_t per_frame = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || per_frame == 0) {
      out.error.text = "the SMPTE division (" + std::to_string(fps) + " frames, " +
                       std::to_string(per_frame) + " ticks a frame) is broken";
      return out;
    }
    // 29 stands for the 29.97 frames a second of drop-frame NTSC.
    den = (fps == 29 ? 30000 : fps) * static_cast<int64_t>(per_frame);
    smpte_factor = fps == 29 ? 1001 : 1;
    timing = std::string(fps == 29 ? "29.97" : std::to_string(fps)) + " frames a second of " +
             std::to_string(per_frame) + " ticks";
  } else {
    if (division == 0) {
      out.error.text = "the division of 0 ticks a quarter note is broken";
      return out;
    }
    den = static_cast<int64_t>(division) * 1000000;
    timing = std::to_string(division) + " ticks a quarter note";
  }

  // The tracks.
  std::vector<Chunk> tracks;
  size_t p = 8 + header_length;
  while (file.size() - p >= 8) {
    const uint32_t length = Be(file, p + 4, 4);
    const bool is_track = file.substr(p, 4) == "MTrk";
    const size_t begin = p + 8;
    const bool cut = length > file.size() - begin;
    const size_t end = cut ? file.size() : begin + length;
    if (is_track) tracks.push_back({begin, end, cut});
    p = end;
  }
  if (tracks.empty()) {
    out.error.text = "the MIDI file holds no track";
    return out;
  }
  if (format == 2 && tracks.size() > 1) {
    out.warnings.push_back("MIDI format 2: only the first of " +
                           Plural(tracks.size(), "pattern", "patterns") + " is played");
    tracks.resize(1);
  }
  if (choice.track > static_cast<int>(tracks.size())) {
    out.error.text = "--track " + std::to_string(choice.track) + ": the file has " +
                     Plural(tracks.size(), "track", "tracks");
    return out;
  }

  // Pass 1: the notes of each channel and each voice, the tempo map, the
  // end. The voices' coverage counts windows of four quarters (SMPTE: of
  // two seconds).
  std::array<uint64_t, 17> notes_of{};  // by channel 1..16, of the tracks looked at
  uint64_t all_notes = 0;
  std::vector<std::pair<int64_t, uint32_t>> tempi;
  int64_t end_tick = 0;
  MidiVoiceCounter counter;
  const int64_t window = smpte ? den * 2 / smpte_factor : static_cast<int64_t>(division) * 4;
  for (size_t t = 0; t < tracks.size(); ++t) {
    const bool looked_at = choice.track == 0 || static_cast<int>(t) + 1 == choice.track;
    int64_t track_end = 0;
    size_t broken_at = 0;
    counter.StartTrack(static_cast<int>(t) + 1, window);
    const bool whole = WalkTrack(file, tracks[t], &track_end, &broken_at, [&](const Event& e) {
      const int ch = (e.status & 0x0F) + 1;
      if (e.status == 0xFF) {
        if (e.a == 0x51 && e.data.size() >= 3) tempi.push_back({e.tick, Be(e.data, 0, 3)});
        if (e.a == 0x03) counter.TrackName(e.data);
        if (e.a == 0x04) counter.InstrumentName(e.data);
      } else if ((e.status & 0xF0) == 0x90 && e.b > 0) {
        ++all_notes;
        if (looked_at) ++notes_of[ch];
        counter.NoteOn(ch, e.a, e.tick);
      } else if ((e.status & 0xF0) == 0x80 || (e.status & 0xF0) == 0x90) {
        counter.NoteOff(ch, e.a);
      } else if ((e.status & 0xF0) == 0xC0) {
        counter.Program(ch, e.a + 1);
      }
    });
    if (!whole) {
      out.warnings.push_back("track " + std::to_string(t + 1) + " is broken at byte " +
                             std::to_string(broken_at) + ": the rest of it is left out");
    } else if (tracks[t].cut) {
      out.warnings.push_back("track " + std::to_string(t + 1) +
                             " is cut short by the end of the file");
    }
    if (looked_at) end_tick = std::max(end_tick, track_end);
  }
  std::vector<MidiVoice> voices = counter.Finish(end_tick);
  // The voice: as asked for; else the tune, of the track asked for or of
  // all (a file of one track: of that one).
  int channel = choice.channel;
  std::string chosen_why;
  if (channel == 0) {
    std::vector<MidiVoice> among;
    for (const MidiVoice& v : voices) {
      if (choice.track == 0 || v.track == choice.track) among.push_back(v);
    }
    const int best = ChooseMidiVoice(&among);
    if (listed != nullptr) *listed = voices;
    if (best < 0) {
      out.error.text =
          std::string("the MIDI file holds no notes") + (choice.track != 0 ? " in that track" : "");
      return out;
    }
    const MidiVoice& v = among[static_cast<size_t>(best)];
    if (v.channel == kDrumChannel && choice.track == 0) {
      if (listed != nullptr) {
        for (MidiVoice& all : *listed) {
          for (const MidiVoice& a : among) {
            if (a.track == all.track && a.channel == all.channel) all.reason = a.reason;
          }
        }
      }
      out.error.text = "only the drums (channel 10) play: --channel 10 takes them";
      return out;
    }
    for (MidiVoice& all : voices) all.chosen = all.track == v.track && all.channel == v.channel;
    for (MidiVoice& all : voices) {
      for (const MidiVoice& a : among) {
        if (a.track == all.track && a.channel == all.channel)
          all.reason = a.reason, all.score = a.score;
      }
    }
    channel = v.channel;
    if (choice.track == 0 && tracks.size() > 1) choice.track = v.track;
    chosen_why = v.reason;
    notes_of = {};
    notes_of[channel] = v.notes;
  } else if (notes_of[channel] == 0) {
    out.error.text =
        "no notes on channel " + std::to_string(channel) +
        (choice.track != 0 ? " of track " + std::to_string(choice.track) : std::string());
    return out;
  } else {
    for (MidiVoice& v : voices) {
      v.chosen = v.channel == channel && (choice.track == 0 || v.track == choice.track);
    }
  }
  if (listed != nullptr) {
    *listed = std::move(voices);
    return out;
  }
  // The tempo map (an SMPTE file has none: its time is the ticks').
  std::stable_sort(tempi.begin(), tempi.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TempoStep> map{{0, 0, kDefaultTempo}};
  if (!smpte) {
    for (const auto& [tick, tempo] : tempi) {
      if (tempo == 0) continue;
      TempoStep& last = map.back();
      const __int128 num = last.num + static_cast<__int128>(tick - last.tick) * last.tempo;
      if (tick == last.tick) {
        last.tempo = tempo;
      } else {
        map.push_back({tick, num, tempo});
      }
    }
  }
  auto tick_of = [&](int64_t midi_tick) {
    if (smpte) return TickNearest(static_cast<__int128>(midi_tick) * smpte_factor, den);
    auto it = std::upper_bound(map.begin(), map.end(), midi_tick,
                               [](int64_t t, const TempoStep& s) { return t < s.tick; });
    const TempoStep& s = *(it - 1);
    return TickNearest(s.num + static_cast<__int128>(midi_tick - s.tick) * s.tempo, den);
  };

  // Pass 2: the chosen channel's notes, each off ending the oldest note of
  // its pitch that sounds.
  const auto wanted = static_cast<uint8_t>(channel - 1);
  std::array<std::deque<int64_t>, 128> open;
  for (size_t t = 0; t < tracks.size(); ++t) {
    if (choice.track != 0 && static_cast<int>(t) + 1 != choice.track) continue;
    int64_t track_end = 0;
    size_t broken_at = 0;
    WalkTrack(file, tracks[t], &track_end, &broken_at, [&](const Event& e) {
      if (e.status == 0xFF || (e.status & 0x0F) != wanted) return;
      const uint8_t kind = e.status & 0xF0;
      if (kind == 0x90 && e.b > 0) {
        open[e.a].push_back(e.tick);
      } else if ((kind == 0x80 || kind == 0x90) && !open[e.a].empty()) {
        out.melody.notes.push_back({open[e.a].front(), e.tick, e.a});
        open[e.a].pop_front();
      }
    });
    // A note still on at the track's end ends there.
    for (int pitch = 0; pitch < 128; ++pitch) {
      for (int64_t start : open[pitch]) out.melody.notes.push_back({start, track_end, pitch});
      open[pitch].clear();
    }
  }
  // From MIDI ticks to timer ticks, each start and end on its own.
  for (MelodyNote& n : out.melody.notes) {
    n.start = tick_of(n.start);
    n.end = tick_of(n.end);
  }
  out.melody.end = tick_of(end_tick);
  for (const TempoStep& step : map) {
    if (step.tick > 0) out.melody.tempo_ticks.push_back(tick_of(step.tick));
  }

  const uint64_t left_out = all_notes - notes_of[channel];
  if (left_out > 0) {
    // Asked for, the choice leaves them out by intent: a note, no warning.
    const bool asked_for = asked.channel != 0 || asked.track != 0;
    (asked_for ? out.notes : out.warnings)
        .push_back(Plural(left_out, "note", "notes") + " of other channels" +
                   (choice.track != 0 ? " and tracks" : "") + " left out: channel " +
                   std::to_string(channel) +
                   (choice.track != 0 ? " of track " + std::to_string(choice.track) : "") +
                   " plays (--voices lists them; --channel, --track choose)");
  }
  if (!chosen_why.empty() && voices.size() > 1) {
    out.notes.push_back("the tune is channel " + std::to_string(channel) +
                        (choice.track != 0 ? " of track " + std::to_string(choice.track) : "") +
                        ": " + chosen_why);
  }
  out.header.push_back("a MIDI file of format " + std::to_string(format) + ", " +
                       Plural(tracks.size(), "track", "tracks") + ", " + timing +
                       (smpte ? std::string()
                        : tempi.empty()
                            ? std::string(", no tempo: 120 a minute")
                            : ", " + Plural(tempi.size(), "tempo event", "tempo events")));
  out.header.push_back("channel " + std::to_string(channel) +
                       (choice.track != 0 ? " of track " + std::to_string(choice.track)
                                          : std::string(" of every track")) +
                       ": " + Plural(notes_of[channel], "note", "notes"));
  return out;
}

std::vector<MidiVoice> ListMidiVoices(std::string_view bytes, std::string* error) {
  std::vector<MidiVoice> voices;
  const MelodyRead read = ReadMidi(bytes, {}, &voices);
  if (error != nullptr) *error = read.error.text;
  return voices;
}
