// The shore layer: the Shore chunk's reader, the cell window that follows the
// camera, the strip geometry, the strip materials, the wave animation, the
// lighting and the visible cells' models.
#include "Engine/Env/MapShore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Services/MsChunk.h"

namespace {

const char     kSource[] = "MapShore";
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kMagic = 0x53484F52u;  // "ROHS" read little-endian
constexpr uint32_t kVersion = 3;
constexpr uint32_t kEndId = 255;
// Each chain record adds at least one 8-byte point and a 4-byte name index to this header, so the
// smallest is 20 + 8 + 4 = 32 bytes. ShrLoad divides the payload size by that sum to bound the
// chain count.
constexpr uint32_t kChainHeader = 20;     // flags, lift, opacity, waveRate, point count
// The material flag word 64 and the render queue 6 (queues run 0 to 16).
constexpr uint32_t kMaterialFlags = 64;
constexpr uint32_t kSortValue = 6;
// The window is half open, from c - 5 up to but not including c + 5, so it spans at most 10 cells
// a side. The store side must not be smaller, or two cells of one window would share a slot.
constexpr int32_t  kWindowBefore = 5, kWindowAfter = 5;
// ShrDraw reads 25 visibility rows of 25 bits each, with the camera's chunk at row 12, bit 12.
constexpr int32_t  kVisSide = 25, kVisCentre = 12;

// Null selects FileTextureSize.
ShrTextureSizeProc gTextureSize = nullptr;

// Nulling the handle makes a second call harmless, which ReleaseCell relies on for slots that were
// never filled.
void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}

// ------------------------------------------------------------ reading

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool Word(uint32_t* out) {
        if (end - p < 4) return false;
        std::memcpy(out, p, 4);
        p += 4;
        return true;
    }
    bool Float(float* out) {
        if (end - p < 4) return false;
        std::memcpy(out, p, 4);
        p += 4;
        return true;
    }
};

// The n-th name of a wide multi-string ended by an empty name; null past the end.
const char16_t* NthName(const char16_t* names, uint32_t n) {
    if (!names) return nullptr;
    const char16_t* s = names;
    for (uint32_t i = 0; *s; ++i) {
        if (i == n) return s;
        while (*s) ++s;
        ++s;
    }
    return nullptr;
}

// Chains are made with placement new in MemAlloc memory, so the destructor has to run by hand
// before the block is freed.
void FreeChain(ShoreChain* c) {
    c->~ShoreChain();
    MemFree(c);
}

// Reads one chain record; the fault names why it was refused.
ShoreChain* ReadChain(Reader* r, const char16_t* names, const char** fault) {
    uint32_t flags = 0, m = 0, nameIndex = 0;
    float    lift = 0, opacity = 0, waveRate = 0;
    if (!r->Word(&flags) || !r->Float(&lift) || !r->Float(&opacity) || !r->Float(&waveRate)) {
        *fault = "chain record past the end";
        return nullptr;
    }
    // The negated test also refuses a NaN.
    if (!(opacity >= 0.0f && opacity <= 1.0f)) {
        *fault = "opacity outside 0 to 1";
        return nullptr;
    }
    if (!r->Word(&m)) {
        *fault = "chain record past the end";
        return nullptr;
    }
    // The points and the name index must be in the payload before anything
    // is allocated for them.
    const size_t left = size_t(r->end - r->p);
    // Testing left < 4 first keeps left - 4 from wrapping, and dividing instead of multiplying m
    // keeps a huge count from overflowing. For m = 3 the record needs 28 more bytes: 27 left gives
    // 23 / 8 = 2 and is refused, 28 gives 3 and passes.
    if (m == 0 || m > kShrMaxPoints || left < 4 || (left - 4) / 8 < m) {
        *fault = m == 0 ? "chain without points" : "chain points past the end";
        return nullptr;
    }
    auto* c = new (MemAlloc(sizeof(ShoreChain), 0, kSource, __LINE__)) ShoreChain{};
    c->waveRate = waveRate, c->lift = lift, c->opacity = opacity, c->closed = flags & 1;
    Vec2* pts = ArrayAppend(&c->points, m);
    std::memcpy(pts, r->p, size_t(m) * 8);
    r->p += size_t(m) * 8;
    // The bounding box lets BuildCell reject a chain that stays clear of a cell without walking
    // its points. It starts from the first point, which exists because m = 0 was refused above.
    c->minX = c->maxX = pts[0].x;
    c->minY = c->maxY = pts[0].y;
    for (uint32_t i = 1; i < m; ++i) {
        c->minX = std::fmin(c->minX, pts[i].x), c->maxX = std::fmax(c->maxX, pts[i].x);
        c->minY = std::fmin(c->minY, pts[i].y), c->maxY = std::fmax(c->maxY, pts[i].y);
    }
    // The result needs no test, since the check on the remaining bytes already counted these four.
    r->Word(&nameIndex);
    const char16_t* name = NthName(names, nameIndex);
    if (!name) {
        // The chain is not yet in any list, so it must be freed here.
        FreeChain(c);
        *fault = "texture name index past the dependency names";
        return nullptr;
    }
    for (; *name; ++name) ArrayAdd(&c->texName, *name);
    // The name is later passed on as a plain string pointer, so the terminator has to be stored in
    // the array.
    ArrayAdd(&c->texName, char16_t(0));
    return c;
}

