// The group header (see UiCtlGroupHeader.h).
#include "Ui/Controls/UiCtlGroupHeader.h"

#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

constexpr uint32_t kNameStyle = 0xA0000;
constexpr uint32_t kNameDrawFlags = 16;
constexpr uint32_t kNameTextStyle = 8;
// Without a form the toggle is a square at the left, the name fills the rest.
constexpr float kToggleSide = 16.0f, kGap = 4.0f, kRowHeight = 20.0f;

// A row made of a toggle and a name, both buttons. The open state is not stored here: it is the
// checked state of the toggle, which reads, writes and clicks all go through.
class CUiCtlGroupHeader : public CUiFrame {
public:
    void OnCreate(uintptr_t param) override {
        const FrameId toggle = FrameCreate(frame, 0, UI_GROUP_HEADER_CHILD_TOGGLE, UiCtlBtnExpandProc, 0, u"CheckOpen");
        // The creation parameter is handed on untouched as the name button's own creation data.
        const FrameId name = FrameCreate(frame, kNameStyle, UI_GROUP_HEADER_CHILD_NAME, CtlTextBtnProc, param, u"TxtName");
        FrameSendMessage(name, CTL_TEXTBTN_SET_COLOUR, UI_GROUP_HEADER_NAME_COLOUR, 0);
        FrameSendMessage(name, CTL_TEXTBTN_SET_HOVER, UI_GROUP_HEADER_NAME_HOVER, 0);
        CtlTextBtnSetDrawFlags(name, kNameDrawFlags);
        FrameSetTextStyle(name, kNameTextStyle);
        if (FrameTestStyle(frame, UI_GROUP_HEADER_NAME_NO_MOUSE)) FrameSetMouseMask(name, 0, 0xFFFFFFFFu);
        // A locked header keeps its toggle visible but disabled, and hides the name, so neither
        // can be used to open or close the group.
        if (FrameTestStyle(frame, UI_GROUP_HEADER_LOCKED)) {
            FrameEnable(toggle, false);
            FrameShow(name, false);
        }
        // Comes last, when both children exist. If the form is found, the manual layout and the
        // size answer below are skipped.
        formed_ = FrameApplyForm(frame, u"UiCtlGroupHeader") != 0;
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->childId == UI_GROUP_HEADER_CHILD_TOGGLE) {
            // Codes 7 and 8 from the toggle reach the parent as one message carrying 1 or 0; other
            // codes are dropped.
            if (n->code == 7) FrameNotifyParent(frame, UI_GROUP_HEADER_TOGGLED, 1, 0);
            else if (n->code == 8) FrameNotifyParent(frame, UI_GROUP_HEADER_TOGGLED, 0, 0);
        } else if (n->childId == UI_GROUP_HEADER_CHILD_NAME) {
            // A click on the name works the toggle as if it had been clicked.
            if (n->code == CTL_TEXTBTN_CLICKED && n->wparam == 0) {
                // The parent is not told here. The toggle reports the change through its own
                // notice, handled above, so one click gives one message.
                if (const FrameId toggle = Toggle()) FrameSendMessage(toggle, CTL_BTN_ACTIVATE, 0, 0);
            } else if (n->code == CTL_TEXTBTN_DECODED) {
                FrameNotifyParent(frame, UI_GROUP_HEADER_NAME_DECODED, n->wparam, 0);
            }
        }
    }

    void OnRect(uintptr_t w) override {
        if (formed_) return;
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        // A height of 20 gives a side of 16 placed 2 up, with the name starting at 20. A height of
        // 12 shrinks the toggle to 12. A row too narrow for both leaves the name a width of 0,
        // never a negative one.
        const float side = std::min(kToggleSide, info->height);
        if (const FrameId t = Toggle()) FrameSetRect(t, {0, (info->height - side) / 2}, {side, side});
        if (const FrameId n = Name())
            FrameSetRect(n, {side + kGap, 0}, {std::max(0.0f, info->width - side - kGap), info->height});
    }

    void OnQuerySize(uintptr_t w) override {
        if (formed_) return;
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // Only raises what the record already holds: the width to all that is offered, the height
        // to at least one row.
        q->answer[0] = std::max(q->answer[0], q->availWidth);
        q->answer[1] = std::max(q->answer[1], kRowHeight);
    }

    // True means the message is answered; false leaves it to the usual handling.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case UI_GROUP_HEADER_GET_OPEN: {
            ASSERT(w);
            // Read into a full word and narrowed for the caller. A missing toggle reads as closed.
            uintptr_t checked = 0;
            if (const FrameId t = Toggle()) FrameSendMessage(t, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
            *reinterpret_cast<uint32_t*>(w) = uint32_t(checked);
            return true;
        }
        case UI_GROUP_HEADER_GET_NAME: {
            ASSERT(w);
            auto* out = reinterpret_cast<Array<char16_t>*>(w);
            const FrameId n = Name();
            const uint32_t length = n ? CtlTextBtnGetTextLength(n) : 0;
            // The array's size counts the closing zero, and its capacity never shrinks: a name of
            // 5 in an array with room for 32 gives size 6 and capacity 32.
            ArrayAdjustSize(out, std::max(out->capacity, length + 1), length + 1);
            if (n) CtlTextBtnGetText(n, out->data, length + 1);
            // Written in every case, so a missing name gives an empty string.
            out->data[length] = 0;
            return true;
        }
        case UI_GROUP_HEADER_SET_OPEN:
            if (const FrameId t = Toggle()) FrameSendMessage(t, CTL_BTN_SET_CHECKED, w ? 1 : 0, 0);
            return true;
        case UI_GROUP_HEADER_SET_NAME:
            ASSERT(w);
            if (const FrameId n = Name()) CtlTextBtnSetText(n, reinterpret_cast<const uint16_t*>(w));
            return true;
        default: return false;
        }
    }

private:
    // The toggle and the name as last found (a header handed from group to
    // group is renamed and set open or closed each time, and a child-id
    // lookup misses memory), checked before use.
    FrameId Toggle() const { return Child(&toggle_, UI_GROUP_HEADER_CHILD_TOGGLE); }
    FrameId Name() const { return Child(&name_, UI_GROUP_HEADER_CHILD_NAME); }
    FrameId Child(FrameId* known, uint32_t childId) const {
        const FrameId f = *known;
        // A remembered id can outlive its frame or come to stand for another one, so it must be
        // valid, still belong to this header and have the expected child id.
        if (f && FrameIsValid(f) && FrameGetParent(f) == frame && FrameGetChildId(f) == childId) return f;
        // A failed lookup stores 0, so the next call searches again.
        return *known = FrameGetChild(frame, childId);
    }
    bool            formed_ = false;
    // Mutable because the const lookups above refresh them.
    mutable FrameId toggle_ = 0, name_ = 0;
};

}  // namespace

uint32_t UiCtlGroupHeaderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCtlGroupHeader>::Proc(rec, wparam, lparam);
}
