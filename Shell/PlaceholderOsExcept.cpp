// Placeholder of the breakpoint filter the event contexts run under, until
// the exception helpers land; their definition replaces this weak one, and
// this file goes. No breakpoint is stepped over: the crash report decides.
#include "Base/Exe/EdError.h"
#include "Base/Os/OsExcept.h"

__attribute__((weak)) int32_t OsBreakpointFilter(EdExceptionPointers*) {
    return ED_EXCEPTION_CONTINUE_SEARCH;
}
