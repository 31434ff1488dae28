// The button control.
#include "Engine/Controls/CtlBtn.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextUtil.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"

namespace {

using ctltext::Append;
using ctltext::Length;

// The layer bits are 0x10 for the mark and 0x40 for the text; the paint record's layers word is
// tested against them.
constexpr uint32_t kMarkLayer = 4, kTextLayer = 6;
constexpr uint32_t kMarkBit = 1u << kMarkLayer, kTextBit = 1u << kTextLayer;
constexpr uint32_t kFlashTimer = 0;

// The keys bound at creation by style: {style bit, key, modifier set}.
struct StyleKey {
    uint32_t style, key, mods;
};
constexpr StyleKey kStyleKeys[] = {
    {CTL_BTN_KEYS_DEFAULT, 20, 0}, {CTL_BTN_KEYS_DEFAULT, 105, 0}, {CTL_BTN_KEYS_DEFAULT, 21, 0},
    {CTL_BTN_KEYS_DIALOG, 20, 1},  {CTL_BTN_KEYS_DIALOG, 105, 1},  {CTL_BTN_KEYS_DIALOG, 21, 0},
    {CTL_BTN_KEYS_ALT, 9, 1},
};

// Null before the create message has stored the record and again after the destroy message, which
// is why the handlers test d.
CtlBtnData* Data(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<CtlBtnData*>(*rec->userData) : nullptr;
}
template <class C>
void SetSource(CtlBtnData* d, const C* s) {
    ArrayTruncate(&d->label, 0);
    const uint32_t n = Length(s);
    char16_t* out = ArrayAppend(&d->label, n + 1);
    for (uint32_t i = 0; i < n; ++i) out[i] = char16_t(s[i]);
    out[n] = 0;
    d->sourceEnd = n + 1;
}

// decodedStart tells where the visible text begins: negative while a decode is awaited, 0 when the
// source itself is shown, otherwise the index behind the source. An empty text also gives null, so
// callers have one test for "no label".
const char16_t* Displayed(const CtlBtnData* d, uint32_t* count) {
    *count = 0;
    if (d->decodedStart < 0 || uint32_t(d->decodedStart) >= d->label.count) return nullptr;
    const char16_t* s = d->label.data + d->decodedStart;
    *count = Length(s);
    return *count ? s : nullptr;
}

// The key of the character after the first '_' of the displayed label:
// an ASCII letter (upper-cased) or digit; 0 for none.
uint32_t ShortcutOf(const CtlBtnData* d) {
    uint32_t count = 0;
    const char16_t* s = Displayed(d, &count);
    if (!s) return 0;
    // Stops one short of the end so that s[i + 1] exists; a trailing '_' names no key.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (s[i] != u'_') continue;
        char16_t c = s[i + 1];
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c;
        // Only the first '_' counts: "Save _as" gives 'A', while "_ _X" gives 0 because a space
        // follows the first one.
        return 0;
    }
    return 0;
}

// Call it after the label has changed. The key is kept in d->shortcut so that the unbinding can
// name it even when the label is already another one.
void BindShortcut(FrameId frame, CtlBtnData* d) {
    d->shortcut = ShortcutOf(d);
    if (!d->shortcut) return;
    FrameBindKey(frame, d->shortcut, 0);
    FrameBindKey(frame, d->shortcut, 3);
}

// Must run before the next BindShortcut, which overwrites d->shortcut; the old key would otherwise
// stay bound. The two modifier sets must match those bound above.
void UnbindShortcut(FrameId frame, CtlBtnData* d) {
    if (!d->shortcut) return;
    FrameUnbindKey(frame, d->shortcut, 0);
    FrameUnbindKey(frame, d->shortcut, 3);
    d->shortcut = 0;
}

bool IsBoundKey(uint32_t style, const CtlBtnData* d, uint32_t key) {
    // A shortcut of 0 means none, so key 0 must not match it.
    if (key != 0 && key == d->shortcut) return true;
    for (const StyleKey& k : kStyleKeys)
        if ((style & k.style) && k.key == key) return true;
    return false;
}

