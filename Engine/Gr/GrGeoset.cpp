/*
 * Builds triangle meshes from caller data, replaces their indices and copies them into device
 * buffers. Creation runs every check first and only then allocates or adopts blocks, so a refusal
 * leaves the caller's memory with the caller. A geoset owns its indices but shares its vertex data
 * by reference count, which lets subsets draw from one vertex block. Vertices lie in slot order,
 * and the bounds code relies on that to treat each slot as one run. The used vertex count of a
 * geoset may be smaller than the count in its shared data.
 */
#include "Engine/Gr/GrGeoset.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/RtlMath.h"

namespace {
constexpr uint32_t kKeyGeometry = HandleKey("grgm");

// Bytes per vertex by component; texture sets as (highest bit - 7).
uint32_t StrideOf(Fvf f) {
    uint32_t s = 0;
    if (f & FvfPosition) s += 12;
    if (f & FvfMatrixIndex) s += 4;
    if (f & FvfNormal) s += 12;
    if (f & FvfTangent) s += 12;
    if (f & FvfBinormal) s += 12;
    if (f & FvfPackedFrame) s += 12;
    if (f & FvfColor) s += 4;
    return s + 8 * GrFvfTexSetCount(f);
}

// Returns false so that a check can log and fail in one statement; callers with another return
// type put their own value after a comma.
bool Refuse(const char* what) {
    LogMsgA(LOG_LEVEL_ERROR, "Geoset refused: %s.\n", what);
    return false;
}

// An adopted block is kept as it is and later freed with MemFree, so it must come from the same
// heap. Otherwise the bytes are copied, and zero bytes give null without an allocation.
uint8_t* TakeBlock(const void* data, uint64_t bytes, bool adopt) {
    if (adopt) return static_cast<uint8_t*>(const_cast<void*>(data));
    if (bytes == 0) return nullptr;
    auto* p = static_cast<uint8_t*>(MemAlloc(uint32_t(bytes), 0, __FILE__, __LINE__));
    std::memcpy(p, data, size_t(bytes));
    return p;
}

// The heap is asked for the real block size, which may exceed what is needed. Null passes only
// when nothing is needed.
bool AdoptedBlockFits(const void* block, uint64_t bytes) {
    return block == nullptr ? bytes == 0 : MemSize(block) >= bytes;
}

// Changes nothing, so callers run it before they touch the geoset. With a vertexCount of 0 only an
// empty index list passes.
bool IndicesValid(uint32_t indexCount, const uint16_t* indices, uint32_t vertexCount, uint32_t adopt) {
    if (indexCount % 3 != 0) return Refuse("the index count is not a multiple of three");
    if (indexCount && !indices) return Refuse("indices missing");
    if ((adopt & GR_GEOSET_ADOPT_INDICES) && !AdoptedBlockFits(indices, uint64_t(indexCount) * 2))
        return Refuse("the index block is smaller than its indices");
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return Refuse("an index beyond the vertices");
    return true;
}

// Expects indices that already passed IndicesValid. The old block is freed before the new one is
// read, so the new indices must not lie in it.
void SetIndices(GrGeoset* g, uint32_t indexCount, const uint16_t* indices, uint32_t adopt) {
    MemFree(g->indices);
    g->indices = reinterpret_cast<uint16_t*>(TakeBlock(indices, uint64_t(indexCount) * 2, adopt & GR_GEOSET_ADOPT_INDICES));
    g->indexCount = indexCount;
}
}  // namespace

GrGeosetVertexData::GrGeosetVertexData() { GrIdRegister(this, GR_ID_GEOSET_DATA); }
// The id test skips objects that have already been unregistered.
GrGeosetVertexData::~GrGeosetVertexData() {
    MemFree(bytes);
    if (id != GR_ID_INVALID) GrIdUnregister(this);
}

GrGeoset::GrGeoset() { GrIdRegister(this, GR_ID_GEOSET); }
GrGeoset::~GrGeoset() {
    if (id != GR_ID_INVALID) GrIdUnregister(this);
    MemFree(indices);
    // Released rather than deleted, since subsets may still hold the same vertex data.
    if (vertexData) HandleObjectRelease(vertexData);
}

