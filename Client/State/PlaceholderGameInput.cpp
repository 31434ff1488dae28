// Placeholder of the chapter query of the game view's input actions (see
// PlaceholderGameInput.h).
#include "Client/State/PlaceholderGameInput.h"

namespace {
int g_chapter5 = 0;
}  // namespace

int  MsCliIsChapter5Map() { return g_chapter5; }
void MsCliPlaceholderSetChapter5Map(int on) { g_chapter5 = on ? 1 : 0; }

void GameInputPlaceholderReset() { g_chapter5 = 0; }
