// The text button.
#include "Engine/Controls/CtlTextBtn.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextUtil.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrModel.h"

namespace {

using ctltext::Append;
using ctltext::Length;

constexpr uint32_t kTextLayer = 6;
constexpr uint32_t kTextLayerBit = 1u << kTextLayer;
// Draw and the size query both lay the text out with these flags, so the size answered to the
// parent is the size the text takes when drawn.
constexpr uint32_t kLayoutFlags = FRAME_TEXT_VCENTRE;
constexpr uint32_t kPointerCursor = 1;

// The slot is zero until FRAME_MSG_CREATE fills it and again after FRAME_MSG_DESTROY, so handlers
// test the result before they touch the object.
CtlTextBtnData* Data(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<CtlTextBtnData*>(*rec->userData) : nullptr;
}

// The displayed text and its length; null while decoding is pending.
const char16_t* Displayed(const CtlTextBtnData* d, uint32_t* count) {
    *count = 0;
    // An empty text still has its terminator in the array, so it passes this test and gives a
    // pointer with count 0; null means that nothing can be shown yet.
    if (d->shown < 0 || uint32_t(d->shown) >= d->text.count) return nullptr;
    const char16_t* s = d->text.data + d->shown;
    *count = Length(s);
    return s;
}

// The array holds bare pointers, so each handle has to be closed before its entry is dropped.
void CloseModels(CtlTextBtnData* d) {
    for (HandleRecord* m : d->models) HandleClose(m);
    ArrayTruncate(&d->models, 0);
}

void Tint(CtlTextBtnData* d) {
    for (HandleRecord* m : d->models) GrModelSetColor(m, &d->tint);
}

// Starts the text afresh: the source goes in with its terminator and stays there for Redecode.
// Five units give sourceEnd 6, and the decoded text will later start at index 6. Nothing is
// displayed until then. The fields are set before the decode is requested, so that its answer
// finds them up to date.
void SetEncoded(FrameId frame, CtlTextBtnData* d, const uint16_t* encoded) {
    ArrayTruncate(&d->text, 0);
    Append(&d->text, encoded, Length(encoded));
    d->sourceEnd = d->text.count;
    d->shown = -1;
    FrameDecodeText(frame, encoded, 0);
}

// Decodes the kept encoded text again (after a font-set change).
void Redecode(FrameId frame, CtlTextBtnData* d, uint32_t cookie) {
    // Cuts off the old decoded text and keeps the source. The button counts as pending again, so
    // Displayed gives null until the new answer comes.
    ArrayTruncate(&d->text, d->sourceEnd);
    d->shown = -1;
    // The source is stored as char16_t but the decoder takes uint16_t units, hence the copy;
    // sourceEnd counts the terminator, so the copy is terminated too.
    Array<uint16_t> encoded{128};
    uint16_t* e = ArrayAppend(&encoded, d->sourceEnd);
    for (uint32_t i = 0; i < d->sourceEnd; ++i) e[i] = uint16_t(d->text.data[i]);
    FrameDecodeText(frame, encoded.data, cookie);
}

void Redraw(FrameId frame) { FrameInvalidateLayers(frame, kTextLayerBit); }

bool IsActivationKey(uint32_t code) { return code == 20 || code == 21 || code == 105; }

// Notification 6; false when the parent destroyed the button meanwhile.
bool Clicked(FrameId frame, uintptr_t data) {
    // The parent's handler may destroy the button, and with it the object in the slot. After a
    // false result the caller must touch neither the frame nor d.
    FrameNotifyParent(frame, CTL_TEXTBTN_CLICKED, data, 0);
    return FrameIsValid(frame);
}

// Adds the displayed text to its layer when that layer is being rebuilt. The colour is chosen here
// from the pointer's position, which is why a hover change has to invalidate the layer.
void Draw(FrameId frame, CtlTextBtnData* d, uint32_t style, const FrameContentRecord* c) {
    uint32_t count = 0;
    const char16_t* s = Displayed(d, &count);
    if (!s || !(c->layers & kTextLayerBit)) return;
    const FrameRect r{c->client[0], c->client[1], c->client[2], c->client[3]};
    const uint32_t colour = FrameIsMouseOver(frame) ? d->hover : d->colour;
    if (style & CTL_TEXTBTN_TINT_MODELS) {
        // FrameAddText hands the new models over through the array, so those of the previous draw
        // are closed first; otherwise they would pile up with each redraw. New models do not carry
        // the tint yet and get it right after.
        CloseModels(d);
        FrameAddText(frame, s, count, r, kLayoutFlags, -1, d->drawFlags, colour, nullptr, &d->models, kTextLayer);
        Tint(d);
    } else {
        FrameAddText(frame, s, count, r, kLayoutFlags, -1, d->drawFlags, colour, nullptr, nullptr, kTextLayer);
    }
}

}  // namespace

