// The trade client: one trade session with another player at a time, the
// own offer and the partner's offer (gold and up to seven items each), and
// the requests the trade window makes of the game server, at most one of
// them waiting for its answer. The codes and fields of the messages are
// this client's own (Client/State/MsCliInvented.md, "Trade client"). Main
// event context only; no lock.
#pragma once
#include <cstdint>

enum : uint32_t {
    TRADECLI_OFFER_ITEMS = 7,
    TRADECLI_NAME_UNITS = 20,

    // Client messages, by the trade client's request number 1 to 7.
    TRADECLI_MSG_CANCEL = 480,      // {}
    TRADECLI_MSG_OFFER_ITEM = 481,  // {item id, quantity}
    TRADECLI_MSG_SUBMIT = 482,      // {gold}
    TRADECLI_MSG_UNACCEPT = 483,    // {}
    TRADECLI_MSG_REMOVE_ITEM = 484, // {item id, offered quantity}
    TRADECLI_MSG_RETRACT = 485,     // {}
    TRADECLI_MSG_ACCEPT = 486,      // {}

    // Server messages.
    TRADECLI_MSG_OPENED = 490,         // {prompt flag, partner player number}
    TRADECLI_MSG_ENDED = 491,          // {}
    TRADECLI_MSG_PARTNER_ITEM = 492,   // {item id, quantity}: joins the partner's offer being built
    TRADECLI_MSG_PARTNER_SUBMIT = 493, // {gold}: the partner's offer is complete
    TRADECLI_MSG_PARTNER_CLEAR = 494,  // {}
    TRADECLI_MSG_LOCKED = 495,         // {}
    TRADECLI_MSG_PARTNER_STATUS = 496, // {value}
    TRADECLI_MSG_ANSWER = 497,         // {result: 1 succeeded, 0 failed}
    TRADECLI_MSG_DONE = 498,           // {}
    TRADECLI_MSG_PARTNER_EVENT = 499,  // {}

    // UI notifications.
    TRADECLI_NOTE_ENDED = 0x1000015C,           // none
    TRADECLI_NOTE_PARTNER_SUBMIT = 0x1000015D,  // {partner gold}
    TRADECLI_NOTE_DONE = 0x1000015E,            // none
    TRADECLI_NOTE_OPENED = 0x1000015F,          // {prompt flag, player number}
    TRADECLI_NOTE_PARTNER_EVENT = 0x10000160,   // none
    TRADECLI_NOTE_PARTNER_CLEAR = 0x10000161,   // none
    TRADECLI_NOTE_LOCKED = 0x10000162,          // none
    TRADECLI_NOTE_PARTNER_STATUS = 0x10000163,  // {value}
    TRADECLI_NOTE_FAILED = 0x10000164,          // none
    TRADECLI_NOTE_SUCCEEDED = 0x10000165,       // none
    // An item joined or left the own offer {item id}. The item client
    // already broadcasts its inventory and gold changes under 0x10000101
    // and 0x10000102, so the offer's changes have codes of their own.
    TRADECLI_NOTE_OFFER_ADDED = 0x100001B0,
    TRADECLI_NOTE_OFFER_REMOVED = 0x100001B1,
};

// The request the session waits for (TradeCliGetPendingRequest).
enum TradeCliRequest : uint32_t {
    TRADECLI_REQ_NONE = 0,
    TRADECLI_REQ_CANCEL = 1,
    TRADECLI_REQ_OFFER_ITEM = 2,
    TRADECLI_REQ_SUBMIT = 3,
    TRADECLI_REQ_UNACCEPT = 4,
    TRADECLI_REQ_REMOVE_ITEM = 5,
    TRADECLI_REQ_RETRACT = 6,
    TRADECLI_REQ_ACCEPT = 7,
};

struct TradeCliOfferItemPair {
    uint32_t item, quantity;
};

// Requests. Each answers 1 when sent and 0 when refused (a request
// pending, or the state does not allow it); nothing is sent without an open
// session (cancel then answers 1).
int TradeCliAccept();
int TradeCliCancel();
int TradeCliOfferItem(uint32_t item, uint32_t quantity);
int TradeCliRemoveItem(uint32_t item);
int TradeCliRetractOffer();
int TradeCliSubmitOffer(uint32_t gold);
int TradeCliUnaccept();
// Keeps a copy of the partner's plain name in the session (null frees it).
void TradeCliSetText(const char16_t* name);
const char16_t* TradeCliGetText();

// The offers: gold, item count and the pairs (valid until the offer
// changes).
void TradeCliGetOwnOffer(uint32_t* gold, uint32_t* count, const TradeCliOfferItemPair** items);
void TradeCliGetPartnerOffer(uint32_t* gold, uint32_t* count, const TradeCliOfferItemPair** items);
int             TradeCliIsRequestPending();
TradeCliRequest TradeCliGetPendingRequest();
int             TradeCliIsOpen();
int             TradeCliIsSubmitted();
int             TradeCliIsAccepted();
uint32_t        TradeCliGetPartner();

// The message catalogue (for the game channel's registration and the
// loopback server).
struct MsgSendEntry;
struct MsgRecvEntry;
const MsgSendEntry* TradeCliMsgSendTable(uint32_t* count);
const MsgRecvEntry* TradeCliMsgRecvTable(uint32_t* count);
void                TradeCliMsgRegister(uint32_t channel);

// The game connection the requests go to (null: none).
struct MsgConn;
void TradeCliSetConnection(MsgConn* connection);
// Test seam: where the notifications go (the frame system's broadcast
// unless a test takes them; null restores it; `data` is valid during the
// call only).
using TradeCliNotifyFn = void (*)(uint32_t msg, const void* data, uint32_t size);
void TradeCliSetNotify(TradeCliNotifyFn notify);
// Closes the session without notifying (a new game link, a test).
void TradeCliReset();
