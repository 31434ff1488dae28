// The vertex shader cache and the registry of precompiled shader binaries:
// the single owner of a device's shader objects. Generated shaders are keyed
// by Dx9VertexShaderKey and, when the device refuses one, made again from a
// simpler key (point lights first, then directional lights, then no haze).
#pragma once

#include <memory>
#include <unordered_map>

#include "Engine/Dx9/Dx9Shader.h"

// A shader of a material file, as the cache registers it.
struct Dx9ShaderRecordView {
    const uint32_t* tokens;
    uint32_t tokenCount;
    const uint32_t* constantWords;
    uint32_t constantCount;
    const char* const* names;   // constantCount names
};

struct Dx9ShaderCacheEntry {
    Dx9VertexShaderKey key;            // as asked for
    std::vector<Dx9ConstantBinding> bindings;
    GfxShader* shader = nullptr;       // null when every simplification was refused
};

struct Dx9ShaderBinaryRecord {
    uint32_t refs = 0;
    uint32_t index = 0;
    uint32_t hash = 0;
    bool pixel = false;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> constantWords;
    std::vector<std::string> names;
    std::vector<Dx9ShaderCacheEntry*> entries;    // vertex: entries made from it
    std::vector<Dx9ConstantBinding> bindings;     // pixel: made on first use
    GfxShader* pixelShader = nullptr;
    bool pixelTried = false;
};

struct Dx9ShaderCache {
    GfxDevice* device = nullptr;
    const DdiCallbackTable* callbacks = nullptr;
    std::unordered_multimap<uint32_t, std::unique_ptr<Dx9ShaderCacheEntry>> entries;
    std::vector<Dx9ShaderBinaryRecord*> byIndex;
    std::vector<uint32_t> freeIndices;
    std::unordered_multimap<uint32_t, Dx9ShaderBinaryRecord*> vertexBinaries, pixelBinaries;
    std::vector<uint32_t> tokens;   // reused by every generation
    uint32_t simplifications = 0;   // refused creations of generated shaders (statistics)
    // Changed whenever an entry is dropped, to a value no cache of the
    // process had before: what a caller keeps of an entry is valid while
    // the generation it was taken under stays.
    uint64_t generation = 0;
};

Dx9ShaderCache* Dx9ShaderCacheCreate(GfxDevice* device, const DdiCallbackTable* callbacks);
void            Dx9ShaderCacheDestroy(Dx9ShaderCache* cache);

// The cache's key of a vertex shader: a binary one is keyed by its index
// alone, a generated one by its lighting word, format and program words
// (at most 7).
inline Dx9VertexShaderKey Dx9ShaderCacheKey(int32_t binary, uint32_t lighting, uint32_t fvf, uint32_t wordCount,
                                            const uint32_t* words) {
    Dx9VertexShaderKey key{};
    key.binary = binary;
    if (binary == -1) {
        key.lighting = lighting;
        key.fvf = fvf;
        key.wordCount = wordCount;
        for (uint32_t i = 0; i < wordCount; ++i) key.words[i] = words[i];
    }
    return key;
}
inline bool Dx9ShaderCacheSameKey(const Dx9VertexShaderKey& a, const Dx9VertexShaderKey& b) {
    if (a.lighting != b.lighting || a.fvf != b.fvf || a.binary != b.binary || a.wordCount != b.wordCount)
        return false;
    for (uint32_t i = 0; i < a.wordCount; ++i)
        if (a.words[i] != b.words[i]) return false;
    return true;
}

// The vertex shader of a key, or null (the caller then skips the draw);
// *bindings stays valid while the entry lives.
GfxShader* Dx9ShaderCacheGet(Dx9ShaderCache* cache, const std::vector<Dx9ConstantBinding>** bindings,
                             int32_t binary, uint32_t lighting, uint32_t fvf, uint32_t wordCount,
                             const uint32_t* words, uint32_t boneCount);

uint32_t Dx9ShaderCacheRegisterBinary(Dx9ShaderCache* cache, const Dx9ShaderRecordView& record);
void     Dx9ShaderCacheReleaseBinary(Dx9ShaderCache* cache, uint32_t index);
uint32_t Dx9ShaderCacheBinaryRefs(const Dx9ShaderCache* cache, uint32_t index);
// Null when the device refuses the pixel shader.
GfxShader* Dx9ShaderCacheGetPixelShader(Dx9ShaderCache* cache, uint32_t index,
                                        const std::vector<Dx9ConstantBinding>** bindings);

// The binding list of a binary's constant table, sorted by id.
void Dx9ShaderCacheBindConstants(const DdiCallbackTable* callbacks, const Dx9ShaderBinaryRecord& record,
                                 std::vector<Dx9ConstantBinding>* out);
