#include "console/program.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/tune_load.h"
#include "machine/clock.h"
#include "machine/source_name.h"
#include "console/command_loop.h"
#include "machine/play_range.h"
#include "console/playback.h"
#include "console/recompile_on_save.h"
#include "console/screen_layout.h"
#include "machine/start.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_console.h"
#include "platform/process.h"
#include "platform/sound/sound_device.h"
#include "player/controls.h"
#include "toolkit/credits.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

void UsageError(const std::string& message) {
  platform::Write(std::string(1, platform::kBell) + "ERROR: ");
  WriteHiAt(platform::WhereX(), platform::WhereY(), message);
  platform::Write(std::string(1, LF));
  platform::WriteLn();
  platform::Write("USAGE: ");
  WriteHiAt(platform::WhereX(), platform::WhereY(), "DEZAZUR <souce-file>");
  platform::WriteLn();
  ExitProgram(1);
}

void RunPlaybackStage(const std::string& begin, const std::string& end) {
  StartMachineClock();
  StartPlayer();
  std::string why;
  if (ApplyPlayRange(begin, end, &why)) {
    CommandLoop();
  } else {
    WriteHiAt(3, 23, PadStr(why + ". Hit the [ANYKEY] to quit.", 75));
    WaitKey();
  }
  SetPlima(OFF);
  LinkPlima(OFF);
}

namespace {

constexpr char kCompileFailed[] =
    "ERRORS in .MUS file. Can't start code. Hit the [ANYKEY] to quit.";

// --watch after a failed first compile: the failure stays shown until a key
// ends the run or a save compiles.
bool WaitForAGoodSave() {
  for (;;) {
    WriteHiAt(3, 23, kCompileFailed);
    if (platform::WaitKeyOrWake()) {
      WaitKey();
      return false;
    }
    if (TakeSave() && RecompileBeforePlaying()) return true;
  }
}

}  // namespace

void RunProgram(char** argv, const ConsoleRun& options) {
  // The PC speaker is asked for: without it the run cannot do what was
  // asked, so it ends before the console starts, saying what is missing.
  if (options.speaker) {
    const std::string device =
        options.speaker_device.empty() ? platform::kDefaultSpeakerDevice : options.speaker_device;
    std::string why_not;
    if (!platform::OpenSpeakerDevice(device, &why_not)) {
      platform::TellUser("cannot play through the PC speaker: " + why_not);
      std::exit(1);
    }
  }
  // The classic command line: parameter 1 is the source name, wherever the
  // options put it.
  static std::string source;
  static std::vector<char*> params;
  source = options.source;
  params = {argv[0]};
  if (options.source_given) params.push_back(source.data());
  params.push_back(nullptr);
  // A tune piped in is read before the front end takes standard input for
  // its keys (which then end at once, as "Q").
  if (params.size() > 2 && platform::IsStandardInput(params[1])) platform::LoadStandardInput();
  platform::StartHost(static_cast<int>(params.size()) - 1, params.data(),
                      platform::Session::kConsole);
  StartModules();

  SetProgramCredits();
  SetRunImportSettings(options.import);
  if (platform::ParamCount() == 0) {
    ShowCredits();
    UsageError("Missing source file name.");
  }
  SetSourceName(platform::ParamStr(1));
  DrawConsoleScreen();
  // The name as the PC shows it; the compile opens the file by its real name.
  WriteAt(3, 2,
          PadStr(platform::IsStandardInput(SourceName) ? std::string(platform::kStandardInputShown)
                                                       : platform::ShownName(SourceName),
                 33));
  bool compiled = false;
  {
    LogLines log;
    compiled = LoadTune(SourceName);
    if (!compiled) WriteHiAt(3, 23, kCompileFailed);
  }
  const bool watching = options.watch && StartRecompileOnSave(compiled);
  if (compiled || (watching && WaitForAGoodSave())) {
    RunPlaybackStage(options.begin, options.end);
  } else if (!watching) {
    WaitKey();
  }
  if (watching) StopRecompileOnSave();
  ShowCredits();
  ExitProgram(0);
}
