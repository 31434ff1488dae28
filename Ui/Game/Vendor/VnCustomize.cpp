// The item customisation page (see VnCustomize.h).
#include "Ui/Game/Vendor/VnCustomize.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPlayerInventory.h"
#include "Ui/Game/Vendor/VnService.h"

namespace {

// Runs the page on which a player pays a fixed price to have one of their own items customised.
// The inventory pane lists items that pass the filter and reports the selection; the page passes
// the item and then the price to the detail row, which reports whether the item can be customised
// and paid for. That verdict shows or hides the button, whose press sends the transaction. Item
// notices and gold changes make the row judge again, and one pending request blocks a second.
constexpr const char* kSource = "VnCustomize";

enum : uint32_t {
    kNoteGold = 0x100000E9u,
    kTextHelp = 978,
    kTextCustomize = 977,
    kSelectorWithEquipment = 0x1000,
    kTagStyle = 0x28000,
    kTagTextStyle = 2,
};
constexpr uint32_t kGrey = 0xFFA0A0A0u, kPlain = 0xFFF0F0F0u;

// Items whose client data is not complete count as unknown. The other checks go through this
// first, so customisation is not asked about an item that is missing or known only in part.
bool Known(uint32_t item) {
    const ItemClient::CItem* it = item ? ItemCliFindItem(item) : nullptr;
    return it && (it->clientFlags & ITEMCLI_CF_COMPLETE);
}
bool Customized(uint32_t item) { return Known(item) && ItemCliItemIsCustomized(item); }
bool Customizable(uint32_t item) { return Known(item) && ItemCliItemCanCustomize(item); }

// A negative gold count is taken as 0, which keeps the unsigned comparison with the price
// meaningful.
uint32_t Carried() {
    const int32_t g = VnCarriedGold();
    return g < 0 ? 0u : uint32_t(g);
}

// Used for the pane's rows and for the detail row. The page sends a price to the detail row alone,
// and that row alone reports its verdict.
class CVnCustomizeItem : public CVnItem {
public:
    using CVnItem::CVnItem;
    // Starts false to match the button, which the page creates hidden; the first true verdict is
    // therefore a change and gets reported.
    bool     allowed = false;
    uint32_t price = 0;

    bool Detail() const { return FrameTestStyle(frame, VN_ITEM_STYLE_DETAIL); }
    void Refresh(bool firstTime) override {
        CVnItem::Refresh(firstTime);
        const bool c = Customized(item);
        if (const FrameId name = FrameGetChild(frame, VN_ITEM_CHILD_NAME)) {
            const uint32_t colour = c ? kGrey : kPlain;
            FrameSendMessage(name, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        }
        // The detail row has no such tag, so the lookup skips it there. The text is set only when
        // the tag is enabled.
        if (const FrameId tag = FrameGetChild(frame, VN_CUSTOMIZE_ROW_CHILD_CUSTOMIZED)) {
            FrameEnable(tag, c);
            if (c) CtlTextSetText(tag, TextEncodeId(VN_CUSTOMIZE_TEXT_TAG));
        }
        UpdateAllowed();
    }
    // Reports a change of verdict, not each check. With a price of 100, gold going from 120 to 90
    // sends 0 once, and a further drop to 50 sends nothing.
    void UpdateAllowed() {
        const bool now = item && Carried() >= price && Customizable(item);
        if (now == allowed) return;
        allowed = now;
        if (Detail()) FrameNotifyParent(frame, VN_CUSTOMIZE_ROW_NOTIFY_ALLOWED, now, 0);
    }
};

class CVnCustomize : public CUiFrame {
public:
    VnRequest request{VN_KIND_CUSTOMIZE, false};
    uint32_t  price = 0, selected = 0;

