/*
 * Answers size queries with a fixed 211 by 150 and keeps the agent from message 70 in the frame's
 * user data, where InvEquipmentPlaceholderAgent reads it back through message 0xE002.
 */
#include "Ui/Game/Inventory/PlaceholderInvPanes.h"

namespace {
constexpr uint32_t kMsgAgent = 70;
}  // namespace

uint32_t InvEquipmentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (q && q->answer) q->answer[0] = 211, q->answer[1] = 150;
        return 0;
    }
    case kMsgAgent:
        if (rec->userData) *rec->userData = w;
        return 0;
    case 0xE002:
        if (l && rec->userData) *reinterpret_cast<uintptr_t*>(l) = *rec->userData;
        return 0;
    case FRAME_MSG_DESTROY:
        if (rec->userData) *rec->userData = 0;
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t InvEquipmentPlaceholderAgent(FrameId pane) {
    uintptr_t agent = 0;
    // An invalid pane is sent nothing, so the initial 0 is the answer.
    if (FrameIsValid(pane)) FrameSendMessage(pane, 0xE002, 0, reinterpret_cast<uintptr_t>(&agent));
    return uint32_t(agent);
}
