/*
 * Runs the store's two-tab strip from the messages its frame receives. Creation makes one button
 * per kTabs entry and uses the entry's index as the child id, and the later methods find the
 * buttons by that index. A press notification from a button updates the selected state of both and
 * then broadcasts the category mapped from the child id. The class has no fields of its own, so
 * the chosen category is not remembered here.
 */
#include "Ui/Store/StoreCategories.h"

#include "Base/rtl/File.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreButton.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StoreMsg.h"

namespace {
struct Tab {
    uint32_t category, style, label;
};
// Child 0 is category 1's tab, child 1 category 0's.
constexpr Tab kTabs[2] = {{1, 0x10300, 32944}, {0, 0x1300, 32943}};
constexpr uint32_t kStripImage = 200548;
}  // namespace

// An id past the table answers category 0 instead of reading beyond it, so a caller cannot tell it
// from child 1.
uint32_t StoreCategoryOfTab(uint32_t child) { return child < 2 ? kTabs[child].category : 0; }

void CStoreCategories::OnCreate(uintptr_t) {
    for (uint32_t i = 0; i < 2; ++i)
        FrameCreate(frame, kTabs[i].style, i, StoreButtonProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTabs[i].label)),
                    nullptr);
}

void CStoreCategories::OnContent(uintptr_t w) {
    const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
    if (!c || !(c->layers & 1)) return;
    char16_t       name[4];
    const uint32_t source[4] = {0, 0, 256, 66};
    FileNameFromId(kStripImage, name);
    FrameAddImageFile(frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, name, {256, 64}, source, 4, 18, 1,
                      nullptr);
}

void CStoreCategories::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (!n || n->code != FRAME_NOTIFY_FIRST_USER || n->childId >= 2) return;
    StorePlayClick();
    // Both tabs get the message, so the old selection is cleared in the same pass. Pressing child
    // 0 sends 1 to it and 0 to child 1, then broadcasts category 1.
    for (uint32_t i = 0; i < 2; ++i)
        if (const FrameId tab = FrameGetChild(frame, i)) FrameSendMessage(tab, STORE_BUTTON_MSG_SELECT, i == n->childId, 0);
    FrameBroadcast(StoreMsgShowCategory, StoreCategoryOfTab(n->childId), 0);
}

void CStoreCategories::OnRect(uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (!info) return;
    // From the right edge: a gap, a tab at its preferred width over the full
    // height, its column taken; then the same for the second tab.
    FrameRect q{0, 0, info->width, info->height};
    for (uint32_t i = 0; i < 2; ++i) {
        FrameRectTrim(0x8, &q, STORE_TABS_GAP);
        if (const FrameId tab = FrameGetChild(frame, i)) FramePlace(tab, 0xC8, &q, nullptr);
    }
}

uint32_t StoreCategoriesProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreCategories>::Proc(rec, wparam, lparam);
}
