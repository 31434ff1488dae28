// The reading window of a composition: the reading string elements side by
// side or one below the other, the selected one marked.
#include <algorithm>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"

namespace {

constexpr uint32_t kTextBit = 1u << 6;
constexpr float    kGapSide = 3.0f, kGapBelow = 2.0f;

// Holds its own copies of the strings, because painting and measuring happen after the update
// message and its buffer are done with.
struct Reading {
    uint32_t       sideBySide = 0;
    uint32_t       count = 0;
    uint32_t       selected = 0;
    std::u16string elements[CTL_IME_READING_MAX];
};

Reading* Data(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<Reading*>(*rec->userData) : nullptr;
}

void Solid(FrameId frame, const FrameRect& r, uint32_t argb, uint32_t layer) {
    HGrMaterial material = GrBuildColorMaterial(argb, 0x3E0, 0);
    FrameAddImage(frame, r, material, {1, 1}, {0, 0}, layer, nullptr);
    HandleClose(material);
}

// The bounds are far larger than a reading string needs, so the result is the text's natural size
// on a single line.
FrameSize Measure(FrameId frame, const std::u16string& s) {
    return FrameMeasureText(frame, s.c_str(), uint32_t(s.size()), {0, 0, 100000.0f, 100000.0f}, FRAME_TEXT_SINGLE, -1,
                            0, nullptr);
}

// Measures with the same helper and gaps as Size, so the elements fill the area that Size asked
// for.
void Draw(FrameId frame, const Reading* d, const FrameContentRecord* c) {
    FramePaint(frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, CTL_IME_READING_BACK, nullptr);
    if (!(c->layers & kTextBit)) return;
    const float height = c->client[3];
    if (d->sideBySide) {
        float x = 0;
        for (uint32_t i = 0; i < d->count; ++i) {
            const std::u16string& s = d->elements[i];
            const FrameSize size = Measure(frame, s);
            FrameSendTextDraw(frame, CTL_IME_READING_TEXT, s.c_str(), uint32_t(s.size()),
                              {x, 0, x + size.width, height}, FRAME_TEXT_SINGLE, 0, i, nullptr, nullptr);
            // The text goes out as a message whose handler may destroy the frame. That would
            // delete d as well, so the loop must stop before touching it again.
            if (!FrameIsValid(frame)) return;
            x += size.width + kGapSide;
        }
        return;
    }
    float top = height;
    for (uint32_t i = 0; i < d->count; ++i) {
        const std::u16string& s = d->elements[i];
        // An empty string or a low one still takes a full font height, as it does in Size. Rows
        // are stacked from the top edge down, the vertical axis growing upwards.
        const float h = std::max(Measure(frame, s).height, FrameGetFontHeight(frame));
        const FrameRect row{0, top - h, c->client[2], top};
        // The mark is painted before the element's text. An index at or beyond count matches no
        // row and marks nothing.
        if (i == d->selected) FramePaint(frame, row, CTL_IME_READING_SELECTED, nullptr);
        FrameSendTextDraw(frame, CTL_IME_READING_TEXT, s.c_str(), uint32_t(s.size()), row, FRAME_TEXT_SINGLE, 0, i,
                          nullptr, nullptr);
        if (!FrameIsValid(frame)) return;
        top -= h + kGapBelow;
    }
}

void Size(FrameId frame, const Reading* d, FrameSizeQuery* q) {
    const float font = FrameGetFontHeight(frame);
    float w = 0, h = 0;
    if (d->sideBySide) {
        h = font;
        for (uint32_t i = 0; i < d->count; ++i) {
            const FrameSize s = Measure(frame, d->elements[i]);
            w += s.width;
            h = std::max(h, s.height);
        }
        // Gaps lie only between elements: three of them add 6. The test for zero keeps count - 1
        // from wrapping.
        if (d->count) w += kGapSide * float(d->count - 1);
    } else {
        // The font height serves as the least width. For the height, one row of 12 becomes 12 + 36
        // + 6 = 54, the same as four rows with three gaps of 2; five rows add 10 - 2 = 8 for their
        // four gaps.
        w = font;
        for (uint32_t i = 0; i < d->count; ++i) {
            const FrameSize s = Measure(frame, d->elements[i]);
            w = std::max(w, s.width);
            h += std::max(s.height, font);
        }
        // A short list keeps the height of four rows.
        if (d->count < 4) h += float(4 - d->count) * font + 6.0f;
        else h += kGapBelow * float(d->count) - 2.0f;
    }
    q->answer[0] = w;
    q->answer[1] = h;
}

void Update(FrameId frame, Reading* d, const CtlImeReadingUpdate* u) {
    ASSERT(u != nullptr);
    d->sideBySide = u->sideBySide;
    // The cut keeps count within the elements array, which Draw and Size index without a further
    // check.
    d->count = std::min(u->count, CTL_IME_READING_MAX);
    d->selected = u->selected;
    const char16_t* p = u->strings;
    // Runs over the whole array, so strings left from a longer update are cleared too. Each step
    // skips one string and its terminator; null strings leave count empty elements.
    for (uint32_t i = 0; i < CTL_IME_READING_MAX; ++i) {
        d->elements[i].clear();
        if (i < d->count && p) {
            d->elements[i] = p;
            p += d->elements[i].size() + 1;
        }
    }
    FrameInvalidate(frame);
    FrameInvalidateLayout(frame);
}

}  // namespace

uint32_t CtlImeReadingProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    Reading* d = Data(rec);
    switch (rec->msg) {
    // Answers the two elements that Draw asks for through FramePaint. They end here with 0, while
    // any other element is passed on.
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        const FrameRect r{p->left, p->bottom, p->right, p->top};
        if (p->layer == CTL_IME_READING_BACK) {
            Solid(frame, r, 0x80000000u, 0);
            return 0;
        }
        if (p->layer == CTL_IME_READING_SELECTED) {
            Solid(frame, r, 0xC8C83232u, 4);
            return 0;
        }
        break;
    }
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT:
        if (d) Draw(frame, d, reinterpret_cast<const FrameContentRecord*>(w));
        // Draw may have ended because the frame was destroyed, in which case there is nothing left
        // to pass the message to.
        if (!FrameIsValid(frame)) return 0;
        break;
    case FRAME_MSG_CREATE:
        ASSERT(rec->userData && *rec->userData == 0);
        *rec->userData = reinterpret_cast<uintptr_t>(new Reading);
        break;
    case FRAME_MSG_DESTROY:
        delete d;
        if (rec->userData) *rec->userData = 0;
        break;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(w);
        in[0] = 3, in[1] = 2, in[2] = 3, in[3] = 2;
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY:
        if (d) Size(frame, d, reinterpret_cast<FrameSizeQuery*>(w));
        break;
    // A new text style changes both the glyphs and the measured sizes, so the window is repainted
    // and laid out again.
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidate(frame);
        FrameInvalidateLayout(frame);
        break;
    case CTL_IME_UPDATE:
        if (d) Update(frame, d, reinterpret_cast<const CtlImeReadingUpdate*>(w));
        break;
    // The records that Draw sends come back here, and only this call turns them into text of the
    // frame.
    case CTL_IME_READING_TEXT: {
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        FrameAddTextRecord(frame, *r);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
