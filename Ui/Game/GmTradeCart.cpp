/*
 * Runs the row of item slots on a trade offer, with a text line above it naming what the slots
 * hold. An item dropped on a slot is checked, may go through a split question, and is appended
 * behind the last filled slot; the parent window is then told so it can act on the change. Double
 * clicks, drags out of the row and item broadcasts take items out again, and the items behind them
 * move up. The slot frames themselves hold the items, while the cart controller holds the count,
 * the lock and the flags. Filled slots stay packed from index 0, and the searches and the text
 * line depend on that.
 */
#include "Ui/Game/GmTradeCart.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrProc.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Game/GmGoldSplit.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/MarpConfirmRemoval.h"

namespace {

constexpr uint32_t kTextEmpty = 1, kTextLiteral = 8, kTextSingle = 75295, kTextCounted = 98802;
constexpr uint32_t kTextSplitOk = 1097, kTextSplitPrompt = 1098;
constexpr uint32_t kChildStyle = 0x300;
constexpr int32_t  kSummaryLayer = 21;
constexpr float    kSlotWidth = 52, kSlotHeight = 64;
constexpr uint32_t kSlotDisplay = 0x20, kDisplayHover = 0x800, kDisplayDragged = 0x1000;
constexpr uint32_t kPlaceTop = 0x114, kTrimAll = 0x1D, kTrimTop = 0x10;
constexpr uint32_t kNoteIconGone = 0x10000171, kNoteLeftSlot = 0x100000EE;
// Compared with the result a drag ends with; any other result leaves the item in the cart.
constexpr uint32_t kDropResultTaken = 5;
// kBagNone is the start value for the bag query in GmTradeCartAccepts: if it is still there
// afterwards, the item provides no bag. kItemNoTrade is a bit in itemFlags.
constexpr uint32_t kBagNone = 21, kItemNoTrade = 0x100;
constexpr uint32_t kConfirmKind = 9;
// The item that follows the pointer while it is dragged out of a slot.
constexpr uint32_t kCursorIconState = 42;
// Three quarters of a slot (52 x 64 gives 39 x 48), with the hot spot at half of each side so that
// the icon hangs centred on the pointer.
constexpr float    kCursorW = 39, kCursorH = 48, kCursorHotX = 19.5f, kCursorHotY = 24;
// While locked, a pale layer covers the slots (content layer 8).
constexpr uint32_t kLockedLayer = 8, kLockedColour = 0x80FFFFFF, kLockedMaterialFlags = 992;

// Controller of one cart, owned by the cart frame through its user data from create to destroy. It
// keeps no item list: which item sits where is asked of the slot frames.
struct CGmTradeCart {
    uint32_t flags;
    uint32_t slotCount;
    FrameId  frame;
    // Non-zero stops drops, presses and the public add and remove calls. Messages from the parent
    // and item broadcasts still change a locked cart.
    uint32_t locked;
    // Number of filled slots and also the index the next item goes to. Between operations the
    // slots 0 to used - 1 are filled and the rest are empty.
    uint32_t used;
};

// One slot: an item icon showing an item with a quantity.
struct CGmTradeCartSlot {
    FrameId  frame;
    // Where the button went down, the point from which the drag distance is measured.
    float    pressX, pressY;
    uint32_t slotFlags;  // bit 0 pressed, bit 1 dragging
    // The flags last sent to the item image, kept so that SetDisplay can change single bits and
    // skip messages that change nothing.
    uint32_t display;
};
constexpr uint32_t kPressed = 1, kDragging = 2;

// The cart's own question for its controller (lparam: CGmTradeCart**).
constexpr uint32_t kMsgController = 90;
// Asks the cart frame for its controller, giving null for a zero or dead frame. The pointer is
// deleted with the frame, so callers fetch it anew for each message and do not store it.
CGmTradeCart* CartOf(FrameId cart) {
    CGmTradeCart* c = nullptr;
    if (cart && FrameIsValid(cart)) FrameSendMessage(cart, kMsgController, 0, reinterpret_cast<uintptr_t>(&c));
    return c;
}
// Slots are children of the row, not of the cart, and their child id is their index. A missing row
// gives 0, which SlotItem and SlotQuantity read as empty.
FrameId Slot(const CGmTradeCart* c, uint32_t i) {
    const FrameId row = FrameGetChild(c->frame, GM_TRADE_CART_CHILD_ROW);
    return row ? FrameGetChild(row, i) : 0;
}
uint32_t SlotItem(FrameId slot) { return slot ? FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_GET_ITEM, 0, 0) : 0; }
uint32_t SlotQuantity(FrameId slot) {
    return slot ? FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_GET_QUANTITY, 0, 0) : 0;
}
// Item 0 with quantity -1 is how the callers clear a slot. The cart's count is not touched here,
// so the caller must keep it in step.
void ShowInSlot(FrameId slot, uint32_t item, int32_t quantity) {
    const GmCtlItemImageShow show{0, item, GM_ITEM_SOURCE_ITEM};
    FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&show), 0);
    FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_SET_QUANTITY, uintptr_t(quantity), 0);
}
// Looks only at the first used slots, which is enough while they are packed. For the same reason
// an empty slot's item 0 is not found and gives -1.
int FindSlot(const CGmTradeCart* c, uint32_t item) {
    for (uint32_t i = 0; i < c->used; ++i)
        if (SlotItem(Slot(c, i)) == item) return int(i);
    return -1;
}

