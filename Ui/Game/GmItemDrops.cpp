/*
 * Turns item drops broadcast to a view into equip and move requests, checking each drop against
 * the current item state before anything is sent. A whole-stack move goes out at once; a split
 * move first opens the stack split dialog as a child of the view and parks the target bag and slot
 * in it. The dialog's answer returns through the view's notifications, where the target is read
 * back and the item checked again. The view must subscribe to the broadcasts and pass its messages
 * to GmItemDropsMessage.
 */
#include "Ui/Game/GmItemDrops.h"

#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Ui/Game/GmGoldSplit.h"
#include "Ui/Game/GmItemHelpers.h"

namespace {

constexpr const char* kSource = "Game view";
// The highest bag index a move may name.
constexpr uint32_t kLastBagIndex = 20;

// Item id 0, an absent controlled inventory and an unknown item all fail alike, with one log line
// naming the action.
bool ItemKnown(uint32_t item, const char* what) {
    if (item && ItemCliHasControlledInventory() && ItemCliItemExists(item)) return true;
    LogMsgA(LOG_LEVEL_ERROR, "%s: item %u to %s is no longer known; nothing is sent", kSource, item, what);
    return false;
}

void Equip(uintptr_t w) {
    const auto* words = reinterpret_cast<const uint32_t*>(w);
    if (!words) return;
    const uint32_t item = words[0], agent = words[1];
    if (!ItemKnown(item, "equip")) return;
    // The hero may have left the party since the drop.
    if (!agent || !GmItemGetAgentEquipment(agent)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: agent %u is neither the controlled character nor an active hero; item %u is not equipped",
                kSource, agent, item);
        return;
    }
    GmItemEquip(item, agent);
}

void Move(FrameId view, uintptr_t w) {
    const auto* words = reinterpret_cast<const uint32_t*>(w);
    if (!words) return;
    const uint32_t item = words[0], bag = words[1], slot = words[2], split = words[3];
    if (bag > kLastBagIndex) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: a move of item %u to bag index %u, which no bag has; ignored", kSource, item, bag);
        return;
    }
    if (!ItemKnown(item, "move")) return;
    // Without the split flag the quantity is read now, so the whole current stack moves.
    if (!split) {
        GmItemMove(item, ItemCliItemGetQuantity(item), int32_t(bag), slot);
        return;
    }
    const FrameId dialog =
        GmItemSplitOpen(view, GM_ITEM_DROP_CHILD_SPLIT, item, GM_ITEM_DROP_TEXT_MOVE, GM_ITEM_DROP_TEXT_MOVE_OK);
    // No dialog opens for a stack of fewer than 2, so a split drop of a single item moves nothing.
    if (!dialog) return;
    const uint32_t caller[2] = {bag, slot};
    // The array is local; the dialog copies both words while handling the message.
    FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_SET_CALLER, reinterpret_cast<uintptr_t>(caller), 0);
}

// The move count: that many go to the bag and slot the drop named.
void Counted(const FrameNotifyRecord* n) {
    const auto* a = reinterpret_cast<const GmItemSplitAnswer*>(n->wparam);
    if (!a || !a->value) return;
    uint32_t caller[2] = {0, 0};
    // Must happen during the notification, because the dialog closes itself right afterwards.
    FrameSendMessage(n->frame, GM_ITEM_SPLIT_MSG_GET_CALLER, 0, reinterpret_cast<uintptr_t>(caller));
    if (!ItemKnown(a->item, "move")) return;
    const uint32_t have = ItemCliItemGetQuantity(a->item);
    if (a->value > have) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: %u of item %u to move, which holds %u now; nothing is sent", kSource, a->value,
                a->item, have);
        return;
    }
    // The bag index passed the range check in Move before it was stored, so the signed conversion
    // keeps its value.
    GmItemMove(a->item, a->value, int32_t(caller[0]), caller[1]);
}

}  // namespace

void GmItemDropsSubscribe(FrameId view, bool on) {
    // The same two messages are handled in GmItemDropsMessage; a new drop needs an entry in both
    // places.
    for (uint32_t msg : {GM_ITEM_DROP_EQUIP, GM_ITEM_DROP_MOVE}) {
        if (on) FrameRegisterBroadcast(view, msg);
        else FrameUnregisterBroadcast(view, msg);
    }
}

bool GmItemDropsMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
        case GM_ITEM_DROP_EQUIP:
            Equip(w);
            return true;
        case GM_ITEM_DROP_MOVE:
            Move(rec->frame, w);
            return true;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Notifications from other children are reported as unhandled, so the view can still
            // process them.
            if (!n || n->childId != GM_ITEM_DROP_CHILD_SPLIT) return false;
            if (n->code == GM_ITEM_SPLIT_NOTIFY_SPLIT) Counted(n);
            return true;
        }
        default:
            return false;
    }
}
