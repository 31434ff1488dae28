// The game view's text notifications (see GmViewNotify.h).
#include "Ui/Game/GmViewNotify.h"

#include "Base/rtl/Log.h"
#include "Ui/Game/GmLabel.h"
#include "Ui/Game/GmLive.h"

namespace {
constexpr uint32_t kMsgs[] = {GM_VIEW_MSG_LABEL_TEXT};
// The view's labels share child id 0 with the map's title.
constexpr uint32_t kLabelChild = 0;
}  // namespace

void GmViewNotifySubscribe(FrameId view, bool on) { GmSubscribe(view, kMsgs, on); }

bool GmViewNotifyMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    if (rec->msg != GM_VIEW_MSG_LABEL_TEXT) return false;
    *result = 0;
    const auto* p = reinterpret_cast<const GmLabelShowParams*>(w);
    if (!p || !p->title || !p->title[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a label text without a title; refused");
        return true;
    }
    GmLabelShow(rec->frame, kLabelChild, *p);
    return true;
}
