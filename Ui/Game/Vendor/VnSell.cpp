// The merchant sell page (see VnSell.h).
#include "Ui/Game/Vendor/VnSell.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPlayerInventory.h"
#include "Ui/Game/Vendor/VnPrice.h"
#include "Ui/Game/Vendor/VnQuantity.h"
#include "Ui/Game/Vendor/VnService.h"

namespace {

// Lets the player pick an inventory item, choose how many to sell and send the sale. The inventory
// pane reports a selection, the page hands the item to its detail row, and the row prices the
// quantity held by its entry. Selling runs through SellChecked, which may ask first, and then
// SellNow, which reads the quantity back from the row and sends the transaction. The done and
// failed notices reach Handle later. List rows and the detail row share one procedure and differ
// by a style bit.
constexpr const char* kSource = "VnSell";
constexpr uint32_t kConfirmStyle = 0x254000;
constexpr uint32_t kTextYes = 25, kTextNo = 26;
constexpr uint32_t kNoEquipSlot = 9;
constexpr uint32_t kAllNameFlags = 255;
// Stands in for the name in the question when the item has no description.
constexpr TextWord kNoName[1] = {0};

// An id of 0, an item that is gone and one without an info record all give 0, the same as a
// worthless item; Selected hides the sell button for that price.
uint64_t UnitPrice(uint32_t item) {
    const ItemClient::ItemInfo* info = item && ItemCliItemExists(item) ? ItemCliItemGetInfo(item) : nullptr;
    return info ? VnSellUnitPrice(info->value) : 0;
}

class CVnSellItem : public CVnItem {
public:
    using CVnItem::CVnItem;

    // Runs again when the item changes, so it has to cope with a stack that shrinks while the
    // player is choosing a quantity.
    void Refresh(bool firstTime) override {
        CVnItem::Refresh(firstTime);
        const uint32_t n = item && ItemCliItemExists(item) ? ItemCliItemGetQuantity(item) : 0;
        uint32_t q = n;
        if (FrameTestStyle(frame, VN_ITEM_STYLE_DETAIL)) {
            if (const FrameId e = FrameGetChild(frame, VN_SELL_ROW_CHILD_QUANTITY)) {
                // The maximum goes first because the entry clamps a set value against it. A new
                // entry has maximum 1, so setting 20 before raising it would leave 1.
                FrameSendMessage(e, VN_QUANTITY_MSG_SET_MAX, n, 0);
                // A newly shown item offers its whole stack; later refreshes keep the player's
                // choice as clamped. If 15 of 20 were chosen and the stack falls to 12, the entry
                // and the price both go to 12.
                if (firstTime) FrameSendMessage(e, VN_QUANTITY_MSG_SET, n, 0);
                else q = QuantityValue();
                // With one item or none there is nothing to choose.
                FrameEnable(e, n > 1);
            }
        } else if (const FrameId t = FrameGetChild(frame, VN_SELL_ROW_CHILD_QUANTITY_TEXT)) {
            // A list row shows a count only for a real stack, and its price is for the whole
            // stack.
            FrameEnable(t, n > 1);
            if (n > 1) CtlTextSetText(t, TextEncodeIdArgs(VN_SELL_TEXT_QUANTITY, TEXT_PARAM_NUM1, n, TEXT_PARAM_END));
        }
        ShowPrice(q);
    }
    // Gives 0 when the row has no entry, as in the list.
    uint32_t QuantityValue() const {
        uint32_t q = 0;
        if (const FrameId e = FrameGetChild(frame, VN_SELL_ROW_CHILD_QUANTITY))
            FrameSendMessage(e, VN_QUANTITY_MSG_GET, reinterpret_cast<uintptr_t>(&q), 0);
        return q;
    }
    void ShowPrice(uint32_t q) const {
        const uint64_t total = VnPriceTotal(q, UnitPrice(item));
        // The gold control is sent a 32-bit amount, so a larger total is displayed as the largest
        // one. SellNow does not sell at such a total.
        const uint32_t shown = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(total);
        if (const FrameId gold = FrameGetChild(frame, VN_SELL_ROW_CHILD_GOLD))
            FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, shown, 0);
    }
};

class CVnSell : public CUiFrame {
public:
    VnRequest request{VN_KIND_SELL, false};
    // The item id shown in the detail row, 0 for none.
    uint32_t  selected = 0;

