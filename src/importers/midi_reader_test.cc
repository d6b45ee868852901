#include "importers/midi_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "importers/melody.h"
#include "importers/melody_shown_test.h"
#include "platform/pc/speaker.h"
#include "writers/midi_writer.h"

namespace {

// A file of the MIDI export, read back: the notes at the ticks of the tones.
std::string ExportedFile() {
  MidiTrackWriter w("T");
  w.Tone(0, platform::DivisorForHz(439));  // note 69
  w.Tone(3, 0);
  w.Tone(5, platform::DivisorForHz(261));  // note 60
  w.Tone(9, platform::DivisorForHz(261));  // struck again
  return w.Finish(100000);
}

TEST(MidiReaderTest, TheExportReadBack) {
  const MelodyRead r = ReadMidi(ExportedFile(), {});
  EXPECT_EQ(r.error.text, "");
  EXPECT_EQ(Shown(r), "69 0-3, 60 5-9, 60 9-100000, end 100000");
  EXPECT_TRUE(r.warnings.empty());
}

// The header and the bytes around the events, by hand.
std::string File(std::string_view header_rest, std::string_view track) {
  std::string f("MThd\0\0\0\6", 8);
  f += header_rest;
  f += "MTrk";
  for (int shift = 24; shift >= 0; shift -= 8) f += static_cast<char>(track.size() >> shift);
  f += track;
  return f;
}
const std::string_view kFormat0At96("\0\0\0\1\0\x60", 6);  // 96 a quarter, 120 a minute

TEST(MidiReaderTest, EventsPassedOverAndRunningStatus) {
  // Sysex and a text meta event after the note-on; its running status goes
  // on after them (a velocity of 0: the off).
  const std::string track(
      "\0\x90\x3C\x40"
      "\0\xF0\x03\x7E\x7F\xF7"
      "\0\xFF\x01\x02hi"
      "\x30\x3C\x00"
      "\0\xFF\x2F\0",
      23);
  const MelodyRead r = ReadMidi(File(kFormat0At96, track), {});
  EXPECT_EQ(r.error.text, "");
  EXPECT_TRUE(r.warnings.empty());
  // 48 MIDI ticks at 96 a quarter and 120 a minute: 0.25 s, 4.55 timer ticks.
  EXPECT_EQ(Shown(r), "60 0-5, end 5");
}

// Any prefix of a file and any byte changed: an error or some notes, never a
// crash (the fuzzer goes much further).
TEST(MidiReaderTest, EveryPrefixAndEveryByteFlipped) {
  const std::string file = ExportedFile();
  for (size_t n = 0; n <= file.size(); ++n) ReadMidi(file.substr(0, n), {});
  for (size_t i = 0; i < file.size(); ++i) {
    std::string f = file;
    f[i] = static_cast<char>(f[i] ^ 0xFF);
    ReadMidi(f, {});
  }
}

TEST(MidiReaderTest, FormatTwoPlaysItsFirstPattern) {
  std::string f = ExportedFile();
  f[9] = 2;  // format 2
  f[11] = 2;
  const std::string track = f.substr(14);
  f += track;
  const MelodyRead r = ReadMidi(f, {});
  EXPECT_EQ(Shown(r), "69 0-3, 60 5-9, 60 9-100000, end 100000");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "MIDI format 2: only the first of 2 patterns is played");
}

TEST(MidiReaderTest, Refused) {
  struct Case {
    std::string bytes;
    MidiChoice choice;
    const char* error;
  } cases[] = {
      {"MThd", {}, "no MIDI header (MThd and 6 bytes)"},
      {std::string("MThd\0\0\0\x7F\0\0\0\1\0\x60", 14),
       {},
       "the MIDI header's length 127 is broken"},
      {std::string("MThd\0\0\0\6\0\0\0\1\xE1\x28", 14),
       {},
       "the SMPTE division (31 frames, 40 ticks a frame) is broken"},
      {ExportedFile(), {.channel = 2}, "no notes on channel 2"},
      {ExportedFile(), {.track = 2}, "--track 2: the file has 1 track"},
      {File(kFormat0At96, std::string("\0\x99\x3C\x40\x10\x89\x3C\x40", 8)),
       {},
       "only the drums (channel 10) play: --channel 10 takes them"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadMidi(c.bytes, c.choice).error.text, c.error) << c.error;
  }
}

// A format 1 file at 96 a quarter of the tracks given.
std::string Format1(const std::vector<std::string>& tracks) {
  std::string f("MThd\0\0\0\6\0\1\0", 11);
  f += static_cast<char>(tracks.size());
  f += std::string("\0\x60", 2);
  for (const std::string& track : tracks) {
    f += "MTrk";
    for (int shift = 24; shift >= 0; shift -= 8) f += static_cast<char>(track.size() >> shift);
    f += track;
  }
  return f;
}

