// The stat row (see UiCtlStat.h).
#include "Ui/Controls/UiCtlStat.h"

#include <algorithm>

#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiCtlPanel.h"

namespace {

constexpr uint32_t kLabelStyle = 0x80300, kValueStyle = 0x300, kValueStyleBits = 0xA4000;
constexpr uint32_t kLabelColour = 0xFFFFEAB8u, kValueColour = 0xFFF0F0F0u, kValueFont = 64;
constexpr uint32_t kPlaceValue = 0x8A, kPlaceLabel = 0x86;
constexpr uint32_t kTextNumber = 4, kTextMinusNumber = 5;

// The size a placement would give the child, without moving it.
FrameSize Measure(FrameId f, uint32_t place, float minWidth, float availWidth, float availHeight) {
    if (!f) return {0, 0};
    FrameRect r{0, 0, availWidth, availHeight};
    FramePlaceRequest req{minWidth > 0 ? 0x4u : 0u, minWidth, 0, 0, 0, 0, 0};
    FrameSize extent{0, 0};
    FramePlaceMeasure(f, place, &r, &req, &extent);
    return {req.outWidth, req.outHeight};
}

// Pushed over the boxed background: its insets less 2 at the top.
uint32_t ReduceTopInset(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const uint32_t r = FrameCallNext(rec, w, l);
    if (rec->msg == FRAME_MSG_INSETS_QUERY && w) reinterpret_cast<float*>(w)[3] -= 2;  // {left, bottom, right, top}
    return r;
}

}  // namespace

uint32_t UiCtlStatValueProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->baseProc = CtlTextProc;
        *info->style |= kValueStyleBits;
        break;
    }
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        if (!FrameIsValid(frame)) return r;
        FrameSendMessage(frame, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kValueColour), 0);
        FrameSendMessage(frame, CTL_TEXT_SET_STYLE, kValueFont, 0);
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
        const uint32_t r = FrameCallNext(rec, w, l);
        uichrome::SetInsets(w, 0, 2, 0, 2);
        return r;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) break;
        FrameRect r{0, 0, info->width, info->height};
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
        const FrameSize v = Measure(FrameGetChild(frame, UI_STAT_CHILD_VALUE), kPlaceValue, UI_STAT_VALUE_MIN_WIDTH,
                                    q->availWidth, q->availHeight);
        const FrameSize t = Measure(FrameGetChild(frame, UI_STAT_CHILD_LABEL), kPlaceLabel, 0, q->availWidth, q->availHeight);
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
        const int32_t n = int32_t(w);
        // The magnitude of the most negative number does not fit its type.
        const uint32_t magnitude = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
        CtlTextSetText(FrameGetChild(frame, UI_STAT_CHILD_VALUE),
                       TextEncodeIdArgs(n < 0 ? kTextMinusNumber : kTextNumber, TEXT_PARAM_NUM1, magnitude, TEXT_PARAM_END));
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
