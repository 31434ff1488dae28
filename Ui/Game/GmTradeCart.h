// The trade cart: one side of a trade in the trade window, a row of seven
// item slots under a one-line summary of what lies in them. The partner's
// cart is locked and filled by the window; the player's own cart takes
// items dragged from the inventory and reports every add (code 6) and
// removal (code 7) with {item id, quantity} to its parent, which settles
// each add (messages 71 and 73). The filled slots are always the first
// ones. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_TRADE_CART_SLOTS = 7;
// Frame style: locked from the start.
constexpr uint32_t GM_TRADE_CART_STYLE_LOCKED = 0x1000;

enum GmTradeCartMsg : uint32_t {
    GM_TRADE_CART_MSG_PUT = 70,      // wparam: const GmTradeCartItem*; into the next free slot, no notification
    GM_TRADE_CART_MSG_CONFIRM = 71,  // the waiting add is kept
    GM_TRADE_CART_MSG_EMPTY = 72,    // every slot emptied, last first, each notified (code 7)
    GM_TRADE_CART_MSG_DROP = 73,     // the last filled slot emptied without notifying
    GM_TRADE_CART_MSG_LOCK = 74,     // wparam: locked
    GM_TRADE_CART_MSG_FREEZE = 75,   // wparam: frozen (no slot can be emptied)
    // Tests and the window's checks: the item and quantity of a slot.
    GM_TRADE_CART_MSG_GET_SLOT = 76,  // wparam: slot; lparam: GmTradeCartItem* out
    GM_TRADE_CART_MSG_GET_FLAGS = 77, // answers the flags (bit 0 waiting, bit 1 frozen)
};
enum : uint32_t {
    GM_TRADE_CART_FLAG_WAITING = 1,
    GM_TRADE_CART_FLAG_FROZEN = 2,
    GM_TRADE_CART_NOTIFY_ADDED = 6,
    GM_TRADE_CART_NOTIFY_REMOVED = 7,
    GM_TRADE_CART_CHILD_SUMMARY = 0,
    GM_TRADE_CART_CHILD_ROW = 1,
    GM_TRADE_CART_CHILD_SPLIT = 2,
    GM_TRADE_CART_CHILD_CONFIRM = 9,  // the removal confirmation of a dropped item that asks first
};

struct GmTradeCartItem {
    uint32_t item, quantity;
};

uint32_t GmTradeCartProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Whether a drag of `kind` (InvDragKind) carrying `item` may be dropped on the cart
// frame `cart` (an inventory item in a carried bag, not refused by carts,
// no bag in use, not in the cart yet, the cart not locked).
bool GmTradeCartAccepts(FrameId cart, uint32_t kind, uint32_t item);
// Adds an item as a drop does (quantity 0: the stack's; a stack of two or
// more asks for the quantity first); nothing while the cart is locked or
// holds the item.
void GmTradeCartAdd(FrameId cart, uint32_t item, uint32_t quantity);
// An item's name text with the count of a stack of two or more in front
// ("5 Iron Ingot"); the name itself otherwise. Item names are the server's
// names as sent, which carry no count, so the trade's texts add it.
const uint16_t* GmTradeCountedName(const uint16_t* name, uint32_t quantity);
// Removes the item of a slot as a double click does (nothing while the
// cart is locked) and closes the gap.
void GmTradeCartRemoveSlot(FrameId cart, uint32_t slot);
