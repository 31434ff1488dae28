// The selectable text item and the natural comparison of texts.
#include "Engine/Controls/CtlTextSelectable.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextUtil.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"

namespace {

using ctltext::Append;
using ctltext::Length;

constexpr uint32_t kBackLayer = 0, kTextLayer = 6;
// Bits tested against the layers of a FrameContentRecord, so a repaint of one layer can skip the
// work of the other.
constexpr uint32_t kBackBit = 1u << kBackLayer, kTextBit = 1u << kTextLayer;

// Null until FRAME_MSG_CREATE has filled the slot and again after FRAME_MSG_DESTROY has zeroed it,
// which is why the cases of the proc test d before using it.
CtlTextSelectableData* Data(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<CtlTextSelectableData*>(*rec->userData) : nullptr;
}

// Returns a pointer into d->text, good only until that array next changes. Null means nothing to
// show: no text, or an encoded one still waiting for its decoding. An empty text that is present
// gives a non-null pointer with count 0.
const char16_t* Shown(const CtlTextSelectableData* d, uint32_t* count) {
    *count = 0;
    if (d->shown < 0 || uint32_t(d->shown) >= d->text.count) return nullptr;
    const char16_t* s = d->text.data + d->shown;
    *count = Length(s);
    return s;
}

// For changes that can alter the size of the item as well as its look; changes of the background
// alone use FrameInvalidate instead.
void Relayout(FrameId frame) {
    FrameInvalidateLayers(frame, kTextBit);
    FrameUpdateLayout(frame);
}

// Whether the stored text is the given one of the same kind.
template <class C>
bool SameText(const CtlTextSelectableData* d, const C* s, bool encoded) {
    // sourceEnd tells the two kinds apart: an encoded text counts its terminator, so even an empty
    // one has sourceEnd 1, while a literal has 0.
    if (d->text.count == 0 || (d->sourceEnd != 0) != encoded) return false;
    const uint32_t n = Length(s);
    // For an encoded text only the source part is compared, not the decoded text behind it. With a
    // source of 3 units sourceEnd is 4, so 3 is the length to match however long the array has
    // grown.
    const uint32_t stored = encoded ? d->sourceEnd - 1 : d->text.count - 1;
    if (n != stored) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (d->text.data[i] != char16_t(s[i])) return false;
    return true;
}

// The three fields describe one text and must be reset together; label, highlight and enabled
// state are kept.
void Clear(CtlTextSelectableData* d) {
    ArrayTruncate(&d->text, 0);
    d->sourceEnd = 0;
    d->shown = -1;
}

// Requests the decoding of the stored source. The source is copied into 16-bit integer units, its
// terminator included because sourceEnd counts it. The result is taken up by
// FRAME_MSG_TEXT_DECODED, which passes the cookie on to the parent.
void Decode(FrameId frame, CtlTextSelectableData* d, uint32_t cookie) {
    Array<uint16_t> encoded{128};
    uint16_t* e = ArrayAppend(&encoded, d->sourceEnd);
    for (uint32_t i = 0; i < d->sourceEnd; ++i) e[i] = uint16_t(d->text.data[i]);
    FrameDecodeText(frame, encoded.data, cookie);
}

// Setting the text already held does nothing, so a finished decoding stays on show and a pending
// one is not requested again. Null clears the text.
void SetEncoded(FrameId frame, CtlTextSelectableData* d, const uint16_t* encoded) {
    if (encoded && SameText(d, encoded, true)) return;
    if (!encoded && d->text.count == 0) return;
    Clear(d);
    if (encoded) {
        Append(&d->text, encoded);
        // Taken right after the append, while the array holds nothing but the source and its
        // terminator; decoded text is later placed from this index on.
        d->sourceEnd = d->text.count;
        Decode(frame, d, 0);
    }
    Relayout(frame);
}

// A literal needs no decoding, so it is shown from index 0 at once. Since sourceEnd stays 0, font
// changes and late decodings leave it alone.
void SetLiteral(FrameId frame, CtlTextSelectableData* d, const char16_t* literal) {
    if (literal && SameText(d, literal, false)) return;
    if (!literal && d->text.count == 0) return;
    Clear(d);
    if (literal) {
        Append(&d->text, literal);
        d->shown = 0;
    }
    Relayout(frame);
}

// The parent may destroy the item while handling the notification, and its data with it. On false
// the caller must return without touching the data or calling the next handler.
bool Notify(FrameId frame, uint32_t code, uintptr_t w) {
    FrameNotifyParent(frame, code, w, 0);
    return FrameIsValid(frame);
}

// Label and text are drawn by messages to the item itself, handled further down in
// CtlTextSelectableProc. Each send may end the frame's life, so validity is checked before d is
// used again.
void Content(FrameId frame, CtlTextSelectableData* d, uintptr_t w) {
    const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
    if (c->layers & kTextBit) {
        FrameRect text{c->client[0], c->client[1], c->client[2], c->client[3]};
        if (d->label.number != -1) {
            FrameRect label = text;
            // The label takes its width from the left of the client area and the text gets the
            // rest: with left 10 and label width 30 the text starts at 40. A label wider than the
            // item is cut at the right edge, leaving the text no width.
            label.right = std::min(text.left + d->label.width, text.right);
            char16_t digits[16];
            StrPrintf(digits, 16, u"%i", d->label.number);
            FrameSendTextDraw(frame, CTL_TEXTSEL_DRAW_LABEL, digits, Length(digits), label, 0, 0, 0, nullptr, nullptr);
            if (!FrameIsValid(frame)) return;
            text.left = label.right;
        }
        uint32_t count = 0;
        if (const char16_t* s = Shown(d, &count)) {
            FrameSendTextDraw(frame, CTL_TEXTSEL_DRAW_TEXT, s, count, text, d->layoutFlags, 0, 0, nullptr, nullptr);
            if (!FrameIsValid(frame)) return;
        }
    }
    // Sent whichever layers are painted; Background tests its own layer bit.
    FrameSendMessage(frame, CTL_TEXTSEL_BACKGROUND, w, 0);
}

void Background(FrameId frame, const CtlTextSelectableData* d, const FrameContentRecord* c) {
    if (!(c->layers & kBackBit) || !d->enabled) return;
    const bool over = FrameIsMouseOver(frame);
    // Zero stands for no background: an item neither highlighted nor under the pointer adds no
    // image. A disabled item has left already, even if its highlight is still set.
    uint32_t argb = 0;
    if (d->highlighted) argb = over ? 0xFF969696u : 0xFF808080u;
    else if (over) argb = 0xFF404040u;
    if (!argb) return;
    HGrMaterial material = GrBuildColorMaterial(argb, 0x3E0, 0);
    FrameAddImage(frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, material, {1, 1}, {0, 0},
                  kBackLayer, nullptr);
    // The material is built anew for each background paint, so this handle must be closed each
    // time or it would leak.
    HandleClose(material);
}

// Answers with the text's size, widened by the label and held to the available width. A text 100
// wide with a label of 30 gives 130, or 120 if only 120 is available.
void Measure(FrameId frame, const CtlTextSelectableData* d, uint32_t style, FrameSizeQuery* q) {
    FrameSize s{0, 0};
    uint32_t count = 0;
    if (const char16_t* t = Shown(d, &count)) {
        s = FrameMeasureText(frame, t, count, {0, 0, q->availWidth, q->availHeight}, d->layoutFlags, -1, 0, nullptr);
    } else if (style & CTL_TEXTSEL_KEEP_LINE) {
        s.height = std::min(FrameGetFontHeight(frame), q->availHeight);
    }
    if (d->label.number != -1) {
        s.width = std::min(s.width + d->label.width, q->availWidth);
        // A label needs a line of its own height even when there is no text to measure.
        s.height = std::max(s.height, std::min(FrameGetFontHeight(frame), q->availHeight));
    }
    q->answer[0] = s.width;
    q->answer[1] = s.height;
}

// A run of decimal digits without its leading zeros.
struct DigitRun {
    const char16_t* digits = nullptr;
    uint32_t        count = 0;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Moves *s past the whole run, leading zeros included. "007" gives the digit "7" with count 1, and
// "000" gives count 0. The run points into the caller's text and copies nothing.
DigitRun ReadRun(const char16_t** s) {
    const char16_t* p = *s;
    while (*p == u'0') ++p;
    DigitRun run{p, 0};
    while (IsDigit(*p)) ++p;
    run.count = uint32_t(p - run.digits);
    *s = p;
    return run;
}

// By value: the longer run of significant digits is larger, then digit by digit.
int32_t CompareRuns(const DigitRun& a, const DigitRun& b) {
    // Without leading zeros more digits mean a larger number, so "99" sorts before "100" by count
    // 2 against 3. No value is ever computed, so long numbers cannot overflow.
    if (a.count != b.count) return a.count > b.count ? 1 : -1;
    for (uint32_t i = 0; i < a.count; ++i)
        if (a.digits[i] != b.digits[i]) return a.digits[i] > b.digits[i] ? 1 : -1;
    return 0;
}

}  // namespace

int32_t CtlTextNaturalCompare(const char16_t* a, const char16_t* b) {
    ASSERT(a != nullptr && b != nullptr);
    // The numbers read at the last digit runs; compared when both texts
    // reach their next digit run or their ends.
    DigitRun na, nb;
    // Both texts advance in step. For "a2b" and "a10b" the runs 2 and 10 are read, the "b"s match,
    // and at the ends the shorter run decides: -1.
    for (;;) {
        if (IsDigit(*a) && IsDigit(*b)) {
            // The previous pair must be settled before it is overwritten. On the first run both
            // are still empty and compare equal.
            if (const int32_t c = CompareRuns(na, nb)) return c;
            na = ReadRun(&a);
            nb = ReadRun(&b);
        }
        // Also reached when only one text has a digit here; the two characters are then compared
        // by code.
        if (*a != *b) return *a > *b ? 1 : -1;
        // Texts differing only in leading zeros, such as "a01" and "a1", compare equal.
        if (*a == 0) return CompareRuns(na, nb);
        ++a;
        ++b;
    }
}

// A case that ends in break goes on to the next handler through FrameCallNext. The returns of 0
// skip it, either because the frame is no longer valid or, for the insets, because the answer is
// complete.
uint32_t CtlTextSelectableProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    const uint32_t style = rec->style;
    CtlTextSelectableData* d = Data(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT:
        if (!d) break;
        Content(frame, d, w);
        if (!FrameIsValid(frame)) return 0;
        break;
    case FRAME_MSG_CREATE:
        ASSERT(rec->userData && *rec->userData == 0);
        d = new CtlTextSelectableData;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        d->layoutFlags = (style & CTL_TEXTSEL_KEEP_LINE) ? uint32_t(FRAME_TEXT_SINGLE) : 0u;
        // Needed to receive FRAME_MSG_FONT_SET, on which encoded texts are decoded again.
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        if (w) SetEncoded(frame, d, reinterpret_cast<const uint16_t*>(w));
        break;
    case FRAME_MSG_DESTROY:
        delete d;
        if (rec->userData) *rec->userData = 0;
        break;
    case FRAME_MSG_VISIBILITY:
        if (!d) break;
        FrameInvalidateLayers(frame, kTextBit);
        // Only reports the loss; the highlighted flag stays set until the owner sends
        // CTL_TEXTSEL_UNHIGHLIGHT.
        if (w == 0 && d->highlighted && !Notify(frame, CTL_TEXTSEL_LOST, 0)) return 0;
        break;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(w);
        in[0] = 1, in[1] = 0, in[2] = 1, in[3] = 2;
        return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!d || !d->enabled || m->button != FRAME_BUTTON_LEFT) break;
        // Selection is asked for before activation, and only if the item is not highlighted yet.
        // The flag itself changes only when the owner answers with CTL_TEXTSEL_HIGHLIGHT.
        if (!d->highlighted && !Notify(frame, CTL_TEXTSEL_SELECT, 0)) return 0;
        if (!(style & CTL_TEXTSEL_ON_RELEASE) && !Notify(frame, CTL_TEXTSEL_ACTIVATE, w)) return 0;
        break;
    }
    case FRAME_MSG_HOVER:
        // The background reads the pointer state while painting, so a change of hover needs a
        // repaint.
        if (d && d->enabled) FrameInvalidate(frame);
        break;
    case FRAME_MSG_MOUSE_MOVE:
        if (d && (style & CTL_TEXTSEL_HOVER_SELECTS) && d->enabled && !d->highlighted &&
            !Notify(frame, CTL_TEXTSEL_SELECT, 0))
            return 0;
        break;
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        // Releasing outside the item does not activate it.
        if (d && (style & CTL_TEXTSEL_ON_RELEASE) && d->enabled && m->button == FRAME_BUTTON_LEFT && m->over &&
            !Notify(frame, CTL_TEXTSEL_ACTIVATE, w))
            return 0;
        break;
    }
    case FRAME_MSG_SIZE_QUERY:
        if (d) Measure(frame, d, style, reinterpret_cast<FrameSizeQuery*>(w));
        break;
    case FRAME_MSG_TEXT_STYLE:
        Relayout(frame);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        // Only while waiting: a literal that replaced the text, or a cleared
        // text, makes a late decoding stale.
        if (!d || d->sourceEnd == 0 || d->shown != -1) break;
        const auto* r = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        // Keeps the source for later decodings and drops anything behind it. With sourceEnd 4 the
        // decoded text starts at index 4, which becomes shown.
        ArrayTruncate(&d->text, d->sourceEnd);
        d->shown = int32_t(d->text.count);
        // A null result is stored as an empty text, so the item counts as decoded and no longer
        // waits.
        Append(&d->text, r->text ? r->text : u"");
        Relayout(frame);
        if (!Notify(frame, CTL_TEXTSEL_DECODED, r->cookie)) return 0;
        break;
    }
    case FRAME_MSG_FONT_SET:
        if (!d || d->sourceEnd == 0) break;
        ArrayTruncate(&d->text, d->sourceEnd);
        // Back to the waiting state, without which the new result would be ignored as stale. Until
        // it arrives the item has no shown text.
        d->shown = -1;
        Decode(frame, d, reinterpret_cast<const FrameFontSetRecord*>(w)->flagBit1);
        break;
    case CTL_TEXTSEL_UNHIGHLIGHT:
        if (!d) break;
        ASSERT(d->highlighted);
        d->highlighted = false;
        FrameInvalidate(frame);
        break;
    case CTL_TEXTSEL_HIGHLIGHT:
        if (!d) break;
        // The owner must not highlight an item twice or while it is disabled.
        ASSERT(!d->highlighted && d->enabled);
        d->highlighted = true;
        FrameInvalidate(frame);
        break;
    case CTL_TEXTSEL_GET_LABEL:
        if (!d) break;
        ASSERT(l != 0);
        *reinterpret_cast<CtlTextSelectableLabel*>(l) = d->label;
        break;
    case CTL_TEXTSEL_GET_ENABLED:
        if (!d) break;
        ASSERT(l != 0);
        *reinterpret_cast<uintptr_t*>(l) = d->enabled;
        break;
    case CTL_TEXTSEL_GET_HIGHLIGHT:
        if (!d) break;
        ASSERT(l != 0);
        *reinterpret_cast<uintptr_t*>(l) = d->highlighted;
        break;
    case CTL_TEXTSEL_GET_TEXT: {
        if (!d) break;
        ASSERT(l != 0);
        auto* out = reinterpret_cast<Array<char16_t>*>(l);
        uint32_t count = 0;
        const char16_t* s = Shown(d, &count);
        ArrayTruncate(out, 0);
        Append(out, s ? s : u"");
        break;
    }
    case CTL_TEXTSEL_SET_LABEL: {
        if (!d) break;
        ASSERT(w != 0);
        const auto* label = reinterpret_cast<const CtlTextSelectableLabel*>(w);
        if (label->number != d->label.number || label->width != d->label.width) {
            d->label = *label;
            Relayout(frame);
        }
        break;
    }
    case CTL_TEXTSEL_SET_ENABLED: {
        // Any nonzero w counts as enabled, and setting the present state again neither repaints
        // nor notifies.
        if (!d || d->enabled == (w != 0)) break;
        d->enabled = w != 0;
        FrameInvalidate(frame);
        if (!d->enabled && d->highlighted && !Notify(frame, CTL_TEXTSEL_LOST, 0)) return 0;
        break;
    }
    case CTL_TEXTSEL_SET_ENCODED:
        if (d) SetEncoded(frame, d, reinterpret_cast<const uint16_t*>(w));
        break;
    case CTL_TEXTSEL_SET_LITERAL:
        if (d) SetLiteral(frame, d, reinterpret_cast<const char16_t*>(w));
        break;
    case CTL_TEXTSEL_DRAW_TEXT:
    case CTL_TEXTSEL_DRAW_LABEL: {
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        const uint32_t colour = FrameIsVisible(frame) ? 0 : CTL_TEXTSEL_DISABLED_COLOUR;
        FrameAddText(frame, r->text, r->count, r->rect, r->layoutFlags, -1, r->fontFlags, colour, r->results,
                     r->models, kTextLayer);
        break;
    }
    case CTL_TEXTSEL_BACKGROUND:
        if (d) Background(frame, d, reinterpret_cast<const FrameContentRecord*>(w));
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

