/*
 * Maps nested steps onto one overall value. MsProgressInit must come first, and a pop must match
 * an earlier push; the callback is reached only from a pop or an explicit report.
 */
#include "Engine/Services/MsProgress.h"

#include "Base/rtl/AssertAt.h"

namespace {
const char kSource[] = "MsProgress";
}

void MsProgressInit(MsProgress* p, MsProgressFunc report, uintptr_t user) {
    ASSERT_AT(p, kSource, __LINE__);
    p->report = report;
    p->user = user;
    p->current = p->base = p->lastReported = 0;
    ArrayTruncate(&p->ranges, 0);
    ArrayAdd(&p->ranges, MsProgressRange{0, 1});
}

void MsProgressPush(MsProgress* p, float fraction) {
    ASSERT_AT(p && fraction <= 1, kSource, __LINE__);
    ASSERT_AT(p->ranges.count >= 1, kSource, __LINE__);
    const MsProgressRange top = p->ranges[p->ranges.count - 1];
    // Starts at base, not top.start, so that sibling steps follow one another: in {0, 1}, a push
    // of 0.25 and its pop, then a push of 0.5, give {0.25, 0.75}.
    ArrayAdd(&p->ranges, MsProgressRange{p->base, p->base + (top.end - top.start) * fraction});
}

void MsProgressPop(MsProgress* p) {
    ASSERT_AT(p && p->ranges.count >= 2, kSource, __LINE__);
    p->base = p->current = p->ranges[p->ranges.count - 1].end;
    ArrayTruncate(&p->ranges, p->ranges.count - 1);
    if (p->report) {
        p->lastReported = p->current;
        p->report(0, p->user, p->current);
    }
}

void MsProgressReport(MsProgress* p, uint32_t code) {
    ASSERT_AT(p, kSource, __LINE__);
    if (p->report) {
        p->lastReported = p->current;
        p->report(code, p->user, p->current);
    }
}
