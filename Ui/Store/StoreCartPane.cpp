/*
 * Shows the cart's contents as a column of row frames and keeps the two in step. The pane turns
 * the cart's added, removed and quantity broadcasts into a row created, told to leave or told a
 * new quantity. Rows reprice themselves from broadcasts of their own and write edits and removals
 * straight to the cart, which is looked up anew through AskCart each time. A removed row lives on
 * through its fade, so the pane finds rows by the item they answer with, not by their frame being
 * there.
 */
#include "Ui/Store/StoreCartPane.h"

#include <algorithm>
#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreDecoration.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StoreMsg.h"

namespace {
constexpr uint32_t kTextCheckout = 38536, kTextClose = 40, kTextRemove = 40824;
// The disabled style is the button style plus bit 0x2.
constexpr uint32_t kButtonStyle = 0x20300, kButtonDisabledStyle = 0x20302, kPriceStyle = 0x8300;
constexpr uint32_t kIconImage = 200559;
constexpr float    kFadeSeconds = 0.25f;
constexpr uint32_t kFadeStartAtOnce = 4, kFadeThenDestroy = 1;

// The handler that answers writes the cart through the pointer while the broadcast runs, so the
// result is ready on return. With no answer it stays null, and callers have to test for that.
CStoreCart* AskCart() {
    CStoreCart* cart = nullptr;
    FrameBroadcast(StoreMsgGetCart, reinterpret_cast<uintptr_t>(&cart), 0);
    return cart;
}

// Decides whether checkout may be offered: a missing cart, an empty one or a single entry at
// quantity 0 is enough to refuse. Quantities 2 and 1 pass, 2 and 0 do not.
bool Ready(const CStoreCart* cart) {
    if (!cart || cart->Count() == 0) return false;
    for (uint32_t i = 0; i < cart->Count(); ++i)
        if (cart->Entry(i).quantity == 0) return false;
    return true;
}

FrameId Button(FrameId parent, uint32_t style, uint32_t id, uint32_t label) {
    return FrameCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(label)), nullptr);
}

// These items take their discounted price from StoreGetHalfPrices, the others go through the
// cart's ListPrice. Both ends of a range count, so 7 and 12 are in and 13 is not.
bool HalvedWhenDiscounted(uint32_t item) {
    return (item >= 7 && item <= 12) || item == 14 || item == 17 || (item >= 31 && item <= 36) || item == 63;
}

// A row's state: its item, and whether it is fading out to go. A leaving
// row stands for no item: the entry may come back into the cart and go again
// while it fades, and that removal is the new row's.
struct Row {
    uint32_t item;
    bool     leaving = false;
};
// The frame's user data word holds the Row pointer, so the result is null before creation has
// stored one and after destroy has cleared it.
Row* RowOf(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<Row*>(*rec->userData) : nullptr; }

void ShowPrice(FrameId row, uint32_t item) {
    const CStoreCart* cart = AskCart();
    StoreAmountRecord a{};
    StoreGetPrices(item, a.price);
    // The slot indexes the price array, so a missing cart or a value above 3 falls back to slot 0.
    a.slot = cart ? cart->Currency() : 0;
    if (a.slot > 3) a.slot = 0;
    if (cart && cart->IsDiscounted(item, true)) {
        if (HalvedWhenDiscounted(item)) {
            // The full price has to be saved before StoreGetHalfPrices refills the array. With 100
            // in the slot and a half price of 50, second ends as 100 and the price as 50.
            a.second = a.price[a.slot];
            StoreGetHalfPrices(item, a.price);
        } else {
            // Here the price stays as fetched and second is worked out from it.
            a.second = cart->ListPrice(a.price[a.slot]);
        }
    }
    if (const FrameId p = FrameGetChild(row, STORE_ROW_CHILD_PRICE))
        FrameSendMessage(p, STORE_PRICE_TEXT_MSG_SET_AMOUNT, reinterpret_cast<uintptr_t>(&a), 0);
}

// Number and name colour are written together, so a row whose quantity drops to 0 turns red in the
// same step.
void ShowQuantity(FrameId row, uint32_t quantity) {
    if (const FrameId q = FrameGetChild(row, STORE_ROW_CHILD_QUANTITY)) {
        std::u16string n;
        // to_string gives plain ASCII digits here, so widening them one by one is exact.
        for (char c : std::to_string(quantity)) n.push_back(char16_t(c));
        CtlEditSetText(q, n.c_str());
    }
    if (const FrameId name = FrameGetChild(row, STORE_ROW_CHILD_NAME)) {
        const uint32_t colour = StoreCartRowNameColour(quantity);
        FrameSendMessage(name, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    }
}

void SetName(FrameId row, uint32_t item) {
    if (const FrameId name = FrameGetChild(row, STORE_ROW_CHILD_NAME))
        if (const uint32_t text = ConstStoreGetItem(item)->nameText) CtlTextSetText(name, TextEncodeId(text));
}
}  // namespace