bool CtlTextSelectableIsEnabled(FrameId frame) {
    // Stays 0, and so reads as false, if the item has no data to answer from.
    uintptr_t out = 0;
    FrameSendMessage(frame, CTL_TEXTSEL_GET_ENABLED, 0, reinterpret_cast<uintptr_t>(&out));
    return out != 0;
}

bool CtlTextSelectableIsHighlighted(FrameId frame) {
    uintptr_t out = 0;
    FrameSendMessage(frame, CTL_TEXTSEL_GET_HIGHLIGHT, 0, reinterpret_cast<uintptr_t>(&out));
    return out != 0;
}

void CtlTextSelectableGetText(FrameId frame, Array<char16_t>* out) {
    ASSERT(out != nullptr);
    // Makes out a valid empty string first, in case the message is left unanswered.
    ArrayTruncate(out, 0);
    *ArrayAppend(out, 1) = 0;
    FrameSendMessage(frame, CTL_TEXTSEL_GET_TEXT, 0, reinterpret_cast<uintptr_t>(out));
}

void CtlTextSelectableSetLabel(FrameId frame, int32_t number, float width) {
    const CtlTextSelectableLabel label{number, width};
    FrameSendMessage(frame, CTL_TEXTSEL_SET_LABEL, reinterpret_cast<uintptr_t>(&label), 0);
}

// Items still waiting for their decoding compare as empty texts and so sort before those with
// text. Equal texts give 0 in either order.
uint32_t CtlTextSelectableSortProc(FrameId a, FrameId b) {
    Array<char16_t> ta{128}, tb{128};
    CtlTextSelectableGetText(a, &ta);
    CtlTextSelectableGetText(b, &tb);
    return CtlTextNaturalCompare(ta.data, tb.data) > 0 ? 1 : 0;
}
