// The options dialog's pre-game side, placeholder (see PlaceholderDlgOptions.h).
#include "Ui/Controls/PlaceholderDlgOptions.h"

namespace {

uint32_t g_remembered = 0;
// Marks that no restore has happened yet.
uint32_t g_restored = 0xFFFFFFFFu;

uint32_t EmptyPage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return FrameCallNext(rec, wparam, lparam);
}

}  // namespace

FrameProc DlgOptionsPageContent(uint32_t page, bool inGame) {
    // Page 3 has content before the game but none in it; page 5 and above has none in either
    // variant.
    if (page > 4 || (inGame && page >= 3)) return nullptr;
    return EmptyPage;
}
void     DlgOptionsOnNotify(FrameId, const FrameNotifyRecord*) {}
void     DlgOptionsOnPlace(FrameId, const FrameClientInfo*) {}
// The page is stored unchecked, even one that DlgOptionsPageContent would answer with null.
void     DlgOptionsSelectPage(FrameId, uint32_t page) { g_remembered = page; }
void     DlgOptionsRestorePlacement(FrameId, uint32_t windowIndex) { g_restored = windowIndex; }
uint32_t DlgOptionsRememberedPage() { return g_remembered; }
uint32_t DlgOptionsLastRestored() { return g_restored; }