// ------------------------------------------------------------ textures

bool FileTextureSize(const char16_t* name, uint32_t* width, uint32_t* height) {
    // A file-id name needs the archive; without one the size is unknown.
    uint32_t stream = 0;
    if (FileIdDecodeName(name, &stream) && !FileHasDefaultArchive()) return false;
    HFile file = FileOpen(name, FILE_FLAG_READ | FILE_FLAG_READ_ONLY, nullptr);
    if (!file) return false;
    uint32_t bytes = 0;
    void*    data = FileReadAll(file, &bytes);
    ImgFormat format = IMG_FMT_NONE;
    ImgSize   size{0, 0};
    uint32_t  levels = 0;
    const bool ok = data && ImgFileFindReader(data, bytes, &format, &size, &levels) != nullptr;
    if (data) FileFreeData(file, data);
    HandleClose(file);
    *width = size.width, *height = size.height;
    return ok;
}

// A non-zero texWidth marks the size as known, so each chain asks once. The 128 x 128 fallback is
// stored too, which keeps a failed query from being repeated and logged for every cell the chain
// crosses.
void AskTextureSize(ShoreChain* c) {
    if (c->texWidth) return;
    uint32_t w = 0, h = 0;
    const bool ok = (gTextureSize ? gTextureSize : FileTextureSize)(c->texName.data, &w, &h);
    if (!ok || w == 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Could not get texture dimensions for shore texture.\n");
        w = h = 128;
    }
    c->texWidth = w, c->texHeight = h;
}

// ------------------------------------------------------------ strips

Vec2 Sub(const Vec2& a, const Vec2& b) { return Vec2{a.x - b.x, a.y - b.y}; }

// The normal at point i: the left normals of the segments around it.
Vec2 NormalAt(const ShoreChain& c, int32_t i) {
    const int32_t m = int32_t(c.points.count);
    const int32_t segments = c.closed ? m : m - 1;
    // A span of 2 takes the two segments before the point and the two after it, which smooths the
    // outer edge. A small closed ring uses one on each side, because four segments would be half
    // or more of the ring.
    const int32_t span = (c.closed && m < 8) ? 1 : 2;
    Vec2 sum{0, 0};
    for (int32_t j = i - span; j <= i + span - 1; ++j) {
        int32_t s = j;
        // The remainder of a negative number is negative in C++, so m is added before the second
        // modulo: with m = 10, j = -1 becomes segment 9. An open chain instead skips segments
        // beyond its ends.
        if (c.closed) s = ((j % m) + m) % m;
        else if (j < 0 || j >= segments) continue;
        const Vec2 d = Sub(c.points[uint32_t((s + 1) % m)], c.points[uint32_t(s)]);
        // Turning d a quarter to the left gives (-d.y, d.x), so a segment along +x has its normal
        // along +y. The parts are summed at full length, so longer segments weigh more.
        sum.x += -d.y, sum.y += d.x;
    }
    Vec2 n;
    Vec2Normalize(&n, sum);
    return n;
}

