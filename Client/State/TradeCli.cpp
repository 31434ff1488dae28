/*
 * Keeps the state of one trade between the player and a partner: requests become game channel
 * messages, and server messages become session state and notifications. A request passes the
 * session and pending checks, is sent and is then marked pending; the server's answer names no
 * request, so OnAnswer pairs it with that mark, which is why one request at a time may wait.
 * Server messages arrive through Handle, which drops them when no session is open, the opening
 * message excepted. All trade state sits in s_trade and is replaced whole when a trade opens or
 * ends, so nothing carries over into the next one.
 */
#include "Client/State/TradeCli.h"

#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCli.h"
#include "Client/State/ItemCli.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

namespace {

using chcli::I32;

// Message layouts: the code first, then one I32 per field. The number beside a layout in the
// tables counts the code too, so an offered item (code, item, quantity) is 3 and has to agree with
// the words Send builds.
const uint32_t kCancel[] = {TRADECLI_MSG_CANCEL};
const uint32_t kOffer[] = {TRADECLI_MSG_OFFER_ITEM, I32, I32};
const uint32_t kSubmit[] = {TRADECLI_MSG_SUBMIT, I32};
const uint32_t kUnaccept[] = {TRADECLI_MSG_UNACCEPT};
const uint32_t kRemove[] = {TRADECLI_MSG_REMOVE_ITEM, I32, I32};
const uint32_t kRetract[] = {TRADECLI_MSG_RETRACT};
const uint32_t kAccept[] = {TRADECLI_MSG_ACCEPT};
const MsgSendEntry kSend[] = {
    {kCancel, 1}, {kOffer, 3}, {kSubmit, 2}, {kUnaccept, 1}, {kRemove, 3}, {kRetract, 1}, {kAccept, 1},
};

// One side's half of the trade. An item id appears at most once, as both ways of adding an item
// check Find first.
struct Offer {
    uint32_t                           gold = 0;
    std::vector<TradeCliOfferItemPair> items;
    // Returns the position in items, or -1 when the item is not offered; callers test the sign
    // before using it as an index.
    int Find(uint32_t item) const {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].item == item) return int(i);
        return -1;
    }
};

// The defaults are the state of no trade, so assigning Session{} is the full reset.
struct Session {
    bool                  open = false;
    uint32_t              partner = 0;
    TradeCliRequest       pending = TRADECLI_REQ_NONE;
    TradeCliOfferItemPair pendingPair{0, 0};  // the item of a pending add or removal
    uint32_t              pendingGold = 0;    // the gold of a pending submit
    // Both own flags are set as soon as the request is sent and taken back if the server refuses;
    // withdrawing them waits for a positive answer.
    bool                  submitted = false, accepted = false;
    bool                  partnerSubmitted = false;
    Offer                 own, partnerOffer;
    std::u16string        name;
    bool                  hasName = false;
};

Session          s_trade;
MsgConn*         s_conn = nullptr;
TradeCliNotifyFn s_notify = nullptr;

// The payload points at a local or at session state, so a receiver has to copy what it wants to
// keep beyond the call. A set callback replaces the frame broadcast; the two are not both called.
void Notify(uint32_t msg, const void* data = nullptr, uint32_t size = 0) {
    if (s_notify) s_notify(msg, data, size);
    else FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), size);
}

// Sends one request and marks it pending; 0 (logged) without a connection.
int Send(TradeCliRequest kind, uint32_t code, std::initializer_list<uint32_t> fields) {
    if (!s_conn) {
        LogMsgA(LOG_LEVEL_ERROR, "Trade client: request %u not sent without a game connection", kind);
        return 0;
    }
    // Room for the code and two fields, the largest request here; a longer one needs a larger
    // array. Offering 3 of item 12 gives {code, 12, 3} and n = 3.
    MsgWord w[3] = {code, 0, 0};
    uint32_t n = 1;
    for (uint32_t f : fields) w[n++] = f;
    MsgConnSendWords(s_conn, w, n);
    s_trade.pending = kind;
    return 1;
}

// Requests other than cancel need an open session and no pending request.
bool CanRequest(const char* what) {
    if (!s_trade.open) {
        LogMsgA(LOG_LEVEL_NOTICE, "Trade client: %s refused without a trade session", what);
        return false;
    }
    // A waiting request refuses the new one without a log line, unlike a missing session.
    return s_trade.pending == TRADECLI_REQ_NONE;
}

