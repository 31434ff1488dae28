// The trader buy page (see VnTrade.h).
#include "Ui/Game/Vendor/VnTrade.h"

#include <cstdio>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnService.h"
#include "Ui/Game/Vendor/VnUnlock.h"

// Runs the page that buys one batch of a trader's good at a quoted price. Preview notices fill the
// list; a click on the quote button moves the state from IDLE to ASKED, the matching quote to
// SHOWN, the purchase to SENT, and Reset brings it back to IDLE. VnTradeBuyProc receives the
// clicks and notices, and the quote and purchase steps check the state first, so late or repeated
// answers have no effect. Page data is a TradeBuy found by frame through GmLive, while the rows
// are frames of their own, served by VnTradeBuyItemProc.
const uint32_t kVnTradeBuyProfessions[VN_TRADE_BUY_PROFESSIONS] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 0};

namespace {

constexpr const char* kSource = "VnTrade";

enum : uint32_t {
    kButtonStyle = 0x20000,
    kFirstRadioStyle = 0xC0100,
    kRadioStyle = 0x40100,
    kGoldStyle = 0xC000,
    kDetailStyle = 0x1000,
    kViewStyle = 0x20000,
    kListStyle = 0x18000,
    kGoldLabelStyle = 0x28000,
    kRowLabelStyle = 0x8000,
    kDetailGoldStyle = 0x20000,
    // One above the highest profession that has a button, 10, so it can never match one of them.
    kProfessionNone = 11,
    kTextBuy = 964,
    kTextQuote = 1050,
    kTextHelp = 1051,
    kTextHelpAlt = 99907,
    kTextHelpQuote = 1052,
    kTextGold = 1043,
    kTextRowGold = 1053,
    kTextRowUnknown = 1054,
    kNoteGold = 0x100000E9u,
};
constexpr uint32_t kGoldLabelColour = 0xFFFFEAB8u, kRowLabelColour = 0xFFA0A0A0u;
// One list serves both subscribing and unsubscribing, which keeps the two in step.
const uint32_t kNotes[] = {VN_NOTE_REQUEST_FAILED, VN_NOTE_PREVIEWS, VN_NOTE_REQUEST_DONE, VN_NOTE_QUOTE, kNoteGold};

uint32_t Carried() {
    // A negative amount cast to unsigned would be huge and make any price look payable, so it
    // counts as 0.
    const int32_t g = VnCarriedGold();
    return g < 0 ? 0u : uint32_t(g);
}

// The quote's backdrop, drawn by its form's frame art.
uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

FrameId Button(FrameId parent, uint32_t id, uint32_t textId, const char16_t* name) {
    const FrameId b = FrameCreate(parent, kButtonStyle, id, UiCtlBtnProc, 0, name);
    if (b) CtlBtnSetText(b, TextEncodeId(textId));
    return b;
}

FrameId Text(FrameId parent, uint32_t style, uint32_t id, uint32_t textId, const char16_t* name) {
    const FrameId t = FrameCreate(parent, style, id, CtlTextProc, 0, name);
    if (t) CtlTextSetText(t, TextEncodeId(textId));
    return t;
}

// ---------------------------------------------------------------- rows

// A row of the trader's goods and the page's detail row: the item with its
// preview or quoted price, or a mark that the price is not known yet.
class CVnTradeBuyItem : public CVnItem {
public:
    using CVnItem::CVnItem;
};

// Price 0 means "not known": a list row then swaps its gold amount for the unknown label. The
// detail row has no such label, so it returns early and its gold stays enabled at any price.
void SetRowPrice(FrameId row, uint32_t price) {
    const FrameId gold = FrameGetChild(row, VN_TRADE_ROW_CHILD_GOLD);
    if (gold) FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, price, 0);
    if (FrameTestStyle(row, VN_ITEM_STYLE_DETAIL)) return;
    if (gold) FrameEnable(gold, price != 0);
    if (const FrameId unknown = FrameGetChild(row, VN_TRADE_ROW_CHILD_GOLD_UNKNOWN)) FrameEnable(unknown, price == 0);
}

