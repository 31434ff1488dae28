// The trader sell page of the vendor frame (vendor kind 13): the player's
// inventory with only the items the trader accepts enabled, a preview price
// on every eligible row, and one batch of the chosen item sold at a freshly
// quoted price. A quote holds until the player does anything else in the
// page; every reset of an open quote tells the server (message 81). UI
// thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    VN_TRADE_SELL_CHILD_BACKGROUND = 0,
    VN_TRADE_SELL_CHILD_EXIT = 1,
    VN_TRADE_SELL_CHILD_QUOTE = 2,
    VN_TRADE_SELL_CHILD_SELL = 3,
    VN_TRADE_SELL_CHILD_ERROR = 4,
    VN_TRADE_SELL_CHILD_DETAIL = 5,
    VN_TRADE_SELL_CHILD_INVENTORY = 6,
    VN_TRADE_SELL_CHILD_HELP = 7,
    VN_TRADE_SELL_CHILD_HELP_QUOTE = 8,
    VN_TRADE_ROW_CHILD_QUANTITY = 7,
    // Trader sell states.
    VN_TRADE_SELL_SHOWN = 0,
    VN_TRADE_SELL_IDLE = 1,
    VN_TRADE_SELL_ASKED = 2,
    VN_TRADE_SELL_SENT = 3,
    VN_TRADE_SELL_CREATING = 4,
    VN_TRADE_PREVIEWS_PER_REQUEST = 16,
    VN_TRADE_TEXT_BATCHES = 4,  // {number of batches}: a plain number (1044 is the entry's label)
};

// The inventory pane's filter of a trader: 0 for an item it accepts.
uint32_t VnTradeSellFilter(uint32_t item, uintptr_t filter);

uint32_t VnTradeSellProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t VnTradeSellItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The page's state (VN_TRADE_SELL_*), for its tests; 4 for no page.
uint32_t VnTradeSellGetState(FrameId page);