// The lower bounds are included and the upper ones are not, so a point on the border of two
// neighbouring cells is claimed by one of them only.
bool Inside(const Vec2& p, const float r[4]) { return p.x >= r[0] && p.x < r[2] && p.y >= r[1] && p.y < r[3]; }

// Adds the outer vertex first, then the one on the chain, so outer vertices have even indices and
// inner ones odd. The outer vertex has alpha 0, which fades the strip out on that side.
void Pair(Array<ShrVertex>* out, const Vec2& p, const Vec2& n, float k, float zOut, float z0, float u,
          uint32_t innerColour) {
    ArrayAdd(out, ShrVertex{p.x + n.x * k, p.y + n.y * k, zOut, 0x00FFFFFFu, u, 1});
    ArrayAdd(out, ShrVertex{p.x, p.y, z0, innerColour, u, 0});
}

Vec3 Pos(const ShrVertex& v) { return Vec3{v.x, v.y, v.z}; }

}  // namespace

// A segment belongs to the cell that holds its start point, even if it ends in another. Both
// arrays are emptied first, so callers can reuse them; false means there is nothing to draw.
bool ShrBuildStrip(const ShoreChain& c, const float rect[4], uint32_t tw, uint32_t th, Array<ShrVertex>* vertices,
                   Array<uint16_t>* indices) {
    ArrayTruncate(vertices, 0);
    ArrayTruncate(indices, 0);
    const int32_t m = int32_t(c.points.count);
    if (m < 2 || tw == 0) return false;
    // The strip is 6/7 of the texture height wide, and u below advances by the same scale, so the
    // texture keeps its proportions. For a 128 x 128 texture the strip is about 109.7 units wide
    // and the texture repeats every 109.7 units along it.
    const float k = float(th) * 6.0f / 7.0f;
    const float z0 = c.lift - 1.0f, zOut = z0 / 2.0f;
    // The opacity goes into the top byte: 0.5 gives floor(127.5) = 127, so 0x7FFFFFFF. ReadChain's
    // range check keeps this within a byte.
    const uint32_t opaque = uint32_t(std::floor(c.opacity * 255.0f)) << 24 | 0x00FFFFFFu;
    const uint32_t clear = 0x00FFFFFFu;
    float u = 0;
    const int32_t segments = c.closed ? m : m - 1;
    for (int32_t i = 0; i < segments; ++i) {
        const Vec2& p = c.points[uint32_t(i)];
        if (!Inside(p, rect)) continue;
        // 16-bit indices: the quad's four vertices must stay addressable.
        if (vertices->count + 4 > 0x10000u) {
            LogMsgA(LOG_LEVEL_ERROR, "Shore strip too long for one cell; the rest of it is left out.");
            break;
        }
        const int32_t next = (i + 1) % m;
        const Vec2& q = c.points[uint32_t(next)];
        const Vec2 n = NormalAt(c, i);
        // The two ends of an open chain get a transparent inner vertex, so the strip fades in and
        // out there. A closed chain has no ends.
        const bool firstOpen = !c.closed && i == 0;
        const uint16_t j = uint16_t(vertices->count);
        Pair(vertices, p, n, k, zOut, z0, u, firstOpen ? clear : opaque);
        // j and j + 1 are the outer and inner vertex at p, j + 2 and j + 3 those at q. The pair at
        // q is added after these indices, by the next segment or by the closing step below.
        const uint16_t tri[6] = {j, uint16_t(j + 3), uint16_t(j + 1), j, uint16_t(j + 2), uint16_t(j + 3)};
        std::memcpy(ArrayAppend(indices, 6), tri, sizeof tri);
        // len holds the squared length until MathFastSqrt replaces it in place.
        float len = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        MathFastSqrt(&len);
        u += len * 7.0f / 6.0f / float(tw);
        // The next segment starts at q and normally adds q's pair itself. At the last segment, or
        // where the chain leaves the cell, nothing follows, so the pair is added here. A closed
        // chain thus gets point 0 twice, with different u, because u has to run on rather than
        // jump back to 0.
        if (i == segments - 1 || !Inside(q, rect)) {
            const Vec2 nq = next == i ? n : NormalAt(c, next);
            const bool lastOpen = !c.closed && next == m - 1;
            Pair(vertices, q, nq, k, zOut, z0, u, lastOpen ? clear : opaque);
        }
    }
    // Where the strip folds over itself (a sharp inner bend), the outer
    // vertices of a quad cross and its second triangle turns over: with the
    // outer side on the left, an unfolded quad's (A, B, D) has a normal with
    // z > 0. Exchanging the outer vertices of a turned quad unfolds it.
    for (uint32_t t = 0; t + 6 <= indices->count; t += 6) {
        // Offsets 3 to 5 are the quad's second triangle: outer at p, outer at q, inner at q. For a
        // segment of length L along +x, A - B = (-L, 0) and D - B = (0, -k), so the cross
        // product's z is L * k, above zero. Neighbouring quads share vertices, so an exchange here
        // is seen by the test of the next quad.
        const uint16_t a = (*indices)[t + 3], b = (*indices)[t + 4], d = (*indices)[t + 5];
        const Vec3 pa = Pos((*vertices)[a]), pb = Pos((*vertices)[b]), pd = Pos((*vertices)[d]);
        Vec3 n;
        Vec3NormalizeFast(&n, Vec3Cross(Vec3Sub(pa, pb), Vec3Sub(pd, pb)));
        if (n.z < 0) {
            const ShrVertex tmp = (*vertices)[a];
            (*vertices)[a] = (*vertices)[b];
            (*vertices)[b] = tmp;
        }
    }
    return vertices->count != 0;
}

