#include "cli/render.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/batch_start.h"
#include "cli/command_line.h"
#include "cli/loop_finder.h"
#include "cli/passband.h"
#include "cli/performance_render.h"
#include "cli/render_report.h"
#include "machine/source_name.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/process.h"
#include "platform/sound/audio_file.h"
#include "platform/sound/tick_clock.h"
#include "player/controls.h"
#include "writers/formats.h"
#include "writers/midi_writer.h"

namespace {

using platform::kPitClocksPerTick;

// Beyond this many samples (about 1500 years at 192 kHz) the limit is cut,
// so the sample arithmetic cannot overflow.
constexpr double kMaxLimitSamples = 9e15;

// The clock's samples through one fixed buffer into the file, a piece of
// the file's own write size at a time (1 MiB: some eleven seconds at 48 kHz).
class SampleStream {
 public:
  SampleStream(platform::TickClock* clock, platform::AudioFile* file)
      : clock_(clock), file_(file), buffer_(file->piece_frames()) {}

  // Renders the samples up to end (exclusive), firing the ticks that fall
  // before it.
  bool RenderTo(int64_t end) {
    while (clock_->position() < end) {
      const size_t n =
          static_cast<size_t>(std::min<int64_t>(end - clock_->position(), buffer_.size() - fill_));
      clock_->Render(buffer_.data() + fill_, n);
      fill_ += n;
      if (fill_ == buffer_.size() && !Flush()) return false;
    }
    return true;
  }

  bool Flush() {
    const bool ok = fill_ == 0 || file_->Write(buffer_.data(), fill_);
    fill_ = 0;
    return ok;
  }

 private:
  platform::TickClock* clock_;
  platform::AudioFile* file_;
  std::vector<int16_t> buffer_;
  size_t fill_ = 0;
};

// The clock of the render that runs, and the last sample its tone may sound
// on: a tick that falls there is switched off on its own sample, so the file
// ends on the limit in silence.
platform::TickClock* render_clock = nullptr;
int64_t render_last_switch_off = 0;

void FireRenderTick() {
  platform::FireTick();
  if (render_clock->position() == render_last_switch_off) platform::SpeakerOff();
}

// A progress line on standard error, drawn only when it is a terminal and
// only once the render has taken a second; redrawn ten times a second. The
// tune's length is not known before it ends, so the bar measures the time
// rendered against the limit.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kBarWidth = 30;

  ProgressLine(int64_t limit_samples, int rate_hz)
      : enabled_(platform::StandardErrorIsTerminal() && !BatchQuiet()),
        limit_(limit_samples),
        rate_hz_(rate_hz),
        start_(Clock::now()),
        last_(start_) {}

  void Show(int64_t samples) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = now;
    const int filled = static_cast<int>(
        std::min<int64_t>(kBarWidth, samples * kBarWidth / std::max<int64_t>(limit_, 1)));
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    std::fprintf(stderr, "\rrendering [%s] %.0f s of at most %.0f s", bar.c_str(),
                 static_cast<double>(samples) / rate_hz_, static_cast<double>(limit_) / rate_hz_);
    std::fflush(stderr);
    shown_ = true;
  }

  void Clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r%*s\r", 80, "");
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  bool enabled_;
  int64_t limit_;
  int rate_hz_;
  Clock::time_point start_;
  Clock::time_point last_;
  bool shown_ = false;
};

// The speaker's changes as MIDI notes, one MIDI tick per timer tick: the
// render's first tick is MIDI tick 0.
class MidiOutput : public platform::ToneOutput {
 public:
  MidiOutput(MidiTrackWriter* writer, int64_t first_tick_pit)
      : writer_(writer), first_tick_pit_(first_tick_pit) {}
  void Change(int64_t pit_time, uint32_t divisor) override {
    writer_->Tone((pit_time - first_tick_pit_) / kPitClocksPerTick, divisor);
  }

 private:
  MidiTrackWriter* writer_;
  int64_t first_tick_pit_;
};

// The same performance as the audio render, on the same manual ticks, into
// a Standard MIDI File: it ends at the tick where playing turns off, or at
// the first tick that begins at or after the limit of seconds, the sounding
// note stopped there.
int RenderMidi(const Options& options) {
  const std::string name = platform::ShownSourceName(SourceName);
  MidiTrackWriter writer(name);
  MidiOutput output(&writer, static_cast<int64_t>(platform::TicksFired()) * kPitClocksPerTick);
  platform::SetToneOutput(&output);
  const double limit_ticks =
      std::min(options.seconds * platform::kPitHz / kPitClocksPerTick, kMaxLimitSamples);
  bool ended = false;
  int64_t end = 0;
  for (int64_t tick = 0;; ++tick) {
    if (static_cast<double>(tick) >= limit_ticks) {
      end = tick;
      break;
    }
    platform::FireTick();
    if (!PlimaPlaying()) {
      ended = true;
      end = tick;
      break;
    }
    if (writer.Full()) break;
  }
  platform::SetToneOutput(nullptr);
  SetPlima(OFF);
  LinkPlima(OFF);
  if (writer.Full()) {
    CannotWrite(OutputShown(options),
                "a MIDI track holds at most 4 GiB: take a part with --seconds");
    return 1;
  }
  const std::string bytes = writer.Finish(end);

  if (ToStandardOutput(options)) {
    if (!platform::WriteStandardOutput(bytes)) {
      CannotWrite(OutputShown(options), std::strerror(errno));
      return 1;
    }
  } else {
    platform::OutputFile file;
    if (!file.CreateAtHostPath(options.output) || !file.Write(bytes) || !file.Commit()) {
      CannotWrite(options.output, std::strerror(errno));
      return 1;
    }
  }
  SayHowTheRenderEnded(
      options, static_cast<double>(end) * kPitClocksPerTick / static_cast<double>(platform::kPitHz),
      ended);
  return 0;
}

}  // namespace

