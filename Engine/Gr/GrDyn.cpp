// Dynamic geometry base and dynasets.
#include "Engine/Gr/GrDyn.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrView.h"

namespace {
constexpr const char* kSrc = "GrDynaset";

// Turns a back-end id into the object for the Ddi callbacks below. The result is the abstract
// class, so they work through virtual calls on geometry of any kind, not just dynasets.
CIGrGeometry* Lookup(uint32_t id) {
    auto* g = GrIdGet<CIGrGeometry>(GR_ID_DYNAMIC, id);
    ASSERT_AT(g, kSrc, 15);
    return g;
}
}  // namespace

CIGrGeometry::CIGrGeometry(uint32_t t) : GrIdObject(GR_ID_DYNAMIC) {
    ArrayAdd(&boneCounts, 1u);
    ArrayAdd(&bones, t);
    // A span is the highest bone index plus one, so transform 5 gives 6. The list constructor
    // below keeps the same rule.
    boneSpan = t + 1;
    groupCount = 1;
}

CIGrGeometry::CIGrGeometry(uint32_t g, const uint32_t* counts, uint32_t n, const uint32_t* list)
    : GrIdObject(GR_ID_DYNAMIC) {
    if (g == 0) g = 1;
    groupCount = g;
    for (uint32_t i = 0; i < g; ++i) {
        const uint32_t c = counts ? counts[i] : 1;
        ASSERT_AT(c != 0, kSrc, 33);
        ArrayAdd(&boneCounts, c);
    }
    // Each group gets at least one bone entry, even when n is smaller. With g = 3, n = 0 and no
    // lists, this makes three counts of 1, three bones of 0 and a boneSpan of 1.
    const uint32_t m = g > n ? g : n;
    uint32_t top = 0;
    for (uint32_t i = 0; i < m; ++i) {
        const uint32_t b = list ? list[i] : 0;
        ArrayAdd(&bones, b);
        if (b > top) top = b;
    }
    boneSpan = top + 1;
}

CIGrGeometry::~CIGrGeometry() = default;

uint32_t GrDynasetVertexSize(Fvf f) {
    uint32_t s = 0;
    for (uint32_t bit : {FvfPosition, FvfNormal, FvfTangent, FvfBinormal, FvfPackedFrame})
        if (f & bit) s += 12;
    if (f & FvfMatrixIndex) s += 4;
    if (f & FvfColor) s += 4;
    // The highest texture bit set decides the number of sets, at 8 bytes each: bit 8 gives 31 - 23
    // - 7 = 1 set. Position with that one set is 12 + 8 = 20 bytes. The test also keeps zero from
    // __builtin_clz, whose result is undefined there.
    if (f & FvfTexMask) s += 8 * (uint32_t(31 - __builtin_clz(f & FvfTexMask)) - 7);
    return s;
}

CIGrDynaset::CIGrDynaset(Fvf f, uint32_t t) : CIGrGeometry(t), fvf(f), vertexSize(GrDynasetVertexSize(f)) {}
CIGrDynaset::~CIGrDynaset() = default;

// Copies the stored bytes out with no format conversion and no transform applied, which is why the
// format and both counts must equal what the dynaset holds.
void CIGrDynaset::OutputVertices(uint32_t n, void* dst, Fvf dstFvf, uint32_t ni, uint16_t* dstIndices,
                                 const GrTransMatrix* transforms, const void*, uint32_t* outWorld, uint32_t) {
    ASSERT_AT(dstFvf == fvf && ni == indices.count && n == vertexCount, kSrc, 64);
    // An empty copy is skipped because memcpy needs valid pointers even for zero bytes.
    if (n) memcpy(dst, vertices.data, size_t(n) * vertexSize);
    *outWorld = 0;
    (void)transforms;
    if (ni) memcpy(dstIndices, indices.data, size_t(ni) * 2);
}

CIGrDynaset* GrDynasetFromHandle(HGrDynaset dynaset) {
    auto* g = GrIdFromHandle<CIGrGeometry>(GR_ID_DYNAMIC, dynaset);
    // The class is final, so its type alone says whether the geometry is a
    // dynaset: no search of the class tree.
    ASSERT_AT(g && typeid(*g) == typeid(CIGrDynaset), kSrc, 74);
    return static_cast<CIGrDynaset*>(g);
}

HGrDynaset GrDynasetCreate(Fvf fvf, uint32_t transform) {
    ASSERT_AT(PropIsInteractive(), kSrc, 79);
    return HandleCreate(new CIGrDynaset(fvf, transform), "HGrDynaset", GR_KEY_GEOMETRY);
}

// The pointer returned is the dynaset's own storage, so a later resize may move it. The new
// vertexCount is visible at once, before the caller has written anything.
void* GrDynasetLockVertices(HGrDynaset h, uint32_t n) {
    CIGrDynaset* d = GrDynasetFromHandle(h);
    ASSERT_AT(!d->verticesLocked, kSrc, 85);
    d->verticesLocked = 1;
    d->vertexCount = n;
    const uint32_t bytes = n * d->vertexSize;
    ArrayAdjustSizeChunked(&d->vertices, bytes, bytes);
    return d->vertices.data;
}

// Ends the lock and takes the box from the caller, since the vertices written through the pointer
// are not examined here.
void GrDynasetUnlock(HGrDynaset h, const float lo[3], const float hi[3]) {
    CIGrDynaset* d = GrDynasetFromHandle(h);
    ASSERT_AT(d->verticesLocked, kSrc, 95);
    d->verticesLocked = 0;
    GrGeometrySetBounds(d, lo, hi);
}

