// The trader sell page (see VnTradeSell.h).
#include "Ui/Game/Vendor/VnTradeSell.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmTip.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPlayerInventory.h"
#include "Ui/Game/Vendor/VnService.h"
#include "Ui/Game/Vendor/VnTrade.h"

namespace {

// Runs the page that sells one batch of a carried item at a quoted price. The inventory pane
// reports added rows and the selection; eligible rows are queued for preview prices, and the
// selected item goes through IDLE, ASKED, SHOWN and SENT before Reset returns the page to IDLE. A
// sale may show itself in three ways, by the done notice, by the item leaving or by its quantity
// dropping below a batch, and whichever comes first ends it. Page data is a TradeSell found by
// frame through GmLive; each row keeps its own copy of the batch size.
constexpr const char* kSource = "VnTradeSell";

enum : uint32_t {
    kButtonStyle = 0x20000,
    kDetailStyle = 0x1000,
    kRowLabelStyle = 0x8000,
    kQuantityStyle = 0x20000,
    kQuantityFont = 16,
    kTextQuote = 1057,
    kTextSell = 1045,
    kTextHelp = 1058,
    kTextHelpQuote = 1059,
    kTextRowGold = 1062,
    kTextRowUnknown = 1063,
    kTipAllFlags = 255,
    kFlagStackable = 0x80000,
    kNoteItemLeft = 0x100000EEu,   // {agent, item, ...}
    kNoteItemChanged = 0x10000103u,  // {item}
};
constexpr uint32_t kRed = 0xFFFC423Bu, kNormal = 0xFFFFEAB8u, kRowLabelColour = 0xFFA0A0A0u;
const uint32_t kNotes[] = {VN_NOTE_REQUEST_FAILED, VN_NOTE_PREVIEWS, VN_NOTE_REQUEST_DONE, VN_NOTE_QUOTE,
                           kNoteItemLeft, kNoteItemChanged};

// True only for an item the client holds with its complete flag set. The item queries below rely
// on this test first.
bool Known(uint32_t item) {
    const ItemClient::CItem* it = item ? ItemCliFindItem(item) : nullptr;
    return it && (it->clientFlags & ITEMCLI_CF_COMPLETE);
}
// An unknown item counts as 0, which is below any batch, so it cannot be offered.
uint32_t Quantity(uint32_t item) { return Known(item) ? ItemCliItemGetQuantity(item) : 0; }

uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

FrameId Text(FrameId parent, uint32_t style, uint32_t id, uint32_t textId, const char16_t* name) {
    const FrameId t = FrameCreate(parent, style, id, CtlTextProc, 0, name);
    if (t) CtlTextSetText(t, TextEncodeId(textId));
    return t;
}

// ---------------------------------------------------------------- rows

class CVnTradeSellItem : public CVnItem {
public:
    using CVnItem::CVnItem;
    // Never 0, because Refresh divides by it: it starts at 1, and the batch message turns 0 into
    // 1.
    uint32_t batch = 1;

