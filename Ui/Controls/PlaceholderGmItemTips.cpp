/*
 * Five tooltip procedures share Tip, which logs the creation data of each tooltip while recording
 * is on and passes every message down the chain. Each hands over its own address, so the log tells
 * them apart, and the number of words its data has.
 */
#include "Ui/Controls/PlaceholderGmItemTips.h"

namespace {
bool s_record = false;
std::vector<PlaceholderGmItemTip>& Shown() {
    static std::vector<PlaceholderGmItemTip> v;
    return v;
}
uint32_t Tip(FrameProc self, uint32_t words, FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_CREATE && s_record && wparam) {
        const auto* w = reinterpret_cast<const uint32_t*>(wparam);
        // Full at 64: the oldest goes first, so the list stays in order of creation.
        if (Shown().size() == 64) Shown().erase(Shown().begin());
        // The words are copied, so the log does not depend on the creation data; it must hold at
        // least `words` of them.
        Shown().push_back({self, std::vector<uint32_t>(w, w + words)});
    }
    return FrameCallNext(rec, wparam, lparam);
}
}  // namespace

uint32_t GmTipItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Tip(GmTipItemProc, 2, rec, w, l); }
uint32_t GmTipItemPairProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Tip(GmTipItemPairProc, 3, rec, w, l); }
uint32_t GmTipItemStackProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(GmTipItemStackProc, 3, rec, w, l);
}
uint32_t GmTipPvpItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Tip(GmTipPvpItemProc, 2, rec, w, l); }
uint32_t GmTipPvpUpgradeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Tip(GmTipPvpUpgradeProc, 2, rec, w, l);
}

// Stopping clears the log too, so read it before switching off.
void PlaceholderGmItemTipsRecord(bool on) {
    s_record = on;
    Shown().clear();
}
const std::vector<PlaceholderGmItemTip>& PlaceholderGmItemTipsShown() { return Shown(); }
