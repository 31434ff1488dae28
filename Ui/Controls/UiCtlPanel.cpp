// Panel background and banner label.
#include "Ui/Controls/UiCtlPanel.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlChrome.h"

using namespace uichrome;

namespace {

// The panel image (1 to 6) of the handler flags.
uint32_t PanelImage(uint32_t flags) {
    // The first match wins, so the order of the tests is the priority: UI_PANEL_FRAMED with
    // UI_PANEL_IMAGE_3 gives 2. No image flag at all, or UI_PANEL_TRANSLUCENT alone, gives 6.
    if (flags & UI_PANEL_OVERLAY) return 1;
    if (flags & UI_PANEL_FRAMED) return 2;
    if (flags & UI_PANEL_IMAGE_3) return 3;
    if (flags & UI_PANEL_IMAGE_4) return 4;
    if (flags & UI_PANEL_IMAGE_5) return 5;
    return 6;
}

constexpr uint32_t kLabelTextStyle = 8;
constexpr uintptr_t kLabelFontFlags = 16;

}  // namespace

uint32_t UiCtlPanelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // FRAME_HANDLER_ACTIVE is not one of the panel's own flags, so it is removed before they are
    // tested.
    const uint32_t flags = rec->flags & ~FRAME_HANDLER_ACTIVE;
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        const uint32_t image = PanelImage(flags);
        // The same layer number serves the test and the border call below, so the overlay is added
        // only when layer 9 is asked for, not with layer 0.
        const uint32_t layer = image == 1 ? 9 : 0;
        // The art ids of the six images must be consecutive: image 3 is UI_ART_PANEL_1 + 2.
        // UI_PANEL_TRANSLUCENT passes white at about half alpha.
        if (c->layers & Bit(layer))
            AddBorder(rec->frame, Outer(c), UI_ART_PANEL_1 + image - 1, {32, 32}, layer,
                      (flags & UI_PANEL_TRANSLUCENT) ? 0x80FFFFFFu : 0);
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        if (flags & UI_PANEL_OVERLAY) break;  // the overlay leaves the insets alone
        // The older handlers answer first, then the panel's numbers replace theirs. Handlers
        // pushed later can still add to the result, as the pane title does.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (flags & UI_PANEL_FRAMED) SetInsets(w, 4, 9, 4, 10);
        else SetInsets(w, 6, 4, 6, 4);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlBoxProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // This is image 2, the same art that UI_PANEL_FRAMED selects in UiCtlPanelProc.
        if (c->layers & Bit(0)) AddBorder(rec->frame, Outer(c), UI_ART_PANEL_1 + 1, {32, 32}, 0);
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // Set after the chain for the same reason as in the panel: the last writer decides.
        SetInsets(w, 2, 2, 2, 2);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlLabelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlTextProc; break;
    case FRAME_MSG_CREATE: {
        // The text control beneath makes its state first.
        const uint32_t r = FrameCallNext(rec, w, l);
        // The frame may be gone by the time the chain returns, and the calls below need a live
        // one.
        if (!FrameIsValid(frame)) return r;
        const uint32_t white = 0xFFFFFFFFu;
        // The colour goes by address, the font flags on the next line by value.
        CtlSet74(frame, reinterpret_cast<uintptr_t>(&white));
        CtlSet75(frame, kLabelFontFlags);
        FrameSetTextStyle(frame, kLabelTextStyle);
        return r;
    }
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c->layers & Bit(2)) AddBorder(frame, Outer(c), UI_ART_LABEL_BANNER, {512, 32}, 2);
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // Replaces whatever the text control answered, which leaves the text a 12 by 8 margin
        // inside the banner.
        SetInsets(w, 12, 8, 12, 8);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
