#include "toolkit/toolkit.h"

#include "toolkit/credits.h"
#include "toolkit/screen.h"

void InitToolkit() {
  InitCredits();
  InitScreen();
}
