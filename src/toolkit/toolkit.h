// The toolkit's start, run once before the player's: the credit defaults
// first, then the choice of video memory by the display type.
#pragma once

void InitToolkit();