    void OnCreate(uintptr_t w) override {
        const auto* r = reinterpret_cast<const VendorRecord*>(w);
        ASSERT_AT(r && r->kind == VN_KIND_SELL, kSource, __LINE__);
        const FrameId f = frame;
        if (const FrameId help = FrameCreate(f, 0x40000, VN_SELL_CHILD_HELP, CtlTextProc, 0, u"TxtHelp"))
            CtlTextSetText(help, TextEncodeId(VN_SELL_TEXT_HELP));
        if (const FrameId d = FrameCreate(f, 0x1001, VN_SELL_CHILD_DETAIL, VnSellItemProc, 0, u"ItemDetail"))
            FrameEnable(d, false);
        if (const FrameId sell = FrameCreate(f, 0x20002, VN_SELL_CHILD_SELL, UiCtlBtnProc, 0, u"BtnSell")) {
            CtlBtnSetText(sell, TextEncodeId(VN_SELL_TEXT_SELL));
            // Hidden until Selected finds an item with a price.
            FrameShow(sell, false);
        }
        if (const FrameId exit = FrameCreate(f, 0x20000, VN_SELL_CHILD_EXIT, UiCtlBtnProc, 0, u"BtnExit"))
            CtlBtnSetText(exit, TextEncodeId(VN_TEXT_EXIT));
        const VnPlayerInventoryRecord pane{0, nullptr, 0, VnSellItemProc};
        FrameCreate(f, 0, VN_SELL_CHILD_INVENTORY, VnPlayerInventoryProc, reinterpret_cast<uintptr_t>(&pane),
                    u"PlayerInventory");
        FrameApplyForm(f, u"VnSell");
        // Paired with the call in OnDestroy, which ends the subscription for this frame.
        VnSubscribeRequests(f, true);
    }
    void OnDestroy() override { VnSubscribeRequests(frame, false); }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case VN_SELL_CHILD_EXIT:
            if (n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(frame);
            break;
        case VN_SELL_CHILD_SELL:
            if (n->code == FRAME_NOTIFY_FIRST_USER) SellChecked();
            break;
        case VN_SELL_CHILD_INVENTORY:
            // The two pane notices carry the item differently: a selection passes a pointer to the
            // id, null for no selection, while a double click passes the id itself.
            if (n->code == VN_INV_NOTIFY_SELECT) Selected(n->wparam ? *reinterpret_cast<const uint32_t*>(n->wparam) : 0);
            else if (n->code == VN_INV_NOTIFY_DOUBLE && selected && uint32_t(n->wparam) == selected) {
                // A double click acts as the sell button and so needs it shown; an item with price
                // 0 cannot be sold this way either.
                if (const FrameId b = Child(VN_SELL_CHILD_SELL); b && FrameIsShown(b)) SellChecked();
            }
            break;
        case VN_SELL_CHILD_CONFIRM:
            // Button 6 is the one labelled yes in SellChecked; other results send nothing.
            if (n->code == DLG_MSG_RESULT_BUTTON6) SellNow();
            break;
        default: break;
        }
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case VN_MSG_RESET: break;
        case VN_NOTE_REQUEST_DONE:
            // The sound depends on what the request object answers for this notice, as does the
            // error text below.
            if (request.Done(words)) VnPlaySound(VN_SOUND_SELL_DONE);
            break;
        case VN_NOTE_REQUEST_FAILED:
            if (request.Failed(words)) VnShowError(frame, VN_SELL_CHILD_ERROR, VN_KIND_SELL, words[1]);
            break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }

    void Selected(uint32_t item) {
        // An open question names the previous item, but its yes sells whatever is selected at that
        // moment. Leaving it open would let the player confirm one item and sell another.
        if (const FrameId c = Child(VN_SELL_CHILD_CONFIRM)) FrameDestroy(c);
        const FrameId detail = Child(VN_SELL_CHILD_DETAIL);
        const FrameId sell = Child(VN_SELL_CHILD_SELL);
        selected = item;
        if (item) {
            if (sell) FrameShow(sell, UnitPrice(item) != 0);
            const uint32_t param[1] = {item};
            if (detail) {
                FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(param), 0);
                FrameEnable(detail, true);
            }
        } else {
            if (detail) {
                FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, 0, 0);
                FrameEnable(detail, false);
            }
            if (sell) FrameShow(sell, false);
        }
    }
    void SellChecked() {
        // Both callers need a selection: the button is hidden without one, and the double click
        // tests for it.
        ASSERT_AT(selected != 0, kSource, __LINE__);
        if (!ItemCliItemExists(selected)) return;
        const ItemClient::ItemInfo* info = ItemCliItemGetInfo(selected);
        // One reason is enough to ask: a customised item, an equip slot other than kNoEquipSlot,
        // membership in an equip set, or a marked flag.
        const bool ask = ItemCliItemIsCustomized(selected) || ItemCliItemGetEquipSlot(selected) != kNoEquipSlot ||
                         ItemCliItemGetEquipSetMask(selected) != 0 ||
                         (info && (info->itemFlags & VN_SELL_CONFIRM_FLAGS));
        if (!ask) return SellNow();
        // Replaces a question left from an earlier press, so its child id is free for the new box.
        if (const FrameId c = Child(VN_SELL_CHILD_CONFIRM)) FrameDestroy(c);
        const TextWord* name = ItemCliItemGetDescription(selected, kAllNameFlags, 0);
        const FrameId box = DlgMsg(frame, kConfirmStyle, VN_SELL_CHILD_CONFIRM,
                                   TextEncodeIdArgs(VN_SELL_TEXT_CONFIRM, TEXT_PARAM_SEG1, name ? name : kNoName,
                                                    TEXT_PARAM_END));
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextYes);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextNo);
    }
    void SellNow() {
        // Checked again because the yes can come long after the question, when the item may be
        // gone.
        if (!selected || !ItemCliItemExists(selected)) return;
        uint32_t q = 0;
        // Starting from 0 means that a row that gives no answer leads to the refusal below.
        FrameSendMessage(Child(VN_SELL_CHILD_DETAIL), VN_SELL_ROW_MSG_QUANTITY, reinterpret_cast<uintptr_t>(&q), 0);
        const uint64_t gold = VnPriceTotal(q, UnitPrice(selected));
        // The transaction takes a 32-bit amount. Two items at 3000000000 come to 6000000000, which
        // the cast would cut to 1705032704.
        if (!q || gold > 0xFFFFFFFFull) {
            LogMsgA(LOG_LEVEL_NOTICE, "VnSell: %u of item %u not sold: no quantity, or a price past 32 bits", q,
                    selected);
            return;
        }
        // The call takes parallel arrays; one entry in each sells a single stack.
        const uint32_t items[1] = {selected}, quantities[1] = {q};
        if (!CharCliSendMerchantTransaction(VN_KIND_SELL, 0, 1, items, quantities, uint32_t(gold), 0, nullptr,
                                            nullptr)) {
            LogMsgA(LOG_LEVEL_NOTICE, "VnSell: item %u not sold: the character cannot trade now", selected);
            return;
        }
        // Set only once the call has accepted the sale, so a refused one leaves no request waiting
        // for a notice.
        request.pending = true;
    }
};

}  // namespace

