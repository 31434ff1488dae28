// The merchant buy page (see VnBuy.h).
#include "Ui/Game/Vendor/VnBuy.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPrice.h"
#include "Ui/Game/Vendor/VnQuantity.h"
#include "Ui/Game/Vendor/VnService.h"

namespace {

// Runs a merchant's buy page together with the item rows it shows. Selecting a good in the list
// makes the page hand it to the detail row, which prices the chosen quantity, compares it with the
// carried gold and reports the verdict; the page shows or hides its buy button by that report.
// Rows hold no price factor: they ask for it through a parent notice, and the page writes it into
// their variable. Buying reads item and quantity back from the detail row, works the total out
// again and sends one transaction.
constexpr const char* kSource = "VnBuy";
constexpr uint32_t kGoldTextColour = 0xFFFFEAB8u;
constexpr uint32_t kListStyle = 0x18000;

// A negative gold count becomes 0, so the result lies between 0 and 0x7FFFFFFF and -1 cannot turn
// into a fortune when compared with unsigned prices.
uint32_t Carried() {
    const int32_t g = VnCarriedGold();
    return g < 0 ? 0u : uint32_t(g);
}

// Serves both as a list row and as the detail row, told apart by the frame's detail style. The
// detail row alone has a quantity control and reports affordability.
class CVnBuyItem : public CVnItem {
public:
    using CVnItem::CVnItem;
    // The last verdict reported to the page, kept so that later price updates send a notice only
    // when it changes.
    bool affordable = false;

    void Refresh(bool firstTime) override {
        CVnItem::Refresh(firstTime);
        // Limits runs before the price update because it settles the quantity to be priced; a list
        // row is priced for one piece.
        const uint32_t q = Detail() ? Limits(firstTime) : 1;
        UpdatePrice(firstTime, q);
    }

    bool Detail() const { return FrameTestStyle(frame, VN_ITEM_STYLE_DETAIL); }
    FrameId Quantity() const { return FrameGetChild(frame, VN_BUY_ROW_CHILD_QUANTITY); }

    // The page answers by writing through the pointer during the notice. The detail row's notice
    // reaches it directly, a list row's comes wrapped in the list's item notice. Unanswered, the
    // factor stays 1.0.
    float Factor() const {
        float factor = 1.0f;
        FrameNotifyParent(frame, VN_BUY_ROW_NOTIFY_FACTOR, reinterpret_cast<uintptr_t>(&factor), 0);
        return factor;
    }
    // Returns 0 for an item without client info, so 0 does not by itself mean free; UpdatePrice
    // tests the item's existence separately.
    uint64_t UnitPrice() const {
        const ItemClient::ItemInfo* info = item && ItemCliItemExists(item) ? ItemCliItemGetInfo(item) : nullptr;
        return info ? VnBuyUnitPrice(info->value, Factor()) : 0;
    }
    bool Stackable() const {
        const ItemClient::ItemInfo* info = item && ItemCliItemExists(item) ? ItemCliItemGetInfo(item) : nullptr;
        return info && (info->itemFlags & VN_ITEM_FLAG_STACKABLE);
    }
    uint32_t QuantityValue() const {
        uint32_t q = 1;
        if (const FrameId e = Quantity()) FrameSendMessage(e, VN_QUANTITY_MSG_GET, reinterpret_cast<uintptr_t>(&q), 0);
        return q;
    }
    // Sends the quantity control its maximum and returns the quantity to price. The maximum
    // depends on the carried gold, so this must run again when the gold changes. With a maximum of
    // 1 or 0 there is nothing to choose and the control is disabled.
    uint32_t Limits(bool firstTime) {
        const uint32_t m = VnBuyQuantityMaximum(Carried(), UnitPrice(), Stackable());
        const FrameId e = Quantity();
        if (!e) return 1;
        FrameSendMessage(e, VN_QUANTITY_MSG_SET_MAX, m, 0);
        FrameEnable(e, m > 1);
        // A first refresh starts at one piece instead of keeping an earlier quantity. Otherwise
        // the value is read back after the new maximum was sent, not before.
        if (firstTime) {
            FrameSendMessage(e, VN_QUANTITY_MSG_SET, 1, 0);
            return 1;
        }
        return QuantityValue();
    }
    void UpdatePrice(bool firstTime, uint32_t q) {
        // Compared in 64 bits: cut to 32, a total of 0x100000005 would read as 5 and look
        // affordable.
        const uint64_t total = VnPriceTotal(q, UnitPrice());
        if (Detail()) {
            // A good the item client does not know has no price to pay.
            const bool ok = item && ItemCliItemExists(item) && uint64_t(Carried()) >= total;
            // A first refresh reports even an unchanged verdict, since the page hides its button
            // on its own when a selection ends. With 250 gold, going from a total of 200 to 300
            // reports 0 once; going on to 400 reports nothing.
            if (firstTime || ok != affordable) {
                affordable = ok;
                FrameNotifyParent(frame, VN_BUY_ROW_NOTIFY_AFFORDABLE, ok, 0);
            }
        }
        // The display takes 32 bits: a total past them is shown as the most
        // it can show (it is unaffordable in any case).
        const uint32_t shown = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(total);
        if (const FrameId gold = FrameGetChild(frame, VN_BUY_ROW_CHILD_GOLD))
            FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, shown, 0);
    }
};

