/*
 * Implements two tooltip procedures around a shared markup text child. Each allocates its state on
 * the create message, keeps it in the frame's user-data slot and frees it on destroy. The fixed
 * version sets its text once, while the provider version asks its provider for the text again
 * whenever OnMessage returns non-zero. Both answer size queries by measuring the child within the
 * style's width limit.
 */
#include "Ui/Controls/UiTip.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Engine/Controls/CtlTextMl.h"

namespace {

constexpr const char* kSource = "UiTip.cpp";

struct TextTip {
    FrameId frame;
};
struct ProviderTip {
    FrameId         frame;
    CUiTipProvider* provider;
};

FrameId MakeText(FrameId tip) {
    const FrameId text = FrameCreate(tip, UI_TIP_TEXT_STYLE, 0, CtlTextMlProc, 0, nullptr);
    FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
    return text;
}

// Without a child or a text nothing happens, so a provider that returns null leaves the previous
// text showing.
void SetText(FrameId tip, const uint16_t* encoded) {
    if (const FrameId text = FrameGetChild(tip, 0); text && encoded) CtlTextMlSetText(text, encoded);
}

void Measure(FrameId tip, uint32_t style, FrameSizeQuery* q) {
    const FrameId text = FrameGetChild(tip, 0);
    if (!text) return;
    // The smaller of the two widths wins: a narrow tip offered 900 units is measured at 200, and
    // one offered 150 at 150.
    const FrameSize s = FrameMeasure(text, {std::min(UiTipWidthLimit(style), q->availWidth), q->availHeight});
    q->answer[0] = s.width;
    q->answer[1] = s.height;
}

}  // namespace

float UiTipWidthLimit(uint32_t style) {
    // Narrow is tested first, so it wins when both flags are set.
    if (style & UI_TIP_STYLE_NARROW) return UI_TIP_WIDTH_NARROW;
    if (style & UI_TIP_STYLE_WIDE) return UI_TIP_WIDTH_WIDE;
    return UI_TIP_WIDTH_NORMAL;
}

uint32_t UiTipTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(wparam != 0, kSource, 71);
        ASSERT_AT(*rec->userData == 0, kSource, 125);
        auto* tip = new TextTip{frame};
        *rec->userData = reinterpret_cast<uintptr_t>(tip);
        MakeText(frame);
        SetText(frame, reinterpret_cast<const uint16_t*>(wparam));
        break;
    }
    case FRAME_MSG_DESTROY:
        delete reinterpret_cast<TextTip*>(*rec->userData);
        *rec->userData = 0;
        break;
    case FRAME_MSG_SIZE_QUERY: Measure(frame, rec->style, reinterpret_cast<FrameSizeQuery*>(wparam)); break;
    default: break;
    }
    // Handling the message may have ended the frame, and a dead frame must not reach the next
    // procedure. Messages with no frame still pass on.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t UiTipProviderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    // Messages 4 to 6 come outside any frame and have no user-data slot.
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    auto* tip = reinterpret_cast<ProviderTip*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(tip == nullptr, kSource, 292);
        // Stored before the factory runs, so a message arriving meanwhile finds a null provider,
        // which the default case tests for.
        tip = new ProviderTip{frame, nullptr};
        *rec->userData = reinterpret_cast<uintptr_t>(tip);
        const auto* block = reinterpret_cast<const UiTipProviderParam*>(wparam);
        ASSERT_AT(block != nullptr, kSource, 225);
        ASSERT_AT(block->factory != nullptr, kSource, 227);
        tip->provider = block->factory(block);
        // The child must exist before SetText, which looks it up as child 0.
        MakeText(frame);
        SetText(frame, tip->provider->GetText());
        Array<uint32_t> ids(64);
        tip->provider->GetBroadcasts(&ids);
        for (uint32_t id : ids) FrameRegisterBroadcast(frame, id);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (tip) {
            delete tip->provider;
            delete tip;
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_SIZE_QUERY: Measure(frame, rec->style, reinterpret_cast<FrameSizeQuery*>(wparam)); break;
    default:
        // OnMessage may destroy the frame, and the tip and provider with it, so validity is
        // checked before the provider is used again.
        if (tip && tip->provider && tip->provider->OnMessage(rec, wparam, lparam) && FrameIsValid(frame))
            SetText(frame, tip->provider->GetText());
        break;
    }
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

void UiTipSetText(FrameId frame, uint32_t style, const uint16_t* encoded) {
    ASSERT(encoded != nullptr);
    uint32_t units = 0;
    while (encoded[units]) ++units;
    // The size counts the terminator: a text of 5 units passes 12 bytes.
    FrameSetTooltip(frame, style, UiTipTextProc, encoded, (units + 1) * uint32_t(sizeof(uint16_t)));
}
