#include "Ui/Game/Overlay/GmViewOverlays.h"

#include <iterator>

#include "Ui/Game/GmView.h"

namespace {
constexpr uint32_t kNotifications[] = {0};
}  // namespace

void GmViewOverlaySubscribe(FrameId view, bool on) {
    for (uint32_t msg : kNotifications) {
        if (!msg) continue;
        if (on) FrameRegisterBroadcast(view, msg);
        else FrameUnregisterBroadcast(view, msg);
    }
}

bool GmViewOverlayMessage(FrameMsgRecord*, uintptr_t, uintptr_t, uint32_t*) { return false; }