class CVnBuy : public CUiFrame {
public:
    VnRequest request{VN_KIND_BUY, false};
    float     factor = 1.0f;

    void OnCreate(uintptr_t w) override {
        const auto* r = reinterpret_cast<const VnBuyRecord*>(w);
        ASSERT_AT(r && r->head.kind == VN_KIND_BUY, kSource, __LINE__);
        // Set before any child exists, because rows ask the page for the factor whenever they work
        // out a price.
        factor = r->priceFactor;
        const FrameId f = frame;
        if (const FrameId help = FrameCreate(f, 0x40000, VN_BUY_CHILD_HELP, CtlTextProc, 0, u"TxtHelp"))
            CtlTextSetText(help, TextEncodeId(VN_BUY_TEXT_HELP));
        FrameCreate(f, GM_GOLD_NO_DRAG | GM_GOLD_CARRIED, VN_BUY_CHILD_GOLD, GmGoldProc, 0, u"GoldInv");
        if (const FrameId t = FrameCreate(f, 0x28000, VN_BUY_CHILD_GOLD_TEXT, CtlTextProc, 0, u"TxtGold")) {
            CtlTextSetText(t, TextEncodeId(VN_TEXT_GOLD));
            FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kGoldTextColour), 0);
        }
        const CtlViewContent content{kListStyle, CtlSelFrameListProc, 0};
        const FrameId view = FrameCreate(f, 0x20000, VN_BUY_CHILD_LIST, UiCtlViewSkinProc,
                                         reinterpret_cast<uintptr_t>(&content), u"ListItems");
        if (const FrameId detail = FrameCreate(f, 0x1001, VN_BUY_CHILD_DETAIL, VnBuyItemProc, 0, u"Detail"))
            FrameEnable(detail, false);
        if (const FrameId buy = FrameCreate(f, 0x20002, VN_BUY_CHILD_BUY, UiCtlBtnProc, 0, u"BtnBuy")) {
            CtlBtnSetText(buy, TextEncodeId(VN_BUY_TEXT_BUY));
            // Stays hidden until the detail row reports an affordable good.
            FrameShow(buy, false);
        }
        if (const FrameId exit = FrameCreate(f, 0x20000, VN_BUY_CHILD_EXIT, UiCtlBtnProc, 0, u"BtnExit"))
            CtlBtnSetText(exit, TextEncodeId(VN_TEXT_EXIT));
        const FrameId list = view ? CtlViewGetContent(view) : 0;
        for (uint32_t i = 0; list && r->items && i < r->count; ++i) {
            const uint32_t item = r->items[i];
            // The item id is also the row's key in the list, so zero ids and repeats are skipped:
            // 7, 0, 7, 9 gives rows for 7 and 9.
            if (!item || CtlFrameListGetItem(list, item)) continue;
            const uint32_t param[1] = {item};
            CtlFrameListAddItem(list, 0, item, VnBuyItemProc, reinterpret_cast<uintptr_t>(param));
        }
        FrameApplyForm(f, u"VnBuy");
        VnSubscribeRequests(f, true);
    }
    void OnDestroy() override { VnSubscribeRequests(frame, false); }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case VN_BUY_CHILD_BUY:
            if (n->code == FRAME_NOTIFY_FIRST_USER) Buy();
            break;
        case VN_BUY_CHILD_EXIT:
            if (n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(frame);
            break;
        case VN_BUY_CHILD_LIST:
            if (n->code == CTL_FRAMELIST_NOTIFY_UNSELECTED) {
                if (const FrameId d = Child(VN_BUY_CHILD_DETAIL)) {
                    FrameSendMessage(d, VN_ITEM_MSG_CLEAR, 0, 0);
                    FrameEnable(d, false);
                }
                // Hidden after the detail row is cleared, so the button ends hidden whatever the
                // row reported meanwhile.
                Show(VN_BUY_CHILD_BUY, false);
            } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) {
                const uint32_t item[1] = {uint32_t(n->wparam)};
                if (const FrameId d = Child(VN_BUY_CHILD_DETAIL)) {
                    FrameEnable(d, true);
                    FrameSendMessage(d, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(item), 0);
                }
            } else if (n->code == CTL_FRAMELIST_NOTIFY_ITEM && n->wparam) {
                // The list forwards a row's own notice as a pointer to the inner record, so code
                // and argument are read from there.
                const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
                if (inner->code == 8) {
                    // Buying from a row needs the button to be shown, which stands for a known,
                    // affordable good in the detail row; Buy asserts that there is an item.
                    if (const FrameId b = Child(VN_BUY_CHILD_BUY); b && FrameIsShown(b)) Buy();
                } else if (inner->code == VN_BUY_ROW_NOTIFY_FACTOR && inner->wparam) {
                    *reinterpret_cast<float*>(inner->wparam) = factor;
                }
            }
            break;
        case VN_BUY_CHILD_DETAIL:
            if (n->code == VN_BUY_ROW_NOTIFY_AFFORDABLE) Show(VN_BUY_CHILD_BUY, n->wparam != 0);
            else if (n->code == VN_BUY_ROW_NOTIFY_FACTOR && n->wparam) *reinterpret_cast<float*>(n->wparam) = factor;
            break;
        default: break;
        }
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case VN_MSG_RESET: break;
        case VN_NOTE_REQUEST_DONE:
            if (request.Done(words)) VnPlaySound(VN_SOUND_BUY_DONE);
            break;
        case VN_NOTE_REQUEST_FAILED:
            if (request.Failed(words)) VnShowError(frame, VN_BUY_CHILD_ERROR, VN_KIND_BUY, words[1]);
            break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    void    Show(uint32_t id, bool on) const {
        if (const FrameId c = Child(id)) FrameShow(c, on);
    }
    // Takes the good from the detail row, not from the list, so what is bought is what the player
    // sees priced. The quantity stays 1 if the row does not answer.
    void Buy() {
        const FrameId detail = Child(VN_BUY_CHILD_DETAIL);
        const uint32_t item = VnItemGetItem(detail);
        ASSERT_AT(item != 0, kSource, __LINE__);
        uint32_t q = 1;
        FrameSendMessage(detail, VN_BUY_ROW_MSG_QUANTITY, reinterpret_cast<uintptr_t>(&q), 0);
        // Must come before the total, which dereferences the item's info.
        if (!ItemCliItemExists(item)) {
            LogMsgA(LOG_LEVEL_ERROR, "VnBuy: item %u is unknown to the item client; not bought", item);
            return;
        }
        const uint64_t total = VnPriceTotal(q, VnBuyUnitPrice(ItemCliItemGetInfo(item)->value, factor));
        // Only a total the carried gold covers can be offered (the button
        // hides otherwise); one past 32 bits never is.
        if (total > Carried()) {
            LogMsgA(LOG_LEVEL_NOTICE, "VnBuy: %u of item %u cost more than the carried gold; not bought", q, item);
            return;
        }
        const uint32_t items[1] = {item}, quantities[1] = {q};
        // The cast loses nothing, as a total within the carried gold is at most 0x7FFFFFFF. Gold
        // is given and no items; one item is asked for with its quantity.
        if (!CharCliSendMerchantTransaction(VN_KIND_BUY, uint32_t(total), 0, nullptr, nullptr, 0, 1, items,
                                            quantities)) {
            LogMsgA(LOG_LEVEL_NOTICE, "VnBuy: item %u not bought: the character cannot trade now", item);
            return;
        }
        // Set only after a successful send, so a refused one leaves no request waiting for an
        // answer.
        request.pending = true;
    }
};

}  // namespace