// The own items go back to the inventory when the session ends; the
// offers stay readable until the last notification (`note`, 0 none) is out,
// so that the trade window can report what changed hands.
void Close(uint32_t note = 0) {
    // A copy, so that a receiver that changes the offer during a notification can't disturb the
    // loop.
    const std::vector<TradeCliOfferItemPair> items = s_trade.own.items;
    for (const TradeCliOfferItemPair& p : items) Notify(TRADECLI_NOTE_OFFER_REMOVED, &p.item, 4);
    if (note) Notify(note);
    s_trade = Session{};
}

using chcli::Rd;
using Why = const char*;

Why OnOpened(Rd& r) {
    // Braced initialisers are evaluated left to right, so the words are read in message order. The
    // first is only passed on with the notification; the second is the partner's player number.
    const uint32_t pair[2] = {r.U(), r.U()};
    if (s_trade.open) return "a trade session is already open";
    if (pair[1] == 0 || pair[1] > CHARCLI_MAX_PLAYER) return "the partner's player number is out of range";
    s_trade = Session{};
    s_trade.open = true;
    s_trade.partner = pair[1];
    Notify(TRADECLI_NOTE_OPENED, pair, sizeof pair);
    return nullptr;
}

Why OnEnded(Rd&) {
    Close(TRADECLI_NOTE_ENDED);
    return nullptr;
}

// Collects the partner's items one by one without a notification; the submit message that follows
// announces them together. After that the list is fixed until the partner's offer is cleared.
Why OnPartnerItem(Rd& r) {
    const TradeCliOfferItemPair p{r.U(), r.U()};
    if (s_trade.partnerSubmitted) return "the partner's offer is already submitted";
    if (s_trade.partnerOffer.items.size() >= TRADECLI_OFFER_ITEMS) return "the partner's offer holds seven items";
    if (!p.item || !ItemCliItemExists(p.item)) return "the item is not known";
    if (s_trade.partnerOffer.Find(p.item) >= 0) return "the item is already in the partner's offer";
    s_trade.partnerOffer.items.push_back(p);
    return nullptr;
}

Why OnPartnerSubmit(Rd& r) {
    const uint32_t gold = r.U();
    s_trade.partnerOffer.gold = gold;
    s_trade.partnerSubmitted = true;
    Notify(TRADECLI_NOTE_PARTNER_SUBMIT, &gold, 4);
    return nullptr;
}

// Drops items and gold together and lifts the submitted mark, so the partner's items are accepted
// again from an empty list.
Why OnPartnerClear(Rd&) {
    s_trade.partnerOffer = Offer{};
    s_trade.partnerSubmitted = false;
    Notify(TRADECLI_NOTE_PARTNER_CLEAR);
    return nullptr;
}

Why OnLocked(Rd&) {
    Notify(TRADECLI_NOTE_LOCKED);
    return nullptr;
}

Why OnStatus(Rd& r) {
    const uint32_t value = r.U();
    Notify(TRADECLI_NOTE_PARTNER_STATUS, &value, 4);
    return nullptr;
}

Why OnPartnerEvent(Rd&) {
    Notify(TRADECLI_NOTE_PARTNER_EVENT);
    return nullptr;
}

Why OnDone(Rd&) {
    Close(TRADECLI_NOTE_DONE);
    return nullptr;
}

// Applies the result, 1 granted or 0 refused, to the pending request. An answer with another value
// or with nothing pending is dropped before any state changes.
Why OnAnswer(Rd& r) {
    const uint32_t result = r.U();
    if (result > 1) return "the result is neither 0 nor 1";
    if (s_trade.pending == TRADECLI_REQ_NONE) return "no request is pending";
    const TradeCliRequest kind = s_trade.pending;
    const bool            ok = result == 1;
    // Cleared before the notifications below, so their receivers already see no request waiting;
    // kind keeps the value for the switch.
    s_trade.pending = TRADECLI_REQ_NONE;
    switch (kind) {
    case TRADECLI_REQ_CANCEL:
        if (ok) {
            // Notified first: the window closes on the answer.
            Notify(TRADECLI_NOTE_SUCCEEDED);
            // Returns here because the session, pendingPair included, is gone and success has
            // already been announced. A refused cancel leaves the trade open and is reported as
            // failed below.
            Close();
            return nullptr;
        }
        break;
    case TRADECLI_REQ_OFFER_ITEM:
        if (ok) {
            // The item enters the own offer only now, so a refused add has nothing to undo.
            s_trade.own.items.push_back(s_trade.pendingPair);
            Notify(TRADECLI_NOTE_OFFER_ADDED, &s_trade.pendingPair.item, 4);
        }
        break;
    case TRADECLI_REQ_REMOVE_ITEM:
        if (ok) {
            const int at = s_trade.own.Find(s_trade.pendingPair.item);
            if (at >= 0) s_trade.own.items.erase(s_trade.own.items.begin() + at);
            Notify(TRADECLI_NOTE_OFFER_REMOVED, &s_trade.pendingPair.item, 4);
        }
        break;
    case TRADECLI_REQ_SUBMIT:
        // With 500 gold submitted, a result of 1 makes 500 the own offer's gold; a result of 0
        // leaves the earlier gold and clears the submitted mark.
        if (ok) s_trade.own.gold = s_trade.pendingGold;
        else s_trade.submitted = false;
        break;
    case TRADECLI_REQ_RETRACT:
        if (ok) s_trade.submitted = false;
        break;
    case TRADECLI_REQ_UNACCEPT:
        // Withdrawing the acceptance also withdraws the submission, so the offer has to be
        // submitted again; items and gold stay as they are.
        if (ok) s_trade.accepted = s_trade.submitted = false;
        break;
    case TRADECLI_REQ_ACCEPT:
        // A refused acceptance leaves the own side unaccepted.
        if (!ok) s_trade.accepted = false;
        break;
    case TRADECLI_REQ_NONE: break;
    }
    s_trade.pendingPair = {0, 0};
    Notify(ok ? TRADECLI_NOTE_SUCCEEDED : TRADECLI_NOTE_FAILED);
    return nullptr;
}

