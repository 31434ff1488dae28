// Vertex shaders of the Direct3D 8 back end: keys, the shader cache, vertex
// declarations, the constant shadow array and the constant upload.
#include "Engine/Dx/DxFfShader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxHandlers.h"

namespace {

constexpr const char* kSrc = "DxFfShader";

// The hash only picks the bucket; the byte comparison decides, so keys with equal hashes do not
// get each other's shader.
DxShadEntry* FindKey(const DxShadDevice* dev, const DxShadKey& key) {
    DxShadEntryNode* n = HashFind<DxShadEntryNode>(&dev->keyHash, DxShadKeyHash(key), [&](DxShadEntryNode* e) {
        return memcmp(&e->entry->key, &key, sizeof key) == 0;
    });
    return n ? n->entry : nullptr;
}

uint32_t ProgramHash(int32_t id) { return HashBytes(&id, 4); }

// Marks all 75 four-float registers as unknown, so the next upload of each goes to the device
// whatever its value.
void ForgetVsConstants(DxShadDevice* dev) { dev->vsConstCache.assign(75 * 4, NAN); }

// The caller must already have unlinked the entry from the hash tables, since the nodes live
// inside it. The device's draw state is cleared where it refers to the entry, so that a later draw
// neither reads freed memory nor takes a deleted handle for the bound one.
void FreeEntry(DxShadDevice* dev, DxShadEntry* e, bool deleteOnDevice) {
    if (deleteOnDevice && e->handle && dev->d3d) dev->d3d->DeleteVertexShader(e->handle);
    if (dev->draw.currentHandle == e->handle) dev->draw.currentHandle = 0;
    if (dev->draw.last == e) dev->draw.last = nullptr;
    delete e;
}

const char* TrueFalse(bool b) { return b ? "true" : "false"; }

}  // namespace

DxShadDevice::DxShadDevice() {
    // Both tables use the same node type: an entry has one node for its key and one for its vertex
    // program, each pointing back to the entry. Hence the same link offset.
    HashInit(&keyHash, offsetof(DxShadEntryNode, link), 16);
    HashInit(&objectHash, offsetof(DxShadEntryNode, link), 16);
    ForgetVsConstants(this);
}

DxShadDevice::~DxShadDevice() {
    // The Direct3D objects died with their device; only our memory is left.
    while (void* n = HashFirst(&keyHash)) {
        DxShadEntry* e = static_cast<DxShadEntryNode*>(n)->entry;
        HashRemove(&keyHash, &e->keyNode);
        // Entries without a vertex program (-1) were never added to this table, so they must not
        // be removed from it.
        if (e->key.vertexProgram != -1) HashRemove(&objectHash, &e->objNode);
        delete e;
    }
    HashDestroy(&keyHash);
    HashDestroy(&objectHash);
}

uint32_t DxShadKeyHash(const DxShadKey& key) { return HashBytes(&key, sizeof key); }
uint32_t DxShadCacheCount(const DxShadDevice* dev) { return HashCount(&dev->keyHash); }

// Keys are hashed and compared as raw bytes, so inputs without effect are set to fixed values.
// Light counts become 0 without a normal or an active pass, for example, and such draws share one
// shader.
DxShadKey DxShadMakeKey(const DxShadDevice* dev, const DxShadKeyInputs& in) {
    DxShadKey k{};
    const bool normal = (in.fvf & D3DFVF_NORMAL) != 0;
    k.dualLight = normal && (in.programFlags & 0x800) ? 1 : 0;
    k.fvf = in.fvf;
    k.hazeMode = !in.passActive || !dev->fogOn ? 2 : dev->hazeOn ? 1 : 0;
    k.dirLights = in.passActive && normal ? in.dirLights : 0;
    k.pointLights = in.passActive && normal ? in.pointLights : 0;
    k.farDepth = (in.programFlags & 0x8000) ? 1 : 0;
    // Stage 0 carries no texture set. A stageCount of 3 takes sets 0 and 1 from the pass, and sets
    // 2 to 6 fall back to their own number with no flags; larger counts are capped at 7 sets.
    const uint32_t fromPass = in.stageCount >= 1 ? std::min(in.stageCount - 1, 7u) : 0;
    for (uint32_t s = 0; s < 7; ++s) {
        k.texSource[s] = s < fromPass ? in.texCoord[s] : s;
        k.texFlags[s] = s < fromPass ? in.texFlags[s] : 0;
    }
    k.vertexProgram = in.vertexProgram;
    return k;
}