GrGeoset* GrGeosetCreateObjectEx(uint32_t n, Fvf f, const void* vertices, uint32_t indexCount,
                                 const uint16_t* indices, uint32_t adopt, uint32_t G, const uint32_t* slotBones,
                                 uint32_t boneLength, const uint32_t* boneList) {
    if (G == 0) G = 1;
    if (!(f & FvfPosition)) return Refuse("the vertex format has no position"), nullptr;
    const uint32_t tex = (f & FvfTexMask) >> 8;
    // Adding one to an unbroken run of low bits clears them all. Sets 0 and 1 give 011 & 100 = 0
    // and pass; sets 0 and 2 give 101 & 110 = 100 and are refused.
    if (tex & (tex + 1)) return Refuse("texture sets with gaps"), nullptr;
    if (G > 1 && !(f & FvfMatrixIndex)) return Refuse("several slots without matrix indices"), nullptr;
    if (G > 0x10000) return Refuse("too many slots"), nullptr;
    const uint32_t stride = StrideOf(f);
    // Multiplied in 64 bits: 0x10000000 vertices of 32 bytes would wrap to 0 in 32 bits. The limit
    // below also keeps the later casts to uint32_t exact.
    const uint64_t bytes = uint64_t(n) * stride;
    if (bytes > 0x40000000u) return Refuse("too many vertices"), nullptr;
    if (n && !vertices) return Refuse("vertices missing"), nullptr;
    if ((adopt & GR_GEOSET_ADOPT_VERTICES) && !AdoptedBlockFits(vertices, bytes))
        return Refuse("the vertex block is smaller than its vertices"), nullptr;
    if (!IndicesValid(indexCount, indices, n, adopt)) return nullptr;

    // Positions feed bounds and picking: a value that is not finite, or so
    // large that squared distances overflow, is refused.
    for (uint32_t i = 0; i < n; ++i) {
        float p[3];
        // The position is the first component of a vertex. It is copied out because caller data
        // need not be aligned for floats.
        std::memcpy(p, static_cast<const uint8_t*>(vertices) + size_t(i) * stride, sizeof p);
        // The test is written as a negated range so that NaN, which fails every comparison, is
        // refused too.
        for (float c : p)
            if (!(c > -1e18f && c < 1e18f)) return Refuse("a vertex position out of range"), nullptr;
    }
    // Vertices per slot. Slot numbers 0, 0, 2 with three slots give 2, 0, 1; empty slots are
    // allowed, but going back to a lower number is not, as each slot must be one run.
    std::vector<uint32_t> slotCounts(G, 0);
    if (n > 0 && (f & FvfMatrixIndex)) {
        const uint8_t* v = static_cast<const uint8_t*>(vertices);
        uint32_t last = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t slot;
            // The slot number directly follows the 12 position bytes.
            std::memcpy(&slot, v + size_t(i) * stride + 12, 4);
            if (slot >= G) return Refuse("a vertex slot number at or above the slot count"), nullptr;
            if (slot < last) return Refuse("vertices not ordered by slot"), nullptr;
            last = slot;
            ++slotCounts[slot];
        }
    } else {
        slotCounts[0] = n;
    }
    // Without slotBones each slot counts one bone.
    std::vector<uint32_t> boneCounts(G, 1);
    if (slotBones) {
        for (uint32_t g = 0; g < G; ++g) {
            if (slotBones[g] == 0) return Refuse("a slot without bones"), nullptr;
            // A slot blends at most four bones (the bone combiner's limit).
            if (slotBones[g] > 4) return Refuse("a slot with more than four bones"), nullptr;
            boneCounts[g] = slotBones[g];
        }
    }
    // The table has at least one entry per slot, so a missing or short list is padded with bone 0.
    // Slots with 2 and 3 bones need 5 entries; a list of 4 is refused.
    const uint32_t L = boneLength > G ? boneLength : G;
    uint64_t referenced = 0;
    for (uint32_t c : boneCounts) referenced += c;
    if (referenced > L) return Refuse("a bone list shorter than its slots' bone counts"), nullptr;
    if (L > 0x100000) return Refuse("too many bones"), nullptr;
    std::vector<uint32_t> boneTable(L, 0);
    if (boneList) std::memcpy(boneTable.data(), boneList, size_t(boneLength) * 4);  // the rest stays 0
    // One past the highest bone index, so bones 0, 7, 3 give 8. In 64 bits, index 0xFFFFFFFF
    // yields 0x100000000 and is refused instead of wrapping to 0.
    uint64_t span = 1;
    for (uint32_t b : boneTable)
        if (uint64_t(b) + 1 > span) span = uint64_t(b) + 1;
    if (span > 0xFFFFFFFFu) return Refuse("a bone index out of range"), nullptr;

    // Nothing is refused from here on, so this is the earliest point at which blocks may change
    // owner.
    auto* data = new GrGeosetVertexData;
    data->fvf = f;
    data->vertexCount = n;
    data->byteCount = uint32_t(bytes);
    data->bytes = TakeBlock(vertices, bytes, adopt & GR_GEOSET_ADOPT_VERTICES);
    auto* g = new GrGeoset;
    // This first reference belongs to the caller; Wrap passes it on to a handle.
    g->refcount = 1;
    HandleObjectAddRef(data);
    g->vertexData = data;
    g->vertexCount = n;
    g->stride = stride;
    g->slotCount = G;
    g->slotVertexCounts = std::move(slotCounts);
    g->slotBoneCounts = std::move(boneCounts);
    g->bones = std::move(boneTable);
    g->boneSpan = uint32_t(span);
    SetIndices(g, indexCount, indices, adopt);
    return g;
}