// Fits a handler to the receive table's function type. The handler returns null when it took the
// message, else the reason that is logged; the result is 1 either way, so a dropped message isn't
// reported to the channel as a failure.
template <Why (*F)(Rd&)>
int Handle(const void* record, void*) {
    Rd             r{static_cast<const uint8_t*>(record)};
    // Reading the code moves the reader on, so the handler starts at the first field.
    const uint32_t code = r.U();
    if (code != TRADECLI_MSG_OPENED && !s_trade.open) {
        LogMsgA(LOG_LEVEL_NOTICE, "Trade client: server message %u without a trade session dropped", code);
        return 1;
    }
    if (Why why = F(r)) LogMsgA(LOG_LEVEL_ERROR, "Trade client: server message %u dropped: %s", code, why);
    return 1;
}

const uint32_t     kOpened[] = {TRADECLI_MSG_OPENED, I32, I32};
const uint32_t     kEnded[] = {TRADECLI_MSG_ENDED};
const uint32_t     kPartnerItem[] = {TRADECLI_MSG_PARTNER_ITEM, I32, I32};
const uint32_t     kPartnerSubmit[] = {TRADECLI_MSG_PARTNER_SUBMIT, I32};
const uint32_t     kPartnerClear[] = {TRADECLI_MSG_PARTNER_CLEAR};
const uint32_t     kLocked[] = {TRADECLI_MSG_LOCKED};
const uint32_t     kStatus[] = {TRADECLI_MSG_PARTNER_STATUS, I32};
const uint32_t     kAnswer[] = {TRADECLI_MSG_ANSWER, I32};
const uint32_t     kDone[] = {TRADECLI_MSG_DONE};
const uint32_t     kEvent[] = {TRADECLI_MSG_PARTNER_EVENT};
const MsgRecvEntry kRecv[] = {
    {kOpened, 3, Handle<OnOpened>},
    {kEnded, 1, Handle<OnEnded>},
    {kPartnerItem, 3, Handle<OnPartnerItem>},
    {kPartnerSubmit, 2, Handle<OnPartnerSubmit>},
    {kPartnerClear, 1, Handle<OnPartnerClear>},
    {kLocked, 1, Handle<OnLocked>},
    {kStatus, 2, Handle<OnStatus>},
    {kAnswer, 2, Handle<OnAnswer>},
    {kDone, 1, Handle<OnDone>},
    {kEvent, 1, Handle<OnPartnerEvent>},
};

// Any output may be null. The item pointer is null for an empty offer, and otherwise points into
// the session's own list, so it holds only until that offer changes or the session is reset.
void Get(const Offer& o, uint32_t* gold, uint32_t* count, const TradeCliOfferItemPair** items) {
    if (gold) *gold = o.gold;
    if (count) *count = uint32_t(o.items.size());
    if (items) *items = o.items.empty() ? nullptr : o.items.data();
}

}  // namespace

int TradeCliAccept() {
    if (!CanRequest("acceptance")) return 0;
    if (!Send(TRADECLI_REQ_ACCEPT, TRADECLI_MSG_ACCEPT, {})) return 0;
    // Set only after the send succeeded; without a connection the flag stays as it was.
    s_trade.accepted = true;
    return 1;
}

int TradeCliCancel() {
    // With no session there is nothing to cancel, which counts as success. CanRequest would refuse
    // and log this case, so the checks are made here.
    if (!s_trade.open) return 1;
    if (s_trade.pending != TRADECLI_REQ_NONE) return 0;
    return Send(TRADECLI_REQ_CANCEL, TRADECLI_MSG_CANCEL, {});
}