// The zero that turns a name red is the same one that makes Ready refuse, so a red name points to
// an entry that holds checkout back.
uint32_t StoreCartRowNameColour(uint32_t quantity) { return quantity > 0 ? 0xFFF0F0F0u : 0xFFFF0000u; }

// ------------------------------------------------------------ the pane
bool CStoreCartPane::Compact() const { return FrameTestStyle(frame, STORE_CART_COMPACT) != 0; }
FrameId CStoreCartPane::List() const { return FrameGetChild(frame, STORE_PANE_CHILD_VIEW); }

// The view comes first because AddRow gives up without it. The checkout button is made after the
// rows, so the ShowCheckout calls in the loop find no button and its first look comes from the
// style chosen here.
void CStoreCartPane::OnCreate(uintptr_t) {
    FrameCreate(frame, Compact() ? 0x20300 : 0xA0300, STORE_PANE_CHILD_VIEW, CtlDefProc, 0, u"CartView");
    const CStoreCart* cart = AskCart();
    for (uint32_t i = 0; cart && i < cart->Count(); ++i) AddRow(cart->Entry(i).item->index);
    if (!Compact()) {
        Button(frame, cart && cart->Count() ? kButtonStyle : kButtonDisabledStyle, STORE_PANE_CHILD_CHECKOUT, kTextCheckout);
        Button(frame, kButtonStyle, STORE_PANE_CHILD_CLOSE, kTextClose);
    }
    for (uint32_t m : {StoreMsgCartItemAdded, StoreMsgCartItemRemoved, StoreMsgCartQuantity}) FrameRegisterBroadcast(frame, m);
    FrameAddHandler(frame, StoreFrameDecoration, Compact() ? 0 : 1);
}

// Asks the rows themselves instead of keeping a map. A leaving row answers STORE_ITEM_NONE, so an
// item put back during the fade resolves to its new row. Returns 0 when no row matches.
FrameId CStoreCartPane::RowOf(uint32_t item) const {
    const FrameId list = List();
    if (!list) return 0;
    // The first row of the item, in row order, that is not leaving.
    for (uint32_t id = 0; id < STORE_CART_ROW_ID_LIMIT; ++id)
        if (const FrameId r = FrameGetChild(list, id))
            if (!FrameIsDestroying(r) && FrameSendMessage(r, STORE_ROW_MSG_GET_ITEM, 0, 0) == item) return r;
    return 0;
}

// The compact form has no such button, and there this does nothing.
void CStoreCartPane::ShowCheckout() {
    if (const FrameId b = FrameGetChild(frame, STORE_PANE_CHILD_CHECKOUT)) FrameShow(b, Ready(AskCart()));
}

// Gives the item a new row at the next id and fades it in. OnRect places rows in id order, so the
// id also decides where the row stands.
void CStoreCartPane::AddRow(uint32_t item) {
    const FrameId list = List();
    if (!list) return;
    // Row ids are not reused while they are low; past the limit the lowest
    // free id is taken, so that a long visit never runs the ids out.
    if (m_next >= STORE_CART_ROW_ID_LIMIT || FrameGetChild(list, m_next)) {
        // With m_next at 256, ids 0 and 1 held and 2 free, the row gets id 2 and m_next becomes 3.
        // If 3 is held at the next call, the search starts again from 0.
        uint32_t free = 0;
        while (free < STORE_CART_ROW_ID_LIMIT && FrameGetChild(list, free)) ++free;
        if (free == STORE_CART_ROW_ID_LIMIT) {
            LogMsgA(LOG_LEVEL_ERROR, "Store: the cart pane holds %u rows; item %u gets none", free, item);
            return;
        }
        m_next = free;
    }
    // The id is used up even when FrameCreate fails.
    const uint32_t id = m_next++;
    if (const FrameId r = FrameCreate(list, Compact() ? STORE_CART_COMPACT : 0, id, StoreCartRowProc, item, u"CartRow"))
        FrameFade(r, 0.0f, 1.0f, kFadeSeconds, kFadeStartAtOnce);
    if (!Compact()) {
        const CStoreCart* cart = AskCart();
        FrameNotifyParent(frame, STORE_PANE_NOTIFY_FILLED, cart && cart->Count() ? 1 : 0, 0);
        ShowCheckout();
    }
}

