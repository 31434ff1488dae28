// The text control.
#include "Engine/Controls/CtlText.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextUtil.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrModel.h"

namespace {

using ctltext::Append;
using ctltext::Length;

constexpr uint32_t kTextLayer = 6;
constexpr uint32_t kTextLayerBit = 1u << kTextLayer;

// Copies count characters and a terminator into an emptied array.
void CopyOut(Array<char16_t>* out, const char16_t* s, uint32_t count) {
    ASSERT(out != nullptr);
    ArrayTruncate(out, 0);
    // The array's count includes the terminator, so an empty text gives a count of 1.
    char16_t* p = ArrayAppend(out, count + 1);
    for (uint32_t i = 0; i < count; ++i) p[i] = s[i];
    p[count] = 0;
}

// Null before create and after destroy, which is why the message cases test d.
CtlTextData* Data(const FrameMsgRecord* rec) {
    if (!rec->userData) return nullptr;
    return reinterpret_cast<CtlTextData*>(*rec->userData);
}

// Keeps the encoded words at the front of the text array; sourceEnd counts their terminator too.
// decodedStart is left alone, so a caller replacing a decoded text must reset it.
void SetSource(CtlTextData* d, const uint16_t* encoded) {
    ArrayTruncate(&d->text, 0);
    Append(&d->text, encoded);
    d->sourceEnd = d->text.count;
}

void Relayout(FrameId frame) {
    FrameInvalidateLayers(frame, kTextLayerBit);
    FrameUpdateLayout(frame);
}

}  // namespace

uint32_t CtlTextLayoutFlags(uint32_t style) {
    uint32_t f = 0;
    if (style & CTL_TEXT_CENTRE) f |= 0x1;
    if (style & CTL_TEXT_RIGHT) f |= 0x2;
    if (style & CTL_TEXT_VCENTRE) f |= 0x4;
    if (style & CTL_TEXT_BOTTOM) f |= 0x8;
    if (style & CTL_TEXT_SINGLE) f |= 0x10;
    return f;
}

// decodedStart holds the state: negative while no decoded text is there, 0 for a literal,
// otherwise the index just after the source, where the decoded text follows in the same array. The
// pointer returned goes stale at the next change of that array.
const char16_t* CtlTextData::Displayed(uint32_t* count) const {
    if (decodedStart < 0 || uint32_t(decodedStart) >= text.count) {
        *count = 0;
        return nullptr;
    }
    const char16_t* s = text.data + decodedStart;
    *count = Length(s);
    return s;
}

void CtlTextData::Draw(FrameId frame, const FrameContentRecord* c) {
    uint32_t count = 0;
    const char16_t* s = Displayed(&count);
    if (!s || !(c->layers & kTextLayerBit)) return;
    const FrameRect r{c->client[0], c->client[1], c->client[2], c->client[3]};
    // Testing against all ones yields the whole style word, from which the layout flags are
    // picked.
    FrameAddText(frame, s, count, r, CtlTextLayoutFlags(FrameTestStyle(frame, 0xFFFFFFFFu)), -1, textStyle, colour,
                 nullptr, nullptr, kTextLayer);
}

// The array owns one reference to each model.
CtlTextTintData::~CtlTextTintData() {
    for (HandleRecord* m : models) HandleClose(m);
}

void CtlTextTintData::Draw(FrameId frame, const FrameContentRecord* c) {
    uint32_t count = 0;
    const char16_t* s = Displayed(&count);
    if (!s || !(c->layers & kTextLayerBit)) return;
    // Past the early return, so a paint that skips the text layer keeps the models still on show.
    // Here they are about to be replaced; without the close their references would leak.
    for (HandleRecord* m : models) HandleClose(m);
    ArrayTruncate(&models, 0);
    const FrameRect r{c->client[0], c->client[1], c->client[2], c->client[3]};
    FrameAddText(frame, s, count, r, CtlTextLayoutFlags(FrameTestStyle(frame, 0xFFFFFFFFu)), -1, textStyle, colour,
                 nullptr, &models, kTextLayer);
    // The tint is not part of FrameAddText's arguments, so it has to be put on the new models
    // after each paint.
    Recolour();
}

