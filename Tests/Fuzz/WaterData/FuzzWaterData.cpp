// Fuzz target of the Water chunk's reader. The first byte gives the number
// of frame names in the dependency list ("frame0" onwards, at most 63); the
// rest lies in an exact-size heap buffer so that the sanitizer sees any read
// past its end. Whatever the bytes, the water loads with a quality of 0 or
// 1 and the frame names of the list, runs frames with water groups of every
// sign (no device: its height alone), and frees everything.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Env/MapWater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 1 || length > (1u << 20)) return 0;
    std::u16string names;
    for (uint32_t i = 0; i < (input[0] & 0x3Fu); ++i) {
        const std::string n = "frame" + std::to_string(i);
        names.append(n.begin(), n.end());
        names.push_back(0);
    }
    names.push_back(0);
    std::vector<uint8_t> bytes(input + 1, input + length);
    MapWater* water = WaterLoad(uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data(), names.c_str());
    ASSERT(water->reflectionQuality <= 1);
    ASSERT(water->frameNames.count == names.size());
    const uint8_t light[3] = {255, 255, 255};
    for (int i = 0; i < 8; ++i) {
        EnvWaterParams r{};
        r.waterLevel = float(i * 37 - 100);
        r.radius = 33941;
        for (int k = 0; k < 9; ++k) r.params[k] = float((i + k) % 3) - 1;
        r.windX = 1;
        WaterUpdate(water, Vec3{0, 0, 0}, 0.05f, Vec3{0, 0, 1}, light, r);
        ASSERT(std::isfinite(WaterGetHeight(water)));
    }
    WaterDestroy(water);
    return 0;
}
