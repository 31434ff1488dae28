// Fuzz target of the VisData chunk's reader. The first byte gives the map
// rectangle the payload is read for (low nibble blocks across, high nibble
// blocks down, 3072 units each); the rest lies in an exact-size heap buffer
// so that the sanitizer sees any read past its end. Whatever the bytes, the
// load either refuses them or every block of the loaded data applies
// without failing an assertion.
#include <cstdint>
#include <vector>

#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapVis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 1 || length > (1u << 20)) return 0;
    const uint32_t across = input[0] & 0xF, down = input[0] >> 4;
    std::vector<uint8_t> bytes(input + 1, input + length);
    MapParams params{};
    params.x1 = 3072.0f * float(across);
    params.y1 = 3072.0f * float(down);
    VisData* data = MapVisDataLoad(params, uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    if (!data) return 0;
    float tops[256];
    for (uint32_t by = 0; by <= down; ++by)
        for (uint32_t bx = 0; bx <= across; ++bx) {
            for (float& t : tops) t = 0;
            (void)MapVisDataApply(data, bx, by, tops);
        }
    MapVisDataDestroy(data);
    MapVisReset();
    return 0;
}
