// An event context for a test's whole life that holds only the random
// generator (context slot 0), which the views draw from: the other slots
// stay empty, as in a test without a context.
#pragma once
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"

struct AvTestContext {
    PropBlock* block;
    AvTestContext() : block(PropCreate(PROP_FLAG_INTERACTIVE | PROP_FLAG_NO_CREATORS)) {
        auto* g = static_cast<RandState*>(MemAlloc(sizeof(RandState), 0, __FILE__, __LINE__));
        RandStateSeed(g, 0, 0);
        block->slots[0] = g;  // freed by the generator's slot destroyer
        ExeSetContext(block);
    }
    ~AvTestContext() {
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    AvTestContext(const AvTestContext&) = delete;
    AvTestContext& operator=(const AvTestContext&) = delete;
};