// What the tune's cut makes of a melody read whole: the notes that start
// before it, ended there at the latest.
std::string CutShown(MelodyRead r, int64_t cut) {
  std::vector<MelodyNote> kept;
  for (MelodyNote n : r.melody.notes) {
    if (n.start >= cut) continue;
    n.end = std::min(n.end, cut);
    kept.push_back(n);
  }
  std::sort(kept.begin(), kept.end(), [](const MelodyNote& a, const MelodyNote& b) {
    return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
  });
  r.melody.notes = kept;
  r.melody.end = std::min(r.melody.end, cut);
  return Shown(r);
}

// Read up to a cut, a file gives the notes the cut keeps of the whole: the
// tempo changes of every track count (here the second track's slows the
// first track's notes), a note sounding over the cut ends there, and a
// track read only in part says nothing of what lies past the cut.
TEST(MidiReaderTest, ReadUpToTheCutKeepsWhatTheCutKeeps) {
  const std::string tempo_track(
      "\0\xFF\x51\x03\x07\xA1\x20"        // 500000 us a quarter
      "\x60\xFF\x51\x03\x0F\x42\x40"      // a quarter later: 1000000
      "\x81\x40\xFF\x51\x03\x03\xD0\x90"  // two quarters later: 250000
      "\0\xFF\x2F\0",
      27);
  std::string notes;
  for (int i = 0; i < 12; ++i) {
    notes += std::string("\0\x90", 2) + static_cast<char>(60 + i) + '\x40';
    notes += std::string("\x50\x80", 2) + static_cast<char>(60 + i) + '\0';
    notes += std::string("\x10\x91\x30\x40\x20\x81\x30\0", 8);  // a second channel
  }
  notes += std::string("\0\x90\x48\x40\x40\xFF\x2F\0", 8);  // on at the end
  for (const std::string& file :
       {Format1({tempo_track, notes}), Format1({notes, tempo_track}), ExportedFile()}) {
    const MelodyRead whole = ReadMidi(file, {});
    ASSERT_EQ(whole.error.text, "");
    const int64_t step = std::max<int64_t>(1, whole.melody.end / 300);
    for (int64_t cut = 1; cut <= whole.melody.end + 2; cut += step) {
      MidiChoice choice;
      choice.cut_tick = cut;
      const MelodyRead part = ReadMidi(file, choice);
      ASSERT_EQ(part.error.text, "") << cut;
      EXPECT_EQ(CutShown(part, cut), CutShown(whole, cut)) << "cut at " << cut;
    }
  }
}

TEST(MidiReaderTest, BrokenTracksSaid) {
  const std::string broken("\0\x90\x3C\x40\x10\xF4", 6);  // F4 begins no event
  const std::string whole("\0\x90\x3C\x40\x10\x80\x3C\0\0\xFF\x2F\0", 12);
  // The only track broken before its first note: the error says so.
  EXPECT_EQ(ReadMidi(Format1({std::string("\x10\xF4", 2)}), {}).error.text,
            "the MIDI file holds no notes: track 1 is broken at byte 22");
  // Many broken tracks: the first few each, then their number.
  std::vector<std::string> tracks(10, broken);
  tracks.push_back(whole);
  const MelodyRead r = ReadMidi(Format1(tracks), {});
  EXPECT_EQ(r.error.text, "");
  const std::vector<std::string> expected = {
      "track 1 is broken at byte 26: the rest of it is left out",
      "track 2 is broken at byte 40: the rest of it is left out",
      "track 3 is broken at byte 54: the rest of it is left out",
      "7 more tracks broken or cut short: the rest of each is left out",
  };
  EXPECT_EQ(std::vector<std::string>(r.warnings.begin(), r.warnings.begin() + 4), expected);
}