// Expects p from 0 up to 1. In the first half the offset rises from -1 to 0.0625 and alpha from
// 0.5 to 0.9; in the second the offset falls back to about -0.25 while alpha drops to 0. Both
// branches give 0.0625 and 0.9 (byte 229) at p = 0.5, so the motion has no jump there.
void ShrWave(float p, float* offset, uint8_t* alpha) {
    float a;
    if (p >= 0.5f) {
        *offset = std::cos((p - 0.5f) * kPi / 2.0f) * 1.0625f - 1.0f;
        a = std::cos((p - 0.5f) * kPi) * 0.9f;
    } else {
        *offset = std::sin(p * kPi) * 1.0625f - 1.0f;
        a = 0.4f * std::pow(2.0f * p, 8.0f) + 0.5f;
    }
    // The clamp comes before the cast because converting an out-of-range float to a byte is
    // undefined.
    const float b = std::floor(a * 255.0f);
    *alpha = uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
}

// Null brings back the file reader. Chains that already have a size keep it.
void ShrSetTextureSizeProc(ShrTextureSizeProc proc) { gTextureSize = proc; }

namespace {

// ------------------------------------------------------------ cells

// The chain's texture. A file-id name is read from the archive; before
// there is one (a map opened outside the running client) the strips take a
// white stand-in, the size query having already answered 128 x 128.
Handle ShoreTexture(const char16_t* name) {
    uint32_t stream = 0;
    if (FileIdDecodeName(name, &stream) && !FileHasDefaultArchive()) return GrTexCreateSolid(0xFFFFFFFFu);
    return GrTextureCreateFromFile(name, 0);
}

// slot is the part's number in the cell; it selects the texture transform that Animate sets for
// that part.
Handle MakeMaterial(MapShore* s, const ShoreChain& c, uint32_t slot) {
    Handle texture = ShoreTexture(c.texName.data);
    Handle material = nullptr;
    const int32_t  src = 0, xf = int32_t(slot);
    if (s->flags & (SHR_TRY_PROGRAM | SHR_PROGRAM_WORKS)) {
        // Texture times the vertex colour, alpha too, blended over the frame.
        const int32_t  blend = 7;
        const uint32_t counts = 1;
        const int32_t  args = 0x1 | 0x2 | 0x400 | 0x800;
        const int32_t  colour = 13, alpha = 13;
        const uint32_t sf = 0x800;
        material = GrMaterialCreateFromProgramData(1, &blend, &counts, 1, &args, &texture, &colour, &alpha, &sf,
                                                   &src, &xf, kMaterialFlags, kSortValue);
        // The first material made once a device exists decides for the whole layer: the try flag
        // is cleared, and the works flag is set only if preparing succeeds. Until there is a
        // device the question stays open and the fallback below is used.
        if ((s->flags & SHR_TRY_PROGRAM) && GrDeviceIsCreated()) {
            s->flags &= ~uint32_t(SHR_TRY_PROGRAM);
            if (material && GrDevicePrepareMaterial(nullptr, material)) s->flags |= SHR_PROGRAM_WORKS;
        }
        if (!(s->flags & SHR_PROGRAM_WORKS)) Close(&material);
    }
    if (!material) {
        const int32_t  op = 7;
        const uint32_t sf = 10594;
        material = GrMaterialCreate(1, &texture, &op, &sf, &src, &xf, kMaterialFlags, kSortValue);
    }
    // The texture stays open until here because the fallback uses the same handle as the program
    // material.
    HandleClose(texture);
    return material;
}

// Yields 0 to kShrStoreSide - 1 for negative cells too.
int32_t Slot(int32_t c) { return ((c % kShrStoreSide) + kShrStoreSide) % kShrStoreSide; }

// Cells a whole store side apart share a slot, so the result is meaningful only for cells inside
// the window, or for one about to be built.
ShrCell& CellOf(MapShore* s, int32_t cx, int32_t cy) { return s->cells[Slot(cy) * kShrStoreSide + Slot(cx)]; }

// The part count returns to 0 together with the rates, because BuildCell numbers its parts from it
// and Animate reads one rate per part.
void ReleaseCell(ShrCell* cell) {
    Close(&cell->model);
    Close(&cell->clone);
    ArrayTruncate(&cell->rates, 0);
    cell->partCount = 0;
}

void BuildCell(MapShore* s, int32_t cx, int32_t cy) {
    ShrCell& cell = CellOf(s, cx, cy);
    ReleaseCell(&cell);
    const float left = s->extents[0] + kShrCellSize * float(cx), bottom = s->extents[1] + kShrCellSize * float(cy);
    const float rect[4] = {left, bottom, left + kShrCellSize, bottom + kShrCellSize};
    Array<Handle> geosets{8}, materials{8};
    Array<ShrVertex> v{64};
    Array<uint16_t>  idx{64};
    for (ShoreChain* c : s->chains) {
        if (!(std::fmin(rect[2], c->maxX) > std::fmax(rect[0], c->minX) &&
              std::fmin(rect[3], c->maxY) > std::fmax(rect[1], c->minY)))
            continue;
        // The size is asked only when a chain's box reaches a cell being built, so textures of
        // distant shores are not opened.
        AskTextureSize(c);
        if (!ShrBuildStrip(*c, rect, c->texWidth, c->texHeight, &v, &idx)) continue;
        // v and idx are refilled by the next chain, so each geoset is given blocks of its own,
        // which this function does not free.
        auto* vb = static_cast<ShrVertex*>(MemAlloc(sizeof(ShrVertex) * v.count, 0, kSource, __LINE__));
        auto* ib = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * idx.count, 0, kSource, __LINE__));
        std::memcpy(vb, v.data, sizeof(ShrVertex) * v.count);
        std::memcpy(ib, idx.data, sizeof(uint16_t) * idx.count);
        ArrayAdd(&geosets, Handle(GrGeosetCreate(v.count, kShrVertexFormat, vb, idx.count, ib, 3)));
        // geosets, materials and rates grow together and partCount is raised last, so part k has
        // its material, texture transform and rate all at index k.
        ArrayAdd(&materials, MakeMaterial(s, *c, cell.partCount));
        // Despite its name, rates holds the wave's period: a waveRate of 0.25 is stored as 4. A
        // rate of 0 is stored as 0, which Phase takes as a still wave.
        ArrayAdd(&cell.rates, c->waveRate == 0 ? 0.0f : 1.0f / c->waveRate);
        ++cell.partCount;
    }
    // A cell without strips keeps a null model, which is how Animate and ShrDraw know to skip it.
    if (cell.partCount) {
        cell.model = GrModelCreate(cell.partCount, geosets.data, materials.data, nullptr, nullptr);
        // The clone carries the second wave, which runs half a period behind the first over the
        // same strips.
        cell.clone = GrModelClone(cell.model);
        GrTransPush(GR_STACK_MODEL);
        GrTransIdentity(GR_STACK_MODEL);
        GrModelSetTransform(cell.model, 0);
        GrModelSetTransform(cell.clone, 0);
        GrTransPop(GR_STACK_MODEL, 1);
    }
    for (Handle h : geosets) HandleClose(h);
    for (Handle h : materials) Close(&h);
}

