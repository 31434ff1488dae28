#include "Ui/Game/GmViewPopups.h"

#include "Ui/Game/Hud/GmAnnouncement.h"
#include "Ui/Game/Hud/GmHint.h"
#include "Ui/Game/Hud/GmNotifyText.h"

namespace {
constexpr uint32_t kNotifications[] = {GM_NOTIFY_MSG_NOTICE, GM_ANNOUNCEMENT_MSG, GM_HINT_MSG_ADD, GM_HINT_MSG_REMOVE};
}  // namespace

void GmViewCreatePopupAreas(FrameId view, bool observing) {
    if (!observing) GmViewCreateHintArea(view);
    GmViewCreateNoticeArea(view);
}

void GmViewPopupsSubscribe(FrameId view, bool on) {
    for (uint32_t msg : kNotifications) {
        if (on) FrameRegisterBroadcast(view, msg);
        else FrameUnregisterBroadcast(view, msg);
    }
}

bool GmViewPopupMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
        case GM_NOTIFY_MSG_NOTICE:
            GmViewAddNotice(rec->frame, w);
            return true;
        case GM_ANNOUNCEMENT_MSG:
            GmViewShowAnnouncement(rec->frame, w);
            return true;
        case GM_HINT_MSG_ADD:
            GmViewAddHint(rec->frame, w);
            return true;
        case GM_HINT_MSG_REMOVE:
            GmViewRemoveHint(rec->frame, w);
            return true;
        default:
            return false;
    }
}