// Builds the whole line anew from the slots, so it must run after each change to them. Items that
// no longer exist are passed over before their texts are asked for.
void RebuildSummary(const CGmTradeCart* c) {
    const uint16_t* text = TextEncodeId(kTextEmpty);
    for (uint32_t i = 0; i < c->used; ++i) {
        const FrameId  slot = Slot(c, i);
        const uint32_t item = SlotItem(slot), quantity = SlotQuantity(slot);
        if (!item || !ItemCliItemExists(item)) continue;
        const ItemCliText16* name = nullptr;
        ItemCliItemGetTexts(item, 255, quantity, 0, nullptr, &name);
        // The name comes from the server as it was sent.
        if (!name || !TextIsValid(name)) {
            LogMsgA(LOG_LEVEL_ERROR, "GmTradeCart: item %u has no valid name; the summary leaves it out", item);
            continue;
        }
        // The separator goes in front of an item and not behind it, so the last name has nothing
        // trailing.
        if (i > 0) text = TextConcatIdArgs(text, kTextLiteral, TEXT_PARAM_STR1, u". ", TEXT_PARAM_END);
        text = TextConcat(text, quantity == 1 ? TextEncodeIdArgs(kTextSingle, TEXT_PARAM_SEG1, name, TEXT_PARAM_END)
                                              : GmTradeCountedName(name, quantity));
    }
    if (const FrameId summary = FrameGetChild(c->frame, GM_TRADE_CART_CHILD_SUMMARY)) CtlTextMlSetText(summary, text);
}

}  // namespace

