// Exception helpers around guarded regions, and shell item-ID lists.
#include "Base/Os/OsExcept.h"
#include "Base/Exe/EdError.h"
#include "Platform/Os/PlatCrash.h"

int32_t OsBreakpointFilter(EdExceptionPointers* pointers) {
    const EdExceptionRecord* record = pointers->record;
    if (record->code != ED_EXCEPTION_BREAKPOINT)
        return ED_EXCEPTION_EXECUTE_HANDLER;
    unsigned char code[2];
    if (PlatReadMemory(record->address, code, 2) && code[0] == 0xCC && (code[1] == 0xC3 || code[1] == 0xCC))
        return ED_EXCEPTION_EXECUTE_HANDLER;  // a breakpoint routine, or a run of breakpoints
    // A single embedded breakpoint: go on behind it.
    PlatSetInstructionPointer(pointers->context, uint64_t(uintptr_t(record->address)) + 1);
    return ED_EXCEPTION_CONTINUE_EXECUTION;
}

int OsResetStackGuard(uint32_t exceptionCode) {
    // The kernel's guard area below each thread's stack stays in place after
    // an overflow was caught on the alternate signal stack: nothing to re-arm.
    return exceptionCode == ED_EXCEPTION_STACK_OVERFLOW ? 1 : 0;
}

const ItemId* ItemIdNext(const ItemId* item) {
    if (!item || item->cb == 0)
        return nullptr;
    const auto* next = reinterpret_cast<const ItemId*>(reinterpret_cast<const uint8_t*>(item) + item->cb);
    return next->cb ? next : nullptr;
}

const ItemId* ChainFindLast(const ItemId* item) {
    const ItemId* last = item;
    while (const ItemId* next = ItemIdNext(last))
        last = next;
    return last;
}

int ItemIdCompareLast(const ItemId* a, const ItemIdCompareContext* context) {
    int32_t result = context->compareIds(context->folder, ChainFindLast(a), ChainFindLast(context->other));
    if (result < 0)
        return 0;  // the call failed
    auto code = int16_t(uint16_t(result & 0xFFFF));
    return code < 0 ? -1 : code > 0 ? 1 : 0;
}
