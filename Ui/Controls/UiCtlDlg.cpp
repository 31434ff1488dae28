// The client's window frame.
#include "Ui/Controls/UiCtlDlg.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrText.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlChrome.h"

using namespace uichrome;

namespace {

// Draws a window's border, title bar and close button around its client area and turns points on
// them into hit codes. UiCtlDlgProc receives the frame's messages and passes the flags word to the
// helpers, which keep no state of their own. The background colour comes from the handler's user
// word, while this close image list is shared by the frames that use the procedure. Paint, Insets,
// CloseSquare and Hit rely on the same measurements, so a change to one must be carried to the
// others. Messages continue to the next handler unless the frame is found to be gone.
SharedList g_close;

constexpr uint32_t kKindBits = UI_DLG_KIND_8 | UI_DLG_KIND_16;
constexpr uint32_t kTitleColour = 0xFFDCDCDCu;

bool TitleStyle(uint32_t flags) { return flags & (UI_DLG_TITLE | kKindBits); }

bool EscapeCloses(uint32_t flags) {
    return (flags & UI_DLG_CLOSE) && !(flags & UI_DLG_NO_ESCAPE) &&
           CtlGetServices().prGetFlag(UI_DLG_PREF_NO_ESCAPE) == 0;
}

// Runs at creation and again when the preference changes, so it must be able to undo an earlier
// binding as well as make one.
void ApplyEscapeRule(FrameId frame, uint32_t flags) {
    if (EscapeCloses(flags)) FrameBindKey(frame, UI_KEY_ESCAPE, 0);
    else FrameUnbindKey(frame, UI_KEY_ESCAPE, 0);
}

// The close button's square in the frame's local coordinates, from the
// frame rectangle F.
FrameRect CloseSquare(const FrameRect& f, uint32_t flags) {
    // Y grows upward and the square is 16 units wide. For a 200 by 100 frame at the origin, the
    // titled square is 176..192 by 82..98; the untitled one is 174..190 by 86..102, reaching 2
    // units above the frame.
    const bool title = TitleStyle(flags);
    const float right = f.right - (title ? 8.0f : 10.0f);
    const float top = title ? f.top - 2.0f : f.top + 2.0f;
    return {right - 16, top - 16, right, top};
}

uint32_t CloseCell(FrameId frame) {
    uint32_t active = 0, hover = 0;
    FrameGetNonclientParts(frame, &active, &hover);
    // The pressed cell shows only while the pointer is still over the button; dragging off it
    // returns to cell 0 although the part stays active.
    if (hover == FRAME_PART_CLOSE) return active == FRAME_PART_CLOSE ? 2 : 1;
    return 0;
}

uint32_t BodyArt(uint32_t flags, uint32_t background) {
    switch (flags & kKindBits) {
    case 0: return UI_ART_DLG_BODY;
    default:
        // A background counts as present when its alpha byte is not zero, and then one body image
        // serves all the kinds.
        if (background >> 24) return UI_ART_DLG_BODY_FILLED;
        if ((flags & kKindBits) == UI_DLG_KIND_8) return UI_ART_DLG_BODY_KIND8;
        if ((flags & kKindBits) == UI_DLG_KIND_16) return UI_ART_DLG_BODY_KIND16;
        return UI_ART_DLG_BODY_KIND24;
    }
}

void Paint(FrameId frame, uint32_t flags, uint32_t background, const FrameContentRecord* c) {
    const FrameRect f = Outer(c);
    // The art reaches past the outer rectangle: 3 units at the sides, 5 below and 12 above.
    const FrameRect o{f.left - 3, f.bottom - 5, f.right + 3, f.top + 12};
    const uint32_t mask = c->layers;
    const bool title = TitleStyle(flags);
    if (!title) {
        if (mask & Bit(1))
            AddBorder(frame, o, UI_ART_DLG_BORDER, {128, 128}, 1, (flags & UI_DLG_TRANSLUCENT) ? 0x50FFFFFFu : 0);
    } else {
        // The bar is 32 units high, 12 above the outer rectangle and 20 inside it. Those 20 are
        // the band that Hit reports as the caption and that Insets adds at the top.
        const FrameRect bar{o.left, o.top - 32, o.right, o.top};
        const FrameRect body{o.left, o.bottom, o.right, o.top - 32};
        if (mask & Bit(1)) AddBorder(frame, bar, UI_ART_DLG_TITLE, {128, 32}, 1);
        // The fill has its own layer and stays 10 units inside the body's sides and 14 above its
        // lower edge, so the border art surrounds it.
        if ((mask & Bit(0)) && (background >> 24))
            AddSolid(frame, {o.left + 10, o.bottom + 14, o.right - 10, o.top - 32}, background, 0);
        if (mask & Bit(1)) AddBorder(frame, body, BodyArt(flags, background), {128, 128}, 1);
    }
    if (title && (mask & Bit(3))) {
        const char16_t* text = FrameGetTitle(frame);
        const char16_t* hotkey = FrameGetTitleHotkey(frame);
        Array<char16_t> shown{64};
        if (hotkey && hotkey[0]) StrArrayPrintf(&shown, u"%s  [%s]", text ? text : u"", hotkey);
        else StrArrayPrintf(&shown, u"%s", text ? text : u"");
        // With a close button the text ends 28 units from the right edge, 4 short of the button,
        // whose left side is at 24.
        const float right = f.right - 16 - ((flags & UI_DLG_CLOSE) ? 12.0f : 0.0f);
        const uint32_t n = uint32_t(StrLen(shown.data));
        if (n)
            FrameAddText(frame, shown.data, n, {f.left + 16, f.top - 20, right, f.top},
                         FRAME_TEXT_VCENTRE | FRAME_TEXT_SINGLE, -1, 0, kTitleColour, nullptr, nullptr, 3);
    }
    if ((flags & UI_DLG_CLOSE) && (mask & Bit(2)) && g_close.list)
        FrameAddImageListCell(frame, CloseSquare(f, flags), g_close.list, CloseCell(frame), 2, nullptr);
}

void Insets(uint32_t flags, float* in) {
    if (flags & UI_DLG_COMPACT) {
        in[0] = 9, in[1] = 10, in[2] = 9, in[3] = 3;
    } else {
        in[0] = 14, in[1] = 16, in[2] = 14, in[3] = 10;
    }
    // The title band is added to the base inset, giving 30, or 23 when compact. Without a title a
    // close button sets the top inset to 16 in either case, which clears the 14 units the button
    // reaches down.
    if (TitleStyle(flags)) in[3] += 20;
    else if (flags & UI_DLG_CLOSE) in[3] = 16;
}

// The hit code of a point of the outer rectangle, 0 when the chrome has none.
uint32_t Hit(uint32_t flags, const FrameHitRecord* h) {
    const uint32_t kind = flags & kKindBits;
    // The grip is the lower right corner, 28 wide and 24 high, with y counted from the bottom. One
    // kind bit allows one direction and both bits allow both.
    if (kind && h->x >= h->width - 28 && h->x < h->width && h->y >= 0 && h->y < 24)
        return kind == UI_DLG_KIND_8 ? FRAME_PART_RIGHT : kind == kKindBits ? FRAME_PART_BOTTOM_RIGHT : FRAME_PART_BOTTOM;
    // Tested before the caption, because the titled button lies inside the caption band and would
    // otherwise drag the window.
    if ((flags & UI_DLG_CLOSE) && Inside(CloseSquare({0, 0, h->width, h->height}, flags), h->x, h->y))
        return FRAME_PART_CLOSE;
    if (TitleStyle(flags) && h->x >= 0 && h->x < h->width && h->y >= h->height - 20 && h->y < h->height)
        return FRAME_PART_CAPTION;
    return 0;
}

}  // namespace