// Gives the name back unchanged for quantities 0 and 1 and for a null name; from 2 upwards it
// wraps name and number in the counted text. It stands outside the unnamed namespace so that other
// files can link to it.
const uint16_t* GmTradeCountedName(const uint16_t* name, uint32_t quantity) {
    if (!name || quantity < 2) return name;
    return TextEncodeIdArgs(kTextCounted, TEXT_PARAM_NUM1, quantity, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
}

namespace {

// Appends an item at index used and does nothing when the cart is full. With notify the parent
// hears of it and the cart counts as waiting until a confirm or drop message clears the flag;
// without notify the item just appears.
void Put(CGmTradeCart* c, uint32_t item, uint32_t quantity, bool notify) {
    if (c->used >= c->slotCount) return;
    if (notify) {
        ASSERT(!c->locked);
        // Set before the parent is told, because the parent may answer from inside its handler.
        // Set afterwards, the flag would outlive that answer.
        c->flags |= GM_TRADE_CART_FLAG_WAITING;
    }
    ShowInSlot(Slot(c, c->used), item, int32_t(quantity));
    // Slot and count are complete before the notification, so a drop message sent from the handler
    // finds this item as the last one.
    ++c->used;
    if (notify) {
        // Lives on the stack, so the parent must read it during the notification and not keep the
        // pointer.
        const GmTradeCartItem added{item, quantity};
        FrameNotifyParent(c->frame, GM_TRADE_CART_NOTIFY_ADDED, reinterpret_cast<uintptr_t>(&added), 0);
        if (!FrameIsValid(c->frame)) return;
    }
    RebuildSummary(c);
}

// Clears one slot and lowers the count but closes no gap. Callers therefore either clear the last
// filled slot or shift the rest afterwards, as RemoveAndClose does. A frozen cart or an empty slot
// is left as it is.
void Empty(CGmTradeCart* c, uint32_t i, bool notify) {
    if (c->flags & GM_TRADE_CART_FLAG_FROZEN) return;
    const FrameId  slot = Slot(c, i);
    const uint32_t item = SlotItem(slot);
    if (!item) return;
    // Read before the slot is cleared, since the parent needs the item and quantity that were
    // there.
    const GmTradeCartItem removed{item, SlotQuantity(slot)};
    ShowInSlot(slot, 0, -1);
    --c->used;
    if (notify) {
        FrameNotifyParent(c->frame, GM_TRADE_CART_NOTIFY_REMOVED, reinterpret_cast<uintptr_t>(&removed), 0);
        if (!FrameIsValid(c->frame)) return;
    }
    RebuildSummary(c);
}

// Empties slot i (notifying) and moves the following items one place left.
void RemoveAndClose(CGmTradeCart* c, uint32_t i) {
    // Empty would refuse on a frozen cart too, but the shift below would still run and overwrite
    // slot i with its neighbour.
    if (c->flags & GM_TRADE_CART_FLAG_FROZEN) return;
    // The frame id is copied because the parent may close the window while being told, and the
    // controller goes with it.
    const FrameId cart = c->frame;
    Empty(c, i, true);
    if (!FrameIsValid(cart)) return;
    // Runs to slotCount and not to used, which Empty has already lowered. With A, B, C and i = 0,
    // B goes to slot 0, C to slot 1, and the empty slot 3 ends the loop.
    for (uint32_t k = i + 1; k < c->slotCount; ++k) {
        const FrameId  from = Slot(c, k);
        const uint32_t item = SlotItem(from);
        if (!item) break;
        ShowInSlot(Slot(c, k - 1), item, int32_t(SlotQuantity(from)));
        ShowInSlot(from, 0, -1);
    }
    // The text Empty made was read with the gap still open: after removing A from A, B, C it
    // covered slots 0 and 1 and so missed C.
    RebuildSummary(c);
}

// Quantity 0 means that the number is still to be settled: a single item goes in at once, a stack
// opens the split window. Any other quantity is taken as given.
void Add(CGmTradeCart* c, uint32_t item, uint32_t quantity) {
    // Tested before the split window opens, so nobody is asked for a number that has no slot to go
    // to.
    if (c->used >= c->slotCount) return;
    if (quantity == 0) {
        if (!ItemCliItemExists(item)) {
            LogMsgA(LOG_LEVEL_NOTICE, "GmTradeCart: item %u is gone; the drop adds nothing", item);
            return;
        }
        quantity = ItemCliItemGetQuantity(item);
        if (quantity > 1) {
            // Nothing is added yet. The chosen number comes back to GmTradeCartProc as a
            // notification from this child, which then calls Put.
            GmItemSplitOpen(c->frame, GM_TRADE_CART_CHILD_SPLIT, item, kTextSplitPrompt, kTextSplitOk);
            return;
        }
    }
    Put(c, item, quantity, true);
}

// ------------------------------------------------------------ slot row
void RowLayout(const FrameId* items, uint32_t count, const FrameClientInfo* info) {
    float x = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Each slot is offered the width left over by those before it, never less than 0. The
        // vertical axis points up, so height - s.height aligns a slot with the top edge: 64 in a
        // row of 80 starts at 16.
        const FrameSize s = FrameMeasure(items[i], {std::max(0.0f, info->width - x), info->height});
        FrameSetRect(items[i], {x, info->height - s.height}, s);
        x += s.width;
    }
}
// Widths add up and the tallest slot gives the height: seven slots of 52 x 64 make 364 x 64.
void RowMeasure(const FrameId* items, uint32_t count, FrameSizeQuery* q) {
    float w = 0, h = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const FrameSize s = FrameMeasure(items[i], {q->availWidth, q->availHeight});
        w += s.width;
        h = std::max(h, s.height);
    }
    q->answer[0] = w;
    q->answer[1] = h;
}

