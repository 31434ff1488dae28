/*
 * Gives the engine's edit, drop list, list, scroll bar and input-method controls their client look
 * by sitting in front of their procedures. A skin answers the messages it cares about, mostly
 * painting, insets and metrics, and hands the rest down with FrameCallNext. The skins also name
 * one another: the edit skin supplies those of its input-method windows and scroll bar, and the
 * drop list supplies its panel's, which rests on the list skin. Materials and image lists are
 * globals shared between frames, built on the first-use message and released when the last frame
 * has gone, so painting checks them first.
 */
#include "Ui/Controls/UiCtlEditSkin.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"
#include "Shell/Evt.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiCtlTip.h"

using namespace uichrome;

namespace {

constexpr uint32_t kTextLayer = 6;
constexpr uint32_t kNormal = 0xFFF0F0F0u, kInactive = 0xFFA0A0A0u, kSelected = 0xFFFFEAB8u;

// FrameRect is filled in the order left, bottom, right, top, the order the other rectangles here
// follow as well.
FrameRect RectOf(const FramePaintRecord* p) { return {p->left, p->bottom, p->right, p->top}; }

// Valid only for the class query: w is cast unchecked to that message's record, and the procedure
// is written through the pointer it holds.
void Install(uintptr_t w, FrameProc base) { *reinterpret_cast<FrameClassInfo*>(w)->baseProc = base; }

// Redraws a control's text from the control's own record, with its string, rectangle, results and
// models unchanged. Layout flags can only be added to; font flags and colour are the caller's
// choice.
void AddTextIn(FrameId frame, const FrameTextDrawRecord* r, uint32_t extraLayout, uint32_t fontFlags, uint32_t colour) {
    FrameAddText(frame, r->text, r->count, r->rect, r->layoutFlags | extraLayout, -1, fontFlags, colour, r->results,
                 r->models, kTextLayer);
}

// ---------------------------------------------------------------- edit box

struct EditShared {
    // Null before the first use and again after the last frame has gone.
    HGrMaterial     back = nullptr, selection = nullptr;
    SharedList      indicator;
};
EditShared g_edit;

// Borrows the control's state for one read. If the control leaves the pointer null the mode is 0,
// for which UiCtlEditImeCell gives no cell.
uint32_t ImeMode(FrameId frame) {
    CtlEditState* state = nullptr;
    FrameSendMessage(frame, CTL_EDIT_GET_STATE, 0, reinterpret_cast<uintptr_t>(&state));
    return state ? state->imeIndicator : 0;
}

// ---------------------------------------------------------------- scroll bars

SharedList g_arrowsV, g_arrowsH;

// ---------------------------------------------------------------- candidates

struct Offsets {
    float insets[4] = {4, 4, 4, 4};
    // Added to the insets while the button is down, so 4, 4, 4, 4 becomes 6, 2, 2, 6. Opposite
    // sides still add up to 8, so the label shifts by 2 each way and keeps its room.
    float pressed[4] = {2, -2, -2, 2};
};
const Offsets& PageButton() {
    static const Offsets o;
    return o;
}

// The shared body of the next and previous page buttons, which differ only in their label.
uint32_t PageButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, const char16_t* label) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, UiCtlToggleBtnProc); break;
    case FRAME_MSG_CREATED: {
        // The button handles its own creation first and the label is set afterwards; the button's
        // result is kept and returned.
        const uint32_t r = FrameCallNext(rec, w, l);
        // The label pointer comes from a string literal, so it stays valid however long the button
        // holds it.
        if (rec->frame) FrameSendMessage(rec->frame, CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(label), 0);
        return r;
    }
    case FRAME_MSG_INSETS_QUERY: {
        const Offsets& o = PageButton();
        // Without a frame the button counts as not pressed.
        const bool down = rec->frame && CtlGet73(rec->frame) != 0;
        SetInsets(w, o.insets[0] + (down ? o.pressed[0] : 0), o.insets[1] + (down ? o.pressed[1] : 0),
                  o.insets[2] + (down ? o.pressed[2] : 0), o.insets[3] + (down ? o.pressed[3] : 0));
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

}  // namespace