bool HasMark(uint32_t style) {
    return (style & (CTL_BTN_CHECKBOX | CTL_BTN_RADIO)) && !(style & CTL_BTN_NO_MARK);
}

// The values start at zero, so a metrics message that nobody answers means no mark size and no
// gap. The message runs handlers, so a caller that goes on using the frame has to consider that it
// may be gone.
CtlBtnMetrics Metrics(FrameId frame) {
    CtlBtnMetrics m{0, 0, 0};
    FrameSendMessage(frame, CTL_BTN_METRICS, reinterpret_cast<uintptr_t>(&m), 0);
    return m;
}

// The least width as a multiple of the height: a label 20 high with 0x200000 is at least 90 wide.
// 0 sets no minimum.
float WidthFactor(uint32_t style) {
    switch (style & CTL_BTN_WIDTH_MASK) {
    case 0x100000: return 3.0f;
    case 0x200000: return 4.5f;
    case 0x300000: return 6.0f;
    default: return 0.0f;
    }
}

bool IsButton(FrameId f) { return FrameHasHandler(f, CtlBtnProc); }

// Unchecks the other radio buttons of the frame's group among its siblings.
void UncheckGroup(FrameId frame) {
    const FrameId parent = FrameGetParent(frame);
    if (!parent) return;
    auto uncheck = [](FrameId f) {
        if (FrameTestStyle(f, CTL_BTN_RADIO)) CtlSet71(f, 0);
    };
    if (!FrameTestStyle(frame, CTL_BTN_GROUP)) {
        for (FrameId s = FrameEnumChild(parent, FRAME_REL_PREV, frame); s; s = FrameEnumChild(parent, FRAME_REL_PREV, s)) {
            if (!IsButton(s)) continue;
            uncheck(s);
            if (FrameTestStyle(s, CTL_BTN_GROUP)) break;
        }
    }
    for (FrameId s = FrameEnumChild(parent, FRAME_REL_NEXT, frame); s; s = FrameEnumChild(parent, FRAME_REL_NEXT, s)) {
        if (!IsButton(s) || FrameTestStyle(s, CTL_BTN_GROUP)) break;
        uncheck(s);
    }
}

// Every way of pressing the button ends here. A checkbox toggles and tells the parent 7 (checked)
// or 8 (unchecked); a radio button can only be switched on and sends 7 even if it was on already.
// All kinds then send the first user notification. The parent may destroy the frame during any of
// these, which frees d, so callers test FrameIsValid before using either again.
void Activate(FrameId frame, CtlBtnData* d, uint32_t style) {
    if (!FrameIsVisible(frame)) return;
    if (style & CTL_BTN_CHECKBOX) {
        d->state ^= CtlBtnData::CHECKED;
        FrameInvalidate(frame);
        FrameNotifyParent(frame, (d->state & CtlBtnData::CHECKED) ? 7 : 8, 0, 0);
    } else if (style & CTL_BTN_RADIO) {
        d->state |= CtlBtnData::CHECKED;
        FrameInvalidate(frame);
        FrameNotifyParent(frame, 7, 0, 0);
        if (!FrameIsValid(frame)) return;
        // Runs after the parent has heard 7, so during that notification the previously checked
        // button of the group still counts as checked.
        UncheckGroup(frame);
    }
    if (FrameIsValid(frame)) FrameNotifyParent(frame, FRAME_NOTIFY_FIRST_USER, 0, 0);
}

void SetPressed(FrameId frame, CtlBtnData* d, bool pressed) {
    const uint32_t before = d->state;
    if (pressed) d->state |= CtlBtnData::PRESSED;
    else d->state &= ~CtlBtnData::PRESSED;
    // Mouse moves call this over and over during a drag; only a real change causes a repaint.
    if (before != d->state) FrameInvalidate(frame);
}