    bool Detail() const { return FrameTestStyle(frame, VN_ITEM_STYLE_DETAIL); }
    // Updates the batch count of a row. The form is chosen on the first run only; an item not
    // known by then gets the non-stackable form.
    void Refresh(bool firstTime) override {
        CVnItem::Refresh(firstTime);
        if (firstTime) {
            const ItemClient::ItemInfo* info = Known(item) ? ItemCliItemGetInfo(item) : nullptr;
            FrameApplyForm(frame, Detail()                                    ? u"VnTradeSell-Item-Detail"
                                  : info && (info->itemFlags & kFlagStackable) ? u"VnTradeSell-Item"
                                                                               : u"VnTradeSell-Item-NonStackable");
        }
        // The detail row is created without a quantity label, so it stops here.
        const FrameId q = FrameGetChild(frame, VN_TRADE_ROW_CHILD_QUANTITY);
        if (!q) return;
        // Whole batches only: 23 items at a batch of 10 give 2, and 7 items give 0.
        const uint32_t have = Quantity(item), batches = have / batch;
        // A batch of 1 with a single item needs no count. With larger batches the count always
        // shows, even 0, so the player sees why the item cannot be sold.
        const bool on = batch > 1 || batches > 1;
        FrameEnable(q, on);
        if (!on) return;
        CtlTextSetText(q, TextEncodeIdArgs(VN_TRADE_TEXT_BATCHES, TEXT_PARAM_NUM1, batches, TEXT_PARAM_END));
        // Red marks less than one full batch. At batch 1 this cannot happen, since the label is
        // then shown only for two or more.
        const uint32_t colour = have < batch ? kRed : kNormal;
        FrameSendMessage(q, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    }
    // Depends on the batch, so it has to run again whenever the batch changes.
    void SetTooltip() override {
        if (batch > 1) {
            const GmTipItemQuantityParams tip{item, batch, kTipAllFlags};
            FrameSetTooltip(frame, 0, GmTipItemQuantityProc, &tip, sizeof tip);
        } else {
            const GmTipItemParams tip{item, kTipAllFlags};
            FrameSetTooltip(frame, 0, GmTipItemProc, &tip, sizeof tip);
        }
    }
};

// Price 0 shows the unknown label in place of the gold, except in the detail row, which has no
// such label.
void SetRowPrice(FrameId row, uint32_t price) {
    const FrameId gold = FrameGetChild(row, VN_TRADE_ROW_CHILD_GOLD);
    if (gold) FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, price, 0);
    if (FrameTestStyle(row, VN_ITEM_STYLE_DETAIL)) return;
    if (gold) FrameEnable(gold, price != 0);
    if (const FrameId unknown = FrameGetChild(row, VN_TRADE_ROW_CHILD_GOLD_UNKNOWN)) FrameEnable(unknown, price == 0);
}

// ---------------------------------------------------------------- the page

struct TradeSell {
    FrameId               frame = 0;
    uint32_t              quotedItem = 0, quotedPrice = 0;
    std::vector<uint32_t> previews;  // eligible items whose preview is not asked for yet
    // The pane's current choice. It may move on during a sale, while quotedItem keeps the item
    // being sold.
    uint32_t              selected = 0;
    uint32_t              batch = 1;
    uint32_t              state = VN_TRADE_SELL_CREATING;
};

FrameId Child(const TradeSell* t, uint32_t id) { return FrameGetChild(t->frame, id); }
void Show(const TradeSell* t, uint32_t id, bool on) {
    if (const FrameId c = Child(t, id)) FrameShow(c, on);
}
void Enable(const TradeSell* t, uint32_t id, bool on) {
    if (const FrameId c = Child(t, id)) FrameEnable(c, on);
}
// Asks the pane for the row of an item; the answer comes back through the pointer and stays 0 when
// there is no pane or no row.
FrameId Row(const TradeSell* t, uint32_t item) {
    FrameId row = 0;
    if (const FrameId pane = Child(t, VN_TRADE_SELL_CHILD_INVENTORY))
        FrameSendMessage(pane, VN_INV_MSG_ROW, item, reinterpret_cast<uintptr_t>(&row));
    return row;
}

// A quote covers a full batch: at a batch of 10, holding 9 keeps the quote button hidden and
// holding 10 shows it.
bool CanAsk(const TradeSell* t) {
    return t->state == VN_TRADE_SELL_IDLE && t->selected && Quantity(t->selected) >= t->batch;
}

// Empties the queue in portions of at most VN_TRADE_PREVIEWS_PER_REQUEST. Each portion is taken
// from the end, so dropping it is a plain resize and the items not yet sent keep their places.
void SendPreviews(TradeSell* t) {
    while (!t->previews.empty()) {
        const size_t n = std::min<size_t>(VN_TRADE_PREVIEWS_PER_REQUEST, t->previews.size());
        const uint32_t* last = t->previews.data() + t->previews.size() - n;
        // The second argument is 1 for previews and 0 for the real quote in AskQuote.
        if (!CharCliSendMerchantQuote(VN_KIND_TRADE_SELL, 1, 0, uint32_t(n), last, 0, 0, nullptr)) {
            LogMsgA(LOG_LEVEL_NOTICE, "VnTradeSell: previews not asked for: the character cannot trade now");
            return;  // kept for the next chance
        }
        // Only after a successful send; items of a failed request stay queued.
        t->previews.resize(t->previews.size() - n);
    }
}

// Returns the page to IDLE from any state, cancelling a quote that is awaited or on show. When
// already IDLE it refreshes the controls and retries queued previews.
void Reset(TradeSell* t) {
    if (t->state != VN_TRADE_SELL_IDLE) {
        if (t->state == VN_TRADE_SELL_SHOWN || t->state == VN_TRADE_SELL_ASKED) CharCliSendMsg81(VN_KIND_TRADE_SELL);
        t->state = VN_TRADE_SELL_IDLE;
        t->quotedItem = t->quotedPrice = 0;
    }
    // Must follow the state change, because CanAsk is true only in IDLE.
    Show(t, VN_TRADE_SELL_CHILD_QUOTE, CanAsk(t));
    Enable(t, VN_TRADE_SELL_CHILD_QUOTE, true);
    Show(t, VN_TRADE_SELL_CHILD_SELL, false);
    if (const FrameId detail = Child(t, VN_TRADE_SELL_CHILD_DETAIL)) {
        FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, 0, 0);
        FrameEnable(detail, false);
    }
    Enable(t, VN_TRADE_SELL_CHILD_HELP_QUOTE, true);
    // Items that arrived while a quote was open are asked for now.
    SendPreviews(t);
}

