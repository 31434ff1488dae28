// The markup text control: its object, its messages and the four modes of the
// markup engine (drawing, placing, measuring, collecting).
#include "Engine/Controls/CtlTextMl.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Engine/Controls/CtlTextMlMarkup.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"

using namespace CtlTextMl;

namespace {

constexpr uint32_t CONTENT_LAYER_TEXT = 6;
// The bit of layer 6, 1 << 6; painting is skipped when the record does not ask for that layer.
constexpr uint32_t CONTENT_LAYER_MASK = 0x40;

// The text array holds the source with its terminator, then the decoded markup with its own from
// decodedStart on; -1 means that none is there yet. A nonzero filter lets the parent edit each
// decoded text before it is laid out. The object owns the link texts and the material handles, and
// both must be released before it is deleted.
struct CtlTextMlData {
    Array<char16_t>       text{128};
    int32_t               decodedStart = -1;
    uint32_t              filter       = 0;
    FrameId               frame        = 0;
    MarkupStyle           base{0, 0xFF64BEEBu, 256, 0xFF78D2FFu, 0, 0, 0xFFFFFFFFu, 0, 0};
    Array<MarkupLinkRun>  links{32};
    Array<HandleRecord*>  materials{64};
};

// Reads through the slot without a test, so the record must have one; CtlTextMlProc calls it only
// for messages that carry a frame.
CtlTextMlData* DataOf(FrameMsgRecord* rec) { return reinterpret_cast<CtlTextMlData*>(*rec->userData); }

// Slots may be null, since an image file that gave no material still takes its place in the array.
void ReleaseMaterials(CtlTextMlData* d) {
    for (HandleRecord* m : d->materials)
        if (m) HandleClose(m);
    ArrayAdjustSize(&d->materials, 0, 0);
}
void ReleaseLinks(CtlTextMlData* d) {
    for (MarkupLinkRun& r : d->links) MemFree(r.text);
    ArrayAdjustSize(&d->links, 0, 0);
}

// Replaces source and decoded text together and asks for the decode. Until the answer comes,
// painting adds nothing and the size query answers 0 by 0.
void SetText(CtlTextMlData* d, const uint16_t* encoded) {
    uint32_t n = 0;
    while (encoded[n]) ++n;
    ArrayAdjustSizeChunked(&d->text, n + 1, n + 1);
    for (uint32_t i = 0; i <= n; ++i) d->text[i] = char16_t(encoded[i]);
    d->decodedStart = -1;
    FrameDecodeText(d->frame, encoded, 0);
}

// Drops the decoded part and asks for decoding of the source again.
void Redecode(CtlTextMlData* d, uint32_t option) {
    // With a source of 12 units, terminator included, decodedStart is 12 and the cut leaves just
    // those 12. While a decode is pending the array holds the source alone and needs no cut.
    if (d->decodedStart > 0) ArrayTruncate(&d->text, uint32_t(d->decodedStart));
    d->decodedStart = -1;
    Array<uint16_t> source(128);
    uint16_t* out = ArrayAppend(&source, d->text.count);
    for (uint32_t i = 0; i < d->text.count; ++i) out[i] = uint16_t(d->text[i]);
    FrameDecodeText(d->frame, source.data, option);
}

// Layout places the link buttons and images as child frames while painting draws the plain text,
// so a changed text needs both.
void Relayout(FrameId frame) {
    FrameInvalidateLayout(frame);
    FrameUpdateLayout(frame);
    FrameInvalidate(frame);
}

// Passed through the markup engine as its user value, so that the callbacks know which control
// they serve and what this pass is for.
struct ModeCtx {
    CtlTextMlData* d;
    uint32_t       frameStyle;
    int            mode;  // 0 draw, 1 place, 2 measure, 3 collect
};

// Called by the markup engine for each run of text in one style. It draws or measures the run from
// the pen position, then reports where the pen ended, the bounds and how many characters were
// consumed, from which the engine goes on. Links are not drawn here: when placing, they become
// child buttons, which draw themselves.
void LayoutRun(const MarkupStyle& style, const FrameRect& rect, FramePoint* pen, FrameRect* box, uint32_t* count,
               const char16_t* text, uintptr_t user) {
    ModeCtx* c = reinterpret_cast<ModeCtx*>(user);
    const bool reportLinks = c->frameStyle & CTL_TEXTML_STYLE_REPORT_LINKS;
    if (c->mode == 3 || (style.linkFlag && reportLinks)) {
        // Link runs of a reporting control take no room; collecting only records them.
        if (c->mode == 3 && style.linkFlag) {
            // The run is a piece of the decoded text with no terminator of its own, so the copy
            // gets one. It belongs to the links array and is freed by ReleaseLinks.
            char16_t* copy = static_cast<char16_t*>(MemAlloc((*count + 1) * sizeof(char16_t), 0, __FILE__, __LINE__));
            std::memcpy(copy, text, *count * sizeof(char16_t));
            copy[*count] = 0;
            ArrayAdd(&c->d->links, MarkupLinkRun{style.linkValue, copy});
        }
        *box = {};
        return;
    }
    const uint32_t flags = (c->frameStyle & CTL_TEXTML_STYLE_TEXT_OPTION) ? uint32_t(FRAME_TEXT_SINGLE) : 0u;
    const int32_t  textStyle = int32_t(style.textStyle);
    Array<FrameTextLine> lines(8);
    // The run starts at the pen, which need not be at the left edge: a run may follow another on
    // the same line.
    FrameTextResults r{FRAME_RESULT_BOUNDS | FRAME_RESULT_CONSUMED | FRAME_RESULT_CONTINUE, {}, 0, nullptr, *pen};
    const bool placeLink = c->mode == 1 && style.linkFlag;
    if (placeLink) {
        // The lines are requested only when placing a link, because each line of a wrapped link
        // needs its own button.
        r.flags |= FRAME_RESULT_LINES;
        r.lines = &lines;
    }
    // A link run in the drawing pass is just measured, so the pen still moves past it and the text
    // behind it lands where the placing pass left room.
    if (c->mode == 0 && !style.linkFlag)
        FrameAddText(c->d->frame, text, *count, rect, flags, textStyle, style.textFlags, style.textColour, &r,
                     nullptr, CONTENT_LAYER_TEXT);
    else
        FrameMeasureText(c->d->frame, text, *count, rect, flags, textStyle, style.textFlags, &r);
    *pen   = r.continuation;
    *box   = r.bounds;
    *count = r.consumed < *count ? r.consumed : *count;
    if (!placeLink) return;
    const uint32_t btnStyle = (c->frameStyle & CTL_TEXTML_STYLE_LINK_BUTTON) ? 0x2000 : 0;
    for (const FrameTextLine& l : lines) {
        // A link broken over two lines gives two buttons with id 2 and the same link value. The id
        // tells FRAME_MSG_NOTIFY and message 71 that the child is a link text.
        const FrameId b = FrameCreate(c->d->frame, btnStyle, 2, CtlTextBtnProc, 0, nullptr);
        if (!b) continue;
        FrameSetUserData(b, style.linkValue);
        // The line's text runs on into the rest of the string, so the drawn count is what cuts it
        // at the end of the line.
        const CtlTextBtnLiteral literal{l.text, l.drawn};
        FrameSendMessage(b, CTL_TEXTBTN_SET_LITERAL, reinterpret_cast<uintptr_t>(&literal), 0);
        FrameSendMessage(b, CTL_TEXTBTN_SET_COLOUR, style.linkColour, 0);
        FrameSendMessage(b, CTL_TEXTBTN_SET_HOVER, style.linkHoverColour, 0);
        const uint32_t drawFlags = style.linkStyle;
        FrameSendMessage(b, CTL_TEXTBTN_SET_FLAGS, reinterpret_cast<uintptr_t>(&drawFlags), 0);
        // The rectangle's top is above its bottom in value, so the position is the lower left
        // corner: left 10, right 60, bottom 20, top 34 give position (10, 20) and size 50 by 14.
        FrameSetRect(b, {l.rect.left, l.rect.bottom}, {l.rect.right - l.rect.left, l.rect.top - l.rect.bottom});
    }
}

// Given to the engine when drawing and measuring, where images need no work here: their frames
// come from the placing pass.
void NoImage(const MarkupStyle&, HandleRecord*, FramePoint, FrameSize, const float*, const float*, const float*,
             uintptr_t) {}

// Makes a child frame for an image of the markup. Images inside a link get id 1 and the link
// value, so that their notifications can be passed on as link clicks; others get id 0.
void PlaceImage(const MarkupStyle& style, HandleRecord* material, FramePoint pos, FrameSize size,
                const float artSize[2], const float viewPos[2], const float viewSize[2], uintptr_t user) {
    ModeCtx* c = reinterpret_cast<ModeCtx*>(user);
    const bool link = style.linkFlag != 0;
    const FrameId img = FrameCreate(c->d->frame, 0, link ? 1 : 0, CtlImgProc, 0, nullptr);
    if (!img) return;
    if (link) {
        FrameSetMouseMask(img, 17, 0);
        FrameSetUserData(img, style.linkValue);
    } else {
        FrameSetMouseMask(img, 0, 0xFFFFFFFFu);
    }
    // The visible part is passed as a fraction of the whole picture: a 128 by 64 part at (64, 32)
    // of a 256 by 128 picture gives scale (0.5, 0.5) and offset (0.25, 0.25).
    CtlImgSetImage(img, material, size, {viewSize[0] / artSize[0], viewSize[1] / artSize[1]},
                   {viewPos[0] / artSize[0], viewPos[1] / artSize[1]});
    FrameSetRect(img, pos, size);
}

// Valid only when decodedStart is not negative, and only until the text array next changes, since
// growing it may move the characters.
const char16_t* Decoded(CtlTextMlData* d) { return d->text.data + d->decodedStart; }

// Runs the engine once over the decoded text. All passes share the same base style, font height
// and callback, so the places left for links when drawing match those where the buttons were put.
// Callers must have checked that a decoded text exists.
void RunMode(CtlTextMlData* d, uint32_t frameStyle, int mode, FrameRect rect, FrameRect* out) {
    ModeCtx ctx{d, frameStyle, mode};
    MarkupInput in{};
    in.base          = &d->base;
    in.rect          = rect;
    in.fontHeight    = FrameGetFontHeight(d->frame);
    in.outRect       = out;
    in.text          = Decoded(d);
    in.materials     = d->materials.data;
    in.materialCount = d->materials.count;
    // Collecting wants just the links, so it gives the engine no image callback at all.
    in.image         = mode == 1 ? PlaceImage : mode == 3 ? nullptr : NoImage;
    in.textProc      = LayoutRun;
    in.user          = reinterpret_cast<uintptr_t>(&ctx);
    Markup(in);
}

// Stores a finished decode behind the source, lets the parent edit it if a filter is set, lays out
// again and then reports. Each notification may destroy the control, so the frame is checked
// before d is used again.
void OnDecoded(FrameMsgRecord* rec, CtlTextMlData* d, const FrameDecodedTextRecord* r) {
    const FrameId frame = rec->frame;
    if (d->decodedStart >= 0) ArrayTruncate(&d->text, uint32_t(d->decodedStart));
    const uint32_t start = d->text.count;
    const uint32_t n     = r->text ? StrLen(r->text) : 0;
    char16_t* out = ArrayAppend(&d->text, n + 1);
    if (n) std::memcpy(out, r->text, n * sizeof(char16_t));
    out[n]          = 0;
    d->decodedStart = int32_t(start);
    if (d->filter) {
        // The parent edits a copy, which it may lengthen or shorten freely without touching the
        // control's own array.
        Array<char16_t> copy(128);
        char16_t* c = ArrayAppend(&copy, n + 1);
        std::memcpy(c, Decoded(d), (n + 1) * sizeof(char16_t));
        FrameNotifyParent(frame, 8, 0, reinterpret_cast<uintptr_t>(&copy));
        if (!FrameIsValid(frame)) return;
        ArrayTruncate(&d->text, start);
        // The edited text ends at its first terminator or at the end of the array, so a parent
        // that returns it unterminated or empty is handled. It replaces the first version at the
        // same start index.
        uint32_t m = 0;
        while (m < copy.count && copy.data[m]) ++m;
        char16_t* o = ArrayAppend(&d->text, m + 1);
        if (m) std::memcpy(o, copy.data, m * sizeof(char16_t));
        o[m] = 0;
    }
    Relayout(frame);
    FrameNotifyParent(frame, CTL_TEXTML_NOTIFY_DECODED, r->cookie, 0);
    if (!FrameIsValid(frame) || !FrameTestStyle(frame, CTL_TEXTML_STYLE_REPORT_LINKS)) return;
    ReleaseLinks(d);
    // Nothing is measured or placed when collecting, so the rectangle is simply made very large.
    RunMode(d, rec->style, 3, {0, 0, 1e9f, 1e9f}, nullptr);
    // The parent is lent the array: it stays the control's and is released at the next collection
    // or with the control, so a parent that needs the links longer has to copy them.
    const CtlTextMlLinks links{d->links.count ? d->links.data : nullptr, d->links.count};
    FrameNotifyParent(frame, 6, 0, reinterpret_cast<uintptr_t>(&links));
}

void CopyOut(Array<char16_t>* out, const char16_t* text, uint32_t n) {
    ArrayAdjustSizeChunked(out, n + 1, n + 1);
    if (n) std::memcpy(out->data, text, n * sizeof(char16_t));
    out->data[n] = 0;
}

// An unchanged value costs no layout. Colours take this path too, because link buttons receive
// theirs when the placing pass creates them; repainting alone would leave the old ones.
void SetBase(FrameId frame, uint32_t* slot, uint32_t value) {
    if (*slot == value) return;
    *slot = value;
    FrameInvalidateLayout(frame);
    FrameUpdateLayout(frame);
    FrameInvalidate(frame);
}

}  // namespace

