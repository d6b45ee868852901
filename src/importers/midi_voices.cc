#include "importers/midi_voices.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/pc/cp437.h"

namespace {

constexpr int kDrumChannel = 10;  // as MIDI counts channels, 1..16

// The General MIDI level 1 programs, 1..128.
constexpr std::string_view kGeneralMidi[128] = {"Acoustic Grand Piano",
                                                "Bright Acoustic Piano",
                                                "Electric Grand Piano",
                                                "Honky-tonk Piano",
                                                "Electric Piano 1",
                                                "Electric Piano 2",
                                                "Harpsichord",
                                                "Clavi",
                                                "Celesta",
                                                "Glockenspiel",
                                                "Music Box",
                                                "Vibraphone",
                                                "Marimba",
                                                "Xylophone",
                                                "Tubular Bells",
                                                "Dulcimer",
                                                "Drawbar Organ",
                                                "Percussive Organ",
                                                "Rock Organ",
                                                "Church Organ",
                                                "Reed Organ",
                                                "Accordion",
                                                "Harmonica",
                                                "Tango Accordion",
                                                "Acoustic Guitar (nylon)",
                                                "Acoustic Guitar (steel)",
                                                "Electric Guitar (jazz)",
                                                "Electric Guitar (clean)",
                                                "Electric Guitar (muted)",
                                                "Overdriven Guitar",
                                                "Distortion Guitar",
                                                "Guitar Harmonics",
                                                "Acoustic Bass",
                                                "Electric Bass (finger)",
                                                "Electric Bass (pick)",
                                                "Fretless Bass",
                                                "Slap Bass 1",
                                                "Slap Bass 2",
                                                "Synth Bass 1",
                                                "Synth Bass 2",
                                                "Violin",
                                                "Viola",
                                                "Cello",
                                                "Contrabass",
                                                "Tremolo Strings",
                                                "Pizzicato Strings",
                                                "Orchestral Harp",
                                                "Timpani",
                                                "String Ensemble 1",
                                                "String Ensemble 2",
                                                "Synth Strings 1",
                                                "Synth Strings 2",
                                                "Choir Aahs",
                                                "Voice Oohs",
                                                "Synth Voice",
                                                "Orchestra Hit",
                                                "Trumpet",
                                                "Trombone",
                                                "Tuba",
                                                "Muted Trumpet",
                                                "French Horn",
                                                "Brass Section",
                                                "Synth Brass 1",
                                                "Synth Brass 2",
                                                "Soprano Sax",
                                                "Alto Sax",
                                                "Tenor Sax",
                                                "Baritone Sax",
                                                "Oboe",
                                                "English Horn",
                                                "Bassoon",
                                                "Clarinet",
                                                "Piccolo",
                                                "Flute",
                                                "Recorder",
                                                "Pan Flute",
                                                "Blown Bottle",
                                                "Shakuhachi",
                                                "Whistle",
                                                "Ocarina",
                                                "Lead 1 (square)",
                                                "Lead 2 (sawtooth)",
                                                "Lead 3 (calliope)",
                                                "Lead 4 (chiff)",
                                                "Lead 5 (charang)",
                                                "Lead 6 (voice)",
                                                "Lead 7 (fifths)",
                                                "Lead 8 (bass + lead)",
                                                "Pad 1 (new age)",
                                                "Pad 2 (warm)",
                                                "Pad 3 (polysynth)",
                                                "Pad 4 (choir)",
                                                "Pad 5 (bowed)",
                                                "Pad 6 (metallic)",
                                                "Pad 7 (halo)",
                                                "Pad 8 (sweep)",
                                                "FX 1 (rain)",
                                                "FX 2 (soundtrack)",
                                                "FX 3 (crystal)",
                                                "FX 4 (atmosphere)",
                                                "FX 5 (brightness)",
                                                "FX 6 (goblins)",
                                                "FX 7 (echoes)",
                                                "FX 8 (sci-fi)",
                                                "Sitar",
                                                "Banjo",
                                                "Shamisen",
                                                "Koto",
                                                "Kalimba",
                                                "Bag pipe",
                                                "Fiddle",
                                                "Shanai",
                                                "Tinkle Bell",
                                                "Agogo",
                                                "Steel Drums",
                                                "Woodblock",
                                                "Taiko Drum",
                                                "Melodic Tom",
                                                "Synth Drum",
                                                "Reverse Cymbal",
                                                "Guitar Fret Noise",
                                                "Breath Noise",
                                                "Seashore",
                                                "Bird Tweet",
                                                "Telephone Ring",
                                                "Helicopter",
                                                "Applause",
                                                "Gunshot"};

// What never carries the tune by choice: the bass (33..40), the pads and
// effects (89..104) and the percussion and sound effects (113..128).
bool AccompanimentProgram(int program) {
  return (program >= 33 && program <= 40) || (program >= 89 && program <= 104) || program >= 113;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// The words of a name that say it is the tune, and those that say it is
// not.
constexpr std::string_view kMelodyWords[] = {"melod", "solo",   "lead",  "vocal",  "voice",
                                             "right", "theme",  "sing",  "tune",   "main",
                                             "rh",    "treble", "upper", "soprano"};
constexpr std::string_view kAccompanimentWords[] = {
    "bass",  "drum", "perc", "accomp", "chord",   "pad",   "left", "rhythm", "harmon",
    "strum", "arp",  "lh",   "comp",   "backing", "lower", "alto", "tenor",  "string"};

// A word of the name: "rh" must stand alone (not "rhythm"), others may
// begin a word.
bool NameHas(const std::string& name, std::string_view word) {
  for (size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
    const bool starts = at == 0 || !std::isalpha(static_cast<unsigned char>(name[at - 1]));
    const size_t after = at + word.size();
    const bool ends =
        after >= name.size() || !std::isalpha(static_cast<unsigned char>(name[after]));
    if (starts && (word.size() > 2 || ends)) return true;
  }
  return false;
}

std::string NoteName(int midi) {
  static constexpr const char* kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                             "F#", "G",  "G#", "A",  "A#", "B"};
  return kNames[midi % 12] + std::to_string(midi / 12 - 1);
}

// A name from the file as a line may show it: a control byte would break
// the listing and the source's comments, so each is "?".
std::string Printable(std::string_view name) {
  std::string out(name.substr(0, 60));
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string_view GeneralMidiName(int program) {
  return program >= 1 && program <= 128 ? kGeneralMidi[program - 1] : std::string_view();
}

void MidiVoiceCounter::TrackName(int track, std::string_view name) {
  std::string& kept = names_[track].first;
  if (kept.empty()) kept = Printable(name);
}

void MidiVoiceCounter::InstrumentName(int track, std::string_view name) {
  std::string& kept = names_[track].second;
  if (kept.empty()) kept = Printable(name);
}

MidiVoiceCounter::Open& MidiVoiceCounter::Voice(int track, int channel) {
  Open& o = open_[{track, channel}];
  o.voice.track = track;
  o.voice.channel = channel;
  return o;
}

void MidiVoiceCounter::Program(int track, int channel, int program) {
  Open& o = Voice(track, channel);
  if (o.voice.program < 0) o.voice.program = program;
}

void MidiVoiceCounter::NoteOn(int track, int channel, int pitch, int64_t tick) {
  Open& o = Voice(track, channel);
  MidiVoice& v = o.voice;
  ++v.notes;
  v.lowest = std::min(v.lowest, pitch);
  v.highest = std::max(v.highest, pitch);
  o.pitch_sum += pitch;
  ++o.count[static_cast<size_t>(pitch)];
  ++o.sounding;
  v.most_at_once = std::max(v.most_at_once, o.sounding);
  o.at_once_sum += o.sounding;
  const int64_t window = tick / window_ticks_;
  if (o.windows.empty() || o.windows.back() != window) o.windows.push_back(window);
}

void MidiVoiceCounter::NoteOff(int track, int channel, int pitch) {
  const auto it = open_.find({track, channel});
  if (it == open_.end()) return;
  Open& o = it->second;
  if (o.count[static_cast<size_t>(pitch)] > 0) {
    --o.count[static_cast<size_t>(pitch)];
    --o.sounding;
  }
}

std::vector<MidiVoice> MidiVoiceCounter::Finish(int64_t end_tick) {
  const double windows = std::max<double>(1, static_cast<double>(end_tick / window_ticks_ + 1));
  std::vector<MidiVoice> out;
  for (auto& [key, o] : open_) {
    MidiVoice v = std::move(o.voice);
    if (v.notes == 0) continue;  // a program change, no notes
    const auto names = names_.find(key.first);
    if (names != names_.end()) {
      v.name = !names->second.first.empty() ? names->second.first : names->second.second;
    }
    v.mean_pitch = o.pitch_sum / static_cast<double>(v.notes);
    v.chordiness = o.at_once_sum / static_cast<double>(v.notes);
    std::sort(o.windows.begin(), o.windows.end());
    const auto distinct = std::unique(o.windows.begin(), o.windows.end()) - o.windows.begin();
    v.coverage = std::min(1.0, static_cast<double>(distinct) / windows);
    out.push_back(std::move(v));
  }
  open_.clear();
  return out;
}

int ChooseMidiVoice(std::vector<MidiVoice>* voices) {
  uint64_t most = 0;
  for (const MidiVoice& v : *voices) most = std::max(most, v.notes);
  int best = -1;
  // Three ranks: a melodic voice, then accompaniment, then the drums.
  int best_rank = 3;
  for (size_t i = 0; i < voices->size(); ++i) {
    MidiVoice& v = (*voices)[i];
    if (v.notes == 0) continue;
    const std::string name = Lower(v.name);
    double score = 0;
    std::string why;
    auto said = [&](double points, const std::string& what) {
      score += points;
      if (!why.empty()) why += ", ";
      why += what;
    };
    for (std::string_view w : kMelodyWords) {
      if (NameHas(name, w)) {
        said(4, "named '" + v.name + "'");
        break;
      }
    }
    for (std::string_view w : kAccompanimentWords) {
      if (NameHas(name, w)) {
        said(-4, "named '" + v.name + "'");
        break;
      }
    }
    int rank = 0;
    if (v.channel == kDrumChannel) {
      rank = 2;
      why = "the drums";
    } else if (AccompanimentProgram(v.program)) {
      rank = 1;
      why = std::string(GeneralMidiName(v.program));
    } else {
      // The notes: an octave of mean pitch counts one point, each note at
      // once above one costs one and a half, and a voice heard through the
      // tune gains up to two; a voice of a tenth of the notes or fewer, a
      // few effects, loses two.
      char line[160];
      score += (v.mean_pitch - 60) / 12;
      score -= 1.5 * (v.chordiness - 1);
      score += 2 * v.coverage;
      if (static_cast<double>(v.notes) * 10 < static_cast<double>(most)) score -= 2;
      std::snprintf(line, sizeof line, "mean pitch %.1f, %.2f notes at once, %.0f%% of the time",
                    v.mean_pitch, v.chordiness, 100 * v.coverage);
      if (!why.empty()) why += ", ";
      why += line;
    }
    v.score = score;
    v.reason = why;
    if (best < 0 || rank < best_rank || (rank == best_rank && score > (*voices)[best].score)) {
      best = static_cast<int>(i);
      best_rank = rank;
    }
  }
  if (best >= 0) (*voices)[static_cast<size_t>(best)].chosen = true;
  return best;
}

std::string MidiVoicesText(const std::vector<MidiVoice>& voices) {
  std::string out = "track channel  notes  range     at-once  program                   name\n";
  for (const MidiVoice& v : voices) {
    char line[256];
    const std::string range =
        v.notes > 0 ? NoteName(v.lowest) + "-" + NoteName(v.highest) : std::string("-");
    const std::string program =
        v.program > 0 ? std::to_string(v.program) + " " + std::string(GeneralMidiName(v.program))
                      : std::string("-");
    std::snprintf(line, sizeof line, "%5d %7d %6llu  %-9s %7d  %-25s %s%s\n", v.track, v.channel,
                  static_cast<unsigned long long>(v.notes), range.c_str(), v.most_at_once,
                  program.c_str(), v.name.c_str(), v.chosen ? "  <- the tune" : "");
    out += line;
  }
  return out;
}