uint32_t VnSellProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return UiCtlInstance<CVnSell>::Proc(rec, w, l); }

uint32_t VnSellItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // A row is looked up by its frame, so a message without one is passed straight on.
    if (!rec->frame) return FrameCallNext(rec, w, l);
    if (rec->msg == FRAME_MSG_CREATE) {
        auto* row = new CVnSellItem(rec->frame);
        // Registered before the children are created, so that a notice they send meanwhile already
        // finds its row.
        VnItemRegister(row);
        const FrameId f = rec->frame;
        const bool detail = FrameTestStyle(f, VN_ITEM_STYLE_DETAIL);
        FrameCreate(f, 0, VN_SELL_ROW_CHILD_GOLD, GmGoldProc, 0, u"Gold");
        if (detail) FrameCreate(f, 0, VN_SELL_ROW_CHILD_QUANTITY, VnQuantityProc, 0, u"QuantityEdit");
        else if (const FrameId t = FrameCreate(f, 0x20000, VN_SELL_ROW_CHILD_QUANTITY_TEXT, CtlTextProc, 0,
                                               u"TxtQuantity"))
            FrameSendMessage(t, CTL_TEXT_SET_STYLE, 16, 0);
        // Comes after the children, since Refresh looks them up by id and skips those it does not
        // find.
        VnItemCreate(row, reinterpret_cast<const uint32_t*>(w));
        FrameApplyForm(f, detail ? u"VnSell-Item-Detail" : u"VnSell-Item");
        return FrameCallNext(rec, w, l);
    }
    // The cast holds because the creation branch above registers a CVnSellItem for the frames this
    // procedure serves.
    auto* row = static_cast<CVnSellItem*>(VnItemFind(rec->frame));
    if (!row) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // The player changed the quantity, so only the price is redrawn; the notice then goes on
        // to the shared item handling.
        if (n && n->childId == VN_SELL_ROW_CHILD_QUANTITY && n->code == VN_QUANTITY_NOTIFY_CHANGED)
            row->ShowPrice(uint32_t(n->wparam));
        break;
    }
    case VN_SELL_ROW_MSG_QUANTITY:
        // Lets the page read the quantity without knowing the row's children.
        if (w) *reinterpret_cast<uint32_t*>(w) = row->QuantityValue();
        return 0;
    default: break;
    }
    return VnItemDispatch(row, rec, w, l);
}