uint32_t CtlTextMlProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    CtlTextMlData* d = rec->frame ? DataOf(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (info && info->baseProc && !*info->baseProc) *info->baseProc = CtlDefProc;
        break;
    }
    case FRAME_MSG_PROC_FIRST_USE: MarkupStartup(); break;
    case FRAME_MSG_CREATE: {
        d        = new CtlTextMlData;
        d->frame = rec->frame;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        // The create parameter points to a pointer to the encoded text, unlike that of the text
        // button, which is the text itself. d->frame is set before this because SetText asks for
        // the decode in its name.
        const uint16_t* encoded = wparam ? *reinterpret_cast<const uint16_t* const*>(wparam) : nullptr;
        if (encoded) SetText(d, encoded);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_FONT_SET);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (d) {
            ReleaseMaterials(d);
            ReleaseLinks(d);
            delete d;
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (d && d->decodedStart >= 0 && c && (c->layers & CONTENT_LAYER_MASK))
            RunMode(d, rec->style, 0, {0, 0, c->width, c->height}, nullptr);
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Link images report with code 7 and link buttons with code 6; either becomes notification
        // 7 with the link value. A button's hover, code 7 from id 2, matches neither pair and is
        // not forwarded.
        if (n && ((n->childId == 1 && n->code == 7) || (n->childId == 2 && n->code == 6)))
            FrameNotifyParent(rec->frame, 7, FrameGetUserData(n->frame), n->lparam);
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        // Children of the last layout go first, even when no text can be placed, as the placing
        // pass creates all of them anew and would otherwise double them.
        FrameDestroyChildren(rec->frame);
        const auto* c = reinterpret_cast<const FrameClientInfo*>(wparam);
        if (d && d->decodedStart >= 0 && c) RunMode(d, rec->style, 1, {0, 0, c->width, c->height}, nullptr);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        if (!q || !q->answer) break;
        // Zero is answered in advance, so a pending text takes no room instead of leaving the
        // answer unset.
        q->answer[0] = q->answer[1] = 0;
        if (!d || d->decodedStart < 0) break;
        FrameRect out{};
        RunMode(d, rec->style, 2, {0, 0, q->availWidth, q->availHeight}, &out);
        ASSERT(out.right >= out.left && out.top >= out.bottom);
        q->answer[0] = out.right - out.left;
        q->answer[1] = out.top - out.bottom;
        break;
    }
    case FRAME_MSG_TEXT_STYLE: Relayout(rec->frame); break;
    case FRAME_MSG_TEXT_DECODED:
        if (d && wparam) OnDecoded(rec, d, reinterpret_cast<const FrameDecodedTextRecord*>(wparam));
        break;
    case FRAME_MSG_FONT_SET: {
        const auto* f = reinterpret_cast<const FrameFontSetRecord*>(wparam);
        if (d && d->text.count && d->decodedStart != 0) Redecode(d, f ? f->flagBit1 : 0);
        break;
    }
    case 70:
        // Sends the text through the parent's filter again by decoding it once more. A decode
        // already pending will pass the filter anyway, so nothing is done then.
        if (d && d->filter && d->decodedStart >= 0) Redecode(d, 0);
        break;
    case 71: {
        const auto* q = reinterpret_cast<const CtlTextMlLinkQuery*>(wparam);
        auto* buffer  = reinterpret_cast<char16_t*>(lparam);
        if (!q || !buffer || !q->bufferSize) break;
        uint32_t used = 0;
        buffer[0] = 0;
        // Joins the pieces of a link that was wrapped over several buttons, with nothing put
        // between them. Each piece is terminated and the next overwrites that terminator. With
        // room for 8, "Open" leaves 4 places, so "door" adds "doo" and the terminator.
        for (FrameId c = FrameEnumChild(rec->frame, FRAME_REL_FIRST, 0); c && used + 1 < q->bufferSize;
             c = FrameEnumChild(rec->frame, FRAME_REL_NEXT, c)) {
            if (FrameGetChildId(c) != 2 || FrameGetUserData(c) != q->linkValue) continue;
            CtlTextBtnGetText(c, buffer + used, q->bufferSize - used);
            used += StrLen(buffer + used);
        }
        break;
    }
    case 72: {
        auto* out = reinterpret_cast<Array<char16_t>*>(lparam);
        if (!d || !out) break;
        if (d->decodedStart < 0) CopyOut(out, u"", 0);
        else CopyOut(out, Decoded(d), StrLen(Decoded(d)));
        break;
    }
    case 73: {
        auto* out = reinterpret_cast<Array<char16_t>*>(lparam);
        if (!d || !out) break;
        ArrayAdjustSizeChunked(out, d->text.count, d->text.count);
        if (d->text.count) std::memcpy(out->data, d->text.data, d->text.count * sizeof(char16_t));
        // Everything was copied, so the count is cut back to the source with its terminator; while
        // pending the array is the source alone.
        if (d->decodedStart >= 0) out->count = uint32_t(d->decodedStart);
        break;
    }
    case 74: if (d && wparam) SetBase(rec->frame, &d->base.linkColour, *reinterpret_cast<const uint32_t*>(wparam)); break;
    case 75: if (d) SetBase(rec->frame, &d->base.linkStyle, uint32_t(wparam)); break;
    case 76: if (d && wparam) SetBase(rec->frame, &d->base.linkHoverColour, *reinterpret_cast<const uint32_t*>(wparam)); break;
    case 77: if (d && wparam) SetBase(rec->frame, &d->base.textColour, *reinterpret_cast<const uint32_t*>(wparam)); break;
    // The new value takes effect at the next decode; message 70 asks for one at once.
    case 78: if (d) d->filter = uint32_t(wparam); break;
    case 79: if (d) SetBase(rec->frame, &d->base.textFlags, uint32_t(wparam)); break;
    case 81:
        if (d && wparam) {
            // The images belong to the text being replaced; message 82 is the one that brings a
            // text with a new set.
            ReleaseMaterials(d);
            SetText(d, reinterpret_cast<const uint16_t*>(wparam));
        }
        break;
    case 82: {
        const auto* t = reinterpret_cast<const CtlTextMlImageText*>(wparam);
        ASSERT(t && t->encoded && (!t->imageCount || t->paths));
        if (!d) break;
        // The materials are filled in before the decode is requested, so they are in place when
        // the decoded text is laid out.
        ReleaseMaterials(d);
        for (uint32_t i = 0; i < t->imageCount; ++i) {
            ASSERT(t->paths[i]);
            // A file that gives no material leaves its slot empty; a tag that
            // names it is logged and dropped.
            ArrayAdd(&d->materials, MarkupMaterialForPath(t->paths[i]));
        }
        SetText(d, t->encoded);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

void CtlTextMlSetBulletImage(const char16_t* path, const float artSize[2], const float viewPos[2],
                             const float viewSize[2], const float offset[2]) {
    // There is no frame parameter: the bullet is set in the markup engine, not in one control. A
    // null path hands it a null material.
    HandleRecord* material = path ? MarkupMaterialForPath(path) : nullptr;
    MarkupSetBullet(material, artSize, viewPos, viewSize, offset);
}

void CtlTextMlSetText(FrameId frame, const uint16_t* encoded) {
    ASSERT(encoded);
    FrameSendMessage(frame, 81, reinterpret_cast<uintptr_t>(encoded), 0);
}
void CtlTextMlGetText(FrameId frame, Array<char16_t>* text) {
    ASSERT(text);
    FrameSendMessage(frame, 72, 0, reinterpret_cast<uintptr_t>(text));
}
void CtlTextMlGetSource(FrameId frame, Array<char16_t>* text) {
    ASSERT(text);
    FrameSendMessage(frame, 73, 0, reinterpret_cast<uintptr_t>(text));
}
// The buffer stays untouched when bufferSize is 0; otherwise the handler terminates it, also when
// no link matches.
void CtlSend71Pair(FrameId frame, uint32_t linkValue, uint32_t bufferSize, char16_t* buffer) {
    const CtlTextMlLinkQuery q{linkValue, bufferSize};
    FrameSendMessage(frame, 71, reinterpret_cast<uintptr_t>(&q), reinterpret_cast<uintptr_t>(buffer));
}