// ------------------------------------------------------------ slots
CGmTradeCartSlot* SlotOf(const FrameMsgRecord* rec) { return reinterpret_cast<CGmTradeCartSlot*>(*rec->userData); }
// The cart a slot belongs to (slot -> row -> cart).
CGmTradeCart* CartOfSlot(FrameId slot) { return CartOf(FrameGetParent(FrameGetParent(slot))); }

// Switches the given bits on or off and leaves the others, so hover and dragged marks can overlap
// without erasing each other.
void SetDisplay(CGmTradeCartSlot* s, uint32_t bits, bool on) {
    const uint32_t display = on ? (s->display | bits) : (s->display & ~bits);
    if (display == s->display) return;
    s->display = display;
    FrameSendMessage(s->frame, GM_ITEM_IMAGE_MSG_SET_FLAGS, display, 0);
}

// Adds pressing, dragging and dropping to the item image class, which gets whatever is not
// answered here. Cases that return end the message; cases that break pass it on.
uint32_t SlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = GmCtlItemImageProc; break;
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        auto* s = new CGmTradeCartSlot{frame, 0, 0, 0, kSlotDisplay};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        // The item image handles its own creation first and can then take the display flags. The
        // result is returned directly, since leaving by break would pass the create message on a
        // second time.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        FrameSendMessage(frame, GM_ITEM_IMAGE_MSG_SET_FLAGS, s->display, 0);
        // The frame system offers a drop only to frames that take drops.
        FrameSetMouseMask(frame, FRAME_MOUSE_DROP, 0);
        return r;
    }
    case FRAME_MSG_DESTROY:
        delete SlotOf(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        q->answer[0] = kSlotWidth;
        q->answer[1] = kSlotHeight;
        return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        CGmTradeCartSlot* s = SlotOf(rec);
        CGmTradeCart*     c = CartOfSlot(frame);
        const auto*       m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        // On a locked cart the press is not recorded, and without kPressed no drag can start
        // either.
        if (!s || !c || c->locked || !m || m->button != 0) break;
        if (m->doubleClick) {
            if (const int at = FindSlot(c, SlotItem(frame)); at >= 0) RemoveAndClose(c, uint32_t(at));
            return 0;
        }
        s->pressX = m->x, s->pressY = m->y;
        s->slotFlags |= kPressed;
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        CGmTradeCartSlot* s = SlotOf(rec);
        const auto*       m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (!s || !m || !(s->slotFlags & kPressed) || (s->slotFlags & kDragging)) break;
        const float dx = m->x - s->pressX, dy = m->y - s->pressY;
        const uint32_t item = SlotItem(frame);
        // The pointer must travel at least 3 units, compared as squares: a move of (2, 2) gives 8
        // and is ignored, (3, 0) gives 9 and starts the drag. An empty slot has nothing to drag.
        if (dx * dx + dy * dy < 9 || !item) break;
        // Set before the drag begins, so that further moves do not start a second one.
        s->slotFlags |= kDragging;
        SetDisplay(s, kDisplayDragged, true);
        const GmCtlItemImageParams icon{kCursorIconState, 0, item, GM_ITEM_SOURCE_ITEM};
        if (const FrameId cursor = FrameAttachCursorFrame(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&icon),
                                                          kCursorW, kCursorH, kCursorHotX, kCursorHotY))
            FrameSendMessage(cursor, GM_ITEM_IMAGE_MSG_SET_QUANTITY, SlotQuantity(frame), 0);
        // The item travels under its own drag kind, which GmTradeCartAccepts does not take, so an
        // item dragged out of a cart cannot be dropped back into one.
        FrameBeginDrag(frame, 0, 0, INV_DRAG_TRADE_ITEM, &item, sizeof item);
        break;
    }
    case FRAME_MSG_DRAG_MOVE: {
        // The pointer says whether the frame under it takes the item.
        const auto* d = reinterpret_cast<const FrameDragRecord*>(wparam);
        if (d && d->result) InvSetCursorFile(frame, INV_CURSOR_DROP, 0);
        else if (d) InvSetCursorFile(frame, INV_CURSOR_NO_DROP, INV_CURSOR_NO_OVERLAY);
        return 0;
    }
    case FRAME_MSG_DRAG_END: {
        // The pointer is put right before anything is checked, so the icon goes away however the
        // drag ended.
        FrameDetachCursorFrame();
        FrameResetCursor(frame);
        CGmTradeCartSlot* s = SlotOf(rec);
        const auto*       d = reinterpret_cast<const FrameDragRecord*>(wparam);
        if (!s) break;
        SetDisplay(s, kDisplayDragged, false);
        s->slotFlags &= ~kDragging;
        CGmTradeCart* c = CartOfSlot(frame);
        // The item leaves the cart only if the target took it. Its index is looked up now because
        // items may have moved up during the drag.
        if (c && d && d->result == kDropResultTaken)
            if (const int at = FindSlot(c, SlotItem(frame)); at >= 0) RemoveAndClose(c, uint32_t(at));
        break;
    }
    case FRAME_MSG_MOUSE_UP:
        if (CGmTradeCartSlot* s = SlotOf(rec)) s->slotFlags &= ~(kPressed | kDragging);
        break;
    case FRAME_MSG_DROP_TARGET: {
        CGmTradeCartSlot* s = SlotOf(rec);
        CGmTradeCart*     c = CartOfSlot(frame);
        // wparam 1: a drag came over the slot; 0: it left.
        if (s && c) SetDisplay(s, kDisplayHover, wparam != 0 && !c->locked);
        break;
    }
    case FRAME_MSG_DROP_QUERY: {
        const auto*   d = reinterpret_cast<const FrameDragRecord*>(wparam);
        CGmTradeCart* c = CartOfSlot(frame);
        if (c && d && d->data && GmTradeCartAccepts(c->frame, d->value, *static_cast<const uint32_t*>(d->data))) {
            // In this message result is the address for the answer, whereas at the end of a drag
            // it is compared as a value. A refusal writes nothing.
            if (d->result) *reinterpret_cast<int32_t*>(d->result) = INV_DROP_PLACE;
        }
        return 0;
    }
    case FRAME_MSG_DROPPED: {
        const auto*   d = reinterpret_cast<const FrameDragRecord*>(wparam);
        CGmTradeCart* c = CartOfSlot(frame);
        if (!c || !d || !d->data) break;
        const uint32_t item = *static_cast<const uint32_t*>(d->data);
        // Checked again although the query already agreed, since the item or the lock may have
        // changed in between. The slot under the pointer does not decide the place: Add appends
        // behind the last item.
        if (GmTradeCartAccepts(c->frame, d->value, item) && item != SlotItem(frame)) {
            if (CGmTradeCartSlot* s = SlotOf(rec)) SetDisplay(s, kDisplayHover, false);
            // An item that asks first is confirmed to the item client
            // instead of being added.
            if (MarpConfirmFirst(item)) MarpConfirmRemoval(c->frame, GM_TRADE_CART_CHILD_CONFIRM, item, 0, kConfirmKind);
            else Add(c, item, 0);
        }
        return 0;
    }
    default: break;
    }
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// ------------------------------------------------------------ cart
void Create(FrameMsgRecord* rec) {
    ASSERT(*rec->userData == 0);
    auto* c = new CGmTradeCart{0, GM_TRADE_CART_SLOTS, rec->frame, FrameTestStyle(rec->frame, GM_TRADE_CART_STYLE_LOCKED) ? 1u : 0u, 0};
    *rec->userData = reinterpret_cast<uintptr_t>(c);
    const FrameId summary = FrameCreate(rec->frame, kChildStyle, GM_TRADE_CART_CHILD_SUMMARY, CtlTextMlProc, 0, nullptr);
    FrameSetLayer(summary, kSummaryLayer);
    const FrameId row = FrameCreate(rec->frame, kChildStyle, GM_TRADE_CART_CHILD_ROW, CtlFrameListProc, 0, nullptr);
    FrameSendMessage(row, CTL_FRAMELIST_MSG_LAYOUT_PROC, reinterpret_cast<uintptr_t>(&RowLayout), 0);
    FrameSendMessage(row, CTL_FRAMELIST_MSG_MEASURE_PROC, reinterpret_cast<uintptr_t>(&RowMeasure), 0);
    for (uint32_t i = 0; i < GM_TRADE_CART_SLOTS; ++i) {
        // The second value is the child id, by which Slot finds the frame again.
        const CtlFrameListItemRec item{0, i, SlotProc, 0};
        FrameSendMessage(row, CTL_FRAMELIST_MSG_ADD, reinterpret_cast<uintptr_t>(&item), 0);
    }
    // OnItemNote depends on these three registrations to hear of items that change outside the
    // cart.
    FrameRegisterBroadcast(rec->frame, kNoteIconGone);
    FrameRegisterBroadcast(rec->frame, ITEMCLI_NOTE_ITEM_CHANGED);
    FrameRegisterBroadcast(rec->frame, kNoteLeftSlot);
    RebuildSummary(c);
}

