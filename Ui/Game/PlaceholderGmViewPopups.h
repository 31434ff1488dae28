// Stand-ins for the gold and stack split dialogs that the game view's drop
// flow opens (children 105 and 106, GmGoldSplitProc and GmItemSplitProc of
// the inventory issue, which replaces this file). They open nothing; the
// last call is kept ({2 gold split or 3 item split, item}; taking it leaves
// zeros) for the tests of the drops.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

void GmViewOpenGoldSplit(FrameId view);
void GmViewOpenItemSplit(FrameId view, uint32_t item);
void GmViewPopupsPlaceholderTake(uint32_t out[2]);