// A negative item names no row, but the parent and the checkout button are still brought up to
// date. The filled flag comes from the cart's count, because a leaving row is still a child of the
// list while it fades.
void CStoreCartPane::OnRemoved(int32_t item) {
    if (item >= 0)
        if (const FrameId r = RowOf(uint32_t(item))) FrameSendMessage(r, STORE_ROW_MSG_LEAVE, 0, 0);
    const CStoreCart* cart = AskCart();
    FrameNotifyParent(frame, STORE_PANE_NOTIFY_FILLED, cart && cart->Count() ? 1 : 0, 0);
    ShowCheckout();
}

void CStoreCartPane::OnQuantity(uint32_t item, uint32_t quantity) {
    if (const FrameId r = RowOf(item)) FrameSendMessage(r, STORE_ROW_MSG_SHOW_QUANTITY, quantity, 0);
    // Judged again here because a change to or from 0 can alter what Ready answers.
    ShowCheckout();
}

// The cart broadcasts are acted on and answered with false, leaving result untouched; the
// controller query alone sets it and returns true. The removed item is read as signed so that
// OnRemoved can see a negative value.
bool CStoreCartPane::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
    switch (rec->msg) {
    case StoreMsgCartItemAdded: AddRow(uint32_t(w)); return false;
    case StoreMsgCartItemRemoved: OnRemoved(int32_t(w)); return false;
    case StoreMsgCartQuantity: OnQuantity(uint32_t(w), uint32_t(l)); return false;
    case STORE_PANE_MSG_GET_CONTROLLER:
        if (w) *reinterpret_cast<CStoreCartPane**>(w) = this;
        *result = 0;
        return true;
    default: return false;
    }
}

// Passes a button press on as the pane's own notification and leaves checkout and closing to the
// parent. Other codes and children are ignored.
void CStoreCartPane::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (!n || n->code != 6) return;
    if (n->childId == STORE_PANE_CHILD_CHECKOUT) {
        StorePlayClick();
        FrameNotifyParent(frame, STORE_PANE_NOTIFY_CHECKOUT, 0, 0);
    } else if (n->childId == STORE_PANE_CHILD_CLOSE) {
        StorePlayClick();
        FrameNotifyParent(frame, STORE_PANE_NOTIFY_CLOSE, 0, 0);
    }
}

// An empty or missing size leaves the layout as it was. In a full pane 600 wide and 400 high,
// checkout sits at x 470 and close at x 340, each 120 by 28, and the view gets 580 by 342 at (10,
// 48). The compact form has bh at 0, so its view takes the button strip too.
void CStoreCartPane::OnRect(uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (!info || info->width <= 0 || info->height <= 0) return;
    const FrameId view = List();
    float         bh = 0;
    if (!Compact()) {
        const float bw = 130, h = 38;
        bh = h;
        if (const FrameId b = FrameGetChild(frame, STORE_PANE_CHILD_CHECKOUT)) FrameSetRect(b, {info->width - bw, 10}, {bw - 10, h - 10});
        if (const FrameId c = FrameGetChild(frame, STORE_PANE_CHILD_CLOSE)) FrameSetRect(c, {info->width - 2 * bw, 10}, {bw - 10, h - 10});
    }
    if (view) {
        FrameSetRect(view, {10, 10 + bh}, {std::max(1.0f, info->width - 20), std::max(1.0f, info->height - 20 - bh)});
        // Rows are stacked downwards from the view's top edge. With a view height of 342 and a
        // font height of 15, a row is 40 high and the first two stand at y 302 and 262.
        float y = std::max(1.0f, info->height - 20 - bh);
        const float rowH = 2 * FrameGetFontHeight(frame) + 10;
        for (uint32_t id = 0; id < STORE_CART_ROW_ID_LIMIT; ++id)
            if (const FrameId r = FrameGetChild(view, id)) {
                y -= rowH;
                FrameSetRect(r, {0, y}, {std::max(1.0f, info->width - 20), rowH});
            }
    }
}

uint32_t StoreCartPaneProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreCartPane>::Proc(rec, wparam, lparam);
}