// Keeps the cart in step with the item client. An item that left its slot or is placed is removed
// and the parent told; for other changes its icon and the summary are refreshed. Items not in the
// cart and notes to a frozen cart are ignored.
void OnItemNote(CGmTradeCart* c, uint32_t msg, const uint32_t* w) {
    if (!w || (c->flags & GM_TRADE_CART_FLAG_FROZEN)) return;
    // The payload differs by note: the slot note carries the item in its second word, the other
    // two in their first.
    const uint32_t item = msg == kNoteLeftSlot ? w[1] : w[0];
    const int      at = FindSlot(c, item);
    if (at < 0) return;
    if (msg == kNoteLeftSlot || ItemCliItemIsPlaced(item)) RemoveAndClose(c, uint32_t(at));
    else FrameInvalidate(Slot(c, uint32_t(at)));
    if (FrameIsValid(c->frame)) RebuildSummary(c);
}

void Layout(const CGmTradeCart* c, const FrameClientInfo* info) {
    const float font = FrameGetFontHeight(c->frame);
    // The client area; the outer rectangle (left .. top) includes the chrome.
    FrameRect   r{0, 0, info->width, info->height};
    // Half a font height of margin on each side; the second trim below puts the same distance
    // between summary and row. SizeQuery adds up the same margins, so the two must be changed
    // together.
    FrameRectTrim(kTrimAll, &r, font * 0.5f);
    if (const FrameId summary = FrameGetChild(c->frame, GM_TRADE_CART_CHILD_SUMMARY))
        FramePlace(summary, kPlaceTop, &r, nullptr);
    FrameRectTrim(kTrimTop, &r, font * 0.5f);
    if (const FrameId row = FrameGetChild(c->frame, GM_TRADE_CART_CHILD_ROW)) FramePlace(row, kPlaceTop, &r, nullptr);
}

