// The one root frame the benchmarks of this folder build their frames under
// (the frame system has a single root, created on first use).
#pragma once
#include "Engine/Frame/FrSystem.h"

inline FrameId BenchControlsRoot() {
    static const FrameId root = FrameRootCreate();
    return root;
}