// Gives a new row its batch size and queues its preview. The batch is sent before the eligibility
// test, so rows that cannot be sold show their counts too.
void RowAdded(TradeSell* t, uint32_t item) {
    const FrameId row = Row(t, item);
    if (!row) return;
    FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, t->batch, 0);
    FrameSendMessage(row, VN_TRADE_ROW_MSG_BATCH, t->batch, 0);
    uint32_t enabled = 0;
    FrameSendMessage(Child(t, VN_TRADE_SELL_CHILD_INVENTORY), VN_INV_MSG_ENABLED, item,
                     reinterpret_cast<uintptr_t>(&enabled));
    if (!enabled) return;
    // An item whose row is added again before its preview was sent is queued once.
    if (std::find(t->previews.begin(), t->previews.end(), item) == t->previews.end()) t->previews.push_back(item);
    // While the page is being created the items only collect; Build then sends them together
    // instead of one request per row.
    if (t->state != VN_TRADE_SELL_CREATING) SendPreviews(t);
}

// Asks for the real price of the selected item. When the send fails, nothing changes and the
// button can be pressed again.
void AskQuote(TradeSell* t) {
    if (t->state != VN_TRADE_SELL_IDLE || !t->selected) return;
    const uint32_t offered[1] = {t->selected};
    if (!CharCliSendMerchantQuote(VN_KIND_TRADE_SELL, 0, 0, 1, offered, 0, 0, nullptr)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnTradeSell: no quote asked for item %u: the character cannot trade now",
                t->selected);
        return;
    }
    Show(t, VN_TRADE_SELL_CHILD_QUOTE, false);
    t->quotedItem = t->selected;
    t->state = VN_TRADE_SELL_ASKED;
}

void Sell(TradeSell* t) {
    if (t->state != VN_TRADE_SELL_SHOWN || !t->quotedItem) return;
    const uint32_t given[1] = {t->quotedItem};
    // The mirror of the buy page's call: the price moves from the second argument to the sixth,
    // and the item stands on the giving side.
    if (!CharCliSendMerchantTransaction(VN_KIND_TRADE_SELL, 0, 1, given, nullptr, t->quotedPrice, 0, nullptr,
                                        nullptr)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnTradeSell: item %u not sold: the character cannot trade now", t->quotedItem);
        return;
    }
    t->state = VN_TRADE_SELL_SENT;
    Show(t, VN_TRADE_SELL_CHILD_SELL, false);
}

// Shows a quote only if one is awaited for this very item; others are ignored. If the row has
// gone, the Reset also cancels the quote at the server, as the state is still ASKED.
void Quoted(TradeSell* t, uint32_t item, uint32_t price) {
    if (t->state != VN_TRADE_SELL_ASKED || item != t->quotedItem) return;
    if (!Row(t, item)) {  // the item went meanwhile
        Reset(t);
        return;
    }
    t->quotedPrice = price;
    t->state = VN_TRADE_SELL_SHOWN;
    if (const FrameId detail = Child(t, VN_TRADE_SELL_CHILD_DETAIL)) {
        const uint32_t record[1] = {item};
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(record), 0);
        FrameSendMessage(detail, VN_ITEM_MSG_SET_QUANTITY, t->batch, 0);
        FrameSendMessage(detail, VN_TRADE_ROW_MSG_PRICE, price, 0);
        FrameEnable(detail, true);
    }
    Enable(t, VN_TRADE_SELL_CHILD_QUOTE, false);
    Enable(t, VN_TRADE_SELL_CHILD_HELP_QUOTE, false);
    // Unlike on the buy page, no gold test is needed, because the player receives the price.
    Show(t, VN_TRADE_SELL_CHILD_SELL, true);
}

