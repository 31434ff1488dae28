/*
 * Shows one encoded text in a scrollable view that fills its own window. GmViewShowAnnouncement
 * goes through the window registry, which gets the text as the window's creation value.
 */
#include "Ui/Game/Hud/GmAnnouncement.h"

#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Ui/Game/GmWindow.h"

uint32_t GmAnnouncementProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            const auto* text = reinterpret_cast<const uint16_t*>(w);
            // This array and the content record below are locals, so their addresses hold only
            // during the FrameCreate call.
            const uint16_t* const texts[1] = {text};
            const CtlViewContent content{0, CtlTextMlProc, reinterpret_cast<uintptr_t>(texts)};
            FrameCreate(rec->frame, GM_ANNOUNCEMENT_VIEW_STYLE, 0, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                        nullptr);
            break;
        }
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}

void GmViewShowAnnouncement(FrameId view, uintptr_t value) {
    const auto* text = reinterpret_cast<const uint16_t*>(value);
    if (!text || !text[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: an announcement without a text; nothing is shown");
        return;
    }
    // The procedure reads its text only in FRAME_MSG_CREATE, so an open window must close first
    // for the new text to appear.
    GmViewToggleWindow(view, GM_WINDOW_KIND_ANNOUNCEMENT, false, 0);
    GmViewToggleWindow(view, GM_WINDOW_KIND_ANNOUNCEMENT, true, value);
}