bool InWindow(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t cx, int32_t cy) {
    return cx >= x0 && cx < x1 && cy >= y0 && cy < y1;
}

// Moving from cell 20 to 21 changes the columns from 15..24 to 16..25, so only column 15 is
// released and only column 25 built. Near the map's edge the window is cut short rather than
// shifted.
void MoveWindow(MapShore* s, int32_t cx, int32_t cy) {
    const int32_t nx0 = std::max(cx - kWindowBefore, 0), nx1 = std::min(cx + kWindowAfter, s->countX);
    const int32_t ny0 = std::max(cy - kWindowBefore, 0), ny1 = std::min(cy + kWindowAfter, s->countY);
    // The store is addressed modulo its side, larger than the window: a cell
    // both windows hold keeps its slot and its contents.
    for (int32_t y = s->wy0; y < s->wy1; ++y)
        for (int32_t x = s->wx0; x < s->wx1; ++x)
            if (!InWindow(nx0, nx1, ny0, ny1, x, y)) ReleaseCell(&CellOf(s, x, y));
    // Building comes after releasing because a new cell may take the slot of an old one; the other
    // order would throw the new cell away.
    for (int32_t y = ny0; y < ny1; ++y)
        for (int32_t x = nx0; x < nx1; ++x)
            if (!InWindow(s->wx0, s->wx1, s->wy0, s->wy1, x, y)) BuildCell(s, x, y);
    // The old bounds are needed by both loops, so they are replaced only now.
    s->wx0 = nx0, s->wx1 = nx1, s->wy0 = ny0, s->wy1 = ny1;
    s->originX = nx0, s->originY = ny0;
}