// ---------------------------------------------------------------- the page

struct TradeBuy {
    FrameId  frame = 0;
    // Set in two steps: the item when the quote is asked for, the price when it arrives. Reset
    // zeroes both on leaving any state but IDLE.
    uint32_t quotedItem = 0, quotedPrice = 0;
    bool     professions = false;
    uint32_t batch = 1;
    // CREATING lasts until the Reset at the end of Build; in that state a Reset has no quote to
    // cancel.
    uint32_t state = VN_TRADE_BUY_CREATING;
};

FrameId Child(const TradeBuy* t, uint32_t id) { return FrameGetChild(t->frame, id); }
// The list is the content of the scroll view, not a direct child of the page, so it is reached
// through the view.
FrameId List(const TradeBuy* t) {
    const FrameId view = Child(t, VN_TRADE_BUY_CHILD_LIST);
    return view ? CtlViewGetContent(view) : 0;
}
// Answers the item id itself, because Goods adds each row with its item as the row id. 0 stands
// for no selection and also for a missing list.
uint32_t Selected(const TradeBuy* t) {
    CtlFrameListSelection sel{0, 0};
    if (const FrameId list = List(t)) FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_GET, 0, reinterpret_cast<uintptr_t>(&sel));
    return sel.hasSelection ? sel.childId : 0;
}
void Show(const TradeBuy* t, uint32_t id, bool on) {
    if (const FrameId c = Child(t, id)) FrameShow(c, on);
}
void Enable(const TradeBuy* t, uint32_t id, bool on) {
    if (const FrameId c = Child(t, id)) FrameEnable(c, on);
}

// Brings the page back to IDLE from any state and can be repeated: once IDLE, it only refreshes
// the controls and sends nothing. From SENT it sends no cancel, since the quote has already been
// used for a purchase.
void Reset(TradeBuy* t) {
    if (t->state != VN_TRADE_BUY_IDLE) {
        // A quote asked for or shown is dropped at the server too.
        if (t->state == VN_TRADE_BUY_SHOWN || t->state == VN_TRADE_BUY_ASKED) CharCliSendMsg81(VN_KIND_TRADE_BUY);
        t->state = VN_TRADE_BUY_IDLE;
        t->quotedItem = t->quotedPrice = 0;
    }
    Show(t, VN_TRADE_BUY_CHILD_BUY, false);
    // Asking needs a selected good, so without one the button stays hidden.
    Show(t, VN_TRADE_BUY_CHILD_QUOTE, Selected(t) != 0);
    Enable(t, VN_TRADE_BUY_CHILD_QUOTE, true);
    if (const FrameId detail = Child(t, VN_TRADE_BUY_CHILD_DETAIL)) {
        FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, 0, 0);
        FrameEnable(detail, false);
    }
    Enable(t, VN_TRADE_BUY_CHILD_HELP_QUOTE, true);
}

// Walks the rows and enables or disables each one; none is removed, so another profession can be
// chosen later without new goods from the server.
void Filter(const TradeBuy* t, uint32_t profession) {
    const FrameId list = List(t);
    if (!list) return;
    FrameId row = 0;
    uint32_t id = 0;
    CtlFrameListEnumRec e{CTL_FRAMELIST_ENUM_FIRST, 0, &row, &id};
    // The list writes the found row and its id through the two pointers. The row is zeroed before
    // each further request, so a request that finds nothing leaves 0 and ends the loop.
    for (FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM, reinterpret_cast<uintptr_t>(&e), 0); row;) {
        // A good the item client does not know has no profession to match.
        const uint32_t p = ItemCliItemExists(id) ? ItemCliItemGetProfession(id) : kProfessionNone;
        // Filter 0 takes goods of profession 0 and 11; filter 3 takes only goods of profession 3,
        // so an unknown item shows up under 0 alone.
        const bool on = profession == 0 ? (p == 0 || p == kProfessionNone) : p == profession;
        CtlFrameListEnableItem(list, id, on);
        e = {CTL_FRAMELIST_ENUM_NEXT, id, &row, &id};
        row = 0;
        FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM, reinterpret_cast<uintptr_t>(&e), 0);
    }
}

