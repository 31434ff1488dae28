// The client's button skins.
#include "Ui/Controls/UiCtlBtn.h"

#include <algorithm>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrText.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlChrome.h"

using namespace uichrome;

namespace {

// Image lists shared by all frames of a procedure: created on its first-use message and released
// when its last frame is gone.
SharedList g_check;
SharedList g_expand;

// Faces go on layer 0, so the mark and the label have layers of their own.
constexpr uint32_t kMarkLayer = 4, kTextLayer = 6;
constexpr uint32_t kTextFlag = 0x40;
// Either bit is enough to pick the default face, since the test is for a nonzero overlap.
constexpr uint32_t kDefaultButton = CTL_BTN_KEYS_DEFAULT | CTL_BTN_KEYS_DIALOG;
// The highlight under the pointer: its stage operation and flags.
constexpr int32_t kHighlightOp = 14;
constexpr uint32_t kHighlightFlags = 0x100000;

bool Active(FrameId frame) { return FrameIsEnabledInTree(frame); }
bool Checked(FrameId frame) { return CtlGet72(frame) != 0; }
bool Pressed(FrameId frame) { return CtlGet73(frame) != 0; }

FrameRect RectOf(const FramePaintRecord* p) { return {p->left, p->bottom, p->right, p->top}; }


// The label: white, grey when the button is inactive or the draw is the
// hidden phase of a flash.
void DrawLabel(FrameId frame, const FrameTextDrawRecord* r) {
    const bool grey = !Active(frame) || (r->callerValue & CTL_BTN_DRAW_FLASH_OFF);
    FrameAddText(frame, r->text, r->count, r->rect, r->layoutFlags, -1, r->fontFlags | kTextFlag,
                 grey ? 0xFFA0A0A0u : 0xFFFFFFFFu, r->results, r->models, kTextLayer);
}

// The button's insets move with its state; the layout is asked again when
// the state the last answer used has changed. The skin's binding slot
// holds 1 + that state.
void FollowInsets(FrameMsgRecord* rec) {
    // A slot of 0 means that the insets have not been answered yet, so there is no layout to
    // correct.
    if (!FrameIsValid(rec->frame) || !rec->userData || *rec->userData == 0) return;
    // An answer given while the button is up stores 1. A press makes this 2, the layout is
    // invalidated, and the next insets query stores 2, after which the two agree again.
    const uintptr_t now = 1 + ((Checked(rec->frame) || Pressed(rec->frame)) ? 1 : 0);
    if (now != *rec->userData) FrameInvalidateLayout(rec->frame);
}

// The messages after which the pressed or checked state may differ; the skins compare their insets
// state only after these.
bool ChangesState(uint32_t msg) {
    switch (msg) {
    case FRAME_MSG_MOUSE_DOWN:
    case FRAME_MSG_MOUSE_MOVE:
    case FRAME_MSG_MOUSE_UP:
    case FRAME_MSG_KEY_DOWN:
    case CTL_BTN_ACTIVATE:
    case CTL_BTN_SET_CHECKED: return true;
    default: return false;
    }
}

}  // namespace

// Inactive is tested first, so a disabled button shows no pressed cell. Its two cells run the
// other way round from the active pairs: checked is the lower number.
uint32_t UiCtlBtnCheckCell(bool active, bool pressed, bool checked) {
    if (!active) return checked ? 4 : 5;
    if (pressed) return checked ? 3 : 1;
    return checked ? 2 : 0;
}

// Flat is decided before the default style, so a flat button looks the same whether or not it is
// the default. An inactive button ignores both down and default.
uint32_t UiCtlBtnFaceArt(uint32_t flags, uint32_t style, bool active, bool down) {
    if (flags & UI_BTN_FLAT) {
        if (!active) return UI_ART_BTN_FLAT_INACTIVE;
        return down ? UI_ART_BTN_FLAT_DOWN : UI_ART_BTN_FLAT_NORMAL;
    }
    if (!active) return UI_ART_BTN_INACTIVE;
    const bool isDefault = style & kDefaultButton;
    if (down) return isDefault ? UI_ART_BTN_DEFAULT_DOWN : UI_ART_BTN_DOWN;
    return isDefault ? UI_ART_BTN_DEFAULT_NORMAL : UI_ART_BTN_NORMAL;
}

