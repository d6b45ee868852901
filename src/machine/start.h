// The machine and the player as every run of the program starts them, below
// the console and the batch runs that use it: the modules in their fixed
// order, and the player after a compile.
#pragma once

/// The modules' start, in their order: the toolkit (the credit defaults,
/// then the text page by the display type), the player's screen (the
/// toolkit's writers and text page), then the player, whose ResetPlima
/// already writes its texts onto the screen. The play state goes to the
/// plain-line output on every change.
void StartModules();

/// The player after a successful compile: the tick hooked, the player
/// stopped and reset, speed NORMAL.
void StartPlayer();

/// The six identification texts of the program.
void SetProgramCredits();
