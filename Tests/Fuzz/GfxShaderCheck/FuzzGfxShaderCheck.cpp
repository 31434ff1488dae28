// Shader token streams from material files reach the device's stream check:
// any bytes, read as tokens, for both kinds and both faces, within the given
// length only.
#include "Platform/Gfx/GfxShaderCheck.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint32_t> tokens((size - 1) / 4);
    if (!tokens.empty())
        memcpy(tokens.data(), data + 1, tokens.size() * 4);
    static const uint32_t versions[] = {0xFFFE0101, 0xFFFE0200, 0xFFFF0101, 0xFFFF0104, 0xFFFF0200, 0xFFFE0300};
    GfxShaderCheckIn in{(mode & 1) != 0, (mode & 2) != 0, versions[(mode >> 2) % 6], (mode & 0x40) ? 256u : 96u};
    GfxShaderCheckOut out;
    const HRESULT r = GfxShaderCheck(tokens.data(), tokens.size(), in, out);
    if (r == D3D_OK && (out.tokens == 0 || out.tokens > tokens.size()))
        __builtin_trap();
    return 0;
}