GrGeoset* GrGeosetCreateObject(uint32_t n, Fvf f, const void* vertices, uint32_t indexCount,
                               const uint16_t* indices, uint32_t adopt) {
    return GrGeosetCreateObjectEx(n, f, vertices, indexCount, indices, adopt, 1, nullptr, 0, nullptr);
}

namespace {
// A null from a refused creation passes through as a null handle.
HGrGeoset Wrap(GrGeoset* g) {
    if (!g) return nullptr;
    HGrGeoset h = HandleCreate(g, "HGrGeoset", kKeyGeometry);
    HandleObjectRelease(g);  // the handle holds the reference now
    return h;
}
}  // namespace

HGrGeoset GrGeosetCreateEx(uint32_t n, Fvf f, const void* vertices, uint32_t indexCount, const uint16_t* indices,
                           uint32_t adopt, uint32_t G, const uint32_t* slotBones, uint32_t boneLength,
                           const uint32_t* boneList) {
    ASSERT(PropIsInteractive());
    return Wrap(GrGeosetCreateObjectEx(n, f, vertices, indexCount, indices, adopt, G, slotBones, boneLength,
                                       boneList));
}

HGrGeoset GrGeosetCreate(uint32_t n, Fvf f, const void* vertices, uint32_t indexCount, const uint16_t* indices,
                         uint32_t adopt) {
    ASSERT(PropIsInteractive());
    return Wrap(GrGeosetCreateObject(n, f, vertices, indexCount, indices, adopt));
}

GrGeoset* GrGeosetFromHandle(HGrGeoset h) { return GrIdFromHandle<GrGeoset>(GR_ID_GEOSET, h); }

// Shares the source's vertex data under a reference of its own, so the source may go away first.
// Indices are checked against the source's used vertices, not the whole block.
HGrGeoset GrGeosetCreateSubset(HGrGeoset source, uint32_t indexCount, const uint16_t* indices, uint32_t adopt) {
    ASSERT(PropIsInteractive());
    const GrGeoset* s = GrGeosetFromHandle(source);
    if (!IndicesValid(indexCount, indices, s->vertexCount, adopt)) return nullptr;
    auto* g = new GrGeoset;
    g->refcount = 1;
    HandleObjectAddRef(s->vertexData);
    g->vertexData = s->vertexData;
    g->vertexCount = s->vertexCount;
    g->stride = s->stride;
    g->slotCount = s->slotCount;
    g->slotVertexCounts = s->slotVertexCounts;
    g->slotBoneCounts = s->slotBoneCounts;
    g->bones = s->bones;
    g->boneSpan = s->boneSpan;
    SetIndices(g, indexCount, indices, adopt);
    return Wrap(g);
}