// Tokens follow the memory order of a Direct3D vertex, so even unread fields need a skip, or
// everything after them is read from the wrong offset. Format 0x112 gives three floats to register
// 0, three to register 3 and two to register 7.
void DxShadBuildDeclaration(const DxShadDevice* dev, uint32_t fvf, std::vector<uint32_t>* tokens) {
    tokens->clear();
    tokens->push_back(D3DVSD_STREAM(0));
    tokens->push_back(D3DVSD_REG(0, D3DVSDT_FLOAT3));
    const uint32_t pos = fvf & 0xE;
    ASSERT_AT(pos == 2 || pos == 6, kSrc, 88);
    // Both types take 4 bytes, but UBYTE4 delivers 0 to 255 and D3DCOLOR 0 to 1. DxShadResetConsts
    // picks its scale by the same caps bit, so the two tests must agree.
    if (pos == 6) tokens->push_back(D3DVSD_REG(2, (dev->caps & 0x1000000) ? D3DVSDT_UBYTE4 : D3DVSDT_D3DCOLOR));
    if (fvf & D3DFVF_NORMAL) tokens->push_back(D3DVSD_REG(3, D3DVSDT_FLOAT3));
    if (fvf & D3DFVF_PSIZE) tokens->push_back(D3DVSD_SKIP(1));
    if (fvf & D3DFVF_DIFFUSE) tokens->push_back(D3DVSD_REG(5, D3DVSDT_D3DCOLOR));
    // A specular colour is not read, but its bytes lie before the sets.
    if (fvf & D3DFVF_SPECULAR) tokens->push_back(D3DVSD_SKIP(1));
    const uint32_t sets = (fvf >> 8) & 0xF;
    ASSERT_AT(sets < 8, kSrc, 96);
    // Indexed by the two-bit size code of a texture set in the vertex format, where 0 means two
    // floats and 3 means one. Format 0x10100 has code 1 for set 0 and so gets three floats.
    static const uint32_t kType[4] = {D3DVSDT_FLOAT2, D3DVSDT_FLOAT3, D3DVSDT_FLOAT4, D3DVSDT_FLOAT1};
    for (uint32_t i = 0; i < sets; ++i) tokens->push_back(D3DVSD_REG(7 + i, kType[(fvf >> (16 + 2 * i)) & 3]));
    tokens->push_back(D3DVSD_END);
}

// Looks in the draw state's last entry, then in the cache, and builds a shader only when both
// miss. Success leaves the entry in draw->last, where DxShadUploadVertexConsts finds its
// constants, so this call must come first. On failure nothing is cached and the bound shader is
// unchanged.
bool DxShadGetVertexShader(DxShadDevice* dev, DxShadDrawState* draw, const DxShadKeyInputs& in, uint32_t* usage) {
    const DxShadKey key = DxShadMakeKey(dev, in);
    DxShadEntry* e = nullptr;
    if (draw->last && memcmp(&draw->last->key, &key, sizeof key) == 0)
        e = draw->last;
    else
        e = FindKey(dev, key);
    if (!e) {
        ASSERT_AT(dev->d3d, kSrc, 111);
        e = new DxShadEntry;
        e->key = key;
        e->keyNode.entry = e;
        e->objNode.entry = e;
        std::vector<uint32_t> decl;
        DxShadBuildDeclaration(dev, key.fvf, &decl);
        // Only this copy loses lights below. The entry is stored under the full key, so the next
        // draw with the same inputs finds the reduced shader without repeating the failed
        // attempts.
        DxShadKey work = key;
        const bool wantTex = in.passActive;
        if (!DxShadAsmBuild(dev->caps, work, wantTex, &e->tokens, &e->consts, &e->usage, dev->callbacks)) {
            delete e;  // a malformed vertex program, logged by the assembler
            return false;
        }
        HRESULT r = dev->d3d->CreateVertexShader(decl.data(), e->tokens.data(), &e->handle, 0);
        // Drops one light per attempt, point lights first, and keeps the last directional light.
        // Starting from 3 directional and 2 point lights, it tries 3/2, 3/1, 3/0, 2/0 and 1/0,
        // then gives up.
        while (r != D3D_OK) {
            e->tokens.clear();
            e->consts.clear();
            if (work.pointLights)
                --work.pointLights;
            else if (work.dirLights >= 2)
                --work.dirLights;
            else
                break;
            DxShadAsmBuild(dev->caps, work, wantTex, &e->tokens, &e->consts, &e->usage, dev->callbacks);
            r = dev->d3d->CreateVertexShader(decl.data(), e->tokens.data(), &e->handle, 0);
        }
        if (r != D3D_OK) {
            LogMsgA(LOG_LEVEL_ERROR,
                    "Error creating shader: 0x%x fvf, %u dir lights, %u point lights, haze mode: %u, dual light: %s, "
                    "skinned: %s",
                    work.fvf, work.dirLights, work.pointLights, work.hazeMode, TrueFalse(work.dualLight),
                    TrueFalse((work.fvf & 0xE) == 6));
            char line[7 * 28 + 1];
            size_t at = 0;
            for (uint32_t s = 0; s < 7; ++s)
                at += size_t(snprintf(line + at, sizeof line - at, "[0x%x 0x%x] ", work.texSource[s], work.texFlags[s]));
            LogMsgA(LOG_LEVEL_ERROR, "%s", line);
            LogMsgA(LOG_LEVEL_ERROR, "!FAILED(result), result = 0x%x", uint32_t(r));
            // The draw skips its part; the process keeps running.
            delete e;
            return false;
        }
        HashAdd(&dev->keyHash, &e->keyNode, DxShadKeyHash(key));
        // Lets DxShadReleaseProgram find the entry by program id. Several entries may share an id,
        // because format, lights and haze are also part of the key.
        if (key.vertexProgram != -1) {
            HashAdd(&dev->objectHash, &e->objNode, ProgramHash(key.vertexProgram));
            if (dev->callbacks && dev->callbacks->IdSetLoaded)
                dev->callbacks->IdSetLoaded(dev->deviceId, 10, uint32_t(key.vertexProgram));
        }
    }
    draw->last = e;
    if (usage) *usage = e->usage;
    if (draw->currentHandle != e->handle) {
        dev->d3d->SetVertexShader(e->handle);
        draw->currentHandle = e->handle;
    }
    return true;
}