struct Previews {
    uint32_t        kind, count;
    const uint32_t* items;
    const uint32_t* prices;
};

// Prices of items whose row has gone meanwhile are skipped. The state plays no part, so previews
// also update rows while a quote is open.
void PreviewsArrived(const TradeSell* t, const Previews* p) {
    for (uint32_t i = 0; p->items && p->prices && i < p->count; ++i)
        if (const FrameId row = Row(t, p->items[i])) FrameSendMessage(row, VN_TRADE_ROW_MSG_PRICE, p->prices[i], 0);
}

// Handles an item leaving the inventory. If it was being sold, this counts as the completed sale,
// and the done notice that follows finds IDLE and does not play the sound twice.
void ItemLeft(TradeSell* t, uint32_t item) {
    if (item && item == t->quotedItem) {
        // Read before the Reset, which overwrites the state.
        const bool sold = t->state == VN_TRADE_SELL_SENT;
        if (sold || t->state == VN_TRADE_SELL_SHOWN || t->state == VN_TRADE_SELL_ASKED) Reset(t);
        if (sold) VnPlaySound(VN_SOUND_BUY_DONE);
    }
    // A departed item needs no preview. The last entry takes its place, which is fine because the
    // order of the queue does not matter.
    const auto it = std::find(t->previews.begin(), t->previews.end(), item);
    if (it != t->previews.end()) {
        *it = t->previews.back();
        t->previews.pop_back();
    }
}

void ItemChanged(TradeSell* t, uint32_t item) {
    if (t->state == VN_TRADE_SELL_IDLE) {
        // The quantity may have crossed the batch size either way, so the button is decided anew.
        if (item == t->selected) Show(t, VN_TRADE_SELL_CHILD_QUOTE, CanAsk(t));
        return;
    }
    // Only a quoted item that no longer fills a batch matters from here on. Selling 10 of 25
    // leaves 15, so the done notice ends the sale; selling 10 of 14 leaves 4, and the sale ends
    // here.
    if (t->state == VN_TRADE_SELL_CREATING || item != t->quotedItem || Quantity(item) >= t->batch) return;
    const bool sold = t->state == VN_TRADE_SELL_SENT;
    Reset(t);
    if (sold) VnPlaySound(VN_SOUND_BUY_DONE);
}

// Creates the controls and the inventory pane, then applies the form, sends the collected previews
// and leaves CREATING through Reset.
void Build(TradeSell* t, const VnTradeRecord* r) {
    const FrameId f = t->frame;
    t->batch = r->batch ? r->batch : 1;  // the rows divide by it
    if (const FrameId bg = FrameCreate(f, 0, VN_TRADE_SELL_CHILD_BACKGROUND, Plain, 0, u"QuoteBackground"))
        FrameSetLayer(bg, -1);
    for (const auto& [id, text, name] : {std::tuple{uint32_t(VN_TRADE_SELL_CHILD_EXIT), uint32_t(VN_TEXT_EXIT), u"BtnExit"},
                                         std::tuple{uint32_t(VN_TRADE_SELL_CHILD_QUOTE), uint32_t(kTextQuote), u"BtnRequestQuote"},
                                         std::tuple{uint32_t(VN_TRADE_SELL_CHILD_SELL), uint32_t(kTextSell), u"BtnSell"}})
        if (const FrameId b = FrameCreate(f, kButtonStyle, id, UiCtlBtnProc, 0, name)) CtlBtnSetText(b, TextEncodeId(text));
    const uint32_t none[1] = {0};
    FrameCreate(f, kDetailStyle, VN_TRADE_SELL_CHILD_DETAIL, VnTradeSellItemProc, reinterpret_cast<uintptr_t>(none),
                u"ItemDetail");
    // The pane gets the eligibility test, the record's filter value that is handed to it, and the
    // procedure for its rows.
    const VnPlayerInventoryRecord pane{0, VnTradeSellFilter, r->filter, VnTradeSellItemProc};
    FrameCreate(f, 0, VN_TRADE_SELL_CHILD_INVENTORY, VnPlayerInventoryProc, reinterpret_cast<uintptr_t>(&pane),
                u"PlayerInventory");
    Text(f, 0, VN_TRADE_SELL_CHILD_HELP, kTextHelp, u"TxtHelp");
    Text(f, 0, VN_TRADE_SELL_CHILD_HELP_QUOTE, kTextHelpQuote, u"TxtHelpQuote");
    FrameApplyForm(f, u"VnTradeSell");
    SendPreviews(t);
    // Also retries the previews if the send just before it failed.
    Reset(t);
}

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