// floor rather than a plain cast, as a position left of or below the origin must give a negative
// cell and not fall into cell 0.
int32_t CellIndex(float v, float origin) { return int32_t(std::floor((v - origin) / kShrCellSize)); }

// s is the period and the result runs from 0 to 1. With clock 5 and period 4 the phase is 0.25,
// and with a shift of 2 it is 0.75. Period 0 gives 0.5, where ShrWave has its highest offset and
// alpha.
float Phase(float clock, float s, float shift) {
    if (s == 0) return 0.5f;
    const float p = std::fmod((clock + shift) / s, 1.0f);
    return p < 0 ? p + 1.0f : p;
}

// Writes the height, texture offsets and colours of every built cell in the window, so changes to
// the clock or the lighting become visible through this call.
void Animate(MapShore* s, float h) {
    const uint32_t rgb = uint32_t(s->colour[2]) << 16 | uint32_t(s->colour[1]) << 8 | s->colour[0];
    for (int32_t y = s->wy0; y < s->wy1; ++y)
        for (int32_t x = s->wx0; x < s->wx1; ++x) {
            ShrCell& cell = CellOf(s, x, y);
            if (!cell.model) continue;
            GrTransPush(GR_STACK_MODEL);
            GrTransIdentity(GR_STACK_MODEL);
            // The strips sink with water below height 0 but are not raised by water above it.
            GrTransTranslate(GR_STACK_MODEL, Vec3{0, 0, std::fmin(h, 0.0f)});
            GrModelSetTransform(cell.model, 0);
            GrModelSetTransform(cell.clone, 0);
            GrTransPop(GR_STACK_MODEL, 1);
            GrTransPush(GR_STACK_TEXTURE);
            for (uint32_t k = 0; k < cell.partCount; ++k) {
                const float r = cell.rates[k];
                float   off[2];
                uint8_t alpha[2];
                ShrWave(Phase(s->clock, r, 0), &off[0], &alpha[0]);
                // A shift of r / 2 puts the clone half a period from the model, so one wave is
                // strong while the other fades.
                ShrWave(Phase(s->clock, r, r / 2), &off[1], &alpha[1]);
                GrTransIdentity(GR_STACK_TEXTURE);
                GrTransTranslate(GR_STACK_TEXTURE, Vec3{0, off[0], 0});
                GrModelSetTexTransform(cell.model, k);
                GrTransIdentity(GR_STACK_TEXTURE);
                // The extra 0.65 along the strip keeps the two layers from showing the same
                // stretch of texture on top of each other.
                GrTransTranslate(GR_STACK_TEXTURE, Vec3{-0.65f, off[1], 0});
                GrModelSetTexTransform(cell.clone, k);
                // The wave's alpha fills the top byte above the light colour. All vertices of a
                // part share it.
                const uint32_t c0 = uint32_t(alpha[0]) << 24 | rgb, c1 = uint32_t(alpha[1]) << 24 | rgb;
                GrModelSetPartColor(cell.model, k, &c0);
                GrModelSetPartColor(cell.clone, k, &c1);
            }
            GrTransPop(GR_STACK_TEXTURE, 1);
        }
}

}  // namespace

