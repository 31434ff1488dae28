/*
 * Runs a progress bar as a frame procedure: messages change a Progress record kept in the frame's
 * user data, and each change asks for a redraw instead of drawing. Redraw and paint requests go
 * out as messages 79 and 78 to the control's own frame, so a handler above sees them first and the
 * default answers are at the end of CtlProgressProc. A label travels through the text decoder and
 * comes back in a later message, while a caption is formatted at paint time. Both end up in the
 * same display string, which is why a bar has one or the other.
 */
#include "Engine/Controls/CtlProgress.h"

#include <cmath>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"

namespace {

constexpr uint32_t kLayerBar = 4;
constexpr uint32_t kBarColour = 0xFF3C78C8u, kMaterialFlags = 992;
// Bit n stands for layer n, so 0x10 is layer 4, the one kLayerBar names; the text has a bit of its
// own and can be redrawn without the bar.
constexpr uint32_t kMaskBar = 0x10, kMaskText = 0x40;
constexpr uint32_t kRedrawBar = 3, kRedrawText = 4;
constexpr uint32_t kCaptionChars = 64;
constexpr uint32_t kTextLayoutFlags = 21, kTextFontFlags = 16;

struct Progress {
    explicit Progress(FrameId f) : frame(f) {}
    FrameId        frame;
    uint32_t       value = 0;
    uint32_t       maximum = 100;
    // Signed units per second; 0 means the bar is at rest and Animate does nothing.
    float          rate = 0;
    // Seconds, not units: the time that has passed but was too short to make a whole step.
    float          remainder = 0;
    bool           captioned = false;  // the style asks for a percent or fraction caption
    std::u16string label;    // the encoded label last set, as 16-bit words
    std::u16string display;  // the decoded label or the caption
};

Progress* Get(const FrameMsgRecord* rec) {
    ASSERT(rec->userData && *rec->userData);
    return reinterpret_cast<Progress*>(*rec->userData);
}

bool Captioned(FrameId frame) { return FrameTestStyle(frame, CTL_PROGRESS_PERCENT | CTL_PROGRESS_FRACTION) != 0; }
// The style word is settled before the creation message, so the caption
// test is read then and again where the style is announced, not at every
// value change.
void ReadStyle(Progress* p) { p->captioned = Captioned(p->frame); }

void Redraw(FrameId frame, uint32_t bits) { FrameSendMessage(frame, CTL_PROGRESS_MSG_REDRAW, bits, 0); }
// After a value or maximum change: the bar, and the text when it is a caption,
// told the new value and maximum.
void RedrawValue(const Progress* p) {
    // The record lives on this stack frame, so a handler may read it during the message but must
    // not keep the pointer.
    const CtlProgressValues values{p->value, p->maximum};
    FrameSendMessage(p->frame, CTL_PROGRESS_MSG_REDRAW, p->captioned ? kRedrawBar | kRedrawText : kRedrawBar,
                     reinterpret_cast<uintptr_t>(&values));
}

void SetValue(Progress* p, uint32_t v) {
    if (v == p->value) return;
    p->value = v;
    RedrawValue(p);
}

void Caption(Progress* p) {
    char16_t buf[kCaptionChars];
    if (FrameTestStyle(p->frame, CTL_PROGRESS_PERCENT)) {
        // Whole percent; an empty range shows 0 %.
        const uint64_t percent = p->maximum ? uint64_t(p->value) * 100 / p->maximum : 0;
        // The division drops the fraction: 2 of 3 gives 200 / 3 = 66 %. The product is formed in
        // 64 bits so that a large value times 100 cannot wrap, and the result is capped because %u
        // takes 32 bits.
        StrPrintf(buf, kCaptionChars, u"%u%%", uint32_t(std::min<uint64_t>(percent, UINT32_MAX)));
    } else {
        StrPrintf(buf, kCaptionChars, u"%u / %u", p->value, p->maximum);
    }
    p->display = buf;
}

void SetLabel(Progress* p, const uint16_t* encoded) {
    // A caption is written over the display string at each paint, so a label set on a captioned
    // bar would be lost.
    ASSERT(!p->captioned);
    if (!encoded) {
        if (p->label.empty()) return;
        p->label.clear();
        p->display.clear();
        Redraw(p->frame, kRedrawText);
        return;
    }
    const char16_t* text = reinterpret_cast<const char16_t*>(encoded);
    // Setting the same label again costs no decoding. A new one is kept in encoded form because a
    // font change decodes it once more; the shown text stays as it was until
    // FRAME_MSG_TEXT_DECODED arrives.
    if (p->label == text) return;
    p->label = text;
    FrameDecodeText(p->frame, encoded, 0);
}

void Animate(Progress* p, float dt) {
    if (p->rate == 0) return;
    // A value already above the maximum is not moved: the fill ends at once and the parent is
    // told.
    if (p->value <= p->maximum) {
        p->remainder += dt;
        const float speed = std::fabs(p->rate);
        const double whole = std::floor(double(p->remainder) * speed);
        // Converting a double beyond the 32-bit range to uint32_t is undefined, so a huge step
        // count is capped first.
        const uint32_t steps = whole >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(whole);
        if (steps == 0) return;
        // Only the time spent on whole steps is taken off. At 10 units per second a frame of 0.25
        // s gives floor(2.5) = 2 steps, uses 0.2 s and leaves 0.05 s for the next frame, so slow
        // rates lose nothing at high frame rates.
        p->remainder -= float(steps / double(speed));
        // The step is cut to the distance left, so the unsigned value can neither pass the maximum
        // nor wrap below 0.
        const uint32_t v = p->rate > 0 ? p->value + std::min(p->maximum - p->value, steps)
                                       : p->value - std::min(p->value, steps);
        p->value = v;
        RedrawValue(p);
        if (p->value != 0 && p->value != p->maximum) return;
    }
    // The rate is cleared before the parent is told, so a new rate the parent sets while handling
    // the notification is not wiped out.
    p->rate = 0;
    FrameNotifyParent(p->frame, CTL_PROGRESS_NOTIFY_FILLED, p->value, 0);
}

void Paint(FrameId frame, const CtlProgressPaint& paint) {
    const float* c = paint.content.client;
    const float x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3];
    // The shape decides the direction, not a style: a bar taller than it is wide is vertical and
    // shows no text.
    const bool vertical = (x1 - x0) < (y1 - y0);
    if (paint.content.layers & kMaskBar) {
        // With a value of 25, a maximum of 100 and a width of 200 the filled part is 50 wide; a
        // maximum of 0 draws it empty instead of dividing by 0.
        const float fraction = paint.maximum ? float(paint.value) / float(paint.maximum) : 0.0f;
        // A vertical bar fills from its bottom edge upwards.
        const FrameRect filled = vertical ? FrameRect{x0, y0, x1, y0 + (y1 - y0) * fraction}
                                          : FrameRect{x0, y0, x0 + (x1 - x0) * fraction, y1};
        // The painter hands back the model without a reference of ours.
        FramePaint(frame, filled, CTL_PROGRESS_ELEM_BAR, nullptr);
    }
    // The text is left out when 85 % of the font height does not fit: a font 20 high needs a bar
    // at least 17 high.
    if ((paint.content.layers & kMaskText) && paint.text && !vertical &&
        0.85f * FrameGetFontHeight(frame) <= y1 - y0) {
        FrameSendTextDraw(frame, CTL_PROGRESS_MSG_TEXT_DRAW, paint.text, uint32_t(-1), {x0, y0, x1, y1},
                          kTextLayoutFlags, kTextFontFlags, 0, nullptr, nullptr);
    }
}

}  // namespace

