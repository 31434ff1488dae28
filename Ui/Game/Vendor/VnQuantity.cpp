// The quantity entry (see VnQuantity.h).
#include "Ui/Game/Vendor/VnQuantity.h"

#include <cstdio>

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSpinner.h"

namespace {

// Keeps one whole number between a step and a maximum and shows it in an edit box with a spinner
// beside it. Typed text and spinner presses arrive in OnChildNotify, the owner's messages in
// Handle, and both change the number through Set, which clamps, stores, redraws and notifies as
// its flags ask. Typing leaves the box alone, so text and stored value can differ until the focus
// leaves.
constexpr uint32_t kLabelStyle = 0x28000;
constexpr uint32_t kEditStyle = 0x800000;
constexpr uint32_t kSpinnerStyle = 0x8000;
// Ten digits are enough for the largest 32-bit value, 4294967295.
constexpr uint32_t kEditLength = 10;

// Reads the leading digits and stops at the first other character: "12a" gives 12, and an empty
// text gives 0.
uint32_t ParseUnsigned(const char16_t* text) {
    uint64_t v = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        v = v * 10 + uint32_t(*text - u'0');
        // Tested after every digit, so the 64-bit sum cannot overflow; too large a number becomes
        // the 32-bit maximum, which Set then clamps.
        if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return uint32_t(v);
}

class CVnQuantity : public CUiFrame {
public:
    uint32_t step = 1, maximum = 1, value = 1;

    void OnCreate(uintptr_t w) override {
        // Without a record the defaults of 1 stay.
        if (const auto* p = reinterpret_cast<const VnQuantityParams*>(w)) {
            step = p->step, maximum = p->maximum, value = p->value;
        }
        if (const FrameId label = FrameCreate(frame, kLabelStyle, VN_QUANTITY_CHILD_LABEL, CtlTextProc, 0, u"TxtLabel"))
            CtlTextSetText(label, TextEncodeId(VN_QUANTITY_TEXT_LABEL));
        if (const FrameId edit = FrameCreate(frame, kEditStyle, VN_QUANTITY_CHILD_EDIT, UiCtlEditBoxProc, 0, u"Edit"))
            FrameSendMessage(edit, CTL_EDIT_SET_MAXLENGTH, kEditLength, 0);
        if (const FrameId spin =
                FrameCreate(frame, kSpinnerStyle, VN_QUANTITY_CHILD_SPINNER, UiCtlSpinnerProc, 0, u"Spinner")) {
            // The spinner supplies only the direction of a press; the number itself is kept here.
            const UiSpinnerRange range{0, 1};
            FrameSendMessage(spin, UI_SPINNER_MSG_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
        }
        FrameApplyForm(frame, u"VnQuantity");
        Show();
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        if (n->childId == VN_QUANTITY_CHILD_EDIT) {
            if (n->code == CTL_EDIT_CHANGED) {
                char16_t text[kEditLength + 2] = {};
                CtlEditGetText(n->frame, kEditLength + 1, text);
                // The box is not rewritten while the player types. With step 25, a 3 typed on the
                // way to 30 stores 25 but still reads 3.
                Set(ParseUnsigned(text), false, true);
            } else if (n->code == CTL_EDIT_FOCUS_LOST) {
                Show();
            } else if (n->code == CTL_EDIT_ENTER || n->code == CTL_EDIT_ESCAPE || n->code == CTL_EDIT_TAB) {
                // All three keys just give up the focus; Escape does not bring back an earlier
                // value, since each edit is already stored.
                FrameSetFocus(0);
            }
        } else if (n->childId == VN_QUANTITY_CHILD_SPINNER &&
                   (n->code == UI_SPINNER_NOTIFY_DOWN || n->code == UI_SPINNER_NOTIFY_UP)) {
            Set(VnQuantityStep(value, step, maximum, n->code == UI_SPINNER_NOTIFY_UP), true, true);
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case VN_QUANTITY_MSG_GET:
            if (w) *reinterpret_cast<uint32_t*>(w) = value;
            *result = value;
            return true;
        case VN_QUANTITY_MSG_SET_STEP: step = uint32_t(w); break;
        case VN_QUANTITY_MSG_SET_MAX:
            // Stored before Set, which clamps against it: a value of 40 drops to 12 when the
            // maximum becomes 12 at step 1.
            maximum = uint32_t(w);
            Set(value, true, false);
            break;
        case VN_QUANTITY_MSG_SET: Set(uint32_t(w), true, false); break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    void Show() {
        char16_t text[16];
        char ascii[16];
        std::snprintf(ascii, sizeof ascii, "%u", value);
        size_t i = 0;
        for (; ascii[i] && i + 1 < sizeof text / sizeof text[0]; ++i) text[i] = char16_t(ascii[i]);
        text[i] = 0;
        if (const FrameId edit = FrameGetChild(frame, VN_QUANTITY_CHILD_EDIT)) CtlEditSetText(edit, text);
    }
    // The value is stored before Show, so a change notice caused by the new text finds the same
    // number and ends at the comparison.
    void Set(uint32_t v, bool show, bool notify) {
        const uint32_t c = VnQuantityClamp(v, step, maximum);
        if (c == value) return;
        value = c;
        if (show) Show();
        if (notify) FrameNotifyParent(frame, VN_QUANTITY_NOTIFY_CHANGED, c, 0);
    }
};

}  // namespace

// With step 5 and maximum 20, 17 gives 15, 3 gives 5 and 27 gives 20. A maximum of 0 always gives
// 0.
uint32_t VnQuantityClamp(uint32_t v, uint32_t step, uint32_t maximum) {
    if (step == 0) step = 1;
    if (v > maximum) return maximum;
    // A maximum below the step is the most there is: the step must not lift
    // the value past it.
    if (v < step) return step > maximum ? maximum : step;
    return v - v % step;
}

uint32_t VnQuantityStep(uint32_t value, uint32_t step, uint32_t maximum, bool up) {
    const uint32_t s = step ? step : 1;
    uint32_t d;
    // The limits are tested before the arithmetic, because unsigned sums wrap: 3 less a step of 5
    // would become a huge number and clamp to the maximum instead of 5.
    if (up) d = value > 0xFFFFFFFFu - s ? maximum : value + s;
    else d = value < s ? s : value - s;
    return VnQuantityClamp(d, step, maximum);
}

uint32_t VnQuantityProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnQuantity>::Proc(rec, w, l);
}
