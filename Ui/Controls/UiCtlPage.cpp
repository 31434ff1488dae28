// Page, view and slider skins.
#include "Ui/Controls/UiCtlPage.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Frame/FrText.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlChrome.h"

using namespace uichrome;

uint32_t UiCtlPageSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlPageProc; break;
    // Answered here without FrameCallNext, so the page control beneath does not get to put its own
    // insets in.
    case FRAME_MSG_INSETS_QUERY: SetInsets(w, 0, 0, 0, 0); return 0;
    case CTL_PAGE_MSG_METRICS: {
        auto* m = reinterpret_cast<CtlPageMetrics*>(l);
        // A non-zero w is the single-tab case. The whole record is assigned in both cases, so
        // nothing the caller had in it survives.
        if (w) *m = CtlPageMetrics{nullptr, nullptr, 0, 0, 0, 0, 0};
        else *m = CtlPageMetrics{UiCtlPageBodyProc, UiCtlTabProc, 8.0f, 0, -2.0f, 26.0f, 0};
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlPageBodyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // The border is added only when layer 0 is among the layers asked for. The message then
        // goes on down the chain, so older handlers paint as well.
        if (c->layers & Bit(0)) AddBorder(rec->frame, Outer(c), UI_ART_PAGE_BODY, {32, 32}, 0);
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        // The chain answers first so that the numbers set here stand last; its return value is
        // still handed back.
        const uint32_t r = FrameCallNext(rec, w, l);
        SetInsets(w, 8, 8, 8, 12);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlTabProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_PAINT_LAYER: return 0;  // the tab's image stands for every element
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // The selection is read at paint time, so a change of selection shows only once layer 0 is
        // painted again.
        if (c->layers & Bit(0))
            AddBorder(frame, Outer(c), CtlGet72(frame) ? UI_ART_TAB_SELECTED : UI_ART_TAB, {32, 32}, 0);
        break;
    }
    case FRAME_MSG_INSETS_QUERY:
        // The second and fourth numbers add up to 16 in both cases (4 + 12, 2 + 14), so selecting
        // a tab shifts its content by 2 units without changing the room it has. Change them as a
        // pair.
        if (CtlGet72(frame)) SetInsets(w, 16, 4, 16, 12);
        else SetInsets(w, 16, 2, 16, 14);
        return 0;
    case CTL_BTN_TEXT_DRAW: {
        const auto* r = reinterpret_cast<const FrameTextDrawRecord*>(w);
        // Either reason alone turns the label grey: the frame is not enabled in its tree, or the
        // caller's draw value carries the flash-off bit.
        const bool grey = !FrameIsEnabledInTree(frame) || (r->callerValue & CTL_BTN_DRAW_FLASH_OFF);
        // Text, rectangle, layout flags and the result pointers are the caller's; only the colour,
        // the extra font flag 0x40 and layer 6 are decided here. Returning 0 keeps the button
        // beneath from drawing the label a second time.
        FrameAddText(frame, r->text, r->count, r->rect, r->layoutFlags, -1, r->fontFlags | 0x40,
                     grey ? 0xFFA0A0A0u : 0xFFFFFFFFu, r->results, r->models, 6);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlViewSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlViewProc; break;
    case CTL_VIEW_MSG_BAR_PROC:
        // l is the address that receives the procedure and may be null. The message is passed on
        // either way.
        if (l) *reinterpret_cast<FrameProc*>(l) = UiCtlScrollSkinProc;
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlSliderSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // User message 70 is the slider's range and passes on untouched: the
    // slider has no thumb or track frames to skin, it paints both as
    // elements of its own frame and asks for their sizes with message 73.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlSliderProc;
    return FrameCallNext(rec, w, l);
}
