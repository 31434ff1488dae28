// Frame models and the frame system's cache of image-file textures.
#include "Engine/Frame/FrModel.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr const char* kSrc = "FrModel.cpp";
constexpr uint32_t    kFvf = 0x101;  // position and one two-component texture coordinate
constexpr uint32_t    kMissingColor = 0xFF808080u;  // the colour a missing image shows
// The stage word the frame system's own stages carry unless the caller's
// names its own source op: texture alpha modulated by the constant colour,
// which is the part colour, so a model's alpha (a frame's opacity, a fade)
// reaches the blend.
constexpr uint32_t    kModulateAlpha = 0x12;
constexpr uint32_t    kClampUv = 0x180;  // stage flags: texture addressing clamped in u and v

struct Vertex {
    float x, y, z, u, v;
};
static_assert(sizeof(Vertex) == 20, "five floats a vertex");

struct CacheEntry {
    char16_t*  path;  // the key: first word
    HashLink   link;
    HGrTexture texture;
};

struct Cache {
    Hash table;
    bool ready = false;
};
Cache& TheCache() {
    static Cache c;
    if (!c.ready) {
        HashInit(&c.table, offsetof(CacheEntry, link), 8);
        c.ready = true;
    }
    return c;
}

// A model of one part over the vertices; the model holds the geoset and the
// material, the builder keeps neither.
HGrModel Build(uint32_t vertexCount, const Vertex* vertices, uint32_t indexCount, const uint16_t* indices,
               HGrMaterial material) {
    const Handle geoset = GrGeosetCreate(vertexCount, kFvf, vertices, indexCount, indices, 0);
    ASSERT_AT(geoset, kSrc, __LINE__);
    HGrModel m = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT_AT(m, kSrc, __LINE__);
    HandleClose(geoset);
    GrModelSetTag(m, FRAME_MODEL_TAG);
    GrModelSetLayer(m, FRAME_MODEL_LAYER);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(m, 0);
    return m;
}

HGrTexture OneColourTexture(uint32_t argb, uint32_t w, uint32_t h) {
    const ImgSize size{w, h};
    ImgLevels*    bits = GrImageAllocBits(IMG_FMT_ARGB8888, size, 1, nullptr);
    auto*         px = reinterpret_cast<uint32_t*>(bits[0]);
    for (uint32_t i = 0; i < w * h; ++i) px[i] = argb;
    HGrTexture t = GrTextureCreate(bits, IMG_FMT_ARGB8888, size, 1, FRAME_MODEL_TEXTURE_FLAGS);
    GrImageFreeBits(bits);
    ASSERT_AT(t, kSrc, __LINE__);
    return t;
}

}  // namespace

HGrModel FrameModelQuad(const FrameModelRect& r, float ua, float va, float ub, float vb, HGrMaterial material) {
    const Vertex v[4] = {{r.x0, r.y0, 0, ua, vb}, {r.x1, r.y0, 0, ub, vb}, {r.x0, r.y1, 0, ua, va},
                         {r.x1, r.y1, 0, ub, va}};
    static const uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
    return Build(4, v, 6, kIndices, material);
}

HGrTexture FrameImageFileCache(const char16_t* path) {
    ASSERT_AT(path, kSrc, __LINE__);
    Cache& c = TheCache();
    if (auto* e = static_cast<CacheEntry*>(HashFindString(&c.table, path))) {
        ASSERT_AT(e->texture, kSrc, __LINE__);
        return e->texture;
    }
    // The engine answers a missing or damaged file with its own placeholder
    // (and a log line) once the load fails; a path it cannot take at all gets
    // a one-colour texture here.
    HGrTexture t = path[0] ? GrTextureCreateFromFile(path, FRAME_MODEL_TEXTURE_FLAGS) : nullptr;
    if (!t) {
        LogMsgA(LOG_LEVEL_ERROR, "Frame: image file cannot be loaded (empty path); a plain texture stands in");
        t = OneColourTexture(kMissingColor, 4, 4);  // the engine's smallest texture
    }
    auto* e = new (MemAlloc(sizeof(CacheEntry), 0, kSrc, __LINE__)) CacheEntry{};
    e->path = StrClone(path);
    e->texture = t;
    HashAdd(&c.table, e, StrHashI(path));
    return t;
}

uint32_t FrameImageFileCacheCount() { return HashCount(&TheCache().table); }

void FrameModelFlushCache() {
    Cache& c = TheCache();
    while (auto* e = static_cast<CacheEntry*>(HashFirst(&c.table))) {
        HashRemove(&c.table, e);
        HandleClose(e->texture);
        MemFree(e->path);
        e->~CacheEntry();
        MemFree(e);
    }
}

void FrameFlushImageCache() { FrameModelFlushCache(); }

HGrMaterial FrameModelFileMaterial(const char16_t* path, int32_t stageOp, uint32_t stageFlags) {
    HGrTexture     texture = FrameImageFileCache(path);
    // A caller's alpha-blend source op (0x100000) excludes the modulate op.
    const uint32_t flags = (stageFlags & 0x100000) ? stageFlags : (stageFlags | kModulateAlpha);
    const uint32_t sort = stageOp < 13 ? 0 : 12;
    HGrMaterial    m =
        GrMaterialCreate(1, &texture, &stageOp, &flags, nullptr, nullptr, FRAME_MODEL_MATERIAL_FLAGS, sort);
    ASSERT_AT(m, kSrc, __LINE__);
    return m;
}

