// Vertex and pixel program streams from material data reach the shader
// assembler: any bytes, read as a mode byte, a name count and tokens, are
// relocated (pixel) or copied with their macros expanded (vertex); a
// malformed stream is refused, never run off its end.
#include <cstring>
#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxAsm.h"
#include "Engine/Dx/DxShadDevice.h"

namespace {
const char* const kNames[] = {"grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
                              "grFogParams",       "tint",              "grOne",             "glow",
                              "grCamera",          "gr",                "grTexTrans1T2",     "a",
                              "b",                 "c",                 "d",                 "e"};
std::vector<uint32_t> g_tokens;
uint32_t g_names = 0;
void Data(uint32_t, uint32_t* bytes, const void** data, uint32_t* count, const char* const** names) {
    *bytes = uint32_t(g_tokens.size() * 4);
    *data = g_tokens.empty() ? nullptr : g_tokens.data();
    *count = g_names;
    *names = kNames;
}
uint32_t Register(const char* name, uint32_t) { return uint32_t(strlen(name)); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    g_names = data[1] % 17;
    g_tokens.assign((size - 2) / 4, 0);
    if (!g_tokens.empty()) memcpy(g_tokens.data(), data + 2, g_tokens.size() * 4);
    DdiCallbackTable cb{};
    cb.MatConstRegister = Register;
    cb.VertexProgramGetData = Data;
    std::vector<uint32_t> out;
    DxShadConstList list;
    if (mode & 1) {
        DxShadAsmPixelShader(uint32_t(g_tokens.size() * 4), g_tokens.data(), g_names, kNames, &out, &list, &cb);
        for (const DxShadConst& c : list)
            if (c.reg > 7) __builtin_trap();
        return 0;
    }
    static const uint32_t formats[] = {0x2 | 0x10 | 0x100, 0x6 | 0x10 | 0x200, 0x2 | 0x40, 0x6 | 0x10 | 0x40 | 0x700};
    DxShadKey key{};
    key.fvf = formats[(mode >> 1) & 3];
    key.hazeMode = (mode >> 3) % 3;
    for (uint32_t s = 0; s < 7; ++s) key.texSource[s] = (mode & 0x20) ? 0x10000u * (1 + s % 3) : s;
    key.texFlags[0] = (mode & 0x40) ? 0x103 : 2;
    key.vertexProgram = 1;
    uint32_t usage = 0;
    DxShadAsmBuild((mode & 0x80) ? 0x1000000u : 0u, key, true, &out, &list, &usage, &cb);
    for (const DxShadConst& c : list)
        if (c.reg > 74) __builtin_trap();
    return 0;
}