// On refusal the old indices and counts stay in place. The used count is limited by the shared
// data, not by the current value, so a later call may raise it again.
int GrGeosetSetIndices(HGrGeoset h, uint32_t indexCount, const uint16_t* indices, uint32_t v, uint32_t adopt) {
    GrGeoset* g = GrGeosetFromHandle(h);
    if (v > g->vertexData->vertexCount) return Refuse("more used vertices than the geoset holds"), 0;
    if (!IndicesValid(indexCount, indices, v, adopt)) return 0;
    SetIndices(g, indexCount, indices, adopt);
    g->vertexCount = v;
    if (g->slotCount > 1) {
        uint32_t slot = 0, s = 0;
        // Counts over the full table, whose entries are not cut when fewer vertices are used. With
        // runs of 4, 4, 4 and 5 used vertices, the loop stops at 2 slots.
        const uint32_t entries = uint32_t(g->slotVertexCounts.size());
        while (slot < entries && s <= v) {
            s += g->slotVertexCounts[slot];
            ++slot;
        }
        g->slotCount = slot;
    }
    // The geoset keeps its id while its contents changed, so the release goes out once the new
    // state is complete.
    GrIdRelease(GR_ID_GEOSET, g->id);
    return 1;
}

// Returns zeroed blocks for the caller to fill through the out pointers, which are null for zero
// counts. The geoset keeps ownership, and the indices written must stay below n, as they have not
// gone through IndicesValid.
GrGeoset* GrGeosetCreateReserved(uint32_t n, uint32_t k, uint32_t m, uint8_t** vertices, Fvf* fvf,
                                 uint16_t** indices) {
    uint32_t size;
    GrFvfCompose(true, k, 1, fvf, &size);
    ASSERT(uint64_t(n) * size <= 0x40000000u && m % 3 == 0);
    auto* data = new GrGeosetVertexData;
    data->fvf = *fvf;
    data->vertexCount = n;
    data->byteCount = n * size;
    data->bytes = n ? static_cast<uint8_t*>(MemAlloc(n * size, 0, __FILE__, __LINE__)) : nullptr;
    if (data->bytes) std::memset(data->bytes, 0, data->byteCount);
    auto* g = new GrGeoset;
    g->refcount = 1;
    HandleObjectAddRef(data);
    g->vertexData = data;
    g->vertexCount = n;
    g->stride = size;
    g->slotVertexCounts = {n};
    g->slotBoneCounts = {1};
    g->bones = {0};
    g->indices = m ? static_cast<uint16_t*>(MemAlloc(m * 2, 0, __FILE__, __LINE__)) : nullptr;
    if (g->indices) std::memset(g->indices, 0, m * 2);
    g->indexCount = m;
    *vertices = data->bytes;
    *indices = g->indices;
    return g;
}

// Appends the mesh at both cursors and returns where its indices begin. With cursors at 100 and
// 60, a mesh of 24 vertices and 36 indices returns 60 and leaves 124 and 96. A null palette
// converts without transforming.
uint32_t GrGeosetOutput(const GrGeoset* g, void* dstVertices, Fvf dstFvf, uint16_t* dstIndices, uint32_t* vCursor,
                        uint32_t* iCursor, const GrTransMatrix* palette, const GrTransMatrix* texMatrix) {
    ConvertFvf(dstVertices, *vCursor, dstFvf, g->vertexData->bytes, g->vertexData->fvf, g->vertexCount, palette,
               palette != nullptr);
    if (dstFvf & FvfTexMask) {
        ASSERT(texMatrix);
        GrFvfTransformTexCoords(dstVertices, *vCursor, dstFvf, 0, g->vertexCount, *texMatrix);
    }
    // Indices are rebased onto the shared buffer, so 2 becomes 102 at vertex cursor 100. The sums
    // have to fit in 16 bits, which limits how much a caller may batch.
    for (uint32_t k = 0; k < g->indexCount; ++k) dstIndices[*iCursor + k] = uint16_t(g->indices[k] + *vCursor);
    const uint32_t old = *iCursor;
    *vCursor += g->vertexCount;
    *iCursor += g->indexCount;
    return old;
}