struct Previews {
    uint32_t        kind, count;
    const uint32_t* items;
    const uint32_t* prices;
};

// Replaces the whole list. The page is reset first because an open quote belongs to a row that is
// about to be cleared.
void Goods(TradeBuy* t, const Previews* p) {
    Reset(t);
    const FrameId list = List(t);
    if (!list) return;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
    // A notice without items or prices leaves the list empty.
    for (uint32_t i = 0; p->items && p->prices && i < p->count; ++i) {
        const uint32_t item = p->items[i];
        // Item 0 is no item, and a repeated id is skipped because rows are looked up by item id;
        // the first entry's price stands.
        if (!item || CtlFrameListGetItem(list, item)) continue;
        const uint32_t param[1] = {item};
        const FrameId row = CtlFrameListAddItem(list, 0, item, VnTradeBuyItemProc, reinterpret_cast<uintptr_t>(param));
        if (!row) continue;
        FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, t->batch, 0);
        // A preview of 0 leaves the row marked as unknown.
        FrameSendMessage(row, VN_TRADE_ROW_MSG_PRICE, p->prices[i], 0);
    }
    if (!t->professions) return;
    uint32_t own = CharCliCharacterGetPrimaryProfession(CharCliGetControlledAgent());
    // Values above 10 have no button, so the goods of no profession are chosen instead.
    if (own > 10) own = 0;
    // Button order differs from profession order: profession 10 sits at index 8 (child 11), 9 at
    // index 9 (child 12) and 0 at index 10 (child 13).
    for (uint32_t i = 0; i < VN_TRADE_BUY_PROFESSIONS; ++i)
        if (kVnTradeBuyProfessions[i] == own)
            if (const FrameId b = Child(t, VN_TRADE_BUY_CHILD_FIRST_PROFESSION + i))
                FrameSendMessage(b, CTL_BTN_SET_CHECKED, 1, 0);
    // Applied directly, so the rows match the profession even if its button does not exist.
    Filter(t, own);
}

// Asks the price of the selected good. If the request cannot be sent, the state stays IDLE and the
// button stays visible, so the player can try again.
void AskQuote(TradeBuy* t) {
    const uint32_t item = Selected(t);
    if (t->state != VN_TRADE_BUY_IDLE || !item) return;
    const uint32_t wanted[1] = {item};
    if (!CharCliSendMerchantQuote(VN_KIND_TRADE_BUY, 0, 0, 0, nullptr, 0, 1, wanted)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnTradeBuy: no quote asked for item %u: the character cannot trade now", item);
        return;
    }
    Show(t, VN_TRADE_BUY_CHILD_QUOTE, false);
    t->state = VN_TRADE_BUY_ASKED;
    // Remembered so that Quoted can tell this item's answer from one for an earlier request.
    t->quotedItem = item;
}

// Offers exactly the price that was quoted, and the item that was quoted rather than the current
// selection. A failed send leaves the page in SHOWN with the quote still usable.
void Buy(TradeBuy* t) {
    if (t->state != VN_TRADE_BUY_SHOWN || !t->quotedItem) return;
    const uint32_t items[1] = {t->quotedItem};
    if (!CharCliSendMerchantTransaction(VN_KIND_TRADE_BUY, t->quotedPrice, 0, nullptr, nullptr, 0, 1, items, nullptr)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnTradeBuy: item %u not bought: the character cannot trade now", t->quotedItem);
        return;
    }
    // Leaving SHOWN blocks a second click from buying twice.
    t->state = VN_TRADE_BUY_SENT;
    Show(t, VN_TRADE_BUY_CHILD_BUY, false);
}

