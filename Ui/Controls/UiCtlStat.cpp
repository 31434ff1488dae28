// The stat row (see UiCtlStat.h).
#include "Ui/Controls/UiCtlStat.h"

#include <algorithm>

#include "Base/rtl/Assert.h"

#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlPanel.h"

namespace {

constexpr uint32_t kLabelStyle = 0x80300, kValueStyle = 0x300, kValueStyleBits = 0xA4000;
constexpr uint32_t kLabelColour = 0xFFFFEAB8u, kValueColour = 0xFFF0F0F0u, kValueFont = 64;
constexpr uint32_t kPlaceValue = 0x8A, kPlaceLabel = 0x86;
constexpr uint32_t kTextNumber = 4, kTextMinusNumber = 5;
constexpr uint32_t kEditStyleBits = 0x300, kLabelTextFlags = 16;
constexpr uint32_t kLabelSetColour = 77, kLabelSetTextFlags = 79;
constexpr uint32_t kPlaceEditLabel = 0x94, kPlaceEdit = 0x30;

// The size a placement would give the child, without moving it.
FrameSize Measure(FrameId f, uint32_t place, float minWidth, float availWidth, float availHeight) {
    // A missing child measures as nothing, so callers can add or compare sizes without checking
    // for it first.
    if (!f) return {0, 0};
    // Placement may cut its share off this rectangle, so each measurement works on a fresh local
    // copy.
    FrameRect r{0, 0, availWidth, availHeight};
    // The 0x4 flag goes with the minimum width and is set only when that width is above zero.
    FramePlaceRequest req{minWidth > 0 ? 0x4u : 0u, minWidth, 0, 0, 0, 0, 0};
    FrameSize extent{0, 0};
    FramePlaceMeasure(f, place, &r, &req, &extent);
    return {req.outWidth, req.outHeight};
}

// Pushed over the boxed background: its insets less 2 at the top.
uint32_t ReduceTopInset(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The next handler has to fill in the insets first, since the value is lowered in place.
    const uint32_t r = FrameCallNext(rec, w, l);
    if (rec->msg == FRAME_MSG_INSETS_QUERY && w) reinterpret_cast<float*>(w)[3] -= 2;  // {left, bottom, right, top}
    return r;
}

}  // namespace