void AddSolid(FrameId frame, const FrameRect& r, uint32_t argb, uint32_t layer) {
    HGrMaterial material = GrBuildColorMaterial(argb, 0x3E0, 0);
    FrameAddImage(frame, r, material, {1, 1}, {0, 0}, layer, nullptr);
    HandleClose(material);
}

void Content(FrameId frame, CtlBtnData* d, uint32_t style, const FrameContentRecord* c) {
    const CtlBtnMetrics m = Metrics(frame);
    if (!FrameIsValid(frame)) return;
    const bool mark = HasMark(style);
    const float w = c->width, h = c->height;
    float markW = 0, markH = 0;
    // An image takes the place of the check mark and its cell size decides the space, even where
    // the style asks for a mark.
    if (d->image) {
        const FrameSize cs = FrameImageListGetCellSize(d->image);
        markW = cs.width;
        markH = cs.height;
    } else if (mark) {
        markW = m.markWidth;
        markH = m.markHeight;
    }
    // Centred vertically at the left edge: a mark 16 high in a height of 30 spans 7 to 23.
    const FrameRect markRect{0, (h - markH) / 2, markW, (h + markH) / 2};
    if (c->layers & kMarkBit) {
        if (d->image) FrameAddImageListCell(frame, markRect, d->image, d->cell, kMarkLayer, nullptr);
        else if (mark) FramePaint(frame, markRect, CTL_BTN_ELEMENT_MARK, nullptr);
    }
    uint32_t count = 0;
    const char16_t* s = Displayed(d, &count);
    if (s && (c->layers & kTextBit) && FrameIsValid(frame)) {
        // Only a mark style moves the text to the right. With an image and no mark style, the text
        // area is the full width and overlaps the image.
        const float left = mark ? markW + m.gap : 0;
        // The flash phase travels with the text message as the caller's value, and the
        // CTL_BTN_TEXT_DRAW handler decides there whether to draw.
        const uintptr_t flags = (d->state & CtlBtnData::FLASH) ? CTL_BTN_DRAW_FLASH_OFF : 0;
        FrameSendTextDraw(frame, CTL_BTN_TEXT_DRAW, s, count, {left, 0, w, h}, mark ? 4 : 5, 0, flags, nullptr,
                          nullptr);
    }
}

// The size comes from the text, else from the image cell, else from a square of the font height,
// so an empty button keeps a size while its label is being decoded.
void Measure(FrameId frame, CtlBtnData* d, uint32_t style, FrameSizeQuery* q) {
    const bool mark = HasMark(style);
    const CtlBtnMetrics m = Metrics(frame);
    FrameSize s{0, 0};
    uint32_t count = 0;
    if (const char16_t* text = Displayed(d, &count)) {
        s = FrameMeasureText(frame, text, count, {0, 0, q->availWidth, q->availHeight}, mark ? 0 : 16, -1, 0, nullptr);
    } else if (d->image) {
        s = FrameImageListGetCellSize(d->image);
    } else {
        const float fh = FrameGetFontHeight(frame);
        s = {fh, fh};
    }
    // The minimum is applied before the mark is added. A text of 30 by 16 with factor 3 becomes 48
    // wide; a mark of 16 and a gap of 4 then make it 68.
    s.width = std::max(s.width, s.height * WidthFactor(style));
    if (mark) {
        s.width += m.markWidth + m.gap;
        s.height = std::max(s.height, m.markHeight);
    }
    q->answer[0] = s.width;
    q->answer[1] = s.height;
}

// Sends the kept source through decoding again. It works from a copy in the 16-bit type the
// decoder takes, independent of the label buffer that the decoded-text handler cuts and extends.
void Decode(FrameId frame, CtlBtnData* d) {
    Array<uint16_t> encoded{128};
    uint16_t* e = ArrayAppend(&encoded, d->sourceEnd);
    for (uint32_t i = 0; i < d->sourceEnd; ++i) e[i] = uint16_t(d->label.data[i]);
    FrameDecodeText(frame, encoded.data, 0);
}

}  // namespace

