// The credits row placeholder (see PlaceholderCreditsCategory.h).
#include "Ui/Controls/PlaceholderCreditsCategory.h"

#include "Base/rtl/Assert.h"

namespace {
// Known to this file only, so other code reaches the record through CreditsCategoryGetRecord.
constexpr uint32_t kGetRecord = FRAME_MSG_FIRST_USER + 30;
}

uint32_t CreditsCategoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT(wparam != 0);
        // The pointer itself is kept, not a copy, so the record must outlive the row.
        ASSERT(rec->userData != nullptr);
        *rec->userData = wparam;
        break;
    case kGetRecord:
        if (rec->userData) *reinterpret_cast<uintptr_t*>(wparam) = *rec->userData;
        return 1;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

const CreditsCategoryDef* CreditsCategoryGetRecord(FrameId row) {
    // Stays null, and is returned so, if the row does not answer the message.
    uintptr_t record = 0;
    FrameSendMessage(row, kGetRecord, reinterpret_cast<uintptr_t>(&record), 0);
    return reinterpret_cast<const CreditsCategoryDef*>(record);
}