int32_t UiCtlEditImeCell(uint32_t mode, uint32_t status) {
    // These two modes show no indicator, whatever the status.
    if (mode == 0 || mode == 5) return -1;
    // With only the low half in use, 0 gives cell 0 and anything else gives the cell numbered like
    // the mode: mode 3 with status 1 is cell 3.
    if (status < 0x10000) return status ? int32_t(mode) : 0;
    // The high half counts from a base that depends on the mode. Status 0x30000 gives 3 + 4 = 7 in
    // mode 2 and 3 + 15 = 18 in mode 3.
    if (mode == 2) return int32_t((status >> 16) + 4);
    if (mode == 3) return int32_t((status >> 16) + 15);
    // The edit box never reports such a status with another mode.
    return -1;
}

uint32_t UiCtlEditBoxProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlEditProc); break;
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // The skin is pushed after the edit control has handled its creation, so it finds a
        // control that is already set up.
        if (rec->frame) FrameAddHandler(rec->frame, UiCtlEditSkinProc, 0);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Does not answer the class query, so it needs a frame that already has the edit control beneath
// it, as UiCtlEditBoxProc arranges.
uint32_t UiCtlEditSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        // A second first-use message without a release in between would overwrite the handles and
        // leak them.
        ASSERT(g_edit.back == nullptr);
        g_edit.back = GrBuildColorMaterial(0xFFF0F0F0u, 0x3E0, 0);
        g_edit.selection = GrBuildColorMaterial(0x60A096DCu, 0x3E0, 0);
        g_edit.indicator.Create(UI_ART_IME_INDICATOR, 17, 17, 128, 128, 24);
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        if (g_edit.back) HandleClose(g_edit.back);
        if (g_edit.selection) HandleClose(g_edit.selection);
        // Cleared so that a later first use passes its assertion and no paint uses a closed
        // handle.
        g_edit.back = g_edit.selection = nullptr;
        g_edit.indicator.Release();
        break;
    case FRAME_MSG_PAINT_LAYER: {
        if (!frame) break;
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        // Two different layers meet here: the record's layer names the element to paint, while the
        // second word is the layer to draw it on.
        const uint32_t layer = uint32_t(l);
        switch (p->layer) {
        case CTL_EDIT_ELEM_BACK: {
            uintptr_t readOnly = 0;
            FrameSendMessage(frame, CTL_EDIT_GET_READONLY, 0, reinterpret_cast<uintptr_t>(&readOnly));
            // The focused border means that typing will work, so a read-only box keeps the plain
            // one even with the focus.
            const bool live = FrameHasFocus(frame) && readOnly == 0;
            AddBorder(frame, RectOf(p), live ? UI_ART_EDIT_FOCUSED : UI_ART_EDIT, {32, 16}, layer);
            return 0;
        }
        case CTL_EDIT_ELEM_CARET:
            // The caret is what the back material is for; the background above is drawn as a
            // border image.
            if (g_edit.back) FrameAddImage(frame, RectOf(p), g_edit.back, {1, 1}, {0, 0}, layer, nullptr);
            return 0;
        case CTL_EDIT_ELEM_SELECTION:
            if (g_edit.selection) FrameAddImage(frame, RectOf(p), g_edit.selection, {1, 1}, {0, 0}, layer, nullptr);
            return 0;
        case CTL_EDIT_ELEM_INDICATOR: {
            // Without the focus the indicator is left out, but the element still counts as
            // answered.
            if (!FrameHasFocus(frame)) return 0;
            const int32_t cell = UiCtlEditImeCell(ImeMode(frame), EvtGetImeStateA());
            // The sign test has to come before the cast, which would turn -1 into a huge cell
            // number.
            if (cell >= 0 && g_edit.indicator.list)
                FrameAddImageListCell(frame, RectOf(p), g_edit.indicator.list, uint32_t(cell), layer, nullptr);
            return 0;
        }
        default: break;
        }
        break;
    }
    case FRAME_MSG_VISIBILITY:
        if (frame) FrameInvalidate(frame);
        break;
    case FRAME_MSG_FOCUS:
        // The border and the indicator both depend on the focus, so the box has to be painted
        // again.
        if (frame) FrameInvalidate(frame);
        break;
    case FRAME_MSG_INSETS_QUERY: SetInsets(w, 6, 3, 6, 3); return 0;
    case CTL_EDIT_TEXT_DRAW:
        if (!frame) break;
        // The text greys out when the box or a frame above it is disabled, and keeps the font
        // flags the control chose.
        AddTextIn(frame, reinterpret_cast<const FrameTextDrawRecord*>(w), 0,
                  reinterpret_cast<const FrameTextDrawRecord*>(w)->fontFlags,
                  FrameIsEnabledInTree(frame) ? kNormal : kInactive);
        return 0;
    case CTL_EDIT_CAPS_TIP: {
        auto* tip = reinterpret_cast<CtlEditCapsTip*>(w);
        if (tip) *tip = {reinterpret_cast<uintptr_t>(TextEncodeId(42)), UiCtlTipProc};
        return 0;
    }
    case CTL_EDIT_CHILD_PROCS: {
        auto* procs = reinterpret_cast<CtlEditChildProcs*>(w);
        ASSERT(procs != nullptr);
        *procs = {UiCtlImeCandSkinProc, UiCtlImeReadingSkinProc, UiCtlScrollSkinProc};
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlDropListSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlDropListProc); break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        // Only element 0 is skinned; the others go on to the drop list control.
        if (!frame || p->layer != 0) break;
        // The panel child exists only while the list is open, so its presence serves as the open
        // flag. It is tested first and wins over the enabled state.
        const bool open = FrameGetChild(frame, CTL_DROPLIST_CHILD_PANEL) != 0;
        const uint32_t art = open ? UI_ART_DROPLIST_OPEN
                             : FrameIsEnabledInTree(frame) ? UI_ART_DROPLIST_ACTIVE : UI_ART_DROPLIST_INACTIVE;
        AddBorder(frame, RectOf(p), art, {128, 32}, 0);
        // Added after the border, on the same layer, within a trimmed copy of the same rectangle.
        if (FrameIsMouseOver(frame)) {
            FrameRect r = RectOf(p);
            FrameRectTrim(0x1D, &r, 3);
            AddBorder(frame, r, UI_ART_DROPLIST_HIGHLIGHT, {32, 32}, 0, 0, 14, 0x100000);
        }
        return 0;
    }
    case FRAME_MSG_VISIBILITY:
    case FRAME_MSG_HOVER:
        // Hover and enabled state are read while painting, so a change shows only after a repaint.
        if (frame) FrameInvalidate(frame);
        break;
    case FRAME_MSG_INSETS_QUERY: SetInsets(w, 14, 9, 36, 11); return 0;
    case CTL_DROPLIST_MSG_PANEL: {
        // The drop list asks with the record to fill as the second word.
        auto* panel = reinterpret_cast<CtlDropListPanel*>(l);
        if (panel) *panel = {UiCtlListItemSkinProc, 4.0f, -4.0f, 5.0f, -5.0f};
        return 0;
    }
    case CTL_DROPLIST_MSG_TEXT_DRAW: {
        if (!frame) break;
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        // Enabled text is pure white here, not the kNormal of the other controls.
        AddTextIn(frame, r, 4, r->fontFlags, FrameIsEnabledInTree(frame) ? 0xFFFFFFFFu : kInactive);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Skins the panel a drop list opens. It paints the body as element 0 and sets the insets; the
// selection, metrics and text fall through to UiCtlListSkinProc beneath.
uint32_t UiCtlListItemSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, UiCtlListSkinProc); break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        if (!rec->frame || p->layer != 0) break;
        AddBorder(rec->frame, RectOf(p), UI_ART_DROPLIST_BODY, {32, 32}, 0);
        return 0;
    }
    case FRAME_MSG_INSETS_QUERY: SetInsets(w, 4, 4, 4, 2); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlListSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlListProc); break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        if (!frame || p->layer != 1) break;
        // The selection reaches past the row: 3 to the left, 5 to the right and 1 above and below.
        // A row of 10, 20, 100, 36 gives 7, 19, 105, 37.
        const FrameRect r{p->left - 3, p->bottom - 1, p->right + 5, p->top + 1};
        // The selection art may be unset. Nothing is drawn then, and the list is still kept from
        // painting its own.
        if (const GmCtlSelectionArtProc art = GmCtlSelectionGetArt()) art(frame, r, 4, 1, 0, nullptr);
        return 0;
    }
    case CTL_LIST_MSG_METRICS: {
        auto* m = reinterpret_cast<CtlListMetrics*>(l);  // the list's own query: the second word
        if (m) *m = {UiCtlScrollSkinProc, 4.0f, 2.0f, 4.0f, 2.0f, 2.0f, 2.0f};
        return 0;
    }
    case CTL_LIST_MSG_TEXT_NORMAL:
    case CTL_LIST_MSG_TEXT_UNSELECTABLE:
    case CTL_LIST_MSG_TEXT_SELECTED: {
        if (!frame) break;
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        // The three text messages share their drawing and differ only in colour. The message
        // decides, not the enabled state of the frame.
        const uint32_t colour = rec->msg == CTL_LIST_MSG_TEXT_SELECTED     ? kSelected
                                : rec->msg == CTL_LIST_MSG_TEXT_UNSELECTABLE ? kInactive
                                                                           : kNormal;
        AddTextIn(frame, r, 0x10, r->fontFlags, colour);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlScrollArrowCell(uint32_t element, uint32_t pressedPart) {
    // Cells 0 and 1 are the two arrows at rest, 2 and 3 the same two pressed. Part 1 belongs to
    // the increase arrow, so part 2 leaves that arrow at cell 1 and moves the other from 0 to 2.
    if (element == CTL_SCROLL_ELEM_INC_ARROW) return pressedPart == 1 ? 3 : 1;
    return pressedPart == 2 ? 2 : 0;
}

uint32_t UiCtlScrollSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlScrollProc); break;
    case FRAME_MSG_PROC_FIRST_USE:
        g_arrowsV.Create(UI_ART_SCROLL_ARROWS_V, 16, 16, 64, 16, 4);
        g_arrowsH.Create(UI_ART_SCROLL_ARROWS_H, 16, 16, 64, 16, 4);
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        g_arrowsV.Release();
        g_arrowsH.Release();
        break;
    case FRAME_MSG_PAINT_LAYER: {
        if (!frame) break;
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        // The direction is read from the style at each paint and selects the arrows, the track and
        // the thumb.
        const bool horizontal = FrameTestStyle(frame, 0x2000) != 0;
        switch (p->layer) {
        case CTL_SCROLL_ELEM_INC_ARROW:
        case CTL_SCROLL_ELEM_DEC_ARROW: {
            const HFrameImageList list = horizontal ? g_arrowsH.list : g_arrowsV.list;
            // Stays 0 if the bar gives no answer, which draws both arrows at rest.
            uintptr_t part = 0;
            FrameSendMessage(frame, CTL_SCROLL_MSG_GET_PART, 0, reinterpret_cast<uintptr_t>(&part));
            if (list) FrameAddImageListCell(frame, RectOf(p), list, UiCtlScrollArrowCell(p->layer, uint32_t(part)), 4, nullptr);
            return 0;
        }
        case CTL_SCROLL_ELEM_TRACK: {
            const UiCtlArtName name(horizontal ? UI_ART_SCROLL_TRACK_H : UI_ART_SCROLL_TRACK_V);
            // The source area covers the full 16 by 16 image.
            static const uint32_t kWhole[4] = {0, 0, 16, 16};
            FrameAddImageFile(frame, RectOf(p), name, {16, 16}, kWhole, kImageOp, 0, 4, nullptr);
            return 0;
        }
        case CTL_SCROLL_ELEM_THUMB:
            // The thumb goes on layer 5, one past the 4 of the track it slides along.
            AddBorder(frame, RectOf(p), horizontal ? UI_ART_SCROLL_THUMB_H : UI_ART_SCROLL_THUMB_V, {16, 16}, 5);
            return 0;
        default: break;
        }
        break;
    }
    case CTL_SCROLL_MSG_METRICS: {
        auto* m = reinterpret_cast<CtlScrollMetrics*>(l);  // the bar's own query: the second word
        // The same 16 as the sides of the arrow cells and the track image; change them together.
        if (m) *m = {16, 16};
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlImeReadingSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlImeReadingProc); break;
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // Pushed once the reading control has handled its creation, as for the candidate window
        // below.
        if (rec->frame) FrameAddHandler(rec->frame, UiCtlPanelProc, 4);
        return r;
    }
    case FRAME_MSG_PAINT_LAYER:
        // The panel draws the background.
        if (reinterpret_cast<FramePaintRecord*>(w)->layer == CTL_IME_READING_BACK) return 0;
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// ---------------------------------------------------------------- candidate window

