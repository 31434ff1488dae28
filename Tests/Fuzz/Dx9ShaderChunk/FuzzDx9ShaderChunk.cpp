// "DX9S" chunks of material files from untrusted bytes: the reader must
// refuse what is unsound without reading outside the bytes, and what it
// takes must be safe for the technique choice and for the vertex shader
// generator, which receives the passes' words and lighting bits.
#include <cstdint>
#include <vector>

#include "Engine/Dx9/Dx9ShaderBinary.h"
#include "Engine/Dx9/Dx9ShaderGen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A private copy, so that a read past the data is seen by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
    Dx9ShaderChunk chunk;
    if (!Dx9ShaderBinaryParse(bytes.data(), bytes.size(), &chunk)) return 0;
    for (uint32_t q = 0; q < 4; ++q) Dx9ShaderBinaryChooseTechnique(chunk, q, 0xFFFF0104, 0xFFFE0101, 1);
    std::vector<uint32_t> tokens;
    std::vector<Dx9ConstantBinding> bindings;
    for (const Dx9ChunkTechnique& t : chunk.techniques)
        for (const Dx9ChunkPass& p : t.passes) {
            if (p.vertex < chunk.shaders.size()) continue;
            bindings.clear();
            (void)Dx9ShaderGenerate(&tokens, &bindings, (p.lighting & 0x1F) << 8 | 0x80 | 0x3F, 0x40312 | 0x6,
                              uint32_t(p.words.size()), p.words.data(), 4);
        }
    return 0;
}
