// The trade window (registry kind 53, "DlgTrade", the game view's child
// 71): the partner's offer (gold and up to seven items, read-only) above
// the player's own (a gold entry and a cart filled from the inventory),
// and the buttons that move the trade on. Every step is a trade client
// request, at most one pending; its answer arrives as 0x10000164 (failed)
// or 0x10000165 (succeeded). A removal the server refuses puts the item
// back into the own cart, since the server still offers it. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creation parameter (message 9's wparam points to it).
struct GmTradeParam {
    uint32_t prompt;   // non-zero: ask first whether to look at the trade
    uint32_t partner;  // the partner's player number
};

enum GmTradeState : uint32_t {
    GM_TRADE_PROMPT = 0,
    GM_TRADE_EDITING = 1,
    GM_TRADE_SUBMITTED = 2,
    GM_TRADE_ACCEPTED = 3,
    GM_TRADE_LOCKED = 4,
    GM_TRADE_CLOSING = 5,
};
// The kind of the request the window waits for.
enum GmTradeTransaction : uint32_t {
    GM_TRADE_TX_NONE = 0,
    GM_TRADE_TX_CANCEL = 1,
    GM_TRADE_TX_ACCEPT = 2,
    GM_TRADE_TX_UNACCEPT = 3,
    GM_TRADE_TX_ADD = 4,
    GM_TRADE_TX_REMOVE = 5,
    GM_TRADE_TX_SUBMIT = 6,
    GM_TRADE_TX_RETRACT = 7,
};

enum GmTradeChild : uint32_t {
    GM_TRADE_CHILD_MODIFY = 0,
    GM_TRADE_CHILD_CANCEL = 1,
    GM_TRADE_CHILD_ACCEPT = 2,
    GM_TRADE_CHILD_PARTNER_OFFER = 3,
    GM_TRADE_CHILD_PARTNER_MODIFYING = 4,
    GM_TRADE_CHILD_WARN_MODIFIED = 5,
    GM_TRADE_CHILD_PLAYER_OFFER = 6,
    GM_TRADE_CHILD_CART_PARTNER = 7,
    GM_TRADE_CHILD_CART_PLAYER = 8,
    GM_TRADE_CHILD_GOLD_PARTNER = 9,
    GM_TRADE_CHILD_GOLD_PLAYER = 10,
    GM_TRADE_CHILD_ACCEPT_WARNING = 11,
    GM_TRADE_CHILD_PROMPT_TEXT = 12,
    GM_TRADE_CHILD_DECLINE = 13,
    GM_TRADE_CHILD_VIEW = 14,
};

enum GmTradeMsg : uint32_t {
    GM_TRADE_MSG_PRESS_VIEW = 70,    // presses "BtnView" while the prompt shows
    GM_TRADE_MSG_IS_TRADING = 71,    // lparam: uint32_t* out; answers 1 past the prompt
    GM_TRADE_MSG_GET_PARTNER = 72,   // lparam: uint32_t* out
    GM_TRADE_MSG_GET_STATE = 73,     // answers m_tradeState
    GM_TRADE_MSG_GET_PENDING = 74,   // answers m_tradeTransaction
    GM_TRADE_MSG_GET_QUEUE = 75,     // answers the removal queue's length
};
// Notifications to the game view: trading started from the prompt; a trade
// that had started trading ended.
constexpr uint32_t GM_TRADE_NOTIFY_ENDED = 6, GM_TRADE_NOTIFY_STARTED = 7;

uint32_t GmTradeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
