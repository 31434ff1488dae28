// Vertex shader cache, binary registry and constant binding lists.
#include "Engine/Dx9/Dx9ShaderCache.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Platform/Gfx/GfxCore.h"

namespace {

// Keeps a device's vertex and pixel shaders, sharing one object among equal requests. Registering
// a precompiled binary gives it a counted index, which callers then pass to fetch a shader. Vertex
// shaders, generated or precompiled, live in entries found by hash and full key, while a pixel
// shader sits in its binary's own record. Creation waits for the first request, and its outcome is
// kept, refusal included. When the last reference to a binary goes, so do its shaders, and its
// index may be given out again.
constexpr const char* kSrc = "Dx9ShaderCache";

// XOR ignores order, so words {1, 2} and {2, 1} hash alike; the full key comparison on lookup
// tells them apart. A key for binary 5 has its other fields zero and hashes to 5.
uint32_t KeyHash(const Dx9VertexShaderKey& k) {
    uint32_t h = k.lighting ^ k.fvf ^ uint32_t(k.binary);
    for (uint32_t i = 0; i < k.wordCount; ++i) h ^= k.words[i];
    return h;
}

// Joins tokens, constant words and name characters without separators, so different records can
// share a hash. It only narrows the search, and SameBinary decides.
uint32_t ContentHash(const Dx9ShaderRecordView& r) {
    std::vector<uint8_t> bytes;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(r.tokens),
                 reinterpret_cast<const uint8_t*>(r.tokens + r.tokenCount));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(r.constantWords),
                 reinterpret_cast<const uint8_t*>(r.constantWords + r.constantCount));
    for (uint32_t i = 0; i < r.constantCount; ++i)
        for (const char* c = r.names[i]; *c; ++c) bytes.push_back(uint8_t(*c));
    return HashBytes(bytes.data(), uint32_t(bytes.size()));
}

// Sizes are compared first, so the memcmp calls never read past either buffer.
bool SameBinary(const Dx9ShaderBinaryRecord& a, const Dx9ShaderRecordView& b) {
    if (a.tokens.size() != b.tokenCount || a.constantWords.size() != b.constantCount) return false;
    if (memcmp(a.tokens.data(), b.tokens, size_t(b.tokenCount) * 4)) return false;
    // An empty constant table may come with a null pointer, which memcmp must not be given even
    // for zero bytes.
    if (b.constantCount && memcmp(a.constantWords.data(), b.constantWords, size_t(b.constantCount) * 4)) return false;
    for (uint32_t i = 0; i < b.constantCount; ++i)
        if (a.names[i] != b.names[i]) return false;
    return true;
}

// Checks that the index is in range and its slot is occupied: a released index leaves null behind
// until it is reused.
Dx9ShaderBinaryRecord* Record(const Dx9ShaderCache* c, uint32_t index) {
    ASSERT_AT(index < c->byIndex.size(), kSrc, 52);
    Dx9ShaderBinaryRecord* r = c->byIndex[index];
    ASSERT_AT(r && r->index == index, kSrc, 54);
    return r;
}

// Matches by pointer, since other records may share the hash. The record's hash must still be the
// one it was filed under.
void EraseFrom(std::unordered_multimap<uint32_t, Dx9ShaderBinaryRecord*>& map, Dx9ShaderBinaryRecord* r) {
    auto range = map.equal_range(r->hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == r) {
            map.erase(it);
            return;
        }
}

// A file's token stream with an end token after it, so that the device's
// reading stops within the copy whatever the stream holds.
std::vector<uint32_t> Bounded(const Dx9ShaderBinaryRecord& r) {
    std::vector<uint32_t> t = r.tokens;
    t.push_back(0x0000FFFFu);
    return t;
}

// Simpler forms of a refused generated key: one point light less, else one
// directional light less, else no haze; false when nothing is left to drop.
bool Simplify(uint32_t* lighting) {
    // With two point lights and one directional light, successive calls leave one point light,
    // then none, then no directional light, then the form without haze; the next call returns
    // false. Each count is tested for nonzero before the subtraction, so it cannot borrow from
    // neighbouring bits.
    const uint32_t w = *lighting;
    if (w & Dx9LightWord::PtMask) {
        *lighting = w - (1u << Dx9LightWord::PtShift);
    } else if (w & Dx9LightWord::DirMask) {
        *lighting = w - 1;
    } else if (((w & Dx9LightWord::HazeMask) >> Dx9LightWord::HazeShift) == 2) {
        return false;
    } else {
        *lighting = (w & ~0xFFu) | 0x80u;
    }
    return true;
}

