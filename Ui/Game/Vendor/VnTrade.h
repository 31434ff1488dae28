// The trader pages of the vendor frame, where the server quotes a price on
// request and may change it at any time: the trader buy page (vendor kind
// 12) lists the trader's goods with preview prices, optionally filtered by
// profession, and buys one batch of the chosen good at a freshly quoted
// price. A quote holds until the player does anything else in the page: a
// reset (a new selection, a tab change, a failure) cancels it with client
// message 81. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/Vendor/VnFrame.h"

// The service record of kinds 12 and 13 (message 206).
struct VnTradeRecord {
    VendorRecord head;
    uint32_t     filter;  // buy: 257 profession buttons, 14 another help text
    uint32_t     batch;   // items per sale or purchase, at least 1
};

enum : uint32_t {
    VN_KIND_TRADE_BUY = 12,
    VN_KIND_TRADE_SELL = 13,
    VN_NOTE_QUOTE = 0x100000BAu,     // {item, price}
    VN_NOTE_PREVIEWS = 0x100000B6u,  // {kind, count, item ids, prices}
    VN_TRADE_FILTER_PROFESSIONS = 257,
    VN_TRADE_FILTER_ALT_HELP = 14,
    // Trader buy page children.
    VN_TRADE_BUY_CHILD_BACKGROUND = 0,
    VN_TRADE_BUY_CHILD_BUY = 1,
    VN_TRADE_BUY_CHILD_EXIT = 2,
    VN_TRADE_BUY_CHILD_FIRST_PROFESSION = 3,  // 3 + i: "profBtn<i>"
    VN_TRADE_BUY_CHILD_QUOTE = 14,
    VN_TRADE_BUY_CHILD_ERROR = 15,
    VN_TRADE_BUY_CHILD_GOLD = 16,
    VN_TRADE_BUY_CHILD_DETAIL = 17,
    VN_TRADE_BUY_CHILD_LIST = 18,
    VN_TRADE_BUY_CHILD_GOLD_LABEL = 19,
    VN_TRADE_BUY_CHILD_HELP = 20,
    VN_TRADE_BUY_CHILD_HELP_QUOTE = 21,
    VN_TRADE_BUY_PROFESSIONS = 11,
    // Trader buy states.
    VN_TRADE_BUY_SHOWN = 0,
    VN_TRADE_BUY_IDLE = 1,
    VN_TRADE_BUY_SENT = 2,
    VN_TRADE_BUY_ASKED = 3,
    VN_TRADE_BUY_CREATING = 4,
    // Rows.
    VN_TRADE_ROW_MSG_PRICE = 77,
    VN_TRADE_ROW_MSG_BATCH = 78,
    VN_TRADE_ROW_CHILD_GOLD = 4,
    VN_TRADE_ROW_CHILD_GOLD_LABEL = 5,
    VN_TRADE_ROW_CHILD_GOLD_UNKNOWN = 6,
    VN_TRADE_CODE_NO_QUOTE = 10,  // the failure that answers a quote request
};

// The profession of "profBtn<i>" (child 3 + i).
extern const uint32_t kVnTradeBuyProfessions[VN_TRADE_BUY_PROFESSIONS];

uint32_t VnTradeBuyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t VnTradeBuyItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Enables the rows of goods of a profession (0: the goods of none, whose
// profession is 0 or 11) and disables the others.
void VnTradeBuyFilterProfession(FrameId page, uint32_t profession);
// The page's state (VN_TRADE_BUY_*), for its tests; 4 for no page.
uint32_t VnTradeBuyGetState(FrameId page);