// Resets the cached state and rewrites the fixed constants in the shadow array only; the device
// gets them at the next upload. The array is grown but not cleared, so other values already in it
// remain.
void DxShadResetConsts(DxShadDevice* dev) {
    for (uint32_t& m : dev->stageMask) m = 0;
    dev->rsMask[0] = dev->rsMask[1] = 0;
    dev->fogColourKnown = false;
    dev->psConstCache.clear();
    if (dev->programs.empty()) dev->programs.reserve(512);
    if (dev->shadow.size() < DX_C_BUILTIN_COUNT * 4) dev->shadow.resize(DX_C_BUILTIN_COUNT * 4, 0.f);
    const float one[4] = {1, 1, 1, 1}, zhot[4] = {0, 0.5f, 1, 2}, half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Brings both bone index types to about the same value: index 10 gives 10 x 3 = 30 as UBYTE4
    // and 10 / 255 x 768 = 30.1 as D3DCOLOR.
    const float s = (dev->caps & 0x1000000) ? 3.f : 768.f;
    const float scale[4] = {s, s, s, s};
    DxShadSetConst(dev, DX_C_CONSTCOLOR, one);
    DxShadSetConst(dev, DX_C_ZHOT, zhot);
    DxShadSetConst(dev, DX_C_HALF, half);
    DxShadSetConst(dev, DX_C_ONE, one);
    DxShadSetConst(dev, DX_C_BONESCALE, scale);
}

// Pixel programs stay in their list with handle 0 and no constants, while vertex shader entries
// are deleted altogether. The constant caches are dropped too, so later uploads are sent in full.
void DxShadReleaseAll(DxShadDevice* dev) {
    for (DxPixelProgram& p : dev->pixelPrograms) {
        if (p.handle && dev->d3d) dev->d3d->DeletePixelShader(p.handle);
        p.handle = 0;
        p.consts.clear();
    }
    dev->currentPixelShader = 0;
    dev->psConstCache.clear();
    while (void* n = HashFirst(&dev->keyHash)) {
        DxShadEntry* e = static_cast<DxShadEntryNode*>(n)->entry;
        // Unlinking comes before FreeEntry because the nodes are part of the entry, and it is also
        // what lets the HashFirst loop end.
        HashRemove(&dev->keyHash, &e->keyNode);
        if (e->key.vertexProgram != -1) HashRemove(&dev->objectHash, &e->objNode);
        FreeEntry(dev, e, true);
    }
    ForgetVsConstants(dev);
    dev->draw.last = nullptr;
    dev->draw.currentHandle = 0;
}

void DxShadReleaseProgram(DxShadDevice* dev, uint32_t programId) {
    const int32_t id = int32_t(programId);
    // One program may have many entries, and each round frees the node just found, so the search
    // starts afresh until none is left.
    for (;;) {
        DxShadEntryNode* n = HashFind<DxShadEntryNode>(&dev->objectHash, ProgramHash(id), [&](DxShadEntryNode* x) {
            return x->entry->key.vertexProgram == id;
        });
        if (!n) break;
        DxShadEntry* e = n->entry;
        HashRemove(&dev->objectHash, &e->objNode);
        HashRemove(&dev->keyHash, &e->keyNode);
        FreeEntry(dev, e, true);
    }
}