uint32_t CtlProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT_LAYER: {
        // The filled part when no handler above paints it: a plain quad on
        // the bar's layer.
        auto* paint = reinterpret_cast<FramePaintRecord*>(wparam);
        if (paint->layer != CTL_PROGRESS_ELEM_BAR) break;
        HGrMaterial   material = GrBuildColorMaterial(kBarColour, kMaterialFlags, 0);
        HandleRecord* model = nullptr;
        FrameAddImage(rec->frame, {paint->left, paint->bottom, paint->right, paint->top}, material, {1, 1}, {0, 0},
                      kLayerBar, paint->model ? &model : nullptr);
        HandleClose(material);
        if (paint->model) {
            paint->model = model;
            HandleClose(model);  // the layer holds its own reference
        }
        return 0;
    }
    case FRAME_MSG_CREATE:
        ASSERT(*rec->userData == 0);
        *rec->userData = reinterpret_cast<uintptr_t>(new Progress(rec->frame));
        // Must follow the allocation, since Get asserts that the record exists.
        ReadStyle(Get(rec));
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_FONT_SET);
        break;
    case FRAME_MSG_DESTROY:
        if (rec->userData && *rec->userData) {
            delete reinterpret_cast<Progress*>(*rec->userData);
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_PAINT: {
        Progress* p = Get(rec);
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        // Formatted here and not at each change, so several value changes between two paints cost
        // one formatting.
        if (p->captioned) Caption(p);
        // The text pointer refers to the display string itself and holds only while message 78 is
        // being handled.
        CtlProgressPaint paint{*c, p->value, p->maximum, p->display.empty() ? nullptr : p->display.c_str()};
        FrameSendMessage(rec->frame, CTL_PROGRESS_MSG_PAINT, reinterpret_cast<uintptr_t>(&paint), 0);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        Get(rec);
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth;
        // Takes the width on offer and leaves half a font height to spare: a font 20 high asks for
        // 30.
        q->answer[1] = 1.5f * FrameGetFontHeight(rec->frame);
        return 0;
    }
    case FRAME_MSG_TEXT_STYLE:
        ReadStyle(Get(rec));
        RedrawValue(Get(rec));
        // Asked for separately because RedrawValue leaves the text out once the new style has no
        // caption.
        Redraw(rec->frame, kRedrawText);
        FrameUpdateLayout(rec->frame);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        Progress* p = Get(rec);
        const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(wparam);
        p->display = d && d->text ? d->text : u"";
        Redraw(rec->frame, kRedrawText);
        break;
    }
    case FRAME_MSG_TIME_ADVANCED:
        Animate(Get(rec), reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
        break;
    case FRAME_MSG_FONT_SET: {
        Progress* p = Get(rec);
        // The label is decoded afresh for the new font; a caption needs nothing, being formatted
        // at the next paint.
        if (!p->label.empty()) FrameDecodeText(rec->frame, reinterpret_cast<const uint16_t*>(p->label.c_str()), 0);
        break;
    }
    case CTL_PROGRESS_MSG_GET_VALUE:
    case CTL_PROGRESS_MSG_GET_MAXIMUM: {
        Progress* p = Get(rec);
        ASSERT(lparam != 0);
        const uint32_t v = rec->msg == CTL_PROGRESS_MSG_GET_VALUE ? p->value : p->maximum;
        // The out word is 32 bits wide: a wider write would run past it.
        *reinterpret_cast<uint32_t*>(lparam) = v;
        return 0;
    }
    case CTL_PROGRESS_MSG_SET_VALUE: SetValue(Get(rec), uint32_t(wparam)); return 0;
    case CTL_PROGRESS_MSG_SET_RATE: {
        Progress* p = Get(rec);
        ASSERT(wparam != 0);
        const float rate = *reinterpret_cast<const float*>(wparam);
        if (rate != p->rate) {
            p->rate = rate;
            // Time saved up under the old rate would otherwise count as steps at the new one.
            p->remainder = 0;
            FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        }
        return 0;
    }
    case CTL_PROGRESS_MSG_SET_MAXIMUM: {
        Progress* p = Get(rec);
        if (uint32_t(wparam) != p->maximum) {
            // The value stays as it is, even one set by percent before; only the filled share
            // changes.
            p->maximum = uint32_t(wparam);
            RedrawValue(p);
        }
        return 0;
    }
    case CTL_PROGRESS_MSG_SET_PERCENT: {
        Progress* p = Get(rec);
        // In 64 bits: a large maximum times the percent must not wrap.
        SetValue(p, uint32_t(uint64_t(uint32_t(wparam)) * p->maximum / 100));
        return 0;
    }
    case CTL_PROGRESS_MSG_SET_LABEL: SetLabel(Get(rec), reinterpret_cast<const uint16_t*>(wparam)); return 0;
    case CTL_PROGRESS_MSG_TEXT_DRAW:
        FrameAddTextRecord(rec->frame, *reinterpret_cast<const FrameTextDrawRecord*>(wparam));
        return 0;
    case CTL_PROGRESS_MSG_PAINT: Paint(rec->frame, *reinterpret_cast<const CtlProgressPaint*>(wparam)); return 0;
    case CTL_PROGRESS_MSG_REDRAW: {
        uint32_t mask = 0;
        // Turns the message's bits into layer masks. The values record in lParam is not read here,
        // as Paint gets the values from the paint record.
        if (wparam & 3) mask |= kMaskBar;
        if (wparam & 4) mask |= kMaskText;
        if (mask) FrameInvalidateLayers(rec->frame, mask);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
