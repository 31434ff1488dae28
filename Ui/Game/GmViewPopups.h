// The game view's pop-ups: the notices, announcements, hints and unlock
// blurbs its notifications raise and the areas they queue in, the red error
// line, the confirmation before an item is dropped soon after a trade, and
// the trade prompt. Every
// payload comes from a client module fed by the server: one that is absent
// or out of range is logged and dropped. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The pop-up areas the view makes at its creation (the hint area only for
// a player, not an observer).
void GmViewCreatePopupAreas(FrameId view, bool observing);
// Subscribes the view to (or unsubscribes it from) the notifications below.
void GmViewPopupsSubscribe(FrameId view, bool on);
// True when the message was one of the pop-ups' (result in *result).
bool GmViewPopupMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

enum : uint32_t {
    GM_VIEW_CHILD_DROP_CONFIRM = 91,
    GM_VIEW_CHILD_GOLD_SPLIT   = 105,
    GM_VIEW_CHILD_ITEM_SPLIT   = 106,
    GM_VIEW_TEXT_DROP_STACK_OK = 806, GM_VIEW_TEXT_DROP_STACK = 807,
    GM_VIEW_TEXT_DROP_GOLD_OK  = 808, GM_VIEW_TEXT_DROP_GOLD = 809,
    GM_VIEW_MSG_ERROR_LINE     = 0x1000007Eu,  // {ChatLineRecord}: channel 7 is an error line
    GM_VIEW_MSG_TRADE          = 0x1000015Fu,  // {uint32_t prompt, uint32_t player}
    GM_VIEW_ERROR_CHANNEL      = 7,
    GM_VIEW_ERROR_STYLE        = 0x24020,
    GM_VIEW_TEXT_DROP_TRADING  = 1111,  // the trade dialog is open
    GM_VIEW_TEXT_DROP_TRADED   = 1112,  // a trade was confirmed less than a minute ago
    GM_WINDOW_KIND_INVENTORY   = 17,
    GM_WINDOW_KIND_TRADE       = 53,
};
constexpr uint32_t GM_VIEW_ERROR_COLOUR = 0xFFFC423Bu;  // bytes 59, 66, 252, 255
constexpr float    GM_VIEW_ERROR_SECONDS = 1.5f;
constexpr uint32_t GM_VIEW_TRADE_GUARD_MS = 60000;

// The drop of an item on the world: a stack opens the split dialog; a
// single item asks first while the trade dialog says it is open or within
// a minute of the last trade confirmation; otherwise it is dropped. An item
// the item client no longer knows is not dropped.
void GmViewDropItem(uint32_t item);
// The drop of gold on the world: the gold split dialog (child 105), whose
// answer drops the amount chosen.
void GmViewOpenGoldSplit(FrameId view);
// The trade dialog confirmed its trade (its notification code 6).
void GmViewTradeConfirmed(FrameId view);
