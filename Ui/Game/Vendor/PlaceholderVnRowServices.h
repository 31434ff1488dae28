// Stand-ins for the two row operations that the selection rows of the
// party, guild and template windows (subsystem 19) and of the world map,
// journal and book windows (subsystem 20) own, until the "Party window,
// formation pane, roster and rows" issue and the issues up to the "Book
// viewer" issue build them in their own folders and this file goes: a
// row's mouse-down and its tooltip placement. They do what the vendor item
// rows need of them and nothing more. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Message 34 of a row: a left-button press notifies the parent code 8 for a
// double click, else code 7.
void VnItemClick(FrameId row, const FrameMouseRecord* mouse);
// Message 48 of a row: the tooltip goes left of a row whose centre lies in
// the screen's right half (placement 3, 12), else right of it (5, 10).
void VnItemPlaceTooltip(FrameId row);
