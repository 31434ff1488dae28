// The equipment set window (see InvEquipSet.h).
#include "Ui/Game/Inventory/InvEquipSet.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"

namespace {

// Builds a window of four check boxes and ties each one to a preference flag. Creation makes the
// children, applies the form and then loads the stored flags into the boxes; from then on a box's
// notification writes its flag back at once. The child id doubles as the set number, so box 1 maps
// to flag 13 and box 4 to flag 16.
constexpr uint32_t kCheckStyle = CTL_BTN_CHECKBOX;
// A check button tells its parent 7 when ticked and 8 when cleared.
constexpr uint32_t kTicked = 7, kCleared = 8;

void Create(FrameId frame) {
    FrameSetTitle(frame, TextEncodeId(INV_EQUIP_SET_TEXT_TITLE));
    const FrameId text = FrameCreate(frame, 0, INV_EQUIP_SET_CHILD_TEXT, CtlTextProc, 0, u"Text");
    if (text) CtlTextSetText(text, TextEncodeId(INV_EQUIP_SET_TEXT_EXPLAIN));
    static const char16_t* const kNames[INV_EQUIP_SET_COUNT] = {u"CheckF1", u"CheckF2", u"CheckF3", u"CheckF4"};
    for (uint32_t set = 1; set <= INV_EQUIP_SET_COUNT; ++set) {
        const FrameId b = FrameCreate(frame, kCheckStyle, set, UiCtlBtnProc, 0, kNames[set - 1]);
        if (b) CtlBtnSetText(b, TextEncodeIdArgs(INV_EQUIP_SET_TEXT_CHECK, TEXT_PARAM_NUM1, set, TEXT_PARAM_END));
    }
    FrameApplyForm(frame, u"Inventory-EquipSet");
    for (uint32_t set = 1; set <= INV_EQUIP_SET_COUNT; ++set)
        if (const FrameId b = FrameGetChild(frame, set))
            FrameSendMessage(b, CTL_BTN_SET_CHECKED, PrGetFlag(InvEquipSetPrefFlag(set)) != 0, 0);
    FrameAddHandler(frame, CtlFocusChromeProc, 0);
}

}  // namespace

uint32_t InvEquipSetProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Create(rec->frame); break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Child 0 is the explaining text, so the range starts at 1. Codes other than ticked and
        // cleared must be kept out, because the write below would store them as cleared.
        if (n && n->childId >= 1 && n->childId <= INV_EQUIP_SET_COUNT && (n->code == kTicked || n->code == kCleared))
            PrSetFlag(InvEquipSetPrefFlag(n->childId), n->code == kTicked ? 1 : 0);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
