#include "Engine/Controls/CtlTextMl.h"
#include "Ui/Store/StoreHelpers.h"

namespace {
// The initial text handed to the markup text control's creation (one
// creation at a time, on the UI thread).
const TextWord* s_initial = nullptr;
}  // namespace

uint32_t StorePriceTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc = CtlTextMlProc;
        s_initial = nullptr;
        if (info->createParam) s_initial = StoreAmountText(*reinterpret_cast<const StoreAmountRecord*>(info->createParam));
        *info->baseParam = s_initial ? reinterpret_cast<uintptr_t>(&s_initial) : 0;
        return 0;
    }
    case STORE_PRICE_TEXT_MSG_SET_AMOUNT:
        if (wparam) CtlTextMlSetText(rec->frame, StoreAmountText(*reinterpret_cast<const StoreAmountRecord*>(wparam)));
        return 0;
    default: return FrameCallNext(rec, wparam, lparam);
    }
}