namespace {
// Sets the source has are left alone, as conversion supplies them. Here dst is the geoset's own
// first output vertex, since no cursor is passed.
void WriteTexSet(const GrGeoset* g, void* dst, Fvf dstFvf, uint32_t stride, float u, float v, uint32_t k) {
    if (k < GrFvfTexSetCount(g->vertexData->fvf)) return;
    ASSERT(k < GrFvfTexSetCount(dstFvf));
    // Texture sets come last in a vertex. With position and normal in front, set 1 starts at 24 +
    // 8 = 32.
    uint8_t* p = static_cast<uint8_t*>(dst) + GrFvfGetSize(dstFvf & ~uint32_t(FvfTexMask)) + 8 * k;
    for (uint32_t i = 0; i < g->vertexCount; ++i, p += stride) {
        std::memcpy(p, &u, 4);
        std::memcpy(p + 4, &v, 4);
    }
}
}  // namespace

void GrGeosetFillTexSet(const GrGeoset* g, void* dst, Fvf dstFvf, uint32_t stride, float u, float v, uint32_t k) {
    WriteTexSet(g, dst, dstFvf, stride, u, v, k);
}
void GrGeosetClearTexSet(const GrGeoset* g, void* dst, Fvf dstFvf, uint32_t stride, uint32_t k) {
    WriteTexSet(g, dst, dstFvf, stride, 0.0f, 0.0f, k);
}

// Needs room for slotCount bounds in out. Positions are read in place, stepping by the stride from
// the start of each run.
uint32_t GrGeosetSlotBounds(const GrGeoset* g, GrBounds* out) {
    const uint8_t* v = g->vertexData->bytes;
    uint32_t first = 0;
    for (uint32_t s = 0; s < g->slotCount; ++s) {
        uint32_t run = g->slotVertexCounts[s];
        // Run lengths still describe the full vertex data, so they are cut to the used count: runs
        // of 4 and 4 with 6 used vertices become 4 and 2, and a slot past the end gets 0.
        if (first + run > g->vertexCount) run = first < g->vertexCount ? g->vertexCount - first : 0;
        GrBoundFromPoints(&out[s], run, run ? reinterpret_cast<const Vec3*>(v + size_t(first) * g->stride) : nullptr,
                          g->stride);
        first += run;
    }
    return g->slotCount;
}

// The pointers lead into the geoset's own vectors and are good only while it lives.
void GrGeosetGetBones(const GrGeoset* g, const uint32_t** boneCounts, const uint32_t** boneList) {
    *boneCounts = g->slotBoneCounts.data();
    *boneList = g->bones.data();
}
void GrGeosetGetIds(const GrGeoset* g, uint32_t* geosetId, uint32_t* vertexDataId) {
    *geosetId = g->id;
    *vertexDataId = g->vertexData->id;
}
// Subsets report the same vertex data id as their source, though their geoset ids differ.
uint32_t GrGeosetGetVertexDataId(const GrGeoset* g) { return g->vertexData->id; }

// Lends the geoset's own index block, which the next index replacement frees. The vertex count is
// the used one.
void DdiGeosetGetIndices(uint32_t id, uint32_t* indexCount, const uint16_t** indices, uint32_t* vertexCount) {
    const auto* g = GrIdGet<const GrGeoset>(GR_ID_GEOSET, id);
    ASSERT(g);  // id 0 names no geoset
    *indexCount = g->indexCount;
    *indices = g->indices;
    *vertexCount = g->vertexCount;
}
// Takes the id of the vertex data, not of a geoset, and reports the full count of the block even
// where a geoset uses fewer.
void DdiGeosetGetVertices(uint32_t id, uint32_t* vertexCount, const uint8_t** vertices, Fvf* fvf) {
    const auto* d = GrIdGet<const GrGeosetVertexData>(GR_ID_GEOSET_DATA, id);
    ASSERT(d);
    *vertexCount = d->vertexCount;
    *vertices = d->bytes;
    *fvf = d->fvf;
}