// Answers 0 for an item the trader takes and 1 for one it does not, so the sense is the reverse of
// a plain yes or no.
uint32_t VnTradeSellFilter(uint32_t item, uintptr_t filter) {
    // An item that is not complete is refused before its info is read.
    if (!Known(item)) return 1;
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
    const uint32_t type = info->type, flags = info->itemFlags;
    bool ok = false;
    switch (filter) {
    case 10: {
        uint32_t dye = 0;
        const uint32_t colour = ItemCliItemGetDyeColor(item, &dye);
        // All conditions must hold: type 10, flag 0x100 clear, and a colour other than 0, 1 and
        // 14.
        ok = type == 10 && !(flags & 0x100) && colour != 0 && colour != 1 && colour != 14;
        break;
    }
    // Filters 11 and 258 both take type 11 and are split by flag 0x20: this one needs it set, 258
    // needs it clear, so no item passes both. Flags 0x20 pass here; 0x120 pass neither.
    case 11: ok = type == 11 && !(flags & 0x100) && (flags & 0x20); break;
    case 14: ok = type == 14; break;
    case 31: ok = type == 31; break;
    case 257: ok = type == 8 && ItemCliUpgradeGetItemType(item) == 0 && !(flags & 0x800000); break;
    case 258: ok = type == 11 && !(flags & (0x100 | 0x20 | 0x20000)); break;
    // An unlisted filter value refuses every item.
    default: break;
    }
    return ok ? 0 : 1;
}

uint32_t VnTradeSellGetState(FrameId page) {
    const TradeSell* t = GmLive<TradeSell>::Find(page);
    return t ? t->state : uint32_t{VN_TRADE_SELL_CREATING};
}

uint32_t VnTradeSellItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    const FrameId f = rec->frame;
    if (rec->msg == FRAME_MSG_CREATE) {
        // No form is applied in this procedure, unlike in the buy row's; Refresh does it, since
        // the choice depends on the item.
        auto* row = new CVnTradeSellItem(f);
        VnItemRegister(row);
        const bool detail = FrameTestStyle(f, VN_ITEM_STYLE_DETAIL);
        const FrameId gold = FrameCreate(f, 0, VN_TRADE_ROW_CHILD_GOLD, GmGoldProc, 0, u"Gold");
        if (!detail) {
            if (const FrameId label = Text(f, kRowLabelStyle, VN_TRADE_ROW_CHILD_GOLD_LABEL, kTextRowGold, u"TxtGoldLabel"))
                FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kRowLabelColour), 0);
            Text(f, kRowLabelStyle, VN_TRADE_ROW_CHILD_GOLD_UNKNOWN, kTextRowUnknown, u"TxtGoldUnknown");
            if (const FrameId q = FrameCreate(f, kQuantityStyle, VN_TRADE_ROW_CHILD_QUANTITY, CtlTextProc, 0,
                                              u"TxtQuantity"))
                FrameSendMessage(q, CTL_TEXT_SET_STYLE, kQuantityFont, 0);
            // Until a preview arrives, the row shows the unknown label rather than an amount of 0.
            if (gold) FrameEnable(gold, false);
        }
        VnItemCreate(row, reinterpret_cast<const uint32_t*>(w));
        return FrameCallNext(rec, w, l);
    }
    // The cast holds because the create branch above registers a CVnTradeSellItem for each frame
    // this procedure serves.
    auto* row = static_cast<CVnTradeSellItem*>(VnItemFind(f));
    if (!row) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case VN_TRADE_ROW_MSG_PRICE: SetRowPrice(f, uint32_t(w)); return 0;
    case VN_TRADE_ROW_MSG_BATCH:
        // A batch of 0 becomes 1 to keep the division in Refresh valid. The tooltip and the count
        // both depend on it and are renewed next.
        row->batch = w ? uint32_t(w) : 1;
        row->SetTooltip();
        row->Refresh(false);
        return 0;
    default: return VnItemDispatch(row, rec, w, l);
    }
}

