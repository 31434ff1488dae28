// Binds the party windows the game view makes to the view at start-up.
#pragma once

void PtBindGameWindows();