// Messages that are not answered here go on to the button control, installed beneath by the class
// query. Frames without the faced style keep the control's own insets and get no face, only mark
// and label.
uint32_t UiCtlBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    // The active bit is taken out so that only the skin's own flags remain.
    const uint32_t flags = rec->flags & ~FRAME_HANDLER_ACTIVE;
    const uint32_t style = rec->style;
    const bool faced = style & CTL_BTN_NO_MARK;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlBtnProc; break;
    case FRAME_MSG_PROC_FIRST_USE: g_check.Create(UI_ART_BTN_CHECK, 21, 21, 128, 32, 6); break;
    case FRAME_MSG_LAST_FRAME_GONE: g_check.Release(); break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            // Only faced buttons have a face; check boxes and radio
            // buttons show their mark and label alone.
            if (faced) {
                AddBorder(frame, RectOf(p),
                          UiCtlBtnFaceArt(flags, style, Active(frame), Checked(frame) || Pressed(frame)), {32, 32}, 0);
                if (FrameIsMouseOver(frame))
                    AddBorder(frame, RectOf(p), UI_ART_BTN_HIGHLIGHT, {32, 32}, 0, 0, kHighlightOp, kHighlightFlags);
            }
            // Returned for unfaced buttons too, so the face element is not passed on to the
            // control beneath.
            return 0;
        }
        if (p->layer == CTL_BTN_ELEMENT_MARK) {
            if (g_check.list)
                FrameAddImageListCell(frame, RectOf(p), g_check.list,
                                      UiCtlBtnCheckCell(Active(frame), Pressed(frame), Checked(frame)), kMarkLayer,
                                      nullptr);
            return 0;
        }
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        if (!faced) break;
        const bool down = Checked(frame) || Pressed(frame);
        // Records the state this answer is for, which FollowInsets compares with later.
        if (rec->userData) *rec->userData = 1 + (down ? 1 : 0);
        if (flags & UI_BTN_FLAT) {
            if (down) SetInsets(w, 6, 4, 8, 7);
            else SetInsets(w, 6, 5, 8, 6);
        } else {
            // Down and up both total 40 (25 for flat), so a press moves the label by one unit
            // without changing the space the insets take.
            if (down) SetInsets(w, 11, 10, 9, 10);
            else SetInsets(w, 10, 11, 10, 9);
        }
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        const auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // With both flags set, 120 wins. The control answers first, and its width is only ever
        // raised: 80 becomes 100 under the smaller flag, while 130 stays.
        const float least = (flags & UI_BTN_MIN_120) ? 120.0f : (flags & UI_BTN_MIN_100) ? 100.0f : 0.0f;
        q->answer[0] = std::max(q->answer[0], least);
        return r;
    }
    case CTL_BTN_TEXT_DRAW: DrawLabel(frame, reinterpret_cast<const FrameTextDrawRecord*>(w)); return 0;
    case CTL_BTN_METRICS: *reinterpret_cast<CtlBtnMetrics*>(w) = {18, 18, 4}; return 0;
    default:
        if (faced && ChangesState(rec->msg)) {
            // The control must handle the message first, as that is what changes the state. The
            // frame may be gone afterwards, so FollowInsets checks it before reading anything.
            const uint32_t r = FrameCallNext(rec, w, l);
            FollowInsets(rec);
            return r;
        }
        break;
    }
    return FrameCallNext(rec, w, l);
}

// Replaces the client button's face, mark, insets and metrics, and leaves the label and the rest
// to it. Pressed takes precedence over hover, and with neither there is no face at all; the
// checked state shows only through the mark.
uint32_t UiCtlToggleBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = UiCtlBtnProc; break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            if (Pressed(frame)) AddBorder(frame, RectOf(p), UI_ART_TOGGLE_DOWN, {32, 32}, 0);
            else if (FrameIsMouseOver(frame)) AddBorder(frame, RectOf(p), UI_ART_TOGGLE_HOVER, {32, 32}, 0);
            return 0;
        }
        if (p->layer == CTL_BTN_ELEMENT_MARK) {
            if (Checked(frame)) {
                static const uint32_t kMarkCell[4] = {32, 0, 32, 32};
                const UiCtlArtName name(UI_ART_TOGGLE_MARK);
                FrameAddImageFile(frame, RectOf(p), name, {64, 64}, kMarkCell, kImageOp, 0, kMarkLayer, nullptr);
            }
            return 0;
        }
        break;
    }
    case FRAME_MSG_INSETS_QUERY:
        // Only the pressed state counts here, unlike in the client button. The comparison after a
        // state change must use the same rule: FollowInsets also counts checked, so it would find
        // a checked, released toggle out of date each time.
        if (rec->userData) *rec->userData = 1 + (Pressed(frame) ? 1 : 0);
        if (Pressed(frame)) SetInsets(w, 12, 8, 8, 12);
        else SetInsets(w, 10, 10, 10, 10);
        return 0;
    case CTL_BTN_METRICS: *reinterpret_cast<CtlBtnMetrics*>(w) = {32, 32, 8}; return 0;
    default:
        if (ChangesState(rec->msg)) {
            const uint32_t r = FrameCallNext(rec, w, l);
            if (FrameIsValid(frame) && rec->userData && *rec->userData &&
                *rec->userData != 1 + uintptr_t(Pressed(frame) ? 1 : 0))
                FrameInvalidateLayout(frame);
            return r;
        }
        break;
    }
    return FrameCallNext(rec, w, l);
}

// Adds its styles in the class query, so the opener need not pass them. The whole button is one
// picture, hence the zero insets and no mark.
uint32_t UiCtlBtnExpandProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        *info->baseProc = UiCtlBtnProc;
        *info->style |= CTL_BTN_CHECKBOX | CTL_BTN_PRESS;
        break;
    }
    case FRAME_MSG_PROC_FIRST_USE: g_expand.Create(UI_ART_EXPAND, 16, 16, 32, 32, 4); break;
    case FRAME_MSG_LAST_FRAME_GONE: g_expand.Release(); break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE && g_expand.list) {
            // Checked chooses the pair and hover the cell within it: unchecked gives 0 or 1,
            // checked 2 or 3.
            const uint32_t cell = (Checked(frame) ? 2 : 0) + (FrameIsMouseOver(frame) ? 1 : 0);
            FrameAddImageListCell(frame, RectOf(p), g_expand.list, cell, 0, nullptr);
        }
        return 0;  // no other element is painted
    }
    case FRAME_MSG_INSETS_QUERY: SetInsets(w, 0, 0, 0, 0); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