// A case that breaks hands the message on to the next handler; one that returns 0 ends it here.
// After anything that may have destroyed the frame, the case returns at once, as neither d nor the
// record's user data may be used then.
uint32_t CtlBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    const uint32_t style = rec->style;
    CtlBtnData* d = Data(rec);
    switch (rec->msg) {
    case FRAME_MSG_PAINT_LAYER: {
        if (!d) break;
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        const FrameRect r{p->left, p->bottom, p->right, p->top};
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            // No skin drew the face: a plain inset rectangle by state.
            const uint32_t argb = (d->state & (CtlBtnData::CHECKED | CtlBtnData::PRESSED)) ? 0xFF8080FFu
                                  : FrameIsMouseOver(frame)                                   ? 0xFF808080u
                                                                                              : 0xFF404040u;
            FrameRect in = r;
            FrameRectTrim(0x1 | 0x4 | 0x8 | 0x10, &in, 1);
            AddSolid(frame, in, argb, 0);
            return 0;
        }
        if (p->layer == CTL_BTN_ELEMENT_MARK) {
            // No skin drew the check mark: a filled square when checked.
            FrameRect in = r;
            FrameRectTrim(0x1 | 0x4 | 0x8 | 0x10, &in, 1);
            AddSolid(frame, in, (d->state & CtlBtnData::CHECKED) ? 0xFF8080FFu : 0xFF404040u, kMarkLayer);
            return 0;
        }
        break;
    }
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT:
        if (d) Content(frame, d, style, reinterpret_cast<const FrameContentRecord*>(w));
        if (!FrameIsValid(frame)) return 0;
        break;
    case FRAME_MSG_CREATE: {
        // A second creation would overwrite the pointer and lose the first record.
        ASSERT(rec->userData && *rec->userData == 0);
        d = new CtlBtnData;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        if (const auto* encoded = reinterpret_cast<const uint16_t*>(w)) {
            // The source is stored before the decode is requested, because the decoded-text
            // handler drops an answer while sourceEnd is 0.
            SetSource(d, encoded);
            FrameDecodeText(frame, encoded, 0);
        }
        // Without this registration the button would not hear of a font change and would not
        // decode its label again.
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        for (const StyleKey& k : kStyleKeys)
            if (style & k.style) FrameBindKey(frame, k.key, k.mods);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (d) {
            if (d->image) HandleClose(d->image);
            delete d;
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_VISIBILITY:
    case FRAME_MSG_FOCUS:
    case FRAME_MSG_ENABLED:
    case FRAME_MSG_HOVER:
        if (d) FrameInvalidate(frame);
        break;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 4;
        return 0;
    }
    case FRAME_MSG_KEY_DOWN: {
        // Message 30 also brings unbound keys to the focused frame (Tab
        // among them); only the button's own keys activate it.
        const auto* key = reinterpret_cast<const FrameKeyRecord*>(w);
        if (d && IsBoundKey(style, d, key->code)) {
            Activate(frame, d, style);
            if (!FrameIsValid(frame)) return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!d || m->button != FRAME_BUTTON_LEFT || !FrameIsVisible(frame)) break;
        // Tracking lasts until the left button is released, so dragging off the button lifts it
        // and dragging back presses it again.
        d->tracking = true;
        SetPressed(frame, d, true);
        // This style acts on the way down, and the mouse-up case leaves it out, so one click
        // activates once.
        if (style & CTL_BTN_PRESS) {
            Activate(frame, d, style);
            if (!FrameIsValid(frame)) return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (d && d->tracking) SetPressed(frame, d, m->over != 0);
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!d || m->button != FRAME_BUTTON_LEFT) break;
        // Read before the state is cleared. If the pointer has left the button, the move case has
        // already lifted it, and the release activates nothing.
        const bool wasPressed = (d->state & CtlBtnData::PRESSED) != 0;
        d->tracking = false;
        if (!wasPressed) break;
        SetPressed(frame, d, false);
        if (m->over && !(style & CTL_BTN_PRESS)) {
            Activate(frame, d, style);
            if (!FrameIsValid(frame)) return 0;
        }
        break;
    }
    case FRAME_MSG_SIZE_QUERY:
        if (d) Measure(frame, d, style, reinterpret_cast<FrameSizeQuery*>(w));
        break;
    case FRAME_MSG_TEXT_STYLE:
        // 0x50 is kMarkBit | kTextBit, so both layers are redrawn.
        FrameInvalidateLayers(frame, 0x50);
        FrameUpdateLayout(frame);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        // A decode that ends after a literal label replaced the source is stale.
        if (!d || d->decodedStart == 0 || d->sourceEnd == 0) break;
        const auto* r = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        UnbindShortcut(frame, d);
        // Cuts off an earlier decoded text so that repeated answers do not pile up. With a
        // sourceEnd of 6, the new text always starts at index 6.
        ArrayTruncate(&d->label, d->sourceEnd);
        d->decodedStart = int32_t(d->label.count);
        // A null text is stored as an empty one: Displayed then returns null and no shortcut is
        // bound.
        const char16_t* t = r->text ? r->text : u"";
        const uint32_t n = Length(t);
        char16_t* out = ArrayAppend(&d->label, n + 1);
        for (uint32_t i = 0; i < n; ++i) out[i] = t[i];
        out[n] = 0;
        FrameInvalidateLayers(frame, kTextBit);
        FrameUpdateLayout(frame);
        BindShortcut(frame, d);
        break;
    }
    case FRAME_MSG_TIMER: {
        const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
        // The period is 0 when no flashing is on, so a timer message that still arrives after the
        // end changes nothing.
        if (!d || t->timerId != kFlashTimer || d->flashPeriod == 0) break;
        d->state ^= CtlBtnData::FLASH;
        // Armed again for each phase, which is also how a changed period takes effect.
        FrameSetTimer(frame, kFlashTimer, d->flashPeriod);
        FrameInvalidateLayers(frame, kTextBit);
        break;
    }
    case FRAME_MSG_FONT_SET:
        // Only a decoded label depends on decoding; a literal one (decodedStart 0) or a missing
        // one is left alone.
        if (!d || d->sourceEnd == 0 || d->decodedStart == 0) break;
        UnbindShortcut(frame, d);
        ArrayTruncate(&d->label, d->sourceEnd);
        // Hides the label and unlocks the decoded-text handler until the new answer arrives.
        d->decodedStart = -1;
        Decode(frame, d);
        break;
    case CTL_BTN_ACTIVATE:
        // Ignored while the mouse holds the button down, whose release will activate it anyway.
        if (d && !(d->state & CtlBtnData::PRESSED)) {
            Activate(frame, d, style);
            if (!FrameIsValid(frame)) return 0;
        }
        break;
    case CTL_BTN_SET_CHECKED:
        if (d) {
            const uint32_t before = d->state;
            d->state = w ? (d->state | CtlBtnData::CHECKED) : (d->state & ~CtlBtnData::CHECKED);
            if (before != d->state) FrameInvalidate(frame);
        }
        break;
    case CTL_BTN_GET_CHECKED:
        // Gives the raw flag bit, not 1, so test it only for zero or nonzero; the pressed query
        // below does give 0 or 1.
        if (d) *reinterpret_cast<uintptr_t*>(l) = d->state & CtlBtnData::CHECKED;
        break;
    case CTL_BTN_GET_PRESSED:
        if (d) *reinterpret_cast<uintptr_t*>(l) = (d->state & CtlBtnData::PRESSED) ? 1 : 0;
        break;
    case CTL_BTN_SET_CELL:
        if (d) {
            d->cell = uint32_t(w);
            FrameInvalidateLayers(frame, kMarkBit);
        }
        break;
    case CTL_BTN_SET_IMAGE:
        if (d) {
            HFrameImageList next = reinterpret_cast<HFrameImageList>(w);
            // Duplicated before the old handle is closed, because both may be the same image list
            // and closing first could drop its last reference. The button owns the duplicate and
            // the caller keeps its own handle. Null removes the image.
            if (next) next = HandleDuplicate(next);
            if (d->image) HandleClose(d->image);
            d->image = next;
            FrameInvalidateLayers(frame, kMarkBit);
            FrameUpdateLayout(frame);
        }
        break;
    case CTL_BTN_SET_ENCODED:
        if (d && w) {
            UnbindShortcut(frame, d);
            SetSource(d, reinterpret_cast<const uint16_t*>(w));
            // Set before the decode is requested: after a literal label decodedStart is 0, and the
            // answer would be dropped as stale.
            d->decodedStart = -1;
            FrameDecodeText(frame, reinterpret_cast<const uint16_t*>(w), 0);
        }
        break;
    case CTL_BTN_SET_FLASH: {
        if (!d) break;
        const auto* period = reinterpret_cast<const float*>(w);
        // Starting flips the phase at once, so the label disappears immediately and not one period
        // later.
        if (period && d->flashPeriod == 0) {
            d->flashPeriod = *period;
            d->state ^= CtlBtnData::FLASH;
            FrameSetTimer(frame, kFlashTimer, d->flashPeriod);
        } else if (!period && d->flashPeriod != 0) {
            // Flashing ends with the label shown, whichever phase it was in.
            d->state &= ~CtlBtnData::FLASH;
            FrameKillTimer(frame, kFlashTimer);
            d->flashPeriod = 0;
        } else if (period) {
            // Already flashing: the phase and the running timer stay, and the new period counts
            // from the next timer message.
            d->flashPeriod = *period;
        }
        FrameInvalidateLayers(frame, kTextBit);
        break;
    }
    case CTL_BTN_SET_LITERAL:
        if (d && w) {
            UnbindShortcut(frame, d);
            SetSource(d, reinterpret_cast<const char16_t*>(w));
            // 0 shows the source itself and also marks any decode still under way as stale, so
            // that it cannot replace this label.
            d->decodedStart = 0;
            FrameInvalidateLayers(frame, kTextBit);
            FrameUpdateLayout(frame);
            BindShortcut(frame, d);
        }
        break;
    case CTL_BTN_TEXT_DRAW: {
        if (!d) break;
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        // In the off phase nothing is added to the text layer, while the label and its measured
        // size stay, so the layout does not jump.
        if (r->callerValue & CTL_BTN_DRAW_FLASH_OFF) return 0;
        // The disabled colour wins over the mouse-over colour, and a disabled parent is enough to
        // cause it.
        const uint32_t colour = !FrameIsEnabledInTree(frame) ? 0xFF808080u
                                : FrameIsMouseOver(frame)     ? 0xFFFFFFFFu
                                                              : 0xFFDCDCDCu;
        FrameAddText(frame, r->text, r->count, r->rect, r->layoutFlags, -1, r->fontFlags, colour, r->results,
                     r->models, kTextLayer);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// For a class built on the button: called with its class query record, it puts CtlBtnProc beneath
// that class's own handler.
void CtlBtnSetChrome(FrameClassInfo* info) { *info->baseProc = CtlBtnProc; }

// Null leaves the current label in place, as the message handler ignores it. The label stays
// hidden until the decoded text arrives.
void CtlBtnSetText(FrameId frame, const uint16_t* encoded) {
    FrameSendMessage(frame, CTL_BTN_SET_ENCODED, reinterpret_cast<uintptr_t>(encoded), 0);
}

// The text is shown as it is, without decoding, and a '_' before a letter or digit binds that key
// at once.
void CtlBtnSetLiteral(FrameId frame, const char16_t* label) {
    ASSERT(label != nullptr);
    FrameSendMessage(frame, CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(label), 0);
}