// Accepts a quote only while one is awaited and only for the item asked about. After a change of
// selection, the answer for the old item fails one of the two tests and is dropped.
void Quoted(TradeBuy* t, uint32_t item, uint32_t price) {
    if (t->state != VN_TRADE_BUY_ASKED || item != t->quotedItem) return;
    const FrameId list = List(t);
    if (!list || !CtlFrameListGetItem(list, item)) {
        // The good left the list (new goods arrived): the quote is of no row.
        Reset(t);
        return;
    }
    t->quotedPrice = price;
    t->state = VN_TRADE_BUY_SHOWN;
    if (const FrameId detail = Child(t, VN_TRADE_BUY_CHILD_DETAIL)) {
        const uint32_t record[1] = {item};
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(record), 0);
        FrameSendMessage(detail, VN_ITEM_MSG_SET_QUANTITY, t->batch, 0);
        FrameSendMessage(detail, VN_TRADE_ROW_MSG_PRICE, price, 0);
        FrameEnable(detail, true);
    }
    Enable(t, VN_TRADE_BUY_CHILD_QUOTE, false);
    Enable(t, VN_TRADE_BUY_CHILD_HELP_QUOTE, false);
    // With too little gold the quote stays on show without the buy button; the gold notice tests
    // again when the amount changes.
    Show(t, VN_TRADE_BUY_CHILD_BUY, Carried() >= price);
}

// Creates the controls, then applies the form and resets. The buttons for professions exist only
// if the record's filter asks for them.
void Build(TradeBuy* t, const VnTradeRecord* r) {
    const FrameId f = t->frame;
    t->batch = r->batch ? r->batch : 1;  // a batch is at least one item
    t->professions = r->filter == VN_TRADE_FILTER_PROFESSIONS;
    if (t->professions) {
        // Counts down: the test sees 11 to 1 and the body 10 to 0. Index 10 is therefore created
        // first and is the one that gets the first-radio style.
        for (uint32_t i = VN_TRADE_BUY_PROFESSIONS; i-- > 0;) {
            // The longest name, "profBtn10", takes ten characters with its terminator.
            char16_t name[12];
            char ascii[12];
            std::snprintf(ascii, sizeof ascii, "profBtn%u", i);
            for (size_t k = 0; k < sizeof ascii; ++k) name[k] = char16_t(ascii[k]);
            const uint32_t style = i == VN_TRADE_BUY_PROFESSIONS - 1 ? kFirstRadioStyle : kRadioStyle;
            if (const FrameId b = FrameCreate(f, style, VN_TRADE_BUY_CHILD_FIRST_PROFESSION + i, VnProfessionButtonProc,
                                              0, name))
                FrameSendMessage(b, VN_ICON_MSG_SET, kVnTradeBuyProfessions[i], 0);
        }
    }
    if (const FrameId bg = FrameCreate(f, 0, VN_TRADE_BUY_CHILD_BACKGROUND, Plain, 0, u"QuoteBackground"))
        FrameSetLayer(bg, -1);
    if (const FrameId buy = Button(f, VN_TRADE_BUY_CHILD_BUY, kTextBuy, u"BtnBuy")) FrameShow(buy, false);
    Button(f, VN_TRADE_BUY_CHILD_EXIT, VN_TEXT_EXIT, u"BtnExit");
    Button(f, VN_TRADE_BUY_CHILD_QUOTE, kTextQuote, u"BtnRequestQuote");
    FrameCreate(f, kGoldStyle, VN_TRADE_BUY_CHILD_GOLD, GmGoldProc, 0, u"GoldInv");
    // Item 0 creates the detail row empty; Quoted fills it later.
    const uint32_t none[1] = {0};
    FrameCreate(f, kDetailStyle, VN_TRADE_BUY_CHILD_DETAIL, VnTradeBuyItemProc, reinterpret_cast<uintptr_t>(none),
                u"ItemDetail");
    const CtlViewContent content{kListStyle, CtlSelFrameListProc, 0};
    FrameCreate(f, kViewStyle, VN_TRADE_BUY_CHILD_LIST, UiCtlViewSkinProc, reinterpret_cast<uintptr_t>(&content),
                u"ListItems");
    if (const FrameId label = Text(f, kGoldLabelStyle, VN_TRADE_BUY_CHILD_GOLD_LABEL, kTextGold, u"TxtGoldLabel"))
        FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kGoldLabelColour), 0);
    Text(f, 0, VN_TRADE_BUY_CHILD_HELP, r->filter == VN_TRADE_FILTER_ALT_HELP ? kTextHelpAlt : kTextHelp, u"TxtHelp");
    Text(f, 0, VN_TRADE_BUY_CHILD_HELP_QUOTE, kTextHelpQuote, u"TxtHelpQuote");
    FrameApplyForm(f, u"VnTradeBuy");
    // Moves the state from CREATING to IDLE; until then AskQuote does nothing.
    Reset(t);
}

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