void GrDynasetSetVertices(HGrDynaset h, uint32_t n, const void* src, const float lo[3], const float hi[3]) {
    CIGrDynaset* d = GrDynasetFromHandle(h);
    GrDynasetRewriteVertices(d, n, src);
    GrGeometrySetBounds(d, lo, hi);
}

void GrDynasetRewriteVertices(HGrDynaset h, uint32_t n, const void* src) {
    GrDynasetRewriteVertices(GrDynasetFromHandle(h), n, src);
}

// Never sets the lock flag, but refuses a dynaset whose vertices are locked, as resizing could
// move the storage under the pointer handed out.
void GrDynasetRewriteVertices(CIGrDynaset* d, uint32_t n, const void* src) {
    ASSERT_AT(!d->verticesLocked, kSrc, 85);
    d->vertexCount = n;
    const uint32_t bytes = n * d->vertexSize;
    ArrayAdjustSizeChunked(&d->vertices, bytes, bytes);
    if (bytes) memcpy(d->vertices.data, src, bytes);
}

// Index and vertex locks are independent flags, so both may be held together. Sizes here are in
// indices, whereas the vertex array is sized in bytes.
uint16_t* GrDynasetLockIndices(HGrDynaset h, uint32_t n) {
    CIGrDynaset* d = GrDynasetFromHandle(h);
    ASSERT_AT(!d->indicesLocked, kSrc, 102);
    d->indicesLocked = 1;
    ArrayAdjustSizeChunked(&d->indices, n, n);
    return d->indices.data;
}

void GrDynasetReserve(HGrDynaset h, uint32_t vertices, uint32_t indices) {
    CIGrDynaset* d = GrDynasetFromHandle(h);
    // Vertices are stored as raw bytes, so the count is scaled: 100 vertices of 20 bytes reserve
    // 2000. vertexCount stays as it is.
    ArrayReserve(&d->vertices, vertices * d->vertexSize);
    ArrayReserve(&d->indices, indices);
}

void GrDynasetUnlockIndices(HGrDynaset h) {
    CIGrDynaset* d = GrDynasetFromHandle(h);
    ASSERT_AT(d->indicesLocked, kSrc, 110);
    d->indicesLocked = 0;
}

void GrDynasetSetIndices(HGrDynaset h, uint32_t n, const uint16_t* src) {
    CIGrDynaset* d = GrDynasetFromHandle(h);
    if (n == 0) {
        ArrayAdjustSize(&d->indices, 0, 0);
        return;
    }
    // The source must lie wholly outside the allocated storage, spare capacity included: the
    // resize may move that storage, and memcpy does not allow overlap. With a capacity of 64, data
    // + 10 is refused and data + 64 accepted.
    ASSERT_AT(src && (src + n <= d->indices.data || src >= d->indices.data + d->indices.capacity), kSrc, 120);
    ArrayAdjustSizeChunked(&d->indices, n, n);
    memcpy(d->indices.data, src, size_t(n) * 2);
}

// Hands out pointers into the geometry's own arrays; they stay its property and may go stale once
// those arrays change.
void GrGeometryGetGroups(const CIGrGeometry* g, const uint32_t** counts, const uint32_t** bones) {
    *counts = g->boneCounts.data;
    *bones = g->bones.data;
}

// No bounds are kept per group, so each one receives the box of the whole geometry. The caller
// provides room for groupCount entries.
void GrGeometryGetGroupBounds(const CIGrGeometry* g, GrBounds* out) {
    for (uint32_t i = 0; i < g->groupCount; ++i) out[i] = g->bounds;
}

void GrGeometrySetBounds(CIGrGeometry* g, const float lo[3], const float hi[3]) {
    ++g->boundsVersion;
    for (int i = 0; i < 3; ++i) {
        // The comparisons are negated so that a NaN also fails them. One bad axis, such as a
        // maximum of 2000000, drops the whole box, and boundsVersion then advances twice, which
        // still reads as a change.
        if (!(lo[i] >= -1000000.0f) || !(hi[i] <= 1000000.0f)) {
            GrGeometryClearBounds(g);
            return;
        }
    }
    GrBoundFromBox(&g->bounds, {lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
}

void GrGeometryClearBounds(CIGrGeometry* g) {
    ++g->boundsVersion;
    g->bounds = GrBounds{};
}

uint32_t DdiDynasetGetFormat(uint32_t id) { return Lookup(id)->GetVertexFormat(); }
uint32_t DdiDynasetGetIndexCount(uint32_t id) { return Lookup(id)->GetIndexCount(); }
uint32_t DdiDynasetGetVertexCount(uint32_t id) { return Lookup(id)->GetVertexCount(); }

// The sizes passed should come from the format and count callbacks above, since a dynaset asserts
// that they match. The view supplies its matrix for kinds that need it; a dynaset ignores it.
void DdiDynasetOutputVertices(uint32_t n, void* dst, uint32_t fvf, uint32_t ni, uint16_t* dstIndices,
                              uint32_t geometry, uint32_t view, const GrTransMatrix* transforms, uint32_t* outWorld,
                              uint32_t materialFlags) {
    CIGrGeometry* g = Lookup(geometry);
    auto* v = GrIdGet<GrView>(GR_ID_VIEW, view);
    ASSERT_AT(v, kSrc, 157);
    g->OutputVertices(n, dst, fvf, ni, dstIndices, transforms, &v->viewMatrix, outWorld, materialFlags);
}