// Constants lie four floats apart by id, and growing fills the gap with zeros. Growth may move the
// array, so a pointer from DxShadShadow must not be kept across this call.
void DxShadSetConst(DxShadDevice* dev, uint32_t id, const float v[4]) {
    if (dev->shadow.size() < (id + 1) * 4) dev->shadow.resize((id + 1) * 4, 0.f);
    memcpy(&dev->shadow[id * 4], v, 16);
}
void DxShadSetConstRows3(DxShadDevice* dev, uint32_t id, const float v[12]) {
    for (uint32_t i = 0; i < 3; ++i) DxShadSetConst(dev, id + i, v + 4 * i);
}
void DxShadSetConstRows4(DxShadDevice* dev, uint32_t id, const float v[16]) {
    for (uint32_t i = 0; i < 4; ++i) DxShadSetConst(dev, id + i, v + 4 * i);
}
// Null when the array does not reach the constant; id 2 needs at least 12 floats.
const float* DxShadShadow(const DxShadDevice* dev, uint32_t id) {
    return dev->shadow.size() >= (id + 1) * 4 ? &dev->shadow[id * 4] : nullptr;
}

// Built-in ids come from the shadow array. Other ids are looked up first in the draw's own
// constants, then in the device-wide table from the callback. A value found nowhere is zero.
void DxShadConstValue(const DxShadDevice* dev, uint32_t id, const DxShadDrawConst* drawConsts, uint32_t drawCount,
                      float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.f;
    if (id < DX_C_BUILTIN_COUNT) {
        if (const float* s = DxShadShadow(dev, id)) memcpy(out, s, 16);
        return;
    }
    const uint32_t index = id - DX_C_NAMED_BASE;
    // Finds the first entry not below index, so drawConsts must be sorted by ascending index. For
    // indices 2, 5, 9 and a search for 5, the range shrinks from 0..3 to 0..1 to 1..1, and entry 1
    // matches.
    uint32_t lo = 0, hi = drawCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (drawConsts[mid].index < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < drawCount && drawConsts[lo].index == index) {
        memcpy(out, drawConsts[lo].value, 16);
        return;
    }
    if (dev->callbacks && dev->callbacks->DeviceGetShaderConstants) {
        uint32_t count = 0;
        const float* g = dev->callbacks->DeviceGetShaderConstants(dev->deviceId, &count);
        if (g && index < count) memcpy(out, g + size_t(index) * 4, 16);
    }
}

void DxShadSetVertexConstants(DxShadDevice* dev, uint32_t reg, const float* values, uint32_t count) {
    ASSERT_AT(reg <= 74 && reg + count <= 75, kSrc, 262);
    float* cache = &dev->vsConstCache[reg * 4];
    if (memcmp(cache, values, size_t(count) * 16) == 0) return;  // NaN never compares equal bytewise to a value sent
    const HRESULT r = dev->d3d->SetVertexShaderConstant(reg, values, count);
    // The cache changes only on success, so a failed upload is tried again next time even with the
    // same values.
    if (r == D3D_OK)
        memcpy(cache, values, size_t(count) * 16);
    else
        LogMsgA(LOG_LEVEL_ERROR, "!FAILED(result), result = 0x%x", uint32_t(r));
}

// Gathers neighbouring registers into one call: registers 4, 5, 6, 10 become a run of 3 from 4 and
// a run of 1 from 10. Constants out of register order would still arrive correctly, only in more
// calls.
void DxShadUploadVertexConsts(DxShadDevice* dev, const DxShadDrawState* draw, const DxShadDrawConst* drawConsts,
                              uint32_t drawCount) {
    const DxShadEntry* e = draw->last;
    if (!e) return;
    float run[15 * 4];
    uint32_t start = 0, n = 0;
    for (const DxShadConst& c : e->consts) {
        // A run also ends when its buffer is full, so 17 consecutive registers go out as 15 and 2.
        if (n && (c.reg != start + n || n == 15)) {
            DxShadSetVertexConstants(dev, start, run, n);
            n = 0;
        }
        if (!n) start = c.reg;
        DxShadConstValue(dev, c.id, drawConsts, drawCount, run + 4 * n);
        ++n;
    }
    // The loop sends a run only when the next constant cannot join it, so the last one is still
    // pending here.
    if (n) DxShadSetVertexConstants(dev, start, run, n);
}

void DxShaderReleaseVertex(DxDevice* device, uint32_t id) {
    if (device && device->shad) DxShadReleaseProgram(device->shad, id);
}