void VnTradeBuyFilterProfession(FrameId page, uint32_t profession) {
    if (const TradeBuy* t = GmLive<TradeBuy>::Find(page)) Filter(t, profession);
}

uint32_t VnTradeBuyGetState(FrameId page) {
    const TradeBuy* t = GmLive<TradeBuy>::Find(page);
    // CREATING also answers for a frame that has no page.
    return t ? t->state : uint32_t{VN_TRADE_BUY_CREATING};
}

uint32_t VnTradeBuyItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    const FrameId f = rec->frame;
    if (rec->msg == FRAME_MSG_CREATE) {
        // Registered before anything else, so that VnItemFind can return the row for later
        // messages to this frame.
        auto* row = new CVnTradeBuyItem(f);
        VnItemRegister(row);
        const bool detail = FrameTestStyle(f, VN_ITEM_STYLE_DETAIL);
        const FrameId gold = FrameCreate(f, detail ? uint32_t(kDetailGoldStyle) : 0u, VN_TRADE_ROW_CHILD_GOLD, GmGoldProc, 0, u"Gold");
        if (!detail) {
            if (const FrameId label = Text(f, kRowLabelStyle, VN_TRADE_ROW_CHILD_GOLD_LABEL, kTextRowGold, u"TxtGoldLabel"))
                FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kRowLabelColour), 0);
            Text(f, kRowLabelStyle, VN_TRADE_ROW_CHILD_GOLD_UNKNOWN, kTextRowUnknown, u"TxtGoldUnknown");
            // A new list row starts as "unknown", the same look SetRowPrice gives for price 0,
            // until a price message comes.
            if (gold) FrameEnable(gold, false);
        }
        VnItemCreate(row, reinterpret_cast<const uint32_t*>(w));
        FrameApplyForm(f, detail ? u"VnTradeBuy-Item-Detail" : u"VnTradeBuy-Item");
        return FrameCallNext(rec, w, l);
    }
    CVnItem* row = VnItemFind(f);
    if (!row) return FrameCallNext(rec, w, l);
    // The price is the only message handled here; the rest goes to the shared item code.
    if (rec->msg == VN_TRADE_ROW_MSG_PRICE) {
        SetRowPrice(f, uint32_t(w));
        return 0;
    }
    return VnItemDispatch(row, rec, w, l);
}

