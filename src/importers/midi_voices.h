// The voices of a MIDI file and the choice of the one that is the tune.
//
// A voice is one channel of one track (a format 0 file's track holds every
// channel). The reader counts, for each, its notes, their range and mean, the
// most that sound at once and how much of the tune's time they cover, with
// the names the file gives it (the track's name, the instrument's) and its
// General MIDI program. The melody is the voice a musician would call the
// tune: a name that says so (melody, solo, lead, vocal, voice, right hand,
// theme) counts most, the drums (channel 10), bass, pads, percussion and
// effects are never chosen while another voice plays, and among the rest the
// notes decide: a higher mean pitch, fewer notes at once and notes through
// the whole tune. The score and its reasons are kept, so the log and the
// listing can say why.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct MidiVoice {
  int track = 0;     // 1..
  int channel = 0;   // 1..16
  std::string name;  // the track's name, else its instrument's; may be empty
  int program = -1;  // the General MIDI program 1..128 of its first program change; -1: none
  uint64_t notes = 0;
  int lowest = 127, highest = 0;  // MIDI note numbers
  double mean_pitch = 0;
  int most_at_once = 0;
  double chordiness = 1;  // notes sounding at once, on average over its note starts
  double coverage = 0;    // the part of the tune's time windows in which it plays, 0..1
  double score = 0;
  std::string reason;  // why the choice took it or passed it over
  bool chosen = false;
};

/// The General MIDI name of a program 1..128 ("Acoustic Grand Piano").
std::string_view GeneralMidiName(int program);

/// Counts the notes of the voices as the events of the tracks come, in any
/// order of tracks (each track's own in order). A voice is kept from its
/// first event on, so memory follows the voices a file has.
class MidiVoiceCounter {
 public:
  /// window_ticks: the length of the time windows the coverage counts (in
  /// the file's ticks).
  explicit MidiVoiceCounter(int64_t window_ticks)
      : window_ticks_(window_ticks > 0 ? window_ticks : 1) {}
  void TrackName(int track, std::string_view name);
  void InstrumentName(int track, std::string_view name);
  void Program(int track, int channel, int program);
  void NoteOn(int track, int channel, int pitch, int64_t tick);
  void NoteOff(int track, int channel, int pitch);
  /// The voices of notes in the order of their tracks and channels, with
  /// the tune's last tick.
  std::vector<MidiVoice> Finish(int64_t end_tick);

 private:
  struct Open {
    MidiVoice voice;
    int sounding = 0;
    double pitch_sum = 0, at_once_sum = 0;
    std::array<int, 128> count{};
    std::vector<int64_t> windows;  // the windows it plays in
  };
  Open& Voice(int track, int channel);
  std::map<std::pair<int, int>, Open> open_;
  std::map<int, std::pair<std::string, std::string>> names_;  // track and instrument, by track
  int64_t window_ticks_;
};

/// Scores the voices and marks the one to play (skip_drums: channel 10 is
/// never taken while another voice has notes). Returns its index, -1 when
/// none has notes.
int ChooseMidiVoice(std::vector<MidiVoice>* voices);

/// The listing of --voices: one line a voice, the chosen one marked.
std::string MidiVoicesText(const std::vector<MidiVoice>& voices);
