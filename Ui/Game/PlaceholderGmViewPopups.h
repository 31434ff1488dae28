// Stand-ins for the game view's popups and prompts that the drops on the
// world open: the item drop flow and the gold split dialog (child 105). The
// issue that builds the popups replaces this file. They open nothing; the
// last call is kept ({1 item drop or 2 gold split, item}; taking it leaves
// zeros) for the tests of the drops.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

void GmViewDropItem(uint32_t item);
void GmViewOpenGoldSplit(FrameId view);
void GmViewPopupsPlaceholderTake(uint32_t out[2]);
