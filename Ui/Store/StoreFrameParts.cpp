// The small sub-frames of the store frame: its four text buttons, the logo,
// the top bar and the warning line.
#include <algorithm>

#include "Base/rtl/File.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Pregame/CharCreateTextButton.h"
#include "Ui/Store/StoreFrame.h"
#include "Ui/Store/StoreHelpers.h"

namespace {
constexpr uint32_t kTextCancel = 24, kTextNext = 28, kTextPrev = 27, kTextCheckoutNext = 37736;
// Cancel and Prev share the back bits, while Next and the checkout Next share the forward bits, so
// buttons with the same role differ only in their label.
constexpr uint32_t kBackBits = 0x2000, kForwardBits = 0x4000;
constexpr uint32_t kLogoImage = 134737, kTopBarImage = 200563;
constexpr uint32_t kLogoText = 33141, kLogoTextFrameStyle = 0x4300, kLogoTextStyle = 7, kLogoFont = 64;
constexpr uint32_t kWarningText = 40542;
constexpr uint32_t kAnchorAll = 3;

// Answers the class query itself: the bits are ORed in, so style flags already set survive, and
// the shared text button helper fills in the answer for the label. That query stops here with 0.
// Every other message goes down the chain unchanged, so these buttons keep no state of their own.
uint32_t Button(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t label, uint32_t bits) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->style |= bits;
        UiTextButtonAnswerQuery(info, label);
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

FrameRect ClientOf(const FrameContentRecord& c) { return {c.client[0], c.client[1], c.client[2], c.client[3]}; }

// The source rectangle covers the whole image, from 0,0 to its full texel size, and the target is
// the client rectangle. The image therefore stretches with the frame; texels must match the real
// image size, or the wrong part is shown.
void DrawImage(FrameId frame, const FrameContentRecord& c, uint32_t fileId, FrameImageSize texels) {
    char16_t       name[4];
    const uint32_t source[4] = {0, 0, texels.width, texels.height};
    FileNameFromId(fileId, name);
    FrameAddImageFile(frame, ClientOf(c), name, texels, source, 0, 0, 0, nullptr);
}
}  // namespace

uint32_t StoreBtnCancelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Button(rec, w, l, kTextCancel, kBackBits); }
uint32_t StoreBtnPrevProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Button(rec, w, l, kTextPrev, kBackBits); }
uint32_t StoreBtnNextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Button(rec, w, l, kTextNext, kForwardBits); }
uint32_t StoreBtnCheckoutNextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return Button(rec, w, l, kTextCheckoutNext, kForwardBits);
}

uint32_t StoreLogoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        // The next procedure handles creation before the child is added, and its result is what
        // the caller gets, even if the text child cannot be made.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        // The text is made as child 0, the id by which the client rectangle case looks it up
        // again. Changing one means changing the other.
        if (const FrameId t = FrameCreate(rec->frame, kLogoTextFrameStyle, 0, CtlTextProc, 0, u"TxtLogo")) {
            const uint32_t white = 0xFFFFFFFF;
            FrameSetTextStyle(t, kLogoTextStyle);
            FrameSendMessage(t, CTL_TEXT_SET_STYLE, kLogoFont, 0);
            FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&white), 0);
            CtlTextSetText(t, TextEncodeId(kLogoText));
        }
        return r;
    }
    case FRAME_MSG_PAINT:
        // Paints only when bit 0 of the layer mask is set; a paint for other layers just passes
        // on.
        if (wparam && (reinterpret_cast<const FrameContentRecord*>(wparam)->layers & 1))
            DrawImage(rec->frame, *reinterpret_cast<const FrameContentRecord*>(wparam), kLogoImage, {512, 128});
        break;
    case FRAME_MSG_CLIENT_RECT:
        // Keeps the text as large as the logo's client area. The child lookup may fail, in which
        // case there is nothing to place. Negative sizes are clamped, so a width of -4 becomes 0.
        if (wparam)
            if (const FrameId t = FrameGetChild(rec->frame, 0)) {
                const auto& info = *reinterpret_cast<const FrameClientInfo*>(wparam);
                FrameSetRectAnchored(t, FramePoint{0, 0}, FrameSize{std::max(0.0f, info.width), std::max(0.0f, info.height)},
                                     kAnchorAll);
            }
        break;
    case FRAME_MSG_MOUSE_DOWN:
        // Only button 0 counts as a click. The parent is notified first, then the sound plays, and
        // the press still goes on to the next procedure.
        if (wparam && reinterpret_cast<const FrameMouseRecord*>(wparam)->button == 0) {
            FrameNotifyParent(rec->frame, FRAME_NOTIFY_FIRST_USER, 0, 0);
            StorePlayClick();
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t StoreTopBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The 256 by 8 strip is stretched over the bar before the message is passed on.
    if (rec->msg == FRAME_MSG_PAINT && wparam && (reinterpret_cast<const FrameContentRecord*>(wparam)->layers & 1))
        DrawImage(rec->frame, *reinterpret_cast<const FrameContentRecord*>(wparam), kTopBarImage, {256, 8});
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t StoreWarningProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Naming the text control as base procedure makes this frame itself the text, where the logo
    // needs a child for it.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlTextProc;
        return 0;
    }
    if (rec->msg == FRAME_MSG_CREATE) {
        // The base must handle creation first, because the text is then set on this same frame.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        CtlTextSetText(rec->frame, TextEncodeId(kWarningText));
        return r;
    }
    return FrameCallNext(rec, wparam, lparam);
}
