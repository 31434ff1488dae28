// The skill dialogs' shared pieces (see GmSkDialog.h).
#include "Ui/Game/Skills/GmSkDialog.h"

#include <algorithm>

GmSkListEntryRecord GmSkDialogSelection(FrameId list) {
    // Starting from zeros makes a missing list read the same as no selection.
    GmSkListEntryRecord r{0, 0};
    if (list) FrameSendMessage(list, GM_SKLIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&r), 0);
    return r;
}

void GmSkDialogAdd(FrameId list, uint32_t skill, uint32_t flags) {
    const GmSkListEntryRecord r{skill, flags};
    if (list && skill) FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
}

float GmSkDialogButtonRow(FrameId window, uint32_t right, uint32_t left, float w, float minWidth) {
    const FrameId r = FrameGetChild(window, right), l = FrameGetChild(window, left);
    const FrameSize rs = r ? FrameMeasure(r, {w, 0}) : FrameSize{0, 0};
    const FrameSize ls = l ? FrameMeasure(l, {w, 0}) : FrameSize{0, 0};
    const float height = std::max(rs.height, ls.height);
    // A missing button still counts as minWidth. With w 380, minWidth 120 and both measuring 90,
    // the right one starts at 260 and the left at 140.
    const float rw = std::max(rs.width, minWidth), lw = std::max(ls.width, minWidth);
    if (r) FrameSetRect(r, {w - rw, 0}, {rw, height});
    if (l) FrameSetRect(l, {w - rw - lw, 0}, {lw, height});
    return height;
}

// This merely registers for the tick; the window's own procedure must destroy the frame on
// FRAME_MSG_TIME_ADVANCED, as GmSkCaptureProc does.
void GmSkDialogCloseSoon(FrameId window) { FrameRegisterBroadcast(window, FRAME_MSG_TIME_ADVANCED); }