// A format 1 file of tracks built note by note: each track a name (or
// none), a channel, a program (0: none) and notes of (pitch, ticks at 96 a
// quarter), chords where a note of 0 ticks stands before another.
struct TrackSpec {
  std::string name;
  int channel;  // 1..16
  int program;  // 1..128, 0: none
  std::vector<std::pair<int, int>> notes;
};
std::string VoicesFile(const std::vector<TrackSpec>& specs) {
  auto varlen = [](uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while ((v >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
  };
  auto chunk = [](std::string_view type, const std::string& data) {
    std::string c(type);
    for (int shift = 24; shift >= 0; shift -= 8) c += static_cast<char>(data.size() >> shift);
    return c + data;
  };
  std::string file = chunk("MThd", std::string("\0\1\0", 3) + static_cast<char>(specs.size()) +
                                       std::string("\0\x60", 2));
  for (const TrackSpec& t : specs) {
    std::string d;
    if (!t.name.empty()) d += std::string("\0\xFF\x03", 3) + varlen(t.name.size()) + t.name;
    const char ch = static_cast<char>(t.channel - 1);
    if (t.program > 0)
      d += std::string("\0", 1) + static_cast<char>(0xC0 | ch) + static_cast<char>(t.program - 1);
    // A chord: notes of 0 ticks sound with the next; every note ends at once.
    std::vector<int> chord;
    for (const auto& [pitch, ticks] : t.notes) {
      chord.push_back(pitch);
      if (ticks == 0) continue;
      for (int p : chord)
        d += std::string("\0", 1) + static_cast<char>(0x90 | ch) + static_cast<char>(p) + '\x50';
      bool first = true;
      for (int p : chord) {
        d += varlen(first ? static_cast<uint32_t>(ticks) : 0) + static_cast<char>(0x80 | ch) +
             static_cast<char>(p) + '\0';
        first = false;
      }
      chord.clear();
    }
    d += std::string("\0\xFF\x2F\0", 4);
    file += chunk("MTrk", d);
  }
  return file;
}

// The tune: a voice named so, else the melodic voice by its notes (higher,
// fewer at once, all through), never the drums, bass or pads by choice.
TEST(MidiVoicesTest, TheTuneIsChosen) {
  const std::vector<std::pair<int, int>> tune = {{72, 48}, {74, 48}, {76, 96}, {72, 96}};
  std::vector<std::pair<int, int>> arpeggio;  // many notes, higher still
  for (int i = 0; i < 24; ++i) arpeggio.push_back({76 + (i % 3) * 4, 12});
  std::vector<std::pair<int, int>> strums;  // chords of three above the tune
  for (int i = 0; i < 4; ++i) strums.insert(strums.end(), {{79, 0}, {83, 0}, {86, 72}});
  const std::vector<std::pair<int, int>> bass = {{36, 24}, {43, 24}, {36, 24}, {43, 24}, {36, 24},
                                                 {43, 24}, {36, 24}, {43, 24}, {36, 96}};
  struct Case {
    std::vector<TrackSpec> tracks;
    int track, channel;
    const char* why;  // the start of its reason
  } cases[] = {
      // Named: a right hand beats an arpeggio above it.
      {{{"Left Hand", 1, 1, arpeggio}, {"Right Hand", 1, 1, tune}}, 2, 1, "named 'Right Hand'"},
      // Unnamed: a strummed guitar above the tune loses by its chords.
      {{{"", 1, 26, strums}, {"", 2, 74, tune}}, 2, 2, "mean pitch 73.5"},
      // The bass has the most notes; a pad is higher: neither by choice.
      {{{"", 1, 34, bass}, {"", 2, 90, {{96, 384}}}, {"", 3, 57, tune}}, 3, 3, "mean pitch"},
      // The drums only when nothing else plays.
      {{{"", 10, 0, arpeggio}, {"", 4, 0, {{60, 384}}}}, 2, 4, "mean pitch 60.0"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::vector<MidiVoice> voices = ListMidiVoices(VoicesFile(c.tracks), &error);
    EXPECT_EQ(error, "");
    int chosen = 0;
    for (const MidiVoice& v : voices) {
      if (!v.chosen) continue;
      ++chosen;
      EXPECT_EQ(v.track, c.track) << v.reason;
      EXPECT_EQ(v.channel, c.channel) << v.reason;
      EXPECT_TRUE(v.reason.starts_with(c.why)) << v.reason;
    }
    EXPECT_EQ(chosen, 1);
    // The import plays that voice alone and says why.
    const MelodyRead r = ReadMidi(VoicesFile(c.tracks), {});
    ASSERT_TRUE(r.ok()) << r.error.text;
    ASSERT_FALSE(r.notes.empty());
    EXPECT_NE(r.notes.back().find("the tune is channel " + std::to_string(c.channel) +
                                  " of track " + std::to_string(c.track)),
              std::string::npos)
        << r.notes.back();
  }
}

TEST(MidiVoicesTest, TheListing) {
  std::vector<std::pair<int, int>> chords = {{60, 0}, {64, 0}, {67, 96}, {62, 96}};
  const std::vector<MidiVoice> voices = ListMidiVoices(
      VoicesFile({{"Piano", 1, 1, chords}, {"Flute \x01", 2, 74, {{72, 96}, {79, 96}}}}));
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].most_at_once, 3);
  EXPECT_EQ(voices[0].notes, 4u);
  EXPECT_EQ(voices[0].lowest, 60);
  EXPECT_EQ(voices[0].highest, 67);
  EXPECT_EQ(voices[1].name, "Flute ?");  // a control byte shown as "?"
  EXPECT_TRUE(voices[1].chosen);
  EXPECT_EQ(
      MidiVoicesText(voices),
      "track channel  notes  range     at-once  program                   name\n"
      "    1       1      4  C4-G4           3  1 Acoustic Grand Piano    Piano\n"
      "    2       2      2  C5-G5           1  74 Flute                  Flute ?  <- the tune\n");
}

// Asked for, the voice leaves the others out by intent: a note, so that
// -Werror passes.
TEST(MidiVoicesTest, AVoiceAskedForLeavesTheOthersOutWithANote) {
  const std::string f = VoicesFile({{"", 1, 1, {{60, 96}}}, {"", 2, 1, {{72, 96}}}});
  const MelodyRead r = ReadMidi(f, {.channel = 1});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.warnings.empty());
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0],
            "1 note of other channels left out: channel 1 plays (--voices lists them; --channel, "
            "--track choose)");
  const MelodyRead by_default = ReadMidi(f, {});
  ASSERT_EQ(by_default.warnings.size(), 1u);
}

}  // namespace