HGrModel FrameModelImageFile(const FrameModelRect& r, const char16_t* path, uint32_t w, uint32_t h, uint32_t sx,
                             uint32_t sy, uint32_t sw, uint32_t sh, int32_t stageOp, uint32_t stageFlags) {
    ASSERT_AT(w && h, kSrc, __LINE__);
    HGrMaterial material = FrameModelFileMaterial(path, stageOp, stageFlags | kClampUv);
    const float W = float(w), H = float(h);
    HGrModel    m = FrameModelQuad(r, (float(sx) + 0.5f) / W, (float(sy) + 0.5f) / H, (float(sx + sw) - 0.5f) / W,
                                   (float(sy + sh) - 0.5f) / H, material);
    HandleClose(material);
    return m;
}

void FrameModelNineSliceAxis(float p0, float p1, float lo, float hi, uint32_t size, float pos[4], float tex[4]) {
    const float S = float(size);
    const float half = 0.5f / S;
    float a, b;
    if (p0 < p1) {
        a = p0 + lo;
        b = p1 - hi;
    } else {
        a = p0 - lo;
        b = p1 + hi;
    }
    if ((a >= b) == (p0 >= p1)) {
        tex[1] = half + (1 - 2 * half) * lo / S;
        tex[2] = half + (1 - 2 * half) * (1 - hi / S);
    } else {
        // The borders overlap: both inner edges meet at the split point, in
        // the ratio of the two borders.
        const float s = p0 + lo / (lo + hi) * (p1 - p0);
        a = b = s;
        tex[1] = std::fabs(s - p0) / S;
        tex[2] = 1 - std::fabs(p1 - s) / S;
    }
    pos[0] = p0;
    pos[1] = a;
    pos[2] = b;
    pos[3] = p1;
    tex[0] = half;
    tex[3] = 1 - half;
}

HGrModel FrameModelBorderImage(const FrameModelRect& r, const FrameModelBorders& b, const char16_t* path, uint32_t w,
                               uint32_t h, int32_t stageOp, uint32_t stageFlags) {
    ASSERT_AT(w && h, kSrc, __LINE__);
    float xs[4], us[4], ys[4], ts[4];
    FrameModelNineSliceAxis(r.x0, r.x1, b.left, b.right, w, xs, us);
    FrameModelNineSliceAxis(r.y0, r.y1, b.bottom, b.top, h, ys, ts);
    Vertex v[16];
    for (uint32_t j = 0; j < 4; ++j)
        for (uint32_t i = 0; i < 4; ++i) v[j * 4 + i] = {xs[i], ys[j], 0, us[i], 1 - ts[j]};  // v reversed against y
    uint16_t idx[54];
    uint32_t n = 0;
    for (uint16_t j = 0; j < 3; ++j)
        for (uint16_t i = 0; i < 3; ++i) {
            const uint16_t p = uint16_t(j * 4 + i);
            const uint16_t q[6] = {p, uint16_t(p + 4), uint16_t(p + 1), uint16_t(p + 1), uint16_t(p + 4),
                                   uint16_t(p + 5)};
            for (uint16_t k : q) idx[n++] = k;
        }
    HGrMaterial material = FrameModelFileMaterial(path, stageOp, stageFlags | kClampUv);
    HGrModel    m = Build(16, v, 54, idx, material);
    HandleClose(material);
    return m;
}

HGrTexture FrameModelPatternTexture(uint32_t pattern, uint32_t argb) {
    const ImgSize size{32, 32};
    ImgLevels*    bits = GrImageAllocBits(IMG_FMT_ARGB8888, size, 1, nullptr);
    auto*         px = reinterpret_cast<uint32_t*>(bits[0]);
    for (uint32_t row = 0; row < 32; ++row)
        for (uint32_t i = 0; i < 32; ++i) px[row * 32 + i] = (pattern >> i & 1) ? argb : 0;
    HGrTexture t = GrTextureCreate(bits, IMG_FMT_ARGB8888, size, 1, FRAME_MODEL_TEXTURE_FLAGS);
    GrImageFreeBits(bits);
    ASSERT_AT(t, kSrc, __LINE__);
    return t;
}

HGrModel FrameModelOutline(const FrameModelRect& r, uint32_t argb, uint32_t pattern) {
    HGrTexture       texture = FrameModelPatternTexture(pattern, argb);
    const int32_t    op = 7;
    // Stage flag 0x400000 draws the pass in wireframe: the degenerate
    // triangles below become the rectangle's four edges.
    const uint32_t   stageFlags = 0x400300 | kModulateAlpha;
    HGrMaterial      material =
        GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, FRAME_MODEL_MATERIAL_FLAGS, 0);
    ASSERT_AT(material, kSrc, __LINE__);
    HandleClose(texture);
    const float wu = std::fabs(r.x1 - r.x0) / 32, hu = std::fabs(r.y1 - r.y0) / 32;
    // Bottom, right, top, left: each edge a degenerate triangle.
    const Vertex v[8] = {{r.x0, r.y0, 0, 0, 0}, {r.x1, r.y0, 0, wu, 0}, {r.x1, r.y0, 0, 0, 0}, {r.x1, r.y1, 0, hu, 0},
                         {r.x1, r.y1, 0, 0, 0}, {r.x0, r.y1, 0, wu, 0}, {r.x0, r.y1, 0, 0, 0}, {r.x0, r.y0, 0, hu, 0}};
    static const uint16_t kIndices[12] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7};
    HGrModel m = Build(8, v, 12, kIndices, material);
    HandleClose(material);
    return m;
}
