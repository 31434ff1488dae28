// Tooltip and hint chrome.
#include "Ui/Controls/UiCtlTip.h"

#include "Engine/Frame/FrNonclient.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlChrome.h"

using namespace uichrome;

namespace {

// Shared by all tooltips: made at the procedure's first use, released with the last frame. Its
// three cells are idle, hovered and pressed.
SharedList g_tipClose;
// One list per variant, indexed by HintVariant; each has two cells, idle and lit.
SharedList g_hintClose[3];

// The close squares, from the frame rectangle.
FrameRect TipClose(const FrameRect& f) { return {f.right - 20, f.top - 20, f.right - 4, f.top - 4}; }
// In a 100 by 50 frame at the origin this gives {82, 24, 98, 40}, a square of 16, the size of a
// cell. Painting and hit testing use the same function, so the picture and the active area agree.
FrameRect HintClose(const FrameRect& f) { return {f.right - 18, f.top - 26, f.right - 2, f.top - 10}; }

bool OverClose(FrameId frame, bool* pressed) {
    uint32_t active = 0, hover = 0;
    FrameGetNonclientParts(frame, &active, &hover);
    *pressed = active == FRAME_PART_CLOSE;
    return hover == FRAME_PART_CLOSE;
}

// The result indexes g_hintClose and is added to the border art id, so it must stay within 0 to 2.
// Variant 2 wins if both flags are set.
uint32_t HintVariant(uint32_t flags) {
    if (flags & UI_HINT_VARIANT_2) return 1;
    if (flags & UI_HINT_VARIANT_3) return 2;
    return 0;
}

// Insets and hit code answered after the older handlers, so that the
// chrome's stand.
uint32_t AnswerInsets(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, const float (&in)[4]) {
    const uint32_t r = FrameCallNext(rec, w, l);
    float* out = reinterpret_cast<float*>(w);
    for (int i = 0; i < 4; ++i) out[i] = in[i];
    return r;
}

uint32_t AnswerCloseHit(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, bool hasClose,
                        FrameRect (*square)(const FrameRect&)) {
    const uint32_t r = FrameCallNext(rec, w, l);
    // The older handlers have just run and may have destroyed the frame, so this is checked before
    // the hit record is read.
    if (!FrameIsValid(rec->frame)) return r;
    const auto* h = reinterpret_cast<const FrameHitRecord*>(w);
    // The hit point is relative to the frame's own corner, hence the rectangle from 0, 0. The
    // close code overwrites whatever the older handlers answered.
    if (hasClose && Inside(square({0, 0, h->width, h->height}), h->x, h->y)) *h->result = FRAME_PART_CLOSE;
    return r;
}

}  // namespace

uint32_t UiCtlTipProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    const uint32_t flags = rec->flags & ~FRAME_HANDLER_ACTIVE;
    const bool close = flags & UI_TIP_CLOSE;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: g_tipClose.Create(UI_ART_TIP_CLOSE, 16, 16, 64, 16, 3); break;
    case FRAME_MSG_LAST_FRAME_GONE: g_tipClose.Release(); break;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        const FrameRect f = Outer(c);
        const uint32_t background = uint32_t(*rec->userData);
        // Only the alpha byte decides: 0x80000000 is filled, 0x00FFFFFF is not. It also selects
        // the border art.
        const bool filled = background >> 24;
        if ((c->layers & Bit(0)) && filled) AddSolid(frame, {f.left + 2, f.bottom + 2, f.right - 2, f.top - 2}, background, 0);
        if (c->layers & Bit(1)) AddBorder(frame, f, filled ? UI_ART_TIP_BORDER_FILLED : UI_ART_TIP_BORDER, {32, 32}, 1);
        if (close && (c->layers & Bit(2)) && g_tipClose.list) {
            bool pressed = false;
            const bool over = OverClose(frame, &pressed);
            // The pressed cell needs the pointer over the square; dragging off with the button
            // held shows the idle cell again.
            FrameAddImageListCell(frame, TipClose(f), g_tipClose.list, over ? (pressed ? 2 : 1) : 0, 2, nullptr);
        }
        break;
    }
    // The top inset of 20 is the close square's 16 plus the 4 above it, which keeps the client
    // area clear of the button.
    case FRAME_MSG_INSETS_QUERY: return AnswerInsets(rec, w, l, {7, 9, 7, close ? 20.0f : 9.0f});
    case FRAME_MSG_HIT_OUTER: return AnswerCloseHit(rec, w, l, close, TipClose);
    case FRAME_MSG_NONCLIENT_PARTS:
        // Repaints the close layer alone; background and border do not depend on the button's
        // state.
        if (reinterpret_cast<const FrameNonclientPartsRecord*>(w)->changed & (1u << FRAME_PART_CLOSE))
            FrameInvalidateLayers(frame, Bit(2));
        break;
    case UI_TIP_MSG_SET_BACKGROUND: SetBackground(rec, w); break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

void UiCtlTipSetChrome(FrameClassInfo* info) { *info->baseProc = UiCtlTipProc; }

uint32_t UiCtlHintProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    const uint32_t flags = rec->flags & ~FRAME_HANDLER_ACTIVE;
    const bool close = flags & UI_TIP_CLOSE;
    const uint32_t variant = HintVariant(flags);
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        // The art ids of the three variants are consecutive, so the variant index is also the
        // offset.
        for (uint32_t v = 0; v < 3; ++v) g_hintClose[v].Create(UI_ART_HINT_CLOSE + v, 16, 16, 32, 16, 2);
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        for (SharedList& s : g_hintClose) s.Release();
        break;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        const FrameRect f = Outer(c);
        if (c->layers & Bit(1)) AddBorder(frame, f, UI_ART_HINT_BORDER + variant, {32, 32}, 1);
        if (close && (c->layers & Bit(2)) && g_hintClose[variant].list) {
            bool pressed = false;
            const bool over = OverClose(frame, &pressed);
            // Unlike the tooltip's, this button stays lit while pressed even when the pointer has
            // left it.
            FrameAddImageListCell(frame, HintClose(f), g_hintClose[variant].list, (over || pressed) ? 1 : 0, 2,
                                  nullptr);
        }
        break;
    }
    // 26 is the 16 of the close square plus the 10 above it.
    case FRAME_MSG_INSETS_QUERY: return AnswerInsets(rec, w, l, {10, 12, 10, close ? 26.0f : 12.0f});
    case FRAME_MSG_HIT_OUTER: return AnswerCloseHit(rec, w, l, close, HintClose);
    case FRAME_MSG_NONCLIENT_PARTS:
        if (reinterpret_cast<const FrameNonclientPartsRecord*>(w)->changed & (1u << FRAME_PART_CLOSE))
            FrameInvalidateLayers(frame, Bit(2));
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
