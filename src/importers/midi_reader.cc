#include "importers/midi_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>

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

// One track read an event at a time: Next() gives its events in order and
// false at its end (its end-of-track event, the end of its bytes) or at a
// break (a length past its end, a byte that begins no event), with
// broken_at() the break's offset in the file and end_tick() the tick there.
class TrackWalk {
 public:
  TrackWalk(std::string_view file, const Chunk& chunk)
      : file_(file), p_(chunk.begin), end_(chunk.end) {}

  [[gnu::always_inline]] bool Next(Event* e) {
    while (p_ < end_) {
      event_at_ = p_;
      uint32_t delta;
      if (!Varlen(&delta)) return Broken();
      tick_ += delta;
      if (tick_ > kMaxTick) return Broken();
      if (p_ >= end_) return Broken();
      uint8_t status = static_cast<uint8_t>(file_[p_]);
      if (status < 0x80) {
        if (running_ == 0) return Broken();
        status = running_;  // running status: the byte is data
      } else {
        ++p_;
      }
      if (status < 0xF0) {
        running_ = status;
        const int n = (status & 0xE0) == 0xC0 ? 1 : 2;  // program and pressure: one byte
        if (end_ - p_ < static_cast<size_t>(n)) return Broken();
        *e = Event{tick_,
                   status,
                   static_cast<uint8_t>(file_[p_] & 0x7F),
                   n == 2 ? static_cast<uint8_t>(file_[p_ + 1] & 0x7F) : uint8_t{0},
                   {}};
        p_ += static_cast<size_t>(n);
        return true;
      }
      if (status == 0xF0 || status == 0xF7) {  // sysex: passed over
        uint32_t length;
        if (!Varlen(&length) || end_ - p_ < length) return Broken();
        p_ += length;
      } else if (status == 0xFF) {
        if (p_ >= end_) return Broken();
        const auto type = static_cast<uint8_t>(file_[p_++]);
        uint32_t length;
        if (!Varlen(&length) || end_ - p_ < length) return Broken();
        const std::string_view data = file_.substr(p_, length);
        p_ += length;
        if (type == 0x2F) break;  // the end of the track
        *e = Event{tick_, 0xFF, type, 0, data};
        return true;
      } else {
        return Broken();  // system common and real-time bytes have no place in a file
      }
    }
    p_ = end_;
    return false;
  }

  bool broken() const { return broken_; }
  size_t broken_at() const { return event_at_; }
  int64_t end_tick() const { return tick_; }

 private:
  [[gnu::always_inline]] bool Varlen(uint32_t* v) {
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ >= end_) return false;
      const auto c = static_cast<uint8_t>(file_[p_++]);
      *v = *v << 7 | (c & 0x7F);
      if ((c & 0x80) == 0) return true;
    }
    return false;  // more than four bytes
  }
  bool Broken() {
    broken_ = true;
    p_ = end_;
    return false;
  }

  std::string_view file_;
  size_t p_, end_;
  size_t event_at_ = 0;
  int64_t tick_ = 0;
  uint8_t running_ = 0;
  bool broken_ = false;
};

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The tempo map: from each change on, the time at its tick and the tempo,
// built from the changes in the order of their ticks. An SMPTE file has
// none: its time is the ticks' (times 1001 for 29.97 frames a second).
class TempoMap {
 public:
  TempoMap(bool smpte, int64_t smpte_factor) : smpte_(smpte), smpte_factor_(smpte_factor) {}

  // A change at a tick at or after every earlier change's.
  void Add(int64_t tick, uint32_t tempo) {
    if (smpte_ || tempo == 0) return;
    Step& last = steps_.back();
    if (tick == last.tick) {
      last.tempo = tempo;
    } else {
      steps_.push_back({tick, TimeAfter(last, tick), tempo});
    }
  }

  // The time at a tick: microseconds x division (SMPTE: ticks x factor).
  __int128 Time(int64_t tick) const {
    if (smpte_) return static_cast<__int128>(tick) * smpte_factor_;
    auto it = std::upper_bound(steps_.begin(), steps_.end(), tick,
                               [](int64_t t, const Step& s) { return t < s.tick; });
    return TimeAfter(*(it - 1), tick);
  }
  // The same for a tick at or after the last change's.
  __int128 TimeFromLast(int64_t tick) const {
    return smpte_ ? static_cast<__int128>(tick) * smpte_factor_ : TimeAfter(steps_.back(), tick);
  }

 private:
  struct Step {
    int64_t tick;
    __int128 num;    // the time at the tick
    uint32_t tempo;  // microseconds a quarter
  };
  static __int128 TimeAfter(const Step& s, int64_t tick) {
    return s.num + static_cast<__int128>(tick - s.tick) * s.tempo;
  }

  bool smpte_;
  int64_t smpte_factor_;
  std::vector<Step> steps_{{0, 0, kDefaultTempo}};
};

