// Shader token streams reach the GLSL translator: any bytes read as tokens.
// The translator must stay inside the stream and either refuse it with a
// reason or give a program text.
#include "Platform/Gfx/GfxGl.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> tokens(size / 4);
    if (!tokens.empty())
        memcpy(tokens.data(), data, tokens.size() * 4);
    std::string glsl, why;
    const bool ok = GfxGlTranslateShader(tokens.data(), tokens.size(), &glsl, &why);
    if (ok ? glsl.empty() : why.empty())
        __builtin_trap();
    return 0;
}