uint32_t VnTradeBuyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    TradeBuy* t = GmLive<TradeBuy>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!t, kSource, __LINE__);
        const auto* r = reinterpret_cast<const VnTradeRecord*>(w);
        ASSERT_AT(r && r->head.kind == VN_KIND_TRADE_BUY, kSource, __LINE__);
        // Added before Build, so that notifications sent by the new children already find their
        // page.
        t = GmLive<TradeBuy>::Add(new TradeBuy{rec->frame});
        Build(t, r);
        GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (t) {
            GmSubscribe(rec->frame, kNotes, false);
            // A quote still awaited or on show is cancelled at the server, as in Reset, but
            // without touching the child controls of a page that is going away.
            if (t->state == VN_TRADE_BUY_SHOWN || t->state == VN_TRADE_BUY_ASKED) CharCliSendMsg81(VN_KIND_TRADE_BUY);
            GmLive<TradeBuy>::Remove(t);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!t || !n) return 0;
        if (n->childId == VN_TRADE_BUY_CHILD_BUY && n->code == FRAME_NOTIFY_FIRST_USER) Buy(t);
        else if (n->childId == VN_TRADE_BUY_CHILD_EXIT && n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(t->frame);
        else if (n->childId == VN_TRADE_BUY_CHILD_QUOTE && n->code == FRAME_NOTIFY_FIRST_USER) AskQuote(t);
        else if (n->childId == VN_TRADE_BUY_CHILD_LIST) {
            if (n->code == CTL_FRAMELIST_NOTIFY_UNSELECTED) {
                // While a purchase is under way the quoted item and price must survive, since the
                // done notice still needs them; a Reset would zero both and make that notice go
                // unheard.
                if (t->state != VN_TRADE_BUY_SENT) Reset(t);
            } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) {
                // (Another good chosen: the list told the old one's end first,
                // which dropped its quote.)
                if (t->state == VN_TRADE_BUY_IDLE) Show(t, VN_TRADE_BUY_CHILD_QUOTE, true);
            }
        } else if (t->professions && n->code == 7 && n->childId >= VN_TRADE_BUY_CHILD_FIRST_PROFESSION &&
                   n->childId < uint32_t(VN_TRADE_BUY_CHILD_FIRST_PROFESSION) + VN_TRADE_BUY_PROFESSIONS) {
            // The profession is read from the pressed button, not worked out from its index,
            // because the two differ. The child ids accepted are 3 to 13.
            Filter(t, FrameSendMessage(n->frame, VN_ICON_MSG_GET, 0, 0));
        }
        return 0;
    }
    case VN_MSG_RESET:
        if (t) Reset(t);
        return 0;
    case VN_NOTE_PREVIEWS:
        if (t && w && Words(w)[0] == VN_KIND_TRADE_BUY) Goods(t, reinterpret_cast<const Previews*>(w));
        return 0;
    case VN_NOTE_QUOTE:
        // The notice carries no vendor kind, so Quoted goes by state and item alone.
        if (t && w) Quoted(t, Words(w)[0], Words(w)[1]);
        return 0;
    case kNoteGold:
        // The quoted price means something only in SHOWN. With a quote of 500, a rise from 480 to
        // 520 gold brings the buy button up, and a fall takes it away again.
        if (t && t->state == VN_TRADE_BUY_SHOWN) Show(t, VN_TRADE_BUY_CHILD_BUY, Carried() >= t->quotedPrice);
        return 0;
    case VN_NOTE_REQUEST_DONE:
        // Without the SENT test, a notice arriving after a reset would write price 0 into the list
        // and play the sound.
        if (t && w && Words(w)[0] == VN_KIND_TRADE_BUY && t->state == VN_TRADE_BUY_SENT) {
            if (const FrameId list = List(t))
                if (const FrameId row = CtlFrameListGetItem(list, t->quotedItem))
                    FrameSendMessage(row, VN_TRADE_ROW_MSG_PRICE, t->quotedPrice, 0);
            // Comes after the row update because it zeroes the quoted item and price.
            Reset(t);
            VnPlaySound(VN_SOUND_BUY_DONE);
        }
        return 0;
    case VN_NOTE_REQUEST_FAILED:
        if (t && w && Words(w)[0] == VN_KIND_TRADE_BUY &&
            (t->state == VN_TRADE_BUY_SENT || t->state == VN_TRADE_BUY_ASKED)) {
            if (const FrameId old = Child(t, VN_TRADE_BUY_CHILD_ERROR)) FrameDestroy(old);
            // A good the trader will not quote leaves the list (its selection
            // going with it resets the page). The code answers quote requests;
            // after a purchase it removes nothing.
            if (Words(w)[1] == VN_TRADE_CODE_NO_QUOTE && t->state == VN_TRADE_BUY_ASKED)
                if (const FrameId list = List(t); list && CtlFrameListGetItem(list, t->quotedItem))
                    FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, t->quotedItem, 0);
            VnShowError(t->frame, VN_TRADE_BUY_CHILD_ERROR, VN_KIND_TRADE_BUY, Words(w)[1]);
            // If removing the row has already reset the page, the state is IDLE and no second
            // cancel goes out.
            Reset(t);
        }
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}