uint32_t UiCtlDlgProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    const uint32_t flags = rec->flags & ~FRAME_HANDLER_ACTIVE;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: g_close.Create(UI_ART_DLG_CLOSE, 16, 16, 64, 16, 3); break;
    case FRAME_MSG_LAST_FRAME_GONE: g_close.Release(); break;
    case FRAME_MSG_PAINT:
        Paint(frame, flags, uint32_t(*rec->userData), reinterpret_cast<const FrameContentRecord*>(w));
        break;
    case FRAME_MSG_CREATE:
        ApplyEscapeRule(frame, flags);
        FrameRegisterBroadcast(frame, UI_PREF_FLAG_CHANGED);
        break;
    case FRAME_MSG_INSETS_QUERY: {
        // The chrome's insets stand whatever the older handlers answer.
        const uint32_t r = FrameCallNext(rec, w, l);
        Insets(flags, reinterpret_cast<float*>(w));
        return r;
    }
    case FRAME_MSG_HIT_OUTER: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // The other handlers ran first and may have destroyed the frame.
        if (!FrameIsValid(frame)) return r;
        const auto* h = reinterpret_cast<const FrameHitRecord*>(w);
        // A chrome hit replaces the answer of the other handlers; a zero leaves theirs in place.
        if (const uint32_t code = Hit(flags, h)) *h->result = code;
        return r;
    }
    case FRAME_MSG_KEY_DOWN:
        // Escape also reaches a focused window that has not bound it; only
        // the rule as it stands now closes the window.
        if (reinterpret_cast<const FrameKeyRecord*>(w)->code == UI_KEY_ESCAPE && EscapeCloses(flags)) {
            FrameClose(frame);
            if (!FrameIsValid(frame)) return 0;
        }
        break;
    case FRAME_MSG_NONCLIENT_PARTS:
        // Only the button's layer depends on the hovered and active parts, so the rest of the
        // chrome is not redrawn.
        if (reinterpret_cast<const FrameNonclientPartsRecord*>(w)->changed & (1u << FRAME_PART_CLOSE))
            FrameInvalidateLayers(frame, Bit(2));
        break;
    case FRAME_MSG_MOVE_END:
    case FRAME_MSG_RESIZE_END:
        if (!(flags & UI_DLG_NO_MOVED_NOTICE)) {
            FrameBroadcast(UI_DLG_NOTIFY_MOVED, frame, 0);
            // A listener may destroy the window during the broadcast, and then the message must
            // not travel further.
            if (!FrameIsValid(frame)) return 0;
        }
        break;
    case UI_PREF_FLAG_CHANGED: {
        const auto* change = reinterpret_cast<const uint32_t*>(w);
        if (change && change[0] == UI_DLG_PREF_NO_ESCAPE) ApplyEscapeRule(frame, flags);
        break;
    }
    case UI_DLG_MSG_SET_BACKGROUND: SetBackground(rec, w); break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
