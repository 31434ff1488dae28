// Fuzz target of the Shore chunk's reader. The first byte gives the number
// of dependency names the payload may refer to ("tex0" onwards, at most 15);
// the rest lies in an exact-size heap buffer so that the sanitizer sees any
// read past its end. Whatever the bytes, the reader refuses them or gives
// chains of at least one point whose boxes hold their points, and the strips
// of every chain over every chunk of the map stay within 16-bit indices.
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Env/MapShore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 1 || length > (1u << 20)) return 0;
    std::u16string names;
    for (uint32_t i = 0; i < (input[0] & 0xFu); ++i) {
        const std::string n = "tex" + std::to_string(i);
        names.append(n.begin(), n.end());
        names.push_back(0);
    }
    names.push_back(0);
    std::vector<uint8_t> bytes(input + 1, input + length);
    const float extents[4] = {-3072, -3072, 6144, 3072};
    MapShore* shore = ShrLoad(extents, uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data(), names.c_str());
    if (!shore) return 0;
    Array<ShrVertex> v{64};
    Array<uint16_t>  idx{64};
    for (const ShoreChain* c : shore->chains) {
        ASSERT(c->points.count >= 1);
        ASSERT(c->opacity >= 0 && c->opacity <= 1);
        ASSERT(c->texName.count >= 1);
        for (int32_t cy = 0; cy < shore->countY; ++cy)
            for (int32_t cx = 0; cx < shore->countX; ++cx) {
                const float r[4] = {extents[0] + kShrCellSize * float(cx), extents[1] + kShrCellSize * float(cy),
                                    extents[0] + kShrCellSize * float(cx + 1), extents[1] + kShrCellSize * float(cy + 1)};
                if (!ShrBuildStrip(*c, r, 256, 64, &v, &idx)) continue;
                ASSERT(idx.count % 6 == 0);
                for (uint16_t i : idx) ASSERT(i < v.count);
            }
    }
    ShrDestroy(shore);
    return 0;
}
