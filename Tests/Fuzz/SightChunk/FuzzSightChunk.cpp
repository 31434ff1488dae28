// Fuzz target of the sight layer's chunk: the input is a "Sight" payload.
// A chunk the import takes is traced along a few fixed segments, with and
// without a radius, so every offset the checks let through is followed.
// Seeds in corpus/ are the generator's chunk and its damaged variants
// (Tools/Data/MkMapFixtures/mk_sight_fixtures.py).
#include <cstdint>

#include "Engine/Props/Sight.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t guid[4] = {1, 2, 3, 4};
    const float rect[4] = {0, 0, 4096, 4096};
    Sight* layer = StImport(guid, rect, uint32_t(size), size ? data : nullptr);
    if (!layer) return 0;
    const Vec3 ends[][2] = {{{-100, -100, -50}, {4200, 4200, -150}},
                            {{4200, 10, -100}, {10, 4000, -100}},
                            {{2048, -200, 0}, {2048, 4300, -300}}};
    for (const auto& e : ends)
        for (float radius : {0.0f, 30.0f}) {
            float f;
            StTrace(layer, e[0], e[1], 0x1C, &f, radius);
        }
    StDestroy(layer);
    return 0;
}