void SizeQuery(const CGmTradeCart* c, FrameSizeQuery* q) {
    const float     font = FrameGetFontHeight(c->frame);
    const FrameSize row = FrameMeasure(FrameGetChild(c->frame, GM_TRADE_CART_CHILD_ROW), {q->availWidth, q->availHeight});
    // The summary is measured at the row's width, not at the width on offer, so long text adds
    // height and does not widen the cart.
    const FrameSize summary =
        FrameMeasure(FrameGetChild(c->frame, GM_TRADE_CART_CHILD_SUMMARY), {row.width, q->availHeight});
    // Two side margins make one font height; top, gap and bottom make one and a half. With font
    // 16, a row of 364 x 64 and a summary 16 high, the answer is 380 x 104.
    q->answer[0] = row.width + font;
    q->answer[1] = row.height + summary.height + font * 1.5f;
}

// A locked cart is covered, below its summary line, by a pale layer.
void PaintLocked(const CGmTradeCart* c, const FrameContentRecord* p) {
    // Adds the cover only when the paint request includes its layer, which is bit 8 of the mask.
    if (!c->locked || !(p->layers & (1u << kLockedLayer))) return;
    const FrameId summary = FrameGetChild(c->frame, GM_TRADE_CART_CHILD_SUMMARY);
    const float   font = FrameGetFontHeight(c->frame);
    const float   line = summary ? FrameMeasure(summary, {p->width, 0}).height : 0;
    // Height left under the summary: 100 with a line of 16 and font 16 gives 76, counted up from
    // the bottom edge. A cart too low for that gets no cover.
    const float   height = std::max(0.0f, p->height - line - font * 0.5f);
    if (height <= 0) return;
    HGrMaterial material = GrBuildColorMaterial(kLockedColour, kLockedMaterialFlags, 0);
    if (!material) return;
    FrameAddImage(c->frame, {p->client[0], p->client[1], p->client[2], p->client[1] + height}, material, {1, 1},
                  {0, 0}, kLockedLayer, nullptr);
    HandleClose(material);
}

