/*
 * Stores the parameter of the first user message in one variable shared by every frame with this
 * procedure.
 */
#include "Ui/Game/PlaceholderGmMapWorld.h"

namespace {
int32_t s_lastShow = -1;
}  // namespace

uint32_t GmMapWorldPlaceholderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_FIRST_USER) {
        s_lastShow = int32_t(wparam);
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

int32_t GmMapWorldPlaceholderLastShow() { return s_lastShow; }