int RunRender(const Options& options) {
  // The output is checked before the compile: a name that asks for no
  // format, or a folder that cannot be written, costs no work.
  const bool to_stdout = ToStandardOutput(options);
  const OutputFormat* format =
      to_stdout ? FormatNamed(options.format) : FormatOfPath(options.output);
  if (format == nullptr) {
    CannotWrite(OutputShown(options),
                "the extension names no format (" + FormatList(FormatShown::kExtension) + ")");
    return 1;
  }
  if (!to_stdout && !OutputWritable(options.output)) return 1;
  if (!CompileLoggingTo(stderr, options.source, {.save = false, .path = ""})) return 1;
  if (!StartBatchPlayer(options.begin, options.end, options.once)) return 2;

  if (!to_stdout && OutputIsTheSource(options.output)) {
    LinkPlima(OFF);
    return 1;
  }
  if (format->kind == FormatKind::kMidi) return RenderMidi(options);
  if (format->kind == FormatKind::kText || format->kind == FormatKind::kGameSound) {
    return RenderTextFormat(options, format->text);
  }

  const int rate_hz = static_cast<int>(options.rate_hz);
  WarnOfTonesAboveTheBand(rate_hz);
  // --loop: the file is the intro and one pass of the loop (loop_finder.h).
  LoopCut cut;
  if (options.loop) {
    std::string refusal, warning;
    if (!CutForLoop(options.seconds, rate_hz, &cut, &refusal, &warning)) {
      CannotWrite(OutputShown(options), refusal);
      LinkPlima(OFF);
      return 1;
    }
    if (!warning.empty() && !BatchQuiet()) platform::TellUser("warning: " + warning);
  }
  // The file's length at most; the last switch-off comes kSoundOutSamples
  // before it, so that the tone has died away when the file ends. A loop's
  // file ends where its second pass would begin.
  const int64_t limit =
      cut.loops ? cut.start_sample + cut.length_samples
                : std::max(kSoundOutSamples, static_cast<int64_t>(std::llround(std::min(
                                                 options.seconds * rate_hz, kMaxLimitSamples))));
  const int64_t last_switch_off = limit - kSoundOutSamples;

  platform::AudioFile file;
  if (!(to_stdout ? file.CreateForStandardOutput(options.format, rate_hz, limit)
                  : file.Create(options.output, rate_hz, limit))) {
    CannotWrite(OutputShown(options), file.error());
    LinkPlima(OFF);
    return 1;
  }
  if (cut.loops && !file.SetLoop(cut.start_sample, cut.length_samples)) {
    CannotWrite(OutputShown(options), file.error());
    LinkPlima(OFF);
    return 1;
  }

  // The device's own clock, driven by the file instead of a sound card: tick
  // k falls on sample TickSample(k) of the file, whatever the process fired
  // before, and the speaker's changes land on the sample of their tick.
  platform::TickClock clock(rate_hz, &FireRenderTick);
  render_clock = &clock;
  render_last_switch_off = last_switch_off;
  SampleStream stream(&clock, &file);
  ProgressLine progress(limit, rate_hz);
  platform::SetToneOutput(&clock);

  bool ok = true;
  bool ended = false;
  int64_t end = 0;
  while (ok) {
    const int64_t at = clock.NextTickSample();
    if (cut.loops && at >= limit) {
      // The loop's end: its next pass would begin with this tick.
      ok = stream.RenderTo(limit);
      end = limit;
      break;
    }
    if (at > last_switch_off) {
      // The limit: the tune plays on, its tone is switched off here and no
      // tick fires after it.
      ok = stream.RenderTo(last_switch_off);
      clock.Pause();
      end = limit;
      break;
    }
    // Up to the tick's own sample, which it fires.
    if (!(ok = stream.RenderTo(at + 1))) break;
    if (!PlimaPlaying()) {
      ended = true;
      end = at + kSoundOutSamples;
      break;
    }
    progress.Show(at);
  }
  // The last change was a switch-off kSoundOutSamples before the end, so
  // the synthesiser is settled there: the file ends on exact silence. No
  // tick falls before it: ticks are more than kSoundOutSamples apart.
  ok = ok && stream.RenderTo(end) && stream.Flush();

  platform::SetToneOutput(nullptr);
  render_clock = nullptr;
  SetPlima(OFF);
  LinkPlima(OFF);
  progress.Clear();
  if (!ok || !file.Commit()) {
    CannotWrite(OutputShown(options), file.error());
    return 1;
  }
  if (cut.loops) {
    if (!BatchQuiet()) {
      std::fprintf(stderr, "rendered %.1f s to %s: the intro and one pass of the loop\n",
                   static_cast<double>(clock.position()) / rate_hz, OutputShown(options).c_str());
      std::fprintf(
          stderr, "loop: LOOPSTART=%lld LOOPLENGTH=%lld (%lld ticks after an intro of %lld)\n",
          static_cast<long long>(cut.start_sample), static_cast<long long>(cut.length_samples),
          static_cast<long long>(cut.loop.loop_ticks),
          static_cast<long long>(cut.loop.intro_ticks));
    }
    return 0;
  }
  SayHowTheRenderEnded(options, static_cast<double>(clock.position()) / rate_hz, ended);
  return 0;
}