CGmTradeCart* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CGmTradeCart*>(*rec->userData); }

}  // namespace

// Decides whether a dragged item may enter: the cart is unlocked, the drag comes from the
// inventory, and the item exists, lies in a carried bag, may be traded and is not in the cart yet.
// Used for the drop query and again for the drop.
bool GmTradeCartAccepts(FrameId cart, uint32_t kind, uint32_t item) {
    const CGmTradeCart* c = CartOf(cart);
    if (!c || c->locked) return false;
    if (kind != INV_DRAG_ITEM && kind != INV_DRAG_BAG_ITEM) return false;
    // The drop may come after the server took the item away.
    if (!item || !ItemCliItemExists(item)) return false;
    if (!ItemCliIsCarriedBag(ItemCliItemGetBagIndex(item))) return false;
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
    if (!info || (info->itemFlags & kItemNoTrade)) return false;
    // An item dragged as a bag is refused if it provides one; the index stays at kBagNone when it
    // does not.
    if (kind == INV_DRAG_BAG_ITEM) {
        uint32_t index = kBagNone, count = 0;
        ItemCliItemGetProvidedBag(item, &index, &count);
        if (index != kBagNone) return false;
    }
    return FindSlot(c, item) < 0;
}

// Entry for other windows. It checks the lock and duplicates only; the kind, bag and trade rules
// of GmTradeCartAccepts are for the caller to apply first. Quantity 0 can open the split window.
void GmTradeCartAdd(FrameId cart, uint32_t item, uint32_t quantity) {
    CGmTradeCart* c = CartOf(cart);
    if (c && !c->locked && FindSlot(c, item) < 0) Add(c, item, quantity);
}

void GmTradeCartRemoveSlot(FrameId cart, uint32_t slot) {
    CGmTradeCart* c = CartOf(cart);
    // Comparing with used rather than slotCount means that a slot index past the last item is
    // ignored.
    if (c && !c->locked && slot < c->used) RemoveAndClose(c, slot);
}

