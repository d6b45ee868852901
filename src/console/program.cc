#include "console/program.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compiler/compile.h"
#include "console/batch.h"
#include "console/command_loop.h"
#include "console/options.h"
#include "console/screen_layout.h"
#include "platform/host.h"
#include "platform/sound_device.h"
#include "platform/text_console.h"
#include "platform/tick.h"
#include "player/player.h"
#include "toolkit/credits.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

std::string SourceName;

namespace {

// The machine under the playback stage: the timer tick from the real-time
// clock, and the speaker on the sound device. Without a device the tune
// plays on silently, and row 25, otherwise unused, says so.
void StartMachineClock() {
  std::string why_not;
  if (!platform::OpenSoundDevice(&why_not)) {
    WriteAt(1, 25, "No sound device: playing silently.");
  }
  platform::StartRealTimeTick();
}

}  // namespace

void SetProgramCredits() {
  SetProgVersion("1.10");
  SetProgDate("29.09.1989");
  SetProgName("DEZAZUR");
  SetProgTitle("Plima_List_Compiler");
  SetProgEdition("MIRVEL");
  SetProgYear("1989");
}

std::string NormalisedSourceName(std::string_view parameter) {
  return WithDefaultExtension(UpperStr(parameter));
}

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

void RunPlaybackStage() {
  StartMachineClock();
  LinkPlima(ON);
  SetPlima(OFF);
  ResetPlima();
  SetPlimaSpeed(NORMAL);
  CommandLoop();
  SetPlima(OFF);
  LinkPlima(OFF);
}

void RunProgram(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (options.mode == RunMode::kHelp) {
    std::fputs(kHelpText, stdout);
    std::exit(0);
  }
  if (options.mode == RunMode::kBadUsage) {
    std::fprintf(stderr, "dezazur: %s (see dezazur --help)\n", options.error.c_str());
    std::exit(2);
  }
  if (options.mode != RunMode::kConsole) {
    platform::StartHost(argc, argv, platform::Session::kBatch);
    InitToolkit();
    InitPlayer();
    SetProgramCredits();
    platform::Halt(RunBatch(options));
  }
  // The classic command line: parameter 1 is the source name; after "--"
  // the parameters start later.
  static std::vector<char*> params;
  params = {argv[0]};
  for (int i = options.console_first; i < argc; ++i) params.push_back(argv[i]);
  params.push_back(nullptr);
  platform::StartHost(static_cast<int>(params.size()) - 1, params.data(),
                      platform::Session::kConsole);
  InitToolkit();
  InitPlayer();

  SetProgramCredits();
  if (platform::ParamCount() == 0) {
    ShowCredits();
    UsageError("Missing source file name.");
  }
  SourceName = NormalisedSourceName(platform::ParamStr(1));
  DrawConsoleScreen();
  WriteAt(3, 2, PadStr(SourceName, 33));
  if (CompileSource(SourceName)) {
    RunPlaybackStage();
  } else {
    WriteHiAt(3, 23, "ERRORS in .MUS file. Can't start code. Hit the [ANYKEY] to quit.");
    WaitKey();
  }
  ShowCredits();
  ExitProgram(0);
}
