// The spinner (see UiCtlSpinner.h).
#include "Ui/Controls/UiCtlSpinner.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

// Flat faced buttons that act on the press, so that holding the pointer on
// one and clicking again steps again without a release in between.
constexpr uint32_t kButtonStyle = CTL_BTN_NO_MARK | CTL_BTN_PRESS;

// Holds no button ids: the two buttons are child frames, found by child id whenever they are laid
// out or report a press. The range is the only state of its own.
class CUiCtlSpinner : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        Button(UI_SPINNER_CHILD_UP, u"\u25B2", u"SpinUp");
        Button(UI_SPINNER_CHILD_DOWN, u"\u25BC", u"SpinDown");
    }

    // Returns true when the message is consumed, with the answer in *result. On false, *result is
    // left untouched.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case UI_SPINNER_MSG_SET_RANGE:
            // A null pointer leaves the old range in place, yet the message still counts as
            // handled.
            if (w) range_ = *reinterpret_cast<const UiSpinnerRange*>(w);
            *result = 0;
            return true;
        case UI_SPINNER_MSG_GET_RANGE:
            if (l) *reinterpret_cast<UiSpinnerRange*>(l) = range_;
            *result = 0;
            return true;
        default: return false;
        }
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Here 6 is the button's own code, not UI_SPINNER_NOTIFY_DOWN, though the numbers match.
        // The child id decides the direction: code 6 from child 0 goes to the parent as 7, and
        // code 6 from child 1 goes up as 6.
        if (!n || n->code != 6) return;
        if (n->childId == UI_SPINNER_CHILD_UP) FrameNotifyParent(frame, UI_SPINNER_NOTIFY_UP, 0, 0);
        else if (n->childId == UI_SPINNER_CHILD_DOWN) FrameNotifyParent(frame, UI_SPINNER_NOTIFY_DOWN, 0, 0);
    }

    // The two buttons share the frame's height, up on top.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        // Vertical positions grow upwards, so the upper button starts at half and the lower one at
        // 0. A height of 24 gives two buttons 12 high, at 12 and at 0.
        const float half = info->height / 2;
        if (const FrameId up = FrameGetChild(frame, UI_SPINNER_CHILD_UP)) FrameSetRect(up, {0, half}, {info->width, half});
        if (const FrameId down = FrameGetChild(frame, UI_SPINNER_CHILD_DOWN))
            FrameSetRect(down, {0, 0}, {info->width, half});
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        // A fixed wish of 16 wide and 24 high, whatever room is offered; OnRect then makes each
        // button 12 high.
        q->answer[0] = 16;
        q->answer[1] = 24;
    }

private:
    // The glyph travels as an encoded text argument in the creation parameter, while name is the
    // frame's name. The flat flag belongs to the UiCtlBtnProc handler, so it can only be set once
    // the button exists.
    void Button(uint32_t id, const char16_t* glyph, const char16_t* name) {
        const FrameId b = FrameCreate(frame, kButtonStyle, id, UiCtlBtnProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeIdArgs(8, TEXT_PARAM_STR1, glyph, TEXT_PARAM_END)),
                                      name);
        if (b) FrameSetHandlerFlags(b, UiCtlBtnProc, UI_BTN_FLAT, UI_BTN_FLAT);
    }

    // Reads back as {0, 0} until the owner sends a range.
    UiSpinnerRange range_{0, 0};
};

}  // namespace

uint32_t UiCtlSpinnerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCtlSpinner>::Proc(rec, wparam, lparam);
}
