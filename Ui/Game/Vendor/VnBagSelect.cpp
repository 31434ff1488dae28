// The bag selector (see VnBagSelect.h).
#include "Ui/Game/Vendor/VnBagSelect.h"

#include "Base/rtl/AssertAt.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Game/Vendor/VnService.h"

// The buttons are created in this order, which is also the cycle that VnInvBagNext steps through.
const uint32_t kVnBagOrder[VN_BAG_COUNT] = {VN_BAG_EQUIPMENT, 0, 1, 2, 3, 4};

// Steps round a closed ring: equipment, 0, 1, 2, 3, 4 and back to equipment. Any other bag number
// breaks the precondition.
uint32_t VnInvBagNext(uint32_t bag) {
    ASSERT_AT(bag == VN_BAG_EQUIPMENT || bag < 5, "VnBagSelect", __LINE__);
    if (bag == VN_BAG_EQUIPMENT) return 0;
    return bag == 4 ? VN_BAG_EQUIPMENT : bag + 1;
}

// The exact inverse of VnInvBagNext, so the two must be changed together.
uint32_t VnInvBagPrev(uint32_t bag) {
    ASSERT_AT(bag == VN_BAG_EQUIPMENT || bag < 5, "VnBagSelect", __LINE__);
    if (bag == VN_BAG_EQUIPMENT) return 4;
    return bag == 0 ? VN_BAG_EQUIPMENT : bag - 1;
}

namespace {

constexpr uint32_t kButtonStyle = CTL_BTN_CHECKBOX | CTL_BTN_NO_MARK;
constexpr uint32_t kTextEquipment = 1042;

bool Carried(uint32_t bag) { return bag < 5; }

// A checkbox button with its own size: both size messages are answered here and do not reach the
// standard button, which handles everything else.
uint32_t VnBagButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == VN_BAGBTN_MSG_SET_BAG) return 0;  // the child id is the bag already
    if (rec->msg == VN_BAGBTN_MSG_SIZE || rec->msg == FRAME_MSG_SIZE_QUERY) {
        VnIconButtonSize(w);
        return 0;
    }
    return CtlBtnProc(rec, w, l);
}

// Holds no bag state of its own: what is selected is read back from the buttons, whose child ids
// are the bag numbers.
class CVnBagSelect : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        const bool equipment = FrameTestStyle(frame, VN_BAGSEL_STYLE_EQUIPMENT);
        for (uint32_t bag : kVnBagOrder) {
            const FrameId b = FrameCreate(frame, kButtonStyle, bag, VnBagButtonProc, 0, nullptr);
            if (!b) continue;
            FrameSendMessage(b, VN_BAGBTN_MSG_SET_BAG, bag, 0);
            // The equipment button is shown whatever the inventory holds, and starts checked
            // according to the window's style instead of a saved preference.
            if (!Carried(bag)) {
                CtlBtnSetText(b, TextEncodeId(kTextEquipment));
                FrameSendMessage(b, CTL_BTN_SET_CHECKED, equipment, 0);
                continue;
            }
            // The inventory is tested first, so that no bag is looked up while there is none.
            FrameShow(b, ItemCliHasControlledInventory() && ItemCliBagGetItem(bag) != 0);
            // The saved choice is applied to hidden buttons too, so being checked alone does not
            // mean that a bag is in use.
            FrameSendMessage(b, CTL_BTN_SET_CHECKED, PrGetFlag(VnBagPrefFlag(bag)) != 0, 0);
        }
        FrameRegisterBroadcast(frame, ITEMCLI_NOTE_BAG_ADDED);
        FrameRegisterBroadcast(frame, ITEMCLI_NOTE_BAG_REMOVED);
    }
    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, ITEMCLI_NOTE_BAG_ADDED);
        FrameUnregisterBroadcast(frame, ITEMCLI_NOTE_BAG_REMOVED);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Code 7 is a button switched on and code 8 one switched off; other codes are ignored.
        if (!n || (n->code != 7 && n->code != 8)) return;
        const uint32_t bag = n->childId;
        const bool on = n->code == 7;
        // Only bags 0 to 4 have a preference flag; the equipment choice is just reported to the
        // parent.
        if (Carried(bag)) PrSetFlag(VnBagPrefFlag(bag), on);
        FrameNotifyParent(frame, on ? VN_BAGSEL_NOTIFY_SHOW : VN_BAGSEL_NOTIFY_HIDE, bag, 0);
    }
    // A bag counts as pressed only if its button exists, is shown and is checked. The preset 0
    // keeps the answer false when there is no button to ask.
    bool Pressed(uint32_t bag) const {
        const FrameId b = FrameGetChild(frame, bag);
        uintptr_t checked = 0;
        if (b) FrameSendMessage(b, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
        return b && FrameIsShown(b) && checked;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case VN_BAGSEL_MSG_PRESSED:
            // The answer goes both into the result and, if the caller gave an address, to that
            // address.
            if (l) *reinterpret_cast<uint32_t*>(l) = Pressed(uint32_t(w));
            *result = Pressed(uint32_t(w));
            return true;
        case ITEMCLI_NOTE_BAG_ADDED:
            // Other agents' bags are ignored, and so are numbers above 4, which have no button to
            // show or hide here.
            if (words && Mine(words[0]) && Carried(words[1])) {
                const FrameId b = FrameGetChild(frame, words[1]);
                if (b) {
                    FrameShow(b, true);
                    FrameSendMessage(b, CTL_BTN_SET_CHECKED, 1, 0);
                    FrameNotifyParent(frame, VN_BAGSEL_NOTIFY_SHOW, words[1], 0);
                }
            }
            break;
        case ITEMCLI_NOTE_BAG_REMOVED:
            if (words && Mine(words[0]) && Carried(words[1])) {
                // Must be read before the button is hidden, since a hidden button never counts as
                // pressed and the parent would then not be told to hide the bag.
                const bool was = Pressed(words[1]);
                const FrameId b = FrameGetChild(frame, words[1]);
                if (b) {
                    FrameShow(b, false);
                    if (was) {
                        FrameSendMessage(b, CTL_BTN_SET_CHECKED, 0, 0);
                        FrameNotifyParent(frame, VN_BAGSEL_NOTIFY_HIDE, words[1], 0);
                    }
                }
            }
            break;
        // False leaves the message to the caller; the two broadcasts above count as handled with
        // result 0, even when they were for another agent.
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    // Without a controlled inventory no agent matches, and the inventory's agent is not asked for.
    static bool Mine(uint32_t agent) {
        return ItemCliHasControlledInventory() && agent == ItemCliGetInventoryAgent();
    }
};

}  // namespace

uint32_t VnBagSelectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnBagSelect>::Proc(rec, w, l);
}
