// Fuzz target of the Environment chunk's reader. The first byte gives the
// number of dependency names the payload may refer to ("tex0" onwards, at
// most 15); the rest lies in an exact-size heap buffer so that the sanitizer
// sees any read past its end. Whatever the bytes, the reader refuses them or
// the environment binds, blends at points over the whole map without failing
// an assertion (every blended value finite, every colour a byte) and frees
// every name it pooled.
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Env/EnvDataImport.h"
#include "Engine/Gr/GrLight.h"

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
    Environment* env = EnvLoad(extents, uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                               names.c_str(), nullptr, nullptr);
    if (env) {
        for (float y = -3072; y <= 3072; y += 384)
            for (float x = -3072; x <= 6144; x += 384) EnvUpdate(env, nullptr, 0.02f, Vec3{x, y, 0}, Vec3{0, 1, 0});
        EnvDestroy(env);
    }
    ASSERT(EnvNamePoolCount() == 0);
    GrLightResetAll();
    return 0;
}
