// The fault state behind GfxFault*: read by the device objects on entry to
// every call. Private to this folder.
#pragma once

#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxTypes.h"

#include <vector>

struct GfxFaultState {
    struct Rule {
        GfxMethod method;
        HRESULT code;
        uint32_t nth, count, seen;
    };
    bool armed = false;
    uint64_t seq = 0;
    uint64_t loseAtSeq = 0;
    GfxMethod loseMethod = GfxMethod::Count;
    uint32_t loseNth = 0;
    std::vector<Rule> rules;
    bool outOfVideoMemory = false;
    D3DFORMAT refuseDepth = D3DFMT_UNKNOWN;
    uint32_t refuseBehaviour = 0;
};

GfxFaultState& GfxFaults();

struct GfxEntry {
    bool lose;      // the device is lost from this call on
    HRESULT fail;   // non-zero: answer this without doing the call
};

GfxEntry GfxFaultCheck(GfxMethod method);

// The entry step of every call: counts it and, when faults are armed, asks
// what happens to it.
inline GfxEntry GfxEnter(GfxMethod method) {
    GfxFaultState& f = GfxFaults();
    ++f.seq;
    if (__builtin_expect(!f.armed, 1))
        return GfxEntry{false, D3D_OK};
    return GfxFaultCheck(method);
}