uint32_t GmTradeCartProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    CGmTradeCart* c = frame && rec->msg != FRAME_MSG_CREATE ? Of(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Create(rec); break;
    case FRAME_MSG_DESTROY:
        delete c;
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (c) Layout(c, reinterpret_cast<const FrameClientInfo*>(wparam));
        break;
    case FRAME_MSG_PAINT: {
        // The base class paints first and its result is returned directly, because a break would
        // have it paint twice.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (c && wparam && FrameIsValid(frame)) PaintLocked(c, reinterpret_cast<const FrameContentRecord*>(wparam));
        return r;
    }
    case FRAME_MSG_SIZE_QUERY:
        if (c) {
            SizeQuery(c, reinterpret_cast<FrameSizeQuery*>(wparam));
            return 0;
        }
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (c && n && n->childId == GM_TRADE_CART_CHILD_SPLIT && n->code == GM_ITEM_SPLIT_NOTIFY_SPLIT && n->wparam) {
            const auto* a = reinterpret_cast<const GmItemSplitAnswer*>(n->wparam);
            // A split answered with 0 adds nothing.
            if (a->value) Put(c, a->item, a->value, true);
        } else if (c && n && n->childId == GM_TRADE_CART_CHILD_CONFIRM && n->code == MARP_NOTIFY_CONFIRMED) {
            const auto item = uint32_t(n->wparam);
            if (ItemCliItemExists(item)) ItemCliSendMsg118(item);
            else LogMsgA(LOG_LEVEL_NOTICE, "GmTradeCart: item %u is gone; nothing to confirm", item);
        }
        break;
    }
    // Places an item without notice or waiting flag, as for an item that the parent already knows
    // to be on offer.
    case GM_TRADE_CART_MSG_PUT:
        if (c && wparam) {
            const auto* p = reinterpret_cast<const GmTradeCartItem*>(wparam);
            Put(c, p->item, p->quantity, false);
        }
        return 0;
    case GM_TRADE_CART_MSG_CONFIRM:
        if (c && c->used) c->flags &= ~GM_TRADE_CART_FLAG_WAITING;
        return 0;
    // Goes from the last slot to the first, so the remaining items stay packed at each
    // notification without shifting. The frame is tested before each step, since a notification
    // may close the window.
    case GM_TRADE_CART_MSG_EMPTY:
        if (c)
            for (uint32_t i = c->slotCount; i-- > 0 && FrameIsValid(frame);) Empty(c, i, true);
        return 0;
    // Takes back the latest add: Put appends, so that is the last item. The parent asked for it
    // and gets no notification.
    case GM_TRADE_CART_MSG_DROP:
        if (c && c->used) {
            Empty(c, c->used - 1, false);
            c->flags &= ~GM_TRADE_CART_FLAG_WAITING;
        }
        return 0;
    case GM_TRADE_CART_MSG_LOCK:
        if (c) {
            c->locked = uint32_t(wparam);
            // The cover depends on the lock, so the cart has to be painted again.
            FrameInvalidate(frame);
        }
        return 0;
    // Freezing is separate from locking: it stops removals and item notes, while Put still works.
    case GM_TRADE_CART_MSG_FREEZE:
        if (c) c->flags = wparam ? (c->flags | GM_TRADE_CART_FLAG_FROZEN) : (c->flags & ~GM_TRADE_CART_FLAG_FROZEN);
        return 0;
    case GM_TRADE_CART_MSG_GET_SLOT:
        if (c && lparam) {
            // An index past the end and an empty slot both answer item 0 with quantity 0, so the
            // -1 used for clearing does not reach the caller.
            const FrameId slot = wparam < c->slotCount ? Slot(c, uint32_t(wparam)) : 0;
            *reinterpret_cast<GmTradeCartItem*>(lparam) = {SlotItem(slot), slot && SlotItem(slot) ? SlotQuantity(slot) : 0};
        }
        return 0;
    case GM_TRADE_CART_MSG_GET_FLAGS: return c ? c->flags : 0;
    case kMsgController:
        if (lparam) *reinterpret_cast<CGmTradeCart**>(lparam) = c;
        return 0;
    case kNoteIconGone:
    case ITEMCLI_NOTE_ITEM_CHANGED:
    case kNoteLeftSlot:
        if (c) OnItemNote(c, rec->msg, reinterpret_cast<const uint32_t*>(wparam));
        break;
    default: break;
    }
    // Handling the message may have closed the window, and a dead frame must not get it passed on.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