int TradeCliOfferItem(uint32_t item, uint32_t quantity) {
    if (!CanRequest("an offered item")) return 0;
    // A full offer or an item already in it is refused locally and nothing is sent. To change a
    // quantity, the item has to be removed and offered again.
    if (s_trade.own.items.size() >= TRADECLI_OFFER_ITEMS || s_trade.own.Find(item) >= 0) return 0;
    if (!Send(TRADECLI_REQ_OFFER_ITEM, TRADECLI_MSG_OFFER_ITEM, {item, quantity})) return 0;
    s_trade.pendingPair = {item, quantity};
    return 1;
}

int TradeCliRemoveItem(uint32_t item) {
    if (!CanRequest("a removed item")) return 0;
    const int at = s_trade.own.Find(item);
    if (at < 0) return 0;
    // The removal repeats the quantity recorded when the item was offered, so it takes back the
    // whole entry: item 12 offered as 5 is sent as {12, 5}.
    const TradeCliOfferItemPair p = s_trade.own.items[size_t(at)];
    if (!Send(TRADECLI_REQ_REMOVE_ITEM, TRADECLI_MSG_REMOVE_ITEM, {p.item, p.quantity})) return 0;
    s_trade.pendingPair = p;
    return 1;
}

int TradeCliRetractOffer() {
    // Needs a submitted offer. The mark stays set until the server grants the retraction, so a
    // refusal changes nothing.
    if (!CanRequest("a retraction") || !s_trade.submitted) return 0;
    return Send(TRADECLI_REQ_RETRACT, TRADECLI_MSG_RETRACT, {});
}

int TradeCliSubmitOffer(uint32_t gold) {
    if (!CanRequest("an offer") || s_trade.submitted) return 0;
    if (!Send(TRADECLI_REQ_SUBMIT, TRADECLI_MSG_SUBMIT, {gold})) return 0;
    s_trade.submitted = true;
    // Held apart from the own offer's gold until the server grants the submission.
    s_trade.pendingGold = gold;
    return 1;
}

int TradeCliUnaccept() {
    if (!CanRequest("a withdrawn acceptance") || !s_trade.accepted) return 0;
    return Send(TRADECLI_REQ_UNACCEPT, TRADECLI_MSG_UNACCEPT, {});
}

void TradeCliSetText(const char16_t* name) {
    // Tells a null name apart from an empty one, so TradeCliGetText can return null again. The
    // text belongs to the session: one set before a trade opens is lost when it opens.
    s_trade.hasName = name != nullptr;
    // A string can't be built from a null pointer, hence the substitute.
    s_trade.name = name ? name : u"";
}
const char16_t* TradeCliGetText() { return s_trade.hasName ? s_trade.name.c_str() : nullptr; }

void TradeCliGetOwnOffer(uint32_t* gold, uint32_t* count, const TradeCliOfferItemPair** items) {
    Get(s_trade.own, gold, count, items);
}
void TradeCliGetPartnerOffer(uint32_t* gold, uint32_t* count, const TradeCliOfferItemPair** items) {
    Get(s_trade.partnerOffer, gold, count, items);
}
int             TradeCliIsRequestPending() { return s_trade.pending != TRADECLI_REQ_NONE; }
TradeCliRequest TradeCliGetPendingRequest() { return s_trade.pending; }
int             TradeCliIsOpen() { return s_trade.open; }
int             TradeCliIsSubmitted() { return s_trade.submitted; }
int             TradeCliIsAccepted() { return s_trade.accepted; }
uint32_t        TradeCliGetPartner() { return s_trade.partner; }

const MsgSendEntry* TradeCliMsgSendTable(uint32_t* count) {
    *count = uint32_t(sizeof kSend / sizeof kSend[0]);
    return kSend;
}
const MsgRecvEntry* TradeCliMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof kRecv / sizeof kRecv[0]);
    return kRecv;
}
void TradeCliMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, uint32_t(sizeof kSend / sizeof kSend[0]), kRecv,
                       uint32_t(sizeof kRecv / sizeof kRecv[0]));
}
void TradeCliSetConnection(MsgConn* connection) {
    // A new game link starts without a trade.
    if (connection != s_conn) s_trade = Session{};
    // Setting the same connection again keeps the running trade.
    s_conn = connection;
}
void TradeCliSetNotify(TradeCliNotifyFn notify) { s_notify = notify; }
// Clears the trade only; the connection and the notification callback stay set.
void TradeCliReset() { s_trade = Session{}; }
