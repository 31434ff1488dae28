#include "Ui/Party/PlaceholderPtPanes.h"

namespace {
// Height and "changed" queries carry an out pointer in wParam; the empty
// pane has nothing to report.
uint32_t Empty(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t floatMsg) {
    if (rec->msg == floatMsg && w) {
        *reinterpret_cast<float*>(w) = 0;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
}  // namespace

uint32_t PtPlaceholderObserveProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Empty(rec, w, l, 70); }