// ------------------------------------------------------------ a row
uint32_t StoreCartRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    Row* row = RowOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        // An index at or past STORE_ITEM_COUNT becomes item 0, which keeps the later lookups by
        // item in range.
        auto* r = new Row{uint32_t(wparam) < STORE_ITEM_COUNT ? uint32_t(wparam) : 0};
        *rec->userData = reinterpret_cast<uintptr_t>(r);
        // The state is stored before the message goes on, so anything sent to the row meanwhile
        // finds its item.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        const FrameId  f = rec->frame;
        Button(f, kButtonStyle, STORE_ROW_CHILD_REMOVE, kTextRemove);
        FrameCreate(f, 0, STORE_ROW_CHILD_NAME, CtlTextProc, 0, u"TxtName");
        SetName(f, r->item);
        if (const FrameId q = FrameCreate(f, 0, STORE_ROW_CHILD_QUANTITY, CtlEditProc, 0, u"EditQuantity")) {
            FrameAddHandler(q, StoreEditFilterProc, 0);
            // Three digits cap the typed quantity at 999.
            if (CtlEditState* st = CtlEditGetState(q)) st->SetMaxLength(3);
        }
        const CStoreCart* cart = AskCart();
        // Has to follow the creation of the name and the edit, as it writes to both. Without a
        // cart the row shows 0 with a red name.
        ShowQuantity(f, cart ? cart->GetQuantity(r->item) : 0);
        FrameCreate(f, kPriceStyle, STORE_ROW_CHILD_PRICE, StorePriceTextProc, 0, u"TxtPrice");
        ShowPrice(f, r->item);
        if (const FrameId icon = FrameCreate(f, 0, STORE_ROW_CHILD_ICON, CtlImgProc, 0, u"ImgIcon")) {
            char16_t name[4];
            FileNameFromId(kIconImage, name);
            if (HGrMaterial m = StoreMaterialFromImage(name, 0)) {
                CtlImgImage image{m, {1, 1}, {0, 0}, 16, 16};
                StoreShowImage(icon, image);
            }
        }
        for (uint32_t m : {StoreMsgCartItemAdded, StoreMsgCartItemRemoved, StoreMsgCartItemReplaced})
            FrameRegisterBroadcast(f, m);
        return result;
    }
    case FRAME_MSG_DESTROY:
        // The stored pointer is cleared as well, so handlers that run after this one see no row
        // instead of freed memory.
        delete row;
        *rec->userData = 0;
        break;
    case STORE_ROW_MSG_GET_ITEM: return row && !row->leaving ? row->item : STORE_ITEM_NONE;
    case STORE_ROW_MSG_LEAVE:
        // The flag takes the row out of the pane's lookup at once, while the frame stays until the
        // fade ends.
        if (row) row->leaving = true;
        FrameFade(rec->frame, 1.0f, 0.0f, kFadeSeconds, kFadeThenDestroy);
        return 0;
    case STORE_ROW_MSG_SHOW_QUANTITY: ShowQuantity(rec->frame, uint32_t(wparam)); return 0;
    case StoreMsgCartItemAdded:
    case StoreMsgCartItemRemoved:
        // Another item's coming or going can matter here too, since ShowPrice takes currency and
        // discount from the cart.
        if (row) ShowPrice(rec->frame, row->item);
        break;
    case StoreMsgCartItemReplaced:
        // wparam is the old item and lparam the new one. The row keeps its frame, id and shown
        // quantity; an index out of range is ignored.
        if (row && wparam == row->item && lparam < STORE_ITEM_COUNT) {
            row->item = uint32_t(lparam);
            ShowPrice(rec->frame, row->item);
            SetName(rec->frame, row->item);
        }
        break;
    case FRAME_MSG_NOTIFY:
        if (row && wparam) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
            CStoreCart* cart = AskCart();
            if (n->childId == STORE_ROW_CHILD_QUANTITY && n->code == 6 && cart) {
                char16_t text[5] = {};
                CtlEditGetText(n->frame, 5, text);
                uint32_t q = 0;
                // Reading stops at the first character that is not a digit: "12" goes 1, then 12,
                // and an empty field gives 0, which leaves the entry in the cart but unfit for
                // checkout.
                for (uint32_t i = 0; i < 4 && text[i] >= u'0' && text[i] <= u'9'; ++i) q = q * 10 + uint32_t(text[i] - u'0');
                cart->SetQuantity(row->item, q);
                // ShowQuantity is not used because it would also write the edit's text again.
                const uint32_t colour = StoreCartRowNameColour(q);
                if (const FrameId name = FrameGetChild(rec->frame, STORE_ROW_CHILD_NAME))
                    FrameSendMessage(name, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
            } else if (n->childId == STORE_ROW_CHILD_REMOVE && n->code == 6 && cart) {
                // Hidden before the removal so that the row offers no second remove or edit while
                // it fades.
                for (uint32_t c : {STORE_ROW_CHILD_REMOVE, STORE_ROW_CHILD_QUANTITY})
                    if (const FrameId f = FrameGetChild(rec->frame, c)) FrameShow(f, false);
                cart->Remove(row->item);
                StorePlayClick();
            }
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
