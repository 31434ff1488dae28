// Assertions that report a fixed source name and line instead of the
// including file's, so that a container failure names the container and the
// site the crash reports have always named, whatever file instantiated it.
#pragma once
#include "Base/rtl/Assert.h"

#define ASSERT_AT(expr, source, line) \
    ((expr) ? (void)0 : EdAssertFail(#expr, (source), (line)))