uint32_t UiCtlStatValueProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        // The style bits are ORed in, so those already set for the class stay.
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->baseProc = CtlTextProc;
        *info->style |= kValueStyleBits;
        break;
    }
    case FRAME_MSG_CREATE: {
        // The base text control handles creation first, because the messages below are addressed
        // to it. The frame is checked again afterwards, as it may not have survived that call.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (!FrameIsValid(frame)) return r;
        // The colour is passed by address, so it has to be a constant with storage rather than a
        // literal.
        FrameSendMessage(frame, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kValueColour), 0);
        FrameSendMessage(frame, CTL_TEXT_SET_STYLE, kValueFont, 0);
        // Order matters: ReduceTopInset calls the next handler and then lowers the insets that
        // come back, so it must sit over the box that supplies them.
        FrameAddHandler(frame, UiCtlBoxProc, 0);
        FrameAddHandler(frame, ReduceTopInset, 0);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlStatProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        const FrameId label = FrameCreate(frame, kLabelStyle, UI_STAT_CHILD_LABEL, CtlTextProc, 0, nullptr);
        FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kLabelColour), 0);
        FrameSetMouseMask(label, 0, 0xFFFFFFFFu);
        const FrameId value = FrameCreate(frame, kValueStyle, UI_STAT_CHILD_VALUE, UiCtlStatValueProc, 0, nullptr);
        FrameSetMouseMask(value, 0, 0xFFFFFFFFu);
        return r;
    }
    case FRAME_MSG_INSETS_QUERY: {
        // The row's own insets are written after the next handler has run, so they replace
        // whatever it put there.
        const uint32_t r = FrameCallNext(rec, w, l);
        uichrome::SetInsets(w, 0, 2, 0, 2);
        return r;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) break;
        FrameRect r{0, 0, info->width, info->height};
        // The value is placed first, and the label gets what is left. In a row 200 wide with a
        // value 60 wide, the label has 140 less UI_STAT_SPACING. Without a value child the label
        // has the full width.
        if (const FrameId value = FrameGetChild(frame, UI_STAT_CHILD_VALUE)) {
            FramePlaceRequest req{0x4, UI_STAT_VALUE_MIN_WIDTH, 0, 0, 0, 0, 0};
            FramePlace(value, kPlaceValue, &r, &req);  // takes its width off the right
            r.right -= UI_STAT_SPACING;
        }
        if (const FrameId label = FrameGetChild(frame, UI_STAT_CHILD_LABEL)) FramePlace(label, kPlaceLabel, &r, nullptr);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        if (!q || !q->answer) break;
        // Uses the same placement codes and minimum width as the layout above, so the size asked
        // for matches the one laid out. Change them together.
        const FrameSize v = Measure(FrameGetChild(frame, UI_STAT_CHILD_VALUE), kPlaceValue, UI_STAT_VALUE_MIN_WIDTH,
                                    q->availWidth, q->availHeight);
        const FrameSize t = Measure(FrameGetChild(frame, UI_STAT_CHILD_LABEL), kPlaceLabel, 0, q->availWidth, q->availHeight);
        // Each child is measured against the full width on offer, so the sum can exceed it. A 60 x
        // 20 value and an 80 x 16 label ask for 140 plus the spacing, by 20.
        q->answer[0] = v.width + UI_STAT_SPACING + t.width;
        q->answer[1] = std::max(v.height, t.height);
        return 0;
    }
    case UI_STAT_SET_LABEL:
        CtlTextSetText(FrameGetChild(frame, UI_STAT_CHILD_LABEL), reinterpret_cast<const uint16_t*>(w));
        return 0;
    case UI_STAT_SET_VALUE:
        CtlTextSetText(FrameGetChild(frame, UI_STAT_CHILD_VALUE), reinterpret_cast<const uint16_t*>(w));
        return 0;
    case UI_STAT_SET_NUMBER: {
        // Only the low 32 bits of w count, read as a signed number.
        const int32_t n = int32_t(w);
        // The magnitude of the most negative number does not fit its type.
        const uint32_t magnitude = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
        // The sign is carried by the choice of text, and the number itself is passed without one.
        // For -5 that is text 5 with magnitude 5; for -2147483648 it is text 5 with 2147483648.
        CtlTextSetText(FrameGetChild(frame, UI_STAT_CHILD_VALUE),
                       TextEncodeIdArgs(n < 0 ? kTextMinusNumber : kTextNumber, TEXT_PARAM_NUM1, magnitude, TEXT_PARAM_END));
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlLabelledEditProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    // Looked up anew for every message, before the switch. While the frame is being created the
    // children do not exist yet, so that case works with the ids it gets from FrameCreate instead.
    const FrameId edit = frame ? FrameGetChild(frame, UI_LABELLED_EDIT_CHILD_EDIT) : 0;
    const FrameId label = frame ? FrameGetChild(frame, UI_LABELLED_EDIT_CHILD_LABEL) : 0;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        if (!FrameIsValid(frame)) return r;
        // The creation record is optional: without it the edit gets just kEditStyleBits and the
        // label is given no text.
        const auto* c = reinterpret_cast<const UiCtlLabelledEditCreate*>(w);
        FrameCreate(frame, (c ? c->editStyle : 0) | kEditStyleBits, UI_LABELLED_EDIT_CHILD_EDIT, UiCtlEditBoxProc, 0,
                    nullptr);
        const FrameId text = FrameCreate(frame, 0, UI_LABELLED_EDIT_CHILD_LABEL, CtlTextMlProc, 0, nullptr);
        if (c && c->label) CtlTextMlSetText(text, c->label);
        FrameSendMessage(text, kLabelSetTextFlags, kLabelTextFlags, 0);
        FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
        return r;
    }
    case FRAME_MSG_VISIBILITY:
        if (edit) FrameShow(edit, w != 0);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Passes the edit's codes 6 to 11 up with their parameters unchanged, so the owner hears
        // them from this frame and needs no knowledge of the inner child. Other notifications go
        // to the next handler.
        if (n && n->childId == UI_LABELLED_EDIT_CHILD_EDIT && n->code >= 6 && n->code <= 11) {
            FrameNotifyParent(frame, n->code, n->wparam, n->lparam);
            return 0;
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) break;
        // Both heights are needed before anything is placed, because the label's position depends
        // on the difference. An edit 24 high and a label 16 high give a trim of 4; a label at
        // least as tall as the edit is not shifted.
        const FrameSize e = Measure(edit, kPlaceEdit, 0, info->width, info->height);
        const FrameSize t = Measure(label, kPlaceEditLabel, 0, info->width, info->height);
        FrameRect r{0, 0, info->width, info->height};
        // The label sits level with the middle of the edit box.
        if (e.height > t.height) FrameRectTrim(0x1, &r, (e.height - t.height) / 2);
        // Placing the label moves r.left past it, which is where the edit's room begins.
        if (label) FramePlace(label, kPlaceEditLabel, &r, nullptr);
        // Built afresh rather than reused from r, because r may have lost height to the label's
        // centring and the edit needs the full height.
        FrameRect rest{r.left, 0, info->width, info->height};
        // The gap between label and edit follows the font: a font height of 16 gives 8.
        FrameRectTrim(0x4, &rest, FrameGetFontHeight(frame) / 2);
        if (edit) FramePlace(edit, kPlaceEdit, &rest, nullptr);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        if (!q || !q->answer) break;
        const FrameSize e = Measure(edit, kPlaceEdit, 0, q->availWidth, q->availHeight);
        const FrameSize t = Measure(label, kPlaceEditLabel, 0, q->availWidth, q->availHeight);
        // Claims the whole width on offer, so only the height depends on the children: the taller
        // of the two.
        q->answer[0] = q->availWidth;
        q->answer[1] = std::max(e.height, t.height);
        return 0;
    }
    case UI_LABELLED_EDIT_GET_LABEL_SIZE:
        // The caller supplies the FrameSize to fill in; a missing label reports zero by zero.
        ASSERT(w != 0);
        *reinterpret_cast<FrameSize*>(w) = label ? FrameMeasure(label, {0, 0}) : FrameSize{0, 0};
        return 0;
    case UI_LABELLED_EDIT_SET_LABEL_COLOUR:
        if (label) FrameSendMessage(label, kLabelSetColour, w, l);
        return 0;
    default:
        // Messages in this range go straight to the inner edit and its result is returned, so an
        // owner can treat the whole control as an edit. The cases above take precedence, and
        // without an edit the answer is 0.
        if (rec->msg >= UI_LABELLED_EDIT_FIRST_EDIT_MSG && rec->msg <= UI_LABELLED_EDIT_LAST_EDIT_MSG)
            return edit ? FrameSendMessage(edit, rec->msg, w, l) : 0;
        break;
    }
    return FrameCallNext(rec, w, l);
}

FrameSize UiCtlLabelledEditGetLabelSize(FrameId frame) {
    // Starts at zero, so a frame that does not answer the message yields an empty size. The
    // address of this local is handed over, so it is good only for the duration of the send.
    FrameSize size{0, 0};
    FrameSendMessage(frame, UI_LABELLED_EDIT_GET_LABEL_SIZE, reinterpret_cast<uintptr_t>(&size), 0);
    return size;
}
