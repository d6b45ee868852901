#include "machine/start.h"

#include <string>

#include "machine/version.h"
#include "platform/process.h"
#include "player/controls.h"
#include "toolkit/credits.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// Under the gate (the player calls it so): every change, once.
void TellPlayState(bool playing) {
  static bool shown = false;
  if (playing == shown) return;
  shown = playing;
  platform::PlainLine(std::string("Plima: ") + (playing ? "PLAY" : "STOP") +
                      "  Position: " + std::to_string(Position));
}

}  // namespace

void StartModules() {
  InitToolkit();
  SetPlayerScreen({&WriteAt, &WriteHiAt, VideoBuffer, &TellPlayState});
  InitPlayer();
}

void StartPlayer() {
  LinkPlima(ON);
  SetPlima(OFF);
  ResetPlima();
  SetPlimaSpeed(NORMAL);
}

void SetProgramCredits() {
  SetProgVersion(kProgramVersion);
  SetProgDate("29.09.1989");
  SetProgName("DEZAZUR");
  SetProgTitle("Plima_List_Compiler");
  SetProgEdition("MIRVEL");
  SetProgYear("1989");
}
