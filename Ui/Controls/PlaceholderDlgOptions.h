// Placeholder of the pre-game screens' side of the options dialog until the
// options pages are built: the five pages' content procedures (empty pages;
// the in-game variant has none for pages 3 and 4), the dialog's placement
// and notification handlers (nothing to do), the activation of a page (it
// is remembered for the next showing) and the placement restore (recorded
// for tests).
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The content procedure of page 0 to 4, or null when the variant has none.
FrameProc DlgOptionsPageContent(uint32_t page, bool inGame);
void      DlgOptionsOnNotify(FrameId dialog, const FrameNotifyRecord* notice);
void      DlgOptionsOnPlace(FrameId dialog, const FrameClientInfo* info);
void      DlgOptionsSelectPage(FrameId dialog, uint32_t page);
void      DlgOptionsRestorePlacement(FrameId dialog, uint32_t windowIndex);
// The page the dialog showed last (0 before any).
uint32_t  DlgOptionsRememberedPage();
// The window index of the last restore (0xFFFFFFFF before any).
uint32_t  DlgOptionsLastRestored();