    void OnCreate(uintptr_t w) override {
        const auto* r = reinterpret_cast<const VendorRecord*>(w);
        ASSERT_AT(r && r->kind == VN_KIND_CUSTOMIZE, kSource, __LINE__);
        // The price comes with the service record and is the same for whichever item is selected.
        price = r->value;
        const FrameId f = frame;
        if (const FrameId help = FrameCreate(f, 0x40000, VN_CUSTOMIZE_CHILD_HELP, CtlTextProc, 0, u"TxtHelp"))
            CtlTextSetText(help, TextEncodeId(kTextHelp));
        // The detail row is created with an explicit item id of 0, meaning no item, and stays
        // disabled until something is selected.
        const uint32_t none[1] = {0};
        if (const FrameId d = FrameCreate(f, 0x1001, VN_CUSTOMIZE_CHILD_DETAIL, VnCustomizeItemProc,
                                          reinterpret_cast<uintptr_t>(none), u"ItemDetail"))
            FrameEnable(d, false);
        if (const FrameId b = FrameCreate(f, 0x20002, VN_CUSTOMIZE_CHILD_CUSTOMIZE, UiCtlBtnProc, 0, u"BtnCustomize")) {
            CtlBtnSetText(b, TextEncodeId(kTextCustomize));
            FrameShow(b, false);
        }
        if (const FrameId exit = FrameCreate(f, 0x20000, VN_CUSTOMIZE_CHILD_EXIT, UiCtlBtnProc, 0, u"BtnExit"))
            CtlBtnSetText(exit, TextEncodeId(VN_TEXT_EXIT));
        // Tells the pane to offer the equipment bag too, which items to filter, and to build its
        // rows with this page's item proc.
        const VnPlayerInventoryRecord pane{kSelectorWithEquipment, VnCustomizeFilter, 0, VnCustomizeItemProc};
        FrameCreate(f, 0, VN_CUSTOMIZE_CHILD_INVENTORY, VnPlayerInventoryProc, reinterpret_cast<uintptr_t>(&pane),
                    u"PlayerInventory");
        FrameApplyForm(f, u"VnCustomize");
        VnSubscribeRequests(f, true);
    }
    void OnDestroy() override { VnSubscribeRequests(frame, false); }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case VN_CUSTOMIZE_CHILD_EXIT:
            if (n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(frame);
            break;
        case VN_CUSTOMIZE_CHILD_CUSTOMIZE:
            if (n->code == FRAME_NOTIFY_FIRST_USER) Customize();
            break;
        case VN_CUSTOMIZE_CHILD_DETAIL:
            if (n->code == VN_CUSTOMIZE_ROW_NOTIFY_ALLOWED) Show(n->wparam != 0);
            break;
        case VN_CUSTOMIZE_CHILD_INVENTORY:
            // A selection arrives as a pointer to the item id, null for none, while a double click
            // carries the id itself.
            if (n->code == VN_INV_NOTIFY_SELECT) Selected(n->wparam ? *reinterpret_cast<const uint32_t*>(n->wparam) : 0);
            else if (n->code == VN_INV_NOTIFY_DOUBLE && selected && uint32_t(n->wparam) == selected)
                if (const FrameId b = Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)) FrameSendMessage(b, CTL_BTN_ACTIVATE, 0, 0);
            break;
        default: break;
        }
    }