void CtlTextTintData::Recolour() {
    for (HandleRecord* m : models) GrModelSetColor(m, &tint);
}

uint32_t CtlTextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    CtlTextData* d = Data(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT:
        if (d) d->Draw(frame, reinterpret_cast<const FrameContentRecord*>(w));
        break;
    case FRAME_MSG_CREATE: {
        ASSERT(rec->userData && *rec->userData == 0);
        // The style at creation picks the class; the cast in CTL_TEXT_SET_TINT relies on it.
        d = (rec->style & CTL_TEXT_TINTABLE) ? new CtlTextTintData : new CtlTextData;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        if (const auto* encoded = reinterpret_cast<const uint16_t*>(w)) {
            SetSource(d, encoded);
            FrameDecodeText(frame, encoded, 0);
        }
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        // Without this the control would not hear of a font change and decode its source again.
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        break;
    }
    case FRAME_MSG_DESTROY:
        // Deleting null is harmless, and clearing the slot makes Data answer null afterwards.
        delete d;
        if (rec->userData) *rec->userData = 0;
        break;
    case FRAME_MSG_SIZE_QUERY: {
        if (!d) break;
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        uint32_t count = 0;
        if (const char16_t* s = d->Displayed(&count)) {
            // Uses the same flags and text style as Draw, so that the size answered fits what is
            // painted.
            const FrameSize m = FrameMeasureText(frame, s, count, {0, 0, q->availWidth, q->availHeight},
                                                 CtlTextLayoutFlags(rec->style), -1, d->textStyle, nullptr);
            q->answer[0] = m.width;
            q->answer[1] = m.height;
        } else {
            q->answer[0] = 0;
            // A single-line control keeps one line of height while it has no text, for instance
            // while a decode is pending.
            q->answer[1] = (rec->style & CTL_TEXT_SINGLE) ? FrameGetFontHeight(frame) : 0;
        }
        break;
    }
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidate(frame);
        FrameUpdateLayout(frame);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        if (!d) break;
        const auto* r = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        // A decode that finishes after a literal text replaced the source
        // is stale; a second decode of the same source replaces the first.
        if (d->decodedStart == 0 || d->sourceEnd == 0) break;
        // Drops an earlier decoded text but keeps the source. With a source of 5 words including
        // the terminator, each decoded text starts at index 5.
        ArrayTruncate(&d->text, d->sourceEnd);
        d->decodedStart = int32_t(d->text.count);
        Append(&d->text, r->text ? r->text : u"");
        Relayout(frame);
        FrameNotifyParent(frame, CTL_TEXT_NOTIFY_DECODED, r->cookie, 0);
        // The parent may have destroyed the frame during the notification, so the message goes on
        // only if it still exists.
        return FrameIsValid(frame) ? FrameCallNext(rec, w, l) : 0;
    }
    case FRAME_MSG_FONT_SET: {
        // A literal has no encoded source to decode again, so a font change leaves it as it is.
        if (!d || d->text.count == 0 || d->decodedStart == 0) break;
        const auto* r = reinterpret_cast<const FrameFontSetRecord*>(w);
        // Nothing counts as displayed from here until the new decode arrives, and that message
        // does the relayout.
        ArrayTruncate(&d->text, d->sourceEnd);
        d->decodedStart = -1;
        // The source is kept as 16-bit words of the encoded text.
        Array<uint16_t> encoded{128};
        uint16_t* e = ArrayAppend(&encoded, d->sourceEnd);
        for (uint32_t i = 0; i < d->sourceEnd; ++i) e[i] = uint16_t(d->text.data[i]);
        FrameDecodeText(frame, encoded.data, r->flagBit1);
        break;
    }
    case CTL_TEXT_GET_SOURCE:
        if (!d) break;
        // Takes off the terminator, which CopyOut adds back; the test for 0 keeps the unsigned
        // subtraction from wrapping.
        CopyOut(reinterpret_cast<Array<char16_t>*>(l), d->text.data, d->sourceEnd ? d->sourceEnd - 1 : 0);
        break;
    case CTL_TEXT_GET_COLOUR:
        if (d) *reinterpret_cast<uint32_t*>(l) = d->colour;
        break;
    case CTL_TEXT_GET_TEXT: {
        if (!d) break;
        uint32_t count = 0;
        const char16_t* s = d->Displayed(&count);
        CopyOut(reinterpret_cast<Array<char16_t>*>(l), s ? s : u"", count);
        break;
    }
    case CTL_TEXT_SET_TINT: {
        ASSERT(rec->style & CTL_TEXT_TINTABLE);
        auto* t = static_cast<CtlTextTintData*>(d);
        const uint32_t tint = *reinterpret_cast<const uint32_t*>(w);
        if (t && t->tint != tint) {
            t->tint = tint;
            // Recolours the models in place, with no repaint or layout.
            t->Recolour();
        }
        break;
    }
    case CTL_TEXT_SET_COLOUR: {
        const uint32_t c = *reinterpret_cast<const uint32_t*>(w);
        if (d && d->colour != c) {
            d->colour = c;
            // The colour is given to FrameAddText, so the text must be painted again; its size is
            // unchanged, so no layout is needed.
            FrameInvalidateLayers(frame, kTextLayerBit);
        }
        break;
    }
    case CTL_TEXT_SET_STYLE:
        if (d && d->textStyle != uint32_t(w)) {
            d->textStyle = uint32_t(w);
            // Unlike the colour, the text style goes into the measurement, so the layout is
            // renewed too.
            Relayout(frame);
        }
        break;
    case CTL_TEXT_SET_ENCODED: {
        if (!d) break;
        const auto* encoded = reinterpret_cast<const uint16_t*>(w);
        SetSource(d, encoded);
        // Marks the text as not yet decoded. No relayout here: FRAME_MSG_TEXT_DECODED does it once
        // there is something to show.
        d->decodedStart = -1;
        FrameDecodeText(frame, encoded, 0);
        break;
    }
    case CTL_TEXT_SET_LITERAL:
        if (!d) break;
        ArrayTruncate(&d->text, 0);
        Append(&d->text, reinterpret_cast<const char16_t*>(w));
        // For a literal, source and displayed text are the same run. The 0 below marks it, so a
        // late decode is ignored.
        d->sourceEnd = d->text.count;
        d->decodedStart = 0;
        Relayout(frame);
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

void CtlTextGetText(FrameId frame, Array<char16_t>* out) {
    ASSERT(out != nullptr);
    // Leaves the array empty, with a count of 0, if the control has no data to answer from.
    ArrayTruncate(out, 0);
    FrameSendMessage(frame, CTL_TEXT_GET_TEXT, 0, reinterpret_cast<uintptr_t>(out));
}

void CtlTextGetSource(FrameId frame, Array<char16_t>* out) {
    ASSERT(out != nullptr);
    ArrayTruncate(out, 0);
    FrameSendMessage(frame, CTL_TEXT_GET_SOURCE, 0, reinterpret_cast<uintptr_t>(out));
}

void CtlTextSetText(FrameId frame, const uint16_t* encoded) {
    ASSERT(encoded != nullptr);
    FrameSendMessage(frame, CTL_TEXT_SET_ENCODED, reinterpret_cast<uintptr_t>(encoded), 0);
}

// The control copies the characters into its own array, so the caller's buffer need only last for
// the call.
void CtlTextSetLiteral(FrameId frame, const char16_t* text) {
    ASSERT(text != nullptr);
    FrameSendMessage(frame, CTL_TEXT_SET_LITERAL, reinterpret_cast<uintptr_t>(text), 0);
}