// Generations are unique over every cache of the process, so that what was
// kept of one cache never passes for an entry of a later one.
uint64_t NextGeneration() {
    // The first value handed out is 1, so 0, the field's default, never names a live cache.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

Dx9ShaderCache* Dx9ShaderCacheCreate(GfxDevice* device, const DdiCallbackTable* callbacks) {
    auto* c = new Dx9ShaderCache;
    c->device = device;
    c->callbacks = callbacks;
    c->generation = NextGeneration();
    return c;
}

void Dx9ShaderCacheDestroy(Dx9ShaderCache* c) {
    if (!c) return;
    // Entries free their own memory with the map, but the shader is a counted device object and
    // must be released by hand. It is null where creation was refused.
    for (auto& [h, e] : c->entries)
        if (e->shader) e->shader->Release();
    // Records are held by plain pointers, so they are deleted here; released indices have left
    // null slots.
    for (Dx9ShaderBinaryRecord* r : c->byIndex)
        if (r) {
            if (r->pixelShader) r->pixelShader->Release();
            delete r;
        }
    delete c;
}

void Dx9ShaderCacheBindConstants(const DdiCallbackTable* callbacks, const Dx9ShaderBinaryRecord& r,
                                 std::vector<Dx9ConstantBinding>* out) {
    out->clear();
    for (size_t i = 0; i < r.names.size(); ++i) {
        const uint32_t word = r.constantWords[i];
        // Built-in names get ids below Dx9ConstantCount. Others are registered through the
        // callback and placed after them, so a returned index of 3 becomes Dx9ConstantCount + 3.
        uint32_t id = Dx9ConstantFind(r.names[i].c_str());
        if (id >= Dx9ConstantCount) {
            const uint32_t index =
                callbacks && callbacks->MatConstRegister ? callbacks->MatConstRegister(r.names[i].c_str(), word >> 16)
                                                         : 0;
            id = Dx9ConstantCount + index;
        }
        out->push_back({id, word});
    }
    std::sort(out->begin(), out->end(),
              [](const Dx9ConstantBinding& a, const Dx9ConstantBinding& b) { return a.id < b.id; });
}

GfxShader* Dx9ShaderCacheGet(Dx9ShaderCache* c, const std::vector<Dx9ConstantBinding>** bindings, int32_t binary,
                             uint32_t lighting, uint32_t fvf, uint32_t wordCount, const uint32_t* words,
                             uint32_t boneCount) {
    // The key has room for seven words. A binary's key ignores the words, so their count does not
    // matter there.
    ASSERT_AT(binary != -1 || wordCount <= 7, kSrc, 125);
    const Dx9VertexShaderKey key = Dx9ShaderCacheKey(binary, lighting, fvf, wordCount, words);
    const uint32_t hash = KeyHash(key);
    auto range = c->entries.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (Dx9ShaderCacheSameKey(it->second->key, key)) {
            *bindings = &it->second->bindings;
            return it->second->shader;
        }
    auto owned = std::make_unique<Dx9ShaderCacheEntry>();
    Dx9ShaderCacheEntry* e = owned.get();
    e->key = key;
    // Filed before creation is tried, so a refused key is found again with its null shader and the
    // device is not asked on every draw. The entry is on the heap, so its address survives
    // rehashing.
    c->entries.emplace(hash, std::move(owned));
    *bindings = &e->bindings;
    if (binary != -1) {
        Dx9ShaderBinaryRecord* r = Record(c, uint32_t(binary));
        ASSERT_AT(!r->pixel, kSrc, 144);
        // The record remembers the entry so that releasing the binary can remove it.
        r->entries.push_back(e);
        Dx9ShaderCacheBindConstants(c->callbacks, *r, &e->bindings);
        const HRESULT hr = c->device->CreateVertexShader(Bounded(*r).data(), &e->shader);
        if (hr) {
            // Material files and weak devices both give such binaries: the
            // items that use it are skipped, the process goes on.
            LogMsgA(LOG_LEVEL_ERROR, "Precompiled vertex shader %u refused by the device, result = 0x%x.\n",
                    uint32_t(binary), uint32_t(hr));
            e->shader = nullptr;
        }
        return e->shader;
    }
    // Only this copy is simplified. The entry keeps the requested key, so asking again for the
    // full lighting finds the reduced shader at once.
    uint32_t current = lighting;
    for (;;) {
        // Bindings belong to one generated form; those of a refused attempt must not mix with the
        // next.
        e->bindings.clear();
        if (Dx9ShaderGenerate(&c->tokens, &e->bindings, current, fvf, wordCount, words, boneCount) &&
            !c->device->CreateVertexShader(c->tokens.data(), &e->shader))
            return e->shader;
        e->shader = nullptr;
        ++c->simplifications;
        LogMsgA(LOG_LEVEL_ERROR, "Failed to create vertex shader, reducing complexity.\n");
        if (!Simplify(&current)) {
            e->bindings.clear();
            LogMsgA(LOG_LEVEL_ERROR, "No vertex shader for lighting word 0x%x, format 0x%x: its items are skipped.\n",
                    lighting, fvf);
            return nullptr;
        }
    }
}

uint32_t Dx9ShaderCacheRegisterBinary(Dx9ShaderCache* c, const Dx9ShaderRecordView& v) {
    ASSERT_AT(v.tokens && v.tokenCount, kSrc, 175);
    const uint32_t hash = ContentHash(v);
    // Direct3D 9 streams open with a version token: 0xFFFF0200 is pixel shader 2.0, 0xFFFE0200
    // vertex shader 2.0.
    const bool pixel = v.tokens[0] >= 0xFFFF0000u;
    auto& map = pixel ? c->pixelBinaries : c->vertexBinaries;
    Dx9ShaderBinaryRecord* r = nullptr;
    auto range = map.equal_range(hash);
    for (auto it = range.first; it != range.second && !r; ++it)
        if (SameBinary(*it->second, v)) r = it->second;
    if (!r) {
        r = new Dx9ShaderBinaryRecord;
        r->hash = hash;
        r->pixel = pixel;
        r->tokens.assign(v.tokens, v.tokens + v.tokenCount);
        r->constantWords.assign(v.constantWords, v.constantWords + v.constantCount);
        for (uint32_t i = 0; i < v.constantCount; ++i) r->names.emplace_back(v.names[i]);
        if (!c->freeIndices.empty()) {
            r->index = c->freeIndices.back();
            c->freeIndices.pop_back();
            c->byIndex[r->index] = r;
        } else {
            r->index = uint32_t(c->byIndex.size());
            c->byIndex.push_back(r);
        }
        map.emplace(hash, r);
    }
    // Registering equal content again returns the same index with one more reference, so each
    // registration needs its own release.
    ++r->refs;
    return r->index;
}

void Dx9ShaderCacheReleaseBinary(Dx9ShaderCache* c, uint32_t index) {
    Dx9ShaderBinaryRecord* r = Record(c, index);
    ASSERT_AT(r->refs > 0, kSrc, 204);
    if (--r->refs) return;
    c->byIndex[index] = nullptr;
    c->freeIndices.push_back(index);
    EraseFrom(r->pixel ? c->pixelBinaries : c->vertexBinaries, r);
    // Changed before the entries go, because callers may hold their shader or binding pointers.
    if (!r->entries.empty()) c->generation = NextGeneration();
    // These entries are keyed by the index alone. Left in place, they would answer for whichever
    // binary receives that index next.
    for (Dx9ShaderCacheEntry* e : r->entries) {
        const uint32_t hash = KeyHash(e->key);
        auto range = c->entries.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.get() == e) {
                if (e->shader) e->shader->Release();
                c->entries.erase(it);
                break;
            }
    }
    if (r->pixelShader) r->pixelShader->Release();
    delete r;
}

// Gives 0 for an unknown or released index instead of asserting.
uint32_t Dx9ShaderCacheBinaryRefs(const Dx9ShaderCache* c, uint32_t index) {
    return index < c->byIndex.size() && c->byIndex[index] ? c->byIndex[index]->refs : 0;
}

GfxShader* Dx9ShaderCacheGetPixelShader(Dx9ShaderCache* c, uint32_t index,
                                        const std::vector<Dx9ConstantBinding>** bindings) {
    Dx9ShaderBinaryRecord* r = Record(c, index);
    ASSERT_AT(r->pixel, kSrc, 231);
    if (!r->pixelTried) {
        // Set before creation, so a refusal is not retried; later calls return null with the
        // bindings already filled.
        r->pixelTried = true;
        Dx9ShaderCacheBindConstants(c->callbacks, *r, &r->bindings);
        const HRESULT hr = c->device->CreatePixelShader(Bounded(*r).data(), &r->pixelShader);
        if (hr) {
            LogMsgA(LOG_LEVEL_ERROR, "Precompiled pixel shader %u refused by the device, result = 0x%x.\n", index,
                    uint32_t(hr));
            r->pixelShader = nullptr;
        }
    }
    *bindings = &r->bindings;
    return r->pixelShader;
}