uint32_t UiCtlImeCandTextColour(bool active, bool selected) {
    // Tested first, so a selected candidate in a disabled window is grey too.
    if (!active) return kInactive;
    return selected ? kSelected : kNormal;
}

uint32_t UiCtlImeCandSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlImeCandProc); return 0;
    // Stops the paint message here, so the candidate control beneath never sees it.
    case FRAME_MSG_PAINT: return 0;
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        if (rec->frame) FrameAddHandler(rec->frame, UiCtlPanelProc, 4);
        return r;
    }
    case CTL_IME_CAND_PROCS: {
        auto* p = reinterpret_cast<CtlImeCandProcs*>(w);
        // The control asks once for the parts' procedures and the spacing between them. The record
        // is mandatory, and this is how the page buttons, rows, scroll bar and counter get their
        // skins.
        ASSERT(p != nullptr);
        p->next = UiCtlImeCandNextProc;
        p->prev = UiCtlImeCandPrevProc;
        p->row = UiCtlImeCandEntryProc;
        p->scroll = UiCtlScrollSkinProc;
        p->counter = UiCtlImeCandLabelProc;
        p->gapPrev = 2.0f;
        p->gapScroll = 3.0f;
        p->gapCounter = 6.0f;
        p->labelWidthRow = 16.0f;
        p->minWidthList = 60.0f;
        p->labelWidthList = 24.0f;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlImeCandNextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PageButtonProc(rec, w, l, u">"); }
uint32_t UiCtlImeCandPrevProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PageButtonProc(rec, w, l, u"<"); }

uint32_t UiCtlImeCandEntryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_TEXTSEL_DRAW_LABEL && w) {
        // Works on a copy, so the control's own record keeps its layout flags. The copy lives on
        // the stack and is good only until the item procedure below returns.
        FrameTextDrawRecord centred = *reinterpret_cast<const FrameTextDrawRecord*>(w);
        centred.layoutFlags |= FRAME_TEXT_CENTRE;
        return UiCtlImeCandItemProc(rec, reinterpret_cast<uintptr_t>(&centred), l);
    }
    return UiCtlImeCandItemProc(rec, w, l);
}

uint32_t UiCtlImeCandItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlTextSelectableProc); return 0;
    case FRAME_MSG_INSETS_QUERY: SetInsets(w, 1, 0, 1, 2); return 0;
    case CTL_TEXTSEL_DRAW_TEXT:
    case CTL_TEXTSEL_DRAW_LABEL: {
        if (!frame) break;
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        // Stays 0, meaning not selected, if the control does not answer.
        uintptr_t selected = 0;
        FrameSendMessage(frame, CTL_TEXTSEL_GET_HIGHLIGHT, 0, reinterpret_cast<uintptr_t>(&selected));
        // Replaces the low byte of the font flags and keeps the rest: 0x1203 becomes 0x1210 for
        // the text and 0x1211 for the label.
        const uint32_t style = (r->fontFlags & ~0xFFu) | (rec->msg == CTL_TEXTSEL_DRAW_TEXT ? 16u : 17u);
        AddTextIn(frame, r, 4, style, UiCtlImeCandTextColour(FrameIsEnabledInTree(frame), selected != 0));
        return 0;
    }
    case CTL_TEXTSEL_BACKGROUND: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // 0x20 is the bit of layer 5, the layer the art is drawn on below. Other layers are
        // answered with nothing drawn.
        if (!frame || !c || !(c->layers & 0x20)) return 0;
        uintptr_t selected = 0, hoverable = 0;
        FrameSendMessage(frame, CTL_TEXTSEL_GET_HIGHLIGHT, 0, reinterpret_cast<uintptr_t>(&selected));
        FrameSendMessage(frame, CTL_TEXTSEL_GET_ENABLED, 0, reinterpret_cast<uintptr_t>(&hoverable));
        // The pointer counts only while the control reports itself enabled; a selection shows
        // either way.
        const bool hover = hoverable && FrameIsMouseOver(frame);
        if (const GmCtlSelectionArtProc art = GmCtlSelectionGetArt())
            if (selected || hover) art(frame, Outer(c), 5, selected ? 1 : 0, hover ? 1 : 0, nullptr);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlImeCandLabelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: Install(w, CtlTextProc); break;
    case FRAME_MSG_CREATED: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // Sent after the text control has handled the message. 17 is also the style the rows give
        // their labels.
        if (rec->frame) FrameSendMessage(rec->frame, CTL_TEXT_SET_STYLE, 17, 0);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
