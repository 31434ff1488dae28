// Fuzz target of the occluders layer's chunk: the input is an "Occluders"
// payload. A chunk the import takes is gathered around a few cameras, so
// the tree is built and walked over whatever the chunk held. Seeds in
// corpus/ are the generator's chunk and its damaged variants
// (Tools/Data/MkMapFixtures/mk_occluder_fixtures.py).
#include <cstdint>

#include "Engine/Props/Occluders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Occluders* layer = OccludersImport(uint32_t(size), size ? data : nullptr);
    if (!layer) return 0;
    const Vec3 cameras[] = {{0, 0, 0}, {30000, -30000, -500}, {-1e9f, 1e9f, 0}};
    for (const Vec3& c : cameras) {
        Array<Vec3> points(21);
        uint32_t count = 0;
        OccludersGather(layer, c, &points, &count);
    }
    OccludersDestroy(layer);
    return 0;
}