    // Returns true with a result of 0 for the messages handled here; for others it returns false
    // and leaves the result untouched.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case VN_MSG_RESET: break;
        case VN_NOTE_REQUEST_DONE:
            if (request.Done(words)) VnPlaySound(VN_SOUND_CUSTOMIZE_DONE);
            break;
        case VN_NOTE_REQUEST_FAILED:
            if (request.Failed(words)) VnShowError(frame, VN_CUSTOMIZE_CHILD_ERROR, VN_KIND_CUSTOMIZE, words[1]);
            break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    void    Show(bool on) const {
        if (const FrameId b = Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)) FrameShow(b, on);
    }
    // Keeps the selected id and the detail row in step; an item of 0 ends the selection.
    void Selected(uint32_t item) {
        const FrameId d = Child(VN_CUSTOMIZE_CHILD_DETAIL);
        if (item) {
            selected = item;
            if (d) {
                const uint32_t record[1] = {item};
                FrameSendMessage(d, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(record), 0);
                // The price follows the item, so the last verdict is made with both in place. With
                // 50 gold and a price of 100, a row that had allowed the item at its initial price
                // of 0 now withdraws it.
                FrameSendMessage(d, VN_CUSTOMIZE_ROW_MSG_PRICE, price, 0);
                FrameEnable(d, true);
            }
        } else {
            if (d) {
                FrameSendMessage(d, VN_ITEM_MSG_CLEAR, 0, 0);
                FrameEnable(d, false);
            }
            selected = 0;
            // Comes last, so the button ends hidden whatever the detail row reported while it was
            // cleared.
            Show(false);
        }
    }
    // Does nothing without a selection or while a request is unanswered. The transaction gives the
    // price in gold and the one item, and asks for no item in return.
    void Customize() {
        if (!selected || request.pending) return;
        const uint32_t given[1] = {selected};
        if (!CharCliSendMerchantTransaction(VN_KIND_CUSTOMIZE, price, 1, given, nullptr, 0, 0, nullptr, nullptr)) {
            LogMsgA(LOG_LEVEL_NOTICE, "VnCustomize: item %u not customised: the character cannot trade now", selected);
            return;
        }
        // Hidden and marked pending only after the send succeeded; a refused send leaves the
        // button there for another try.
        Show(false);
        request.pending = true;
    }
};

}  // namespace

// Returns 0 for an eligible item and 1 for others. Items already customised are eligible too, so
// they stay in view with a grey name and a tag, though UpdateAllowed needs them to be customisable
// before they can be paid for.
uint32_t VnCustomizeFilter(uint32_t item, uintptr_t) {
    if (!Known(item)) return 1;
    // The info is dereferenced without a test, which relies on the Known check above.
    const bool eligible = (ItemCliItemGetInfo(item)->itemFlags & VN_CUSTOMIZE_FLAG_ELIGIBLE) &&
                          (ItemCliItemIsCustomized(item) || ItemCliItemCanCustomize(item));
    return eligible ? 0 : 1;
}

uint32_t VnCustomizeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnCustomize>::Proc(rec, w, l);
}

uint32_t VnCustomizeItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    const FrameId f = rec->frame;
    if (rec->msg == FRAME_MSG_CREATE) {
        auto* row = new CVnCustomizeItem(f);
        VnItemRegister(row);
        const bool detail = FrameTestStyle(f, VN_ITEM_STYLE_DETAIL);
        // The detail row gets a gold display for the price, the pane's rows get the customised tag
        // instead; code that uses either child looks it up first.
        if (detail) FrameCreate(f, GM_GOLD_PRICE, VN_CUSTOMIZE_ROW_CHILD_GOLD, GmGoldProc, 0, u"Gold");
        else if (const FrameId tag = FrameCreate(f, kTagStyle, VN_CUSTOMIZE_ROW_CHILD_CUSTOMIZED, CtlTextProc, 0,
                                                 u"TxtCustomized"))
            FrameSetTextStyle(tag, kTagTextStyle);
        FrameRegisterBroadcast(f, kNoteGold);
        // Runs after the children exist, so that a refresh can find the tag and set it.
        VnItemCreate(row, reinterpret_cast<const uint32_t*>(w));
        FrameApplyForm(f, detail ? u"VnCustomize-Item-Detail" : u"VnCustomize-Item");
        return FrameCallNext(rec, w, l);
    }
    auto* row = static_cast<CVnCustomizeItem*>(VnItemFind(f));
    if (!row) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    // Goes on to the shared item dispatch after unregistering, as the row's base also has to see
    // the destroy message.
    case FRAME_MSG_DESTROY: FrameUnregisterBroadcast(f, kNoteGold); break;
    case VN_CUSTOMIZE_ROW_MSG_PRICE:
        row->price = uint32_t(w);
        if (const FrameId gold = FrameGetChild(f, VN_CUSTOMIZE_ROW_CHILD_GOLD))
            FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, row->price, 0);
        // Judged again at once, as the new price may change whether the carried gold suffices.
        row->UpdateAllowed();
        return 0;
    case kNoteGold: row->UpdateAllowed(); return 0;
    default: break;
    }
    return VnItemDispatch(row, rec, w, l);
}