// Null outside the window, where the slot may hold another cell. A cell inside it may still have a
// null model.
ShrCell* ShrCellAt(MapShore* s, int32_t cx, int32_t cy) {
    if (!InWindow(s->wx0, s->wx1, s->wy0, s->wy1, cx, cy)) return nullptr;
    return &CellOf(s, cx, cy);
}

MapShore* ShrCreateDefault(const float extents[4]) {
    auto* s = new (MemAlloc(sizeof(MapShore), 0, kSource, __LINE__)) MapShore{};
    std::memcpy(s->extents, extents, sizeof s->extents);
    const float x0 = extents[0], y0 = extents[1], x1 = extents[2], y1 = extents[3];
    // Outside the map, so the first update moves the window.
    s->eye[0] = 2 * x0 - x1, s->eye[1] = 2 * y1 - y0, s->eye[2] = 0;
    // Rounding to the nearest integer keeps a small float error in the extents from losing a row
    // or column of cells.
    s->countX = int32_t(std::lround((x1 - x0) / kShrCellSize));
    s->countY = int32_t(std::lround((y1 - y0) / kShrCellSize));
    return s;
}

// An empty payload is valid and gives a layer without chains; a malformed one gives null.
MapShore* ShrLoad(const float extents[4], uint32_t size, const void* payload, const char16_t* names) {
    ASSERT(size == 0 || payload);
    MapShore* s = ShrCreateDefault(extents);
    if (!size) return s;
    Reader r{static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size};
    const char* fault = nullptr;
    uint32_t magic = 0, version = 0, count = 0;
    if (!r.Word(&magic) || magic != kMagic) fault = "not a shore chunk";
    else if (!r.Word(&version) || version != kVersion) fault = "unknown version";
    else if (!r.Word(&count)) fault = "no chain count";
    // Each chain takes at least 28 bytes: a count beyond that is corrupt.
    else if (count > size / (kChainHeader + 8 + 4)) fault = "chain count past the end";
    for (uint32_t i = 0; !fault && i < count; ++i) {
        ShoreChain* c = ReadChain(&r, names, &fault);
        if (c) ArrayAdd(&s->chains, c);
    }
    uint32_t endSize = 0;
    // The end record must directly follow the last chain, so a wrong chain count or a misread
    // record is noticed here.
    if (!fault && !MsChunkRead(MAP_STAGE_RAW, &r.p, r.end, kEndId, &endSize)) fault = "no end record";
    if (fault) {
        LogMsgA(LOG_LEVEL_ERROR, "Shore chunk refused: %s", fault);
        // The chains read before the fault are already in the list, so destroying the layer frees
        // them as well.
        ShrDestroy(s);
        return nullptr;
    }
    return s;
}