uint32_t VnTradeSellProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    TradeSell* t = GmLive<TradeSell>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!t, kSource, __LINE__);
        const auto* r = reinterpret_cast<const VnTradeRecord*>(w);
        ASSERT_AT(r && r->head.kind == VN_KIND_TRADE_SELL, kSource, __LINE__);
        // Must come before Build: the pane may report its rows while it is being created, and
        // RowAdded is reached only if the page can be found.
        t = GmLive<TradeSell>::Add(new TradeSell);
        t->frame = rec->frame;
        Build(t, r);
        GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (t) {
            GmSubscribe(rec->frame, kNotes, false);
            // The quote is cancelled directly; a Reset would also send previews for a page that is
            // closing.
            if (t->state == VN_TRADE_SELL_SHOWN || t->state == VN_TRADE_SELL_ASKED) CharCliSendMsg81(VN_KIND_TRADE_SELL);
            GmLive<TradeSell>::Remove(t);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!t || !n) return 0;
        if (n->childId == VN_TRADE_SELL_CHILD_EXIT && n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(t->frame);
        else if (n->childId == VN_TRADE_SELL_CHILD_QUOTE && n->code == FRAME_NOTIFY_FIRST_USER) AskQuote(t);
        else if (n->childId == VN_TRADE_SELL_CHILD_SELL && n->code == FRAME_NOTIFY_FIRST_USER) Sell(t);
        else if (n->childId == VN_TRADE_SELL_CHILD_INVENTORY) {
            // Here the parameter is the item id itself, while the selection notice below passes a
            // pointer to it, or 0 for none.
            if (n->code == VN_INV_NOTIFY_ADDED) RowAdded(t, uint32_t(n->wparam));
            else if (n->code == VN_INV_NOTIFY_SELECT) {
                t->selected = n->wparam ? *reinterpret_cast<const uint32_t*>(n->wparam) : 0;
                // The new selection is stored in any case, but during a sale the Reset waits, so
                // the quoted item and price last until the sale ends.
                if (t->state != VN_TRADE_SELL_SENT && t->state != VN_TRADE_SELL_CREATING) Reset(t);
            }
        }
        return 0;
    }
    case VN_MSG_RESET:
        if (t) Reset(t);
        return 0;
    case VN_NOTE_PREVIEWS:
        if (t && w && Words(w)[0] == VN_KIND_TRADE_SELL) PreviewsArrived(t, reinterpret_cast<const Previews*>(w));
        return 0;
    case VN_NOTE_QUOTE:
        if (t && w) Quoted(t, Words(w)[0], Words(w)[1]);
        return 0;
    case VN_NOTE_REQUEST_DONE:
        // If the item's departure or quantity change has already ended the sale, the state is no
        // longer SENT and this does nothing.
        if (t && w && Words(w)[0] == VN_KIND_TRADE_SELL && t->state == VN_TRADE_SELL_SENT) {
            // Part of a stack may remain, so its row takes the price just paid as its preview.
            // This comes before the Reset, which zeroes both values.
            if (const FrameId row = Row(t, t->quotedItem)) FrameSendMessage(row, VN_TRADE_ROW_MSG_PRICE, t->quotedPrice, 0);
            Reset(t);
            VnPlaySound(VN_SOUND_BUY_DONE);
        }
        return 0;
    case VN_NOTE_REQUEST_FAILED:
        if (t && w && Words(w)[0] == VN_KIND_TRADE_SELL &&
            (t->state == VN_TRADE_SELL_ASKED || t->state == VN_TRADE_SELL_SENT)) {
            // The box is the page's own child and Reset does not touch it, so the message stays
            // after the page is back in IDLE.
            VnShowError(t->frame, VN_TRADE_SELL_CHILD_ERROR, VN_KIND_TRADE_SELL, Words(w)[1]);
            Reset(t);
        }
        return 0;
    case kNoteItemLeft:
        // The item is the second word of this notice, after the agent; in the change notice below
        // it is the first.
        if (t && w) ItemLeft(t, Words(w)[1]);
        return 0;
    case kNoteItemChanged:
        if (t && w) ItemChanged(t, Words(w)[0]);
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}