uint32_t VnBuyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return UiCtlInstance<CVnBuy>::Proc(rec, w, l); }

uint32_t VnBuyItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    if (rec->msg == FRAME_MSG_CREATE) {
        auto* row = new CVnBuyItem(rec->frame);
        // Registered first so that VnItemFind can resolve the frame for messages that arrive
        // later.
        VnItemRegister(row);
        const FrameId f = rec->frame;
        FrameCreate(f, GM_GOLD_PRICE, VN_BUY_ROW_CHILD_GOLD, GmGoldProc, 0, u"Gold");
        if (FrameTestStyle(f, VN_ITEM_STYLE_DETAIL))
            FrameCreate(f, 1, VN_BUY_ROW_CHILD_QUANTITY, VnQuantityProc, 0, u"QuantityEdit");
        FrameRegisterBroadcast(f, VN_NOTE_GOLD);
        // Comes after the gold and quantity children are created, because a refresh looks them up
        // and skips what it does not find.
        VnItemCreate(row, reinterpret_cast<const uint32_t*>(w));
        FrameApplyForm(f, FrameTestStyle(f, VN_ITEM_STYLE_DETAIL) ? u"VnBuy-Item-Detail" : u"VnBuy-Item");
        return FrameCallNext(rec, w, l);
    }
    auto* row = static_cast<CVnBuyItem*>(VnItemFind(rec->frame));
    if (!row) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    // Breaks instead of returning, so that the shared item dispatch below also gets the destroy
    // message.
    case FRAME_MSG_DESTROY: FrameUnregisterBroadcast(rec->frame, VN_NOTE_GOLD); break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n && n->childId == VN_BUY_ROW_CHILD_QUANTITY && n->code == VN_QUANTITY_NOTIFY_CHANGED)
            row->UpdatePrice(false, uint32_t(n->wparam));
        break;
    }
    case VN_BUY_ROW_MSG_QUANTITY:
        if (w) *reinterpret_cast<uint32_t*>(w) = row->QuantityValue();
        return 0;
    case VN_NOTE_GOLD:
        // List rows ignore a gold change, as their unit price does not depend on it. For the
        // detail row the new maximum is sent first and the resulting quantity is then priced.
        if (row->Detail() && row->item) row->UpdatePrice(false, row->Limits(false));
        return 0;
    default: break;
    }
    return VnItemDispatch(row, rec, w, l);
}