// How the reading of a track ended, for its warning.
struct TrackEnd {
  enum Kind : uint8_t { kWhole, kBroken, kCutShort } kind = kWhole;
  size_t broken_at = 0;
};

std::string TrackEndText(size_t track, const TrackEnd& end) {
  return end.kind == TrackEnd::kBroken
             ? "track " + std::to_string(track + 1) + " is broken at byte " +
                   std::to_string(end.broken_at)
             : "track " + std::to_string(track + 1) + " is cut short by the end of the file";
}

// The broken tracks' warnings: the first few each on its own, the rest
// summed up (a file of broken tracks would otherwise say so as often).
constexpr size_t kTrackWarningsShown = 3;

void WarnTrackEnds(const std::vector<TrackEnd>& ends, std::vector<std::string>* warnings) {
  size_t shown = 0, more = 0;
  for (size_t t = 0; t < ends.size(); ++t) {
    if (ends[t].kind == TrackEnd::kWhole) continue;
    if (shown == kTrackWarningsShown) {
      ++more;
      continue;
    }
    ++shown;
    warnings->push_back(TrackEndText(t, ends[t]) +
                        (ends[t].kind == TrackEnd::kBroken ? ": the rest of it is left out" : ""));
  }
  if (more > 0) {
    warnings->push_back(Plural(more, "more track", "more tracks") +
                        " broken or cut short: the rest of each is left out");
  }
}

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

  // Pass 1: the notes of each channel, the tempo map, the end. With a cut
  // the tracks are read side by side in the order of their ticks, so the
  // tempo map is whole at every tick reached, and only up to stop_tick, the
  // first tick whose time rounds to the cut or later: the notes from there on
  // would all be cut.
  std::array<uint64_t, 17> notes_of{};  // by channel 1..16, of the tracks looked at
  uint64_t all_notes = 0;
  uint64_t tempo_events = 0;
  TempoMap map(smpte, smpte_factor);
  int64_t end_tick = 0;
  int64_t stop_tick = -1;  // -1: every track read to its end
  std::vector<TrackEnd> ends(tracks.size());
  auto looked_at = [&](size_t t) {
    return choice.track == 0 || static_cast<int>(t) + 1 == choice.track;
  };
  // The voices (a channel of a track) for the choice of the tune and the
  // listing; their coverage counts windows of four quarters (SMPTE: of two
  // seconds).
  MidiVoiceCounter counter(smpte ? den * 2 / smpte_factor : static_cast<int64_t>(division) * 4);
  std::vector<int64_t> tempo_change_ticks;
  auto count = [&](size_t t, const Event& e) {
    const int track = static_cast<int>(t) + 1;
    const int ch = (e.status & 0x0F) + 1;
    if ((e.status & 0xF0) == 0x90 && e.b > 0) {
      ++all_notes;
      if (looked_at(t)) ++notes_of[ch];
      counter.NoteOn(track, ch, e.a, e.tick);
    } else if (e.status == 0xFF) {
      if (e.a == 0x03) counter.TrackName(track, e.data);
      if (e.a == 0x04) counter.InstrumentName(track, e.data);
    } else if ((e.status & 0xF0) == 0x80 || (e.status & 0xF0) == 0x90) {
      counter.NoteOff(track, ch, e.a);
    } else if ((e.status & 0xF0) == 0xC0) {
      counter.Program(track, ch, e.a + 1);
    }
  };
  auto is_tempo = [](const Event& e) {
    return e.status == 0xFF && e.a == 0x51 && e.data.size() >= 3;
  };
  auto finish = [&](size_t t, const TrackWalk& walk) {
    if (walk.broken()) {
      ends[t] = {TrackEnd::kBroken, walk.broken_at()};
    } else if (tracks[t].cut) {
      ends[t] = {TrackEnd::kCutShort, 0};
    }
    if (looked_at(t)) end_tick = std::max(end_tick, walk.end_tick());
  };
  if (choice.cut_tick < 0) {
    std::vector<std::pair<int64_t, uint32_t>> tempi;
    for (size_t t = 0; t < tracks.size(); ++t) {
      TrackWalk walk(file, tracks[t]);
      Event e;
      while (walk.Next(&e)) {
        if (is_tempo(e)) tempi.push_back({e.tick, Be(e.data, 0, 3)});
        count(t, e);
      }
      finish(t, walk);
    }
    // Each track's changes are in order: the sort keeps the order of the
    // tracks at one tick.
    std::stable_sort(tempi.begin(), tempi.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [tick, tempo] : tempi) {
      map.Add(tick, tempo);
      tempo_change_ticks.push_back(tick);
    }
    tempo_events = tempi.size();
  } else {
    // The next event of each track, the earliest first (at one tick, the
    // earlier track's).
    std::vector<TrackWalk> walks;
    walks.reserve(tracks.size());
    std::vector<Event> next(tracks.size());
    using Due = std::pair<int64_t, size_t>;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
    for (size_t t = 0; t < tracks.size(); ++t) {
      walks.emplace_back(file, tracks[t]);
      if (walks[t].Next(&next[t])) {
        due.push({next[t].tick, t});
      } else {
        finish(t, walks[t]);
      }
    }
    int64_t checked = -1;
    while (!due.empty()) {
      const auto [tick, t] = due.top();
      if (tick != checked) {
        checked = tick;
        if (TickNearest(map.TimeFromLast(tick), den) >= choice.cut_tick) {
          stop_tick = tick;
          break;
        }
      }
      due.pop();
      const Event& e = next[t];
      if (is_tempo(e)) {
        ++tempo_events;
        map.Add(e.tick, Be(e.data, 0, 3));
        tempo_change_ticks.push_back(e.tick);
      }
      count(t, e);
      if (walks[t].Next(&next[t])) {
        due.push({next[t].tick, t});
      } else {
        finish(t, walks[t]);
      }
    }
    // A track not read to its end goes on past the cut.
    for (; !due.empty(); due.pop()) {
      const size_t t = due.top().second;
      if (tracks[t].cut) ends[t] = {TrackEnd::kCutShort, 0};
      if (looked_at(t)) end_tick = std::max(end_tick, stop_tick);
    }
  }
  WarnTrackEnds(ends, &out.warnings);
  if (stop_tick >= 0) {
    out.notes.push_back("the tune is cut at " + std::to_string(choice.cut_tick) +
                        " ticks (--seconds): the MIDI file is read no further");
  }
  // Cut before the voice's first note: no notes to play, as the cut says.
  uint64_t voiced = 0;  // the notes the voice may be chosen from
  for (int c = 1; c <= 16; ++c) {
    if (choice.channel == 0 ? c != kDrumChannel : c == choice.channel) voiced += notes_of[c];
  }
  if (stop_tick >= 0 && voiced == 0) return out;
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
    for (MidiVoice& v : voices) {
      for (const MidiVoice& a : among) {
        if (a.track == v.track && a.channel == v.channel) v.reason = a.reason, v.score = a.score;
      }
    }
    const bool drums_only = best >= 0 && among[static_cast<size_t>(best)].channel == kDrumChannel;
    if (best >= 0 && !drums_only) {
      const MidiVoice& v = among[static_cast<size_t>(best)];
      for (MidiVoice& all : voices) all.chosen = all.track == v.track && all.channel == v.channel;
    }
    if (listed != nullptr) *listed = voices;
    if (best < 0 || drums_only) {
      out.error.text = drums_only ? "only the drums (channel 10) play: --channel 10 takes them"
                                  : std::string("the MIDI file holds no notes") +
                                        (choice.track != 0 ? " in that track" : "");
      // What broke may be why.
      for (size_t t = 0; t < tracks.size(); ++t) {
        if (looked_at(t) && ends[t].kind == TrackEnd::kBroken) {
          out.error.text += ": " + TrackEndText(t, ends[t]);
          break;
        }
      }
      return out;
    }
    const MidiVoice& v = among[static_cast<size_t>(best)];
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
  auto tick_of = [&](int64_t midi_tick) { return TickNearest(map.Time(midi_tick), den); };

  // Pass 2: the chosen channel's notes, each off ending the oldest note of
  // its pitch that sounds; up to stop_tick.
  const auto wanted = static_cast<uint8_t>(channel - 1);
  std::array<std::deque<int64_t>, 128> open;
  size_t sounding = 0;  // the notes in `open`
  out.melody.notes.reserve(notes_of[channel]);
  for (size_t t = 0; t < tracks.size(); ++t) {
    if (!looked_at(t)) continue;
    TrackWalk walk(file, tracks[t]);
    Event e;
    int64_t track_end = -1;
    while (walk.Next(&e)) {
      if (stop_tick >= 0 && e.tick >= stop_tick) {
        track_end = stop_tick;
        break;
      }
      if (e.status == 0xFF || (e.status & 0x0F) != wanted) continue;
      const uint8_t kind = e.status & 0xF0;
      if (kind == 0x90 && e.b > 0) {
        open[e.a].push_back(e.tick);
        ++sounding;
      } else if ((kind == 0x80 || kind == 0x90) && !open[e.a].empty()) {
        out.melody.notes.push_back({open[e.a].front(), e.tick, e.a});
        open[e.a].pop_front();
        --sounding;
      }
    }
    if (track_end < 0) track_end = walk.end_tick();
    // A note still on at the track's end ends there.
    for (int pitch = 0; sounding > 0 && pitch < 128; ++pitch) {
      sounding -= open[pitch].size();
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
  for (const int64_t tick : tempo_change_ticks) {
    if (tick > 0) out.melody.tempo_ticks.push_back(tick_of(tick));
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
                        : tempo_events == 0
                            ? std::string(", no tempo: 120 a minute")
                            : ", " + Plural(tempo_events, "tempo event", "tempo events")));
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