void ShrDestroy(MapShore* s) {
    if (!s) return;
    // Walks the whole store, not just the window; releasing an empty slot does nothing.
    for (ShrCell& cell : s->cells) ReleaseCell(&cell);
    for (ShoreChain* c : s->chains) FreeChain(c);
    s->~MapShore();
    MemFree(s);
}

// Call this before ShrDraw: it moves the window, which builds the cells, and then animates them,
// so new cells get their wave state in the same call.
void ShrUpdate(MapShore* s, const Vec3& e, float dt, float waterHeight) {
    const float* X = s->extents;
    // A camera outside the map is moved to its edge, so the nearest shore cells stay built.
    const float x = std::fmin(std::fmax(e.x, X[0]), X[2]), y = std::fmin(std::fmax(e.y, X[1]), X[3]);
    if (x != s->eye[0] || y != s->eye[1]) {
        const int32_t ocx = CellIndex(s->eye[0], X[0]), ocy = CellIndex(s->eye[1], X[1]);
        s->eye[0] = x, s->eye[1] = y, s->eye[2] = e.z;
        const int32_t cx = CellIndex(x, X[0]), cy = CellIndex(y, X[1]);
        // Cells are rebuilt only when the camera crosses a cell border, since movement within a
        // cell leaves the window unchanged.
        if (cx != ocx || cy != ocy) MoveWindow(s, cx, cy);
    }
    s->clock += dt;
    Animate(s, waterHeight);
}

// Only stores the colour; the parts take it at the next ShrUpdate.
void ShrSetLighting(MapShore* s, const Vec3& d, const uint8_t diffuse[3], float diffuseIntensity,
                    const uint8_t ambient[3], float ambientIntensity) {
    for (uint32_t i = 0; i < 3; ++i) {
        const float v = float(ambient[i]) * ambientIntensity / 255.0f +
                        d.z * float(diffuse[i]) * diffuseIntensity / 255.0f;
        // A sun below the horizon under a weak ambient light gives black, not
        // a wrapped byte.
        const float b = std::floor(v * 255.0f);
        // Light can add up past white: ambient 200 plus half of a diffuse 200 is 300, which
        // becomes 255. The negated test also turns a NaN into 0.
        s->colour[i] = uint8_t(!(b > 0) ? 0 : b > 255 ? 255 : b);
    }
}

// Appends to the caller's list without clearing it. Without visibility rows nothing is drawn.
void ShrDraw(MapShore* s, const uint32_t* visRows, Array<Handle>* list) {
    ASSERT(s);
    ArrayTruncate(&s->drawList, 0);
    const float* X = s->extents;
    // 96 units times 32 make a chunk of 3072 units: a camera 4000 units from the left edge gives
    // 41, and 41 >> 5 = chunk 1. The second index counts down from the top edge, as the rows do.
    const int32_t view[2] = {int32_t(std::floor((s->eye[0] - X[0]) / 96.0f)) >> 5,
                             int32_t(std::floor((X[3] - s->eye[1]) / 96.0f)) >> 5};
    if (visRows) {
        for (int32_t y = s->wy0; y < s->wy1; ++y)
            for (int32_t x = s->wx0; x < s->wx1; ++x) {
                ShrCell& cell = CellOf(s, x, y);
                if (!cell.model) continue;
                // The chunk in the rows around the camera's chunk, rows from the top.
                const int32_t tx = x - view[0] + kVisCentre, ty = (s->countY - 1 - y) - view[1] + kVisCentre;
                // This must precede the shift below, which needs tx in range. With the camera in
                // chunk 5, cell 7 is bit 14, while cell 18 would be bit 25 and is skipped.
                if (tx < 0 || ty < 0 || tx >= kVisSide || ty >= kVisSide) continue;
                if (!((visRows[ty] >> tx) & 1u)) continue;
                ArrayAdd(&s->drawList, cell.model);
                ArrayAdd(&s->drawList, cell.clone);
            }
    }
    for (Handle h : s->drawList) ArrayAdd(list, h);
}