// Handles every message of the button. Most cases end in FrameCallNext, which passes the message
// on to the base procedure; a case returns 0 early when it has consumed the message or when a
// notification has cost the button its frame.
uint32_t CtlTextBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    const uint32_t style = rec->style;
    CtlTextBtnData* d = Data(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT:
        if (d) Draw(frame, d, style, reinterpret_cast<const FrameContentRecord*>(w));
        break;
    case FRAME_MSG_CREATE: {
        ASSERT(rec->userData && *rec->userData == 0);
        d = new CtlTextBtnData;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        // The create parameter is the encoded text itself and may be null; the text is then set
        // later by message.
        if (const auto* encoded = reinterpret_cast<const uint16_t*>(w)) SetEncoded(frame, d, encoded);
        // Asks for the font-set broadcast, on which an encoded text is decoded again.
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        FrameSetCursor(frame, kPointerCursor);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (d) {
            // Deleting the object would not close the model handles, so this comes first. The slot
            // is zeroed afterwards so that Data gives null for later messages.
            CloseModels(d);
            delete d;
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_KEY_DOWN: {
        const auto* key = reinterpret_cast<const FrameKeyRecord*>(w);
        if (!d || !IsActivationKey(key->code)) break;
        d->pressed |= 1;
        // The result of Clicked can be ignored because nothing is used after it: the key is
        // consumed here and does not reach the base procedure.
        if (style & CTL_TEXTBTN_ON_PRESS) Clicked(frame, 0);
        return 0;
    }
    case FRAME_MSG_FOCUS:
        if (d) Redraw(frame);
        break;
    case FRAME_MSG_KEY_UP: {
        const auto* key = reinterpret_cast<const FrameKeyRecord*>(w);
        // A key released here counts only if its press was seen here too, so a key pressed while
        // another frame had the focus does not click the button.
        if (!d || !IsActivationKey(key->code) || !(d->pressed & 1)) break;
        // The bit is cleared before the notification, since d may be gone once the parent has been
        // told.
        d->pressed &= ~1u;
        if (!(style & CTL_TEXTBTN_ON_PRESS) && !Clicked(frame, 0)) return 0;
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!d || m->button != FRAME_BUTTON_LEFT) break;
        d->pressed |= 1;
        if ((style & CTL_TEXTBTN_ON_PRESS) && !Clicked(frame, m->doubleClick)) return 0;
        break;
    }
    case FRAME_MSG_HOVER:
        if (!d) break;
        Redraw(frame);
        FrameNotifyParent(frame, CTL_TEXTBTN_HOVER, w, 0);
        if (!FrameIsValid(frame)) return 0;
        break;
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!d || !(m->held & FRAME_MOUSE_LEFT)) break;
        // While the left button is held, the bit follows the pointer: dragging off the button
        // clears it, so a release outside does nothing, and coming back sets it again.
        d->pressed = m->over ? (d->pressed | 1) : (d->pressed & ~1u);
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!d || m->button != FRAME_BUTTON_LEFT || !(d->pressed & 1)) break;
        d->pressed &= ~1u;
        // In the press style the click was already reported on mouse down, so the release just
        // clears the bit.
        if (m->over && !(style & CTL_TEXTBTN_ON_PRESS) && !Clicked(frame, 0)) return 0;
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        if (!d) break;
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        uint32_t count = 0;
        FrameSize s{0, 0};
        // While the text is pending the answer stays 0 by 0; FRAME_MSG_TEXT_DECODED updates the
        // layout once there is something to measure.
        if (const char16_t* t = Displayed(d, &count))
            s = FrameMeasureText(frame, t, count, {0, 0, q->availWidth, q->availHeight}, kLayoutFlags, -1,
                                 d->drawFlags, nullptr);
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        break;
    }
    case FRAME_MSG_TEXT_STYLE:
        Redraw(frame);
        FrameUpdateLayout(frame);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        // A decode that ends after a literal text replaced the encoded one
        // is stale; a second decode of the same text replaces the first.
        if (!d || d->sourceEnd == 0 || d->shown == 0) break;
        const auto* r = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        // A decode without a text is stored as an empty one, so the button stops being pending.
        const char16_t* t = r->text ? r->text : u"";
        // Everything behind the source is dropped, so a repeated decode replaces the earlier
        // result instead of following it. The start index is taken before the new text is
        // appended.
        ArrayTruncate(&d->text, d->sourceEnd);
        d->shown = int32_t(d->text.count);
        Append(&d->text, t, Length(t));
        Redraw(frame);
        FrameUpdateLayout(frame);
        // The parent is told last, when text and layout are already up to date, as it may read the
        // text or destroy the button.
        FrameNotifyParent(frame, CTL_TEXTBTN_DECODED, r->cookie, 0);
        if (!FrameIsValid(frame)) return 0;
        break;
    }
    case FRAME_MSG_FONT_SET:
        // A literal has no source to decode again, and an empty array means that no text was set.
        if (!d || d->text.count == 0 || d->shown == 0) break;
        Redecode(frame, d, reinterpret_cast<const FrameFontSetRecord*>(w)->flagBit1);
        break;
    case CTL_TEXTBTN_CLICK:
        // A click sent by message is dropped while the user holds the button down, so that the two
        // do not overlap.
        if (d && !(d->pressed & 1) && !Clicked(frame, 0)) return 0;
        break;
    case CTL_TEXTBTN_GET_COLOUR:
        if (d) *reinterpret_cast<uintptr_t*>(l) = d->colour;
        break;
    case CTL_TEXTBTN_GET_HOVER:
        if (d) *reinterpret_cast<uintptr_t*>(l) = d->hover;
        break;
    case CTL_TEXTBTN_GET_TEXT: {
        if (!d) break;
        const auto* out = reinterpret_cast<const CtlTextBtnTextOut*>(w);
        ASSERT(out != nullptr && out->buffer != nullptr);
        if (out->capacity == 0) break;
        uint32_t count = 0;
        const char16_t* s = Displayed(d, &count);
        // One place is kept for the terminator: 10 characters into a capacity of 8 copy 7 and put
        // the terminator at index 7. A pending text gives an empty string.
        const uint32_t n = s ? std::min(count, out->capacity - 1) : 0;
        for (uint32_t i = 0; i < n; ++i) out->buffer[i] = s[i];
        out->buffer[n] = 0;
        break;
    }
    case CTL_TEXTBTN_GET_LENGTH:
        if (d) {
            uint32_t count = 0;
            Displayed(d, &count);
            *reinterpret_cast<uintptr_t*>(l) = count;
        }
        break;
    case CTL_TEXTBTN_SET_COLOUR:
        if (d) {
            d->colour = uint32_t(w);
            Redraw(frame);
        }
        break;
    case CTL_TEXTBTN_SET_FLAGS:
        if (d) {
            ASSERT(w != 0);
            d->drawFlags = *reinterpret_cast<const uint32_t*>(w);
            Redraw(frame);
            FrameUpdateLayout(frame);
        }
        break;
    case CTL_TEXTBTN_SET_HOVER:
        if (d) {
            d->hover = uint32_t(w);
            Redraw(frame);
        }
        break;
    case CTL_TEXTBTN_SET_TINT:
        if (d) {
            d->tint = uint32_t(w);
            // The kept models are recoloured in place, so the text need not be drawn again.
            Tint(d);
        }
        break;
    case CTL_TEXTBTN_SET_ENCODED:
        if (d) {
            ASSERT(w != 0);
            SetEncoded(frame, d, reinterpret_cast<const uint16_t*>(w));
            Redraw(frame);
            FrameUpdateLayout(frame);
        }
        break;
    case CTL_TEXTBTN_SET_LITERAL:
        if (d) {
            const auto* lit = reinterpret_cast<const CtlTextBtnLiteral*>(w);
            ASSERT(lit != nullptr && lit->text != nullptr);
            ArrayTruncate(&d->text, 0);
            // The count may end before the text's own terminator, which lets a caller show a piece
            // of a longer string.
            Append(&d->text, lit->text, std::min(Length(lit->text), lit->maxCount));
            // A zero sourceEnd marks the text as a literal, and a decode still under way for the
            // former text is ignored when it arrives.
            d->sourceEnd = 0;
            d->shown = 0;
            Redraw(frame);
            FrameUpdateLayout(frame);
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

void CtlTextBtnSetText(FrameId frame, const uint16_t* encoded) {
    ASSERT(encoded != nullptr);
    FrameSendMessage(frame, CTL_TEXTBTN_SET_ENCODED, reinterpret_cast<uintptr_t>(encoded), 0);
}

void CtlTextBtnSetLiteral(FrameId frame, const char16_t* text, uint32_t maxCount) {
    ASSERT(text != nullptr);
    const CtlTextBtnLiteral lit{text, maxCount};
    FrameSendMessage(frame, CTL_TEXTBTN_SET_LITERAL, reinterpret_cast<uintptr_t>(&lit), 0);
}

void CtlTextBtnSetDrawFlags(FrameId frame, uint32_t flags) {
    // The message takes a pointer, so the address of the parameter is sent; the handler copies the
    // value before the call returns.
    FrameSendMessage(frame, CTL_TEXTBTN_SET_FLAGS, reinterpret_cast<uintptr_t>(&flags), 0);
}

void CtlTextBtnGetText(FrameId frame, char16_t* buffer, uint32_t capacity) {
    ASSERT(buffer != nullptr);
    // The buffer is emptied before sending, so it holds a valid string even if the frame does not
    // answer the message.
    if (capacity) buffer[0] = 0;
    const CtlTextBtnTextOut out{buffer, capacity};
    FrameSendMessage(frame, CTL_TEXTBTN_GET_TEXT, reinterpret_cast<uintptr_t>(&out), 0);
}

uint32_t CtlTextBtnGetTextLength(FrameId frame) {
    uintptr_t n = 0;
    FrameSendMessage(frame, CTL_TEXTBTN_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&n));
    return uint32_t(n);
}
