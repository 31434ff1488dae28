#include "Engine/AgentView/AvFootprint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <list>
#include <unordered_map>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/AgentView/AvFootprintMat.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Path/PathPoint.h"

namespace {

constexpr float    kTile = 3072.0f;
constexpr uint32_t kMaxTiles = 256;
constexpr uint32_t kRing = 512;
constexpr float    kGrid = 96.0f;
constexpr float    kSpacingSquared = 9.0f;
constexpr float    kLength = 7.0f, kHalfWidth = 3.5f;
constexpr float    kTrailCell = 1152.0f;
constexpr float    kTrailSteps = 63.0f;
constexpr double   kOnLine = 1e-8;
// The fixed path: position, one texture set.
constexpr uint32_t kPrintFile = 87548;
constexpr Fvf      kFormat = FvfPosition | FvfTexSet;
constexpr uint32_t kFloats = 5;
static_assert(kFormat == 257 && DdiFvfSize(kFormat) == kFloats * 4);
// The shader path (devices with pixel and vertex programs that draw
// techniques): position, ground normal, two tangents, one texture set.
constexpr uint32_t kShaderPrintFile = 191423;
constexpr Fvf      kShaderFormat = FvfPosition | FvfNormal | FvfTangent | FvfBinormal | FvfTexSet;
constexpr uint32_t kShaderFloats = 14;
static_assert(kShaderFormat == 309 && DdiFvfSize(kShaderFormat) == kShaderFloats * 4);
// Capability word bits (device property 19).
constexpr uint32_t kCapPrograms = 0x200, kCapPixelPrograms = 0x8000, kCapVertexPrograms = 0x800000;

struct Corner {
    double x, y, z, u, v;
};
// A convex piece of a print: the quad cut by lines of three directions has
// at most ten corners (the quad's four sides and two per direction); the
// room beyond is never used.
struct Piece {
    static constexpr uint32_t kRoom = 16;
    // Made empty with the corners' room left as it is: a piece made in the
    // lists (emplace_back) would otherwise clear all of it first.
    Piece() {}
    // Copied by its corners only.
    Piece(const Piece& o) : n(o.n) { std::copy(o.c, o.c + o.n, c); }
    Piece& operator=(const Piece& o) {
        n = o.n;
        std::copy(o.c, o.c + o.n, c);
        return *this;
    }
    Corner   c[kRoom];
    uint32_t n = 0;
    size_t        size() const { return n; }
    Corner&       operator[](size_t i) { return c[i]; }
    const Corner& operator[](size_t i) const { return c[i]; }
    void          push_back(const Corner& corner) {
        if (n < kRoom) c[n++] = corner;
    }
    Corner*       begin() { return c; }
    Corner*       end() { return c + n; }
    const Corner* begin() const { return c; }
    const Corner* end() const { return c + n; }
};

struct Print {
    uint32_t vertices, indices;
};

struct Tile {
    int32_t               x = 0, y = 0;
    HGrDynaset            dynaset = nullptr;
    HGrModel              model = nullptr;
    float                 zLow = 0, zHigh = 0;
    float                 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    uint32_t              live = 0;  // vertices of the prints kept
    uint32_t              ring = 0;  // where the next vertex goes
    uint32_t              used = 0;  // vertices of the buffer ever written
    bool                  dirty = false;  // prints made since the geometry was last filled
    // The ring slots written since the geometry was last filled; the
    // geometry keeps the others from earlier fills.
    uint32_t              changedLo = kRing, changedHi = 0;
    std::vector<float>    vertices;  // the ring, of the path's vertex size
    // The kept prints' triangles from `head` on: the oldest print's are
    // dropped by moving the head, and the room before it is reclaimed once
    // it outgrows the list.
    std::vector<uint16_t> indices;
    uint32_t              head = 0;
    std::deque<Print>     prints;
    std::list<Tile*>::iterator mru;
};

struct State {
    bool                                 ready = false;
    HGrMaterial                          material = nullptr;
    bool                                 shaders = false;  // the shader path's material and vertices
    uint32_t                             floats = kFloats;
    std::unordered_map<int64_t, Tile*>   tiles;
    std::list<Tile*>                     mru;  // most recent first
    Vec3                                 last{0, 0, 0};
    bool                                 hasLast = false;
    std::vector<uint16_t>                trail;
    uint32_t                             columns = 0, rows = 0;
    float                                origin[2] = {0, 0};
    AvFootprintObserver                  observer = nullptr;
};
State g;

uint32_t IndexCount(const Tile* t) { return uint32_t(t->indices.size()) - t->head; }
const uint16_t* IndexData(const Tile* t) { return t->indices.data() + t->head; }

int64_t Key(int32_t x, int32_t y) { return int64_t(x) << 32 | int64_t(uint32_t(y)); }

// A print sheet of four columns (the foot kinds' halves and their random
// variant) and two rows (the surface's half): dark soles on the neutral grey
// that the doubling blend leaves unchanged.
HGrTexture MakePrintTexture() {
    constexpr uint32_t w = 128, h = 64;
    std::vector<uint32_t> px(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float cx = (float(x % 32) + 0.5f) / 16.0f - 1.0f, cy = (float(y % 32) + 0.5f) / 16.0f - 1.0f;
            const float e = (cx * cx) / 0.35f + (cy * cy) / 0.8f;
            const uint32_t c = e <= 1.0f ? (y < 32 ? 80u : 100u) : 128u;
            px[y * w + x] = 0xFF000000u | c << 16 | c << 8 | c;
        }
    ImgLevels levels[1] = {reinterpret_cast<uint8_t*>(px.data())};
    return GrTextureCreate(levels, IMG_FMT_ARGB8888, ImgSize{w, h}, 1, 0);
}

bool DeviceDrawsTechniques() {
    const uint32_t caps = GrDeviceGetDefaultId() == 0xFFFFFFFFu ? 0 : GrDeviceGetActiveProp(nullptr, 19);
    return (caps & kCapPixelPrograms) && (caps & kCapVertexPrograms) && !(caps & kCapPrograms);
}

HGrTexture PrintTexture(uint32_t file, uint32_t flags) {
    if (GrDeviceIsCreated() && FileHasDefaultArchive()) {
        char16_t name[4];
        FileNameFromId(file, name);
        return GrTextureCreateFromFile(name, flags);
    }
    return MakePrintTexture();
}

HGrMaterial MakeMaterial() {
    g.shaders = DeviceDrawsTechniques();
    g.floats = g.shaders ? kShaderFloats : kFloats;
    if (g.shaders) {
        HGrTexture  texture = PrintTexture(kShaderPrintFile, 0x10);
        HGrMaterial m = GrMaterialCreateFromData(kAvFootprintMaterialBytes, kAvFootprintMaterial, 1, &texture, 0,
                                                 nullptr, 0);
        HandleClose(texture);
        return m;
    }
    HGrTexture texture = PrintTexture(kPrintFile, 0);
    const int32_t  op = 14;  // the ground doubled by the print
    const uint32_t stageFlags = 384;
    // Sort order 0: the engine picks the queue from the blend.
    const int32_t  texCoords = 0;
    HGrMaterial    m = GrMaterialCreate(1, &texture, &op, &stageFlags, &texCoords, nullptr, 0, 0);
    HandleClose(texture);
    return m;
}

void DestroyTile(Tile* t) {
    g.mru.erase(t->mru);
    g.tiles.erase(Key(t->x, t->y));
    if (t->model) HandleClose(t->model);
    if (t->dynaset) HandleClose(t->dynaset);
    delete t;
}

Tile* FindTile(int32_t x, int32_t y) {
    auto it = g.tiles.find(Key(x, y));
    return it == g.tiles.end() ? nullptr : it->second;
}

void Touch(Tile* t) { g.mru.splice(g.mru.begin(), g.mru, t->mru); }

Tile* MakeTile(int32_t x, int32_t y) {
    auto* t = new Tile;
    t->x = x;
    t->y = y;
    t->vertices.assign(size_t(kRing) * g.floats, 0.0f);
    t->dynaset = GrDynasetCreate(g.shaders ? kShaderFormat : kFormat, 0);
    GrDynasetReserve(t->dynaset, kRing, 3 * kRing);
    t->model = GrModelCreate(1, &t->dynaset, &g.material, nullptr, nullptr);
    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(t->model, 0);
    GrTransPop(GR_STACK_MODEL, 1);
    GrModelSetLayer(t->model, 2);
    g.mru.push_front(t);
    t->mru = g.mru.begin();
    g.tiles[Key(x, y)] = t;
    if (g.tiles.size() > kMaxTiles) DestroyTile(g.mru.back());
    return t;
}

bool Excluded(uint32_t surface) { return surface == 8 || surface == 12 || surface == 28 || surface == 40; }

// The texture row of a surface and the depth its tangents are scaled by. The
// fixed path: the lower half for 24, 44 and 48, the upper for the others.
// The shader path by surface / 4; 52 and above: depth 1, lower half.
struct SurfaceLook {
    float    depth;
    uint32_t half;
};
SurfaceLook LookOf(uint32_t surface) {
    if (!g.shaders) return {1.0f, surface == 24 || surface == 44 || surface == 48 ? 0u : 1u};
    static constexpr SurfaceLook kLooks[13] = {{0, 0},   {1, 0}, {1, 0}, {1, 0},    {4, 0}, {1, 0},   {0.1f, 0},
                                               {1, 0},   {1, 0}, {1, 0}, {1, 0},    {0.15f, 0}, {4, 1}};
    return surface / 4 < 13 ? kLooks[surface / 4] : SurfaceLook{1.0f, 0};
}

double GroundZ(double x, double y) { return double(MapGetAltitude(PathPoint{float(x), float(y), 0, 0}, 0)) - 1.0; }

// Splits every piece with corners strictly on both sides of the line
// a x + b y = c; corners on the line go to both sides.
void Split(std::vector<Piece>& pieces, double a, double b, double c) {
    static std::vector<Piece> out;  // kept for its room: a crowd makes many prints a frame
    out.clear();
    for (Piece& p : pieces) {
        bool   pos = false, neg = false;
        double f[Piece::kRoom];
        for (size_t i = 0; i < p.size(); ++i) {
            f[i] = a * p[i].x + b * p[i].y - c;
            pos |= f[i] > kOnLine;
            neg |= f[i] < -kOnLine;
        }
        if (!(pos && neg)) {
            out.push_back(p);
            continue;
        }
        Piece& plus = out.emplace_back();
        Piece  minus;
        for (size_t i = 0; i < p.size(); ++i) {
            const size_t j = (i + 1) % p.size();
            const double fi = f[i], fj = f[j];
            if (fi >= -kOnLine) plus.push_back(p[i]);
            if (fi <= kOnLine) minus.push_back(p[i]);
            if ((fi > kOnLine && fj < -kOnLine) || (fi < -kOnLine && fj > kOnLine)) {
                const double t = fi / (fi - fj);
                Corner m{p[i].x + t * (p[j].x - p[i].x), p[i].y + t * (p[j].y - p[i].y), 0,
                         p[i].u + t * (p[j].u - p[i].u), p[i].v + t * (p[j].v - p[i].v)};
                m.z = GroundZ(m.x, m.y);
                plus.push_back(m);
                minus.push_back(m);
            }
        }
        if (plus.size() < 3) out.pop_back();
        if (minus.size() >= 3) out.push_back(minus);
    }
    pieces.swap(out);
}

void Cut(std::vector<Piece>& pieces) {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const Corner& c : pieces[0]) {
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    const double g = kGrid;
    const double i0 = std::floor(x0 / g), i1 = std::floor(x1 / g), j0 = std::floor(y0 / g), j1 = std::floor(y1 / g);
    if (i0 == i1 && j0 == j1) {
        Split(pieces, 1, -1, g * (i0 - j0));  // the cell's diagonal
        return;
    }
    for (double i = std::ceil(x0 / g); i * g <= x1; ++i) Split(pieces, 1, 0, i * g);
    for (double j = std::ceil(y0 / g); j * g <= y1; ++j) Split(pieces, 0, 1, j * g);
    for (double k = std::ceil((x0 - y1) / g); k * g <= x1 - y0; ++k) Split(pieces, 1, -1, k * g);
}

void Upload(Tile* t) {
    auto* dst = static_cast<float*>(GrDynasetLockVertices(t->dynaset, t->used));
    if (t->changedLo < t->changedHi) {
        const size_t at = size_t(t->changedLo) * g.floats;
        std::memcpy(dst + at, t->vertices.data() + at, size_t(t->changedHi - t->changedLo) * g.floats * sizeof(float));
    }
    t->changedLo = kRing;
    t->changedHi = 0;
    GrDynasetUnlock(t->dynaset, t->lo, t->hi);
    if (IndexCount(t)) GrDynasetSetIndices(t->dynaset, IndexCount(t), IndexData(t));
}

// The frame every vertex of a print carries on the shader path: the ground
// normal and the two tangents (scaled by the surface's depth).
struct PrintFrame {
    Vec3 normal, tangent, second;
};

void Write(Tile* t, const std::vector<Piece>& pieces, const PrintFrame& frame) {
    uint32_t n = 0, k = 0;
    for (const Piece& p : pieces) {
        n += uint32_t(p.size());
        k += 3 * uint32_t(p.size() - 2);
    }
    if (n >= kRing) {
        // Only a print of an absurd size gets here: its scale came with the
        // character, so it is refused rather than taken down the ring.
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: a footprint of %u vertices refused", n);
        return;
    }
    while (t->live + n > kRing) {
        const Print old = t->prints.front();
        t->prints.pop_front();
        t->live -= old.vertices;
        t->head += old.indices;
    }
    if (t->head > IndexCount(t)) {
        t->indices.erase(t->indices.begin(), t->indices.begin() + t->head);
        t->head = 0;
    }
    const bool first = t->prints.empty();
    uint32_t   base = 0;
    for (const Piece& p : pieces) {
        for (size_t i = 0; i < p.size(); ++i) {
            const uint32_t slot = (t->ring + base + uint32_t(i)) % kRing;
            float*         v = &t->vertices[size_t(slot) * g.floats];
            v[0] = float(p[i].x), v[1] = float(p[i].y), v[2] = float(p[i].z);
            float* uv = v + 3;
            if (g.shaders) {
                for (const Vec3* w : {&frame.normal, &frame.tangent, &frame.second}) *uv++ = w->x, *uv++ = w->y, *uv++ = w->z;
            }
            uv[0] = float(p[i].u), uv[1] = float(p[i].v);
            t->used = std::max(t->used, slot + 1);
            t->changedLo = std::min(t->changedLo, slot);
            t->changedHi = std::max(t->changedHi, slot + 1);
            for (int a = 0; a < 3; ++a) {
                if (first && base == 0 && i == 0) {
                    t->lo[a] = t->hi[a] = v[a];
                } else {
                    t->lo[a] = std::min(t->lo[a], v[a]);
                    t->hi[a] = std::max(t->hi[a], v[a]);
                }
            }
        }
        // A fan from the first corner.
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            t->indices.push_back(uint16_t((t->ring + base) % kRing));
            t->indices.push_back(uint16_t((t->ring + base + uint32_t(i)) % kRing));
            t->indices.push_back(uint16_t((t->ring + base + uint32_t(i) + 1) % kRing));
        }
        base += uint32_t(p.size());
    }
    t->ring = (t->ring + n) % kRing;
    t->live += n;
    t->prints.push_back({n, k});
    float zl = 1e30f, zh = -1e30f;
    for (const Piece& p : pieces)
        for (const Corner& c : p) zl = std::min(zl, float(c.z)), zh = std::max(zh, float(c.z));
    if (first) {
        t->zLow = zl - 7.0f;
        t->zHigh = zh + 7.0f;
    } else {
        t->zLow = std::min(t->zLow, zl - 7.0f);
        t->zHigh = std::max(t->zHigh, zh + 7.0f);
    }
    // The geometry is filled when the tile is next drawn: a crowd makes many
    // prints in a tile between two frames.
    t->dirty = true;
}

int32_t TileOf(float v) { return int32_t(std::floor(v / kTile)); }

}  // namespace

void AvFootprintInit() {
    ASSERT(!g.ready);
    g.material = MakeMaterial();
    g.hasLast = false;
    g.trail.clear();
    g.columns = g.rows = 0;
    if (MapGetInstalled()) {
        float r[4];
        MapGetExtents(r);
        g.origin[0] = r[0];
        g.origin[1] = r[1];
        g.columns = uint32_t(std::floor((r[2] - r[0]) / kTrailCell)) + 1;
        g.rows = uint32_t(std::floor((r[3] - r[1]) / kTrailCell)) + 1;
        g.trail.assign(size_t(g.columns) * g.rows, 0);
    }
    g.ready = true;
}

void AvFootprintShutdown() {
    while (!g.mru.empty()) DestroyTile(g.mru.back());
    if (g.material) HandleClose(g.material);
    g.material = nullptr;
    g.trail.clear();
    g.trail.shrink_to_fit();
    g.columns = g.rows = 0;
    g.ready = false;
}

void AvFootprintStamp(const Vec3& ground, const Vec3& foot, const Vec2& direction, float scale, uint32_t kind) {
    if (g.observer) g.observer(ground, foot, direction, scale, kind);
    if (!g.material || !MapGetInstalled()) return;
    float r[4];
    MapGetExtents(r);
    const float reach = kLength * scale;
    if (!(foot.x - reach >= r[0] && foot.x + reach <= r[2] && foot.y - reach >= r[1] && foot.y + reach <= r[3])) return;
    if (g.hasLast) {
        const float dx = foot.x - g.last.x, dy = foot.y - g.last.y, dz = foot.z - g.last.z;
        if (dx * dx + dy * dy + dz * dz < kSpacingSquared) return;
    }
    g.last = foot;
    g.hasLast = true;
    const uint32_t plane = uint32_t(ground.z);
    if (plane != 0) return;
    const uint32_t surface = MapGetSurfaceType(PathPoint{ground.x, ground.y, plane, 0});
    if (Excluded(surface)) return;
    const float dl = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (!(dl > 0) || !(scale > 0) || !std::isfinite(scale)) return;
    const double dx = direction.x / dl, dy = direction.y / dl;

    const int32_t tx = TileOf(foot.x), ty = TileOf(foot.y);
    Tile*         t = FindTile(tx, ty);
    if (t)
        Touch(t);
    else
        t = MakeTile(tx, ty);

    Vec3 n{0, 0, -1};
    MapGetSurfaceNormal(PathPoint{foot.x, foot.y, 0, 0}, &n, 0);
    // side = normal x direction
    double sx = n.y * 0.0 - n.z * dy, sy = n.z * dx - n.x * 0.0;
    const double sl = std::sqrt(sx * sx + sy * sy);
    if (sl > 0) sx /= sl, sy /= sl;
    sx *= kHalfWidth * scale, sy *= kHalfWidth * scale;
    const double lx = dx * kLength * scale, ly = dy * kLength * scale;
    double u0 = (kind < 2 ? 0.5 : 0.0) + 0.25 * double(RandGet() & 1), u1 = u0 + 0.25;
    if (kind == 1 || kind == 3) std::swap(u0, u1);
    const SurfaceLook look = LookOf(surface);
    const double v0 = look.half == 0 ? 0.0 : 0.5, v1 = v0 + 0.5;
    const double px = foot.x, py = foot.y;
    static std::vector<Piece> pieces;
    pieces.clear();
    Piece& quad = pieces.emplace_back();
    quad.push_back({px - lx - sx, py - ly - sy, 0, u0, v1});
    quad.push_back({px + lx - sx, py + ly - sy, 0, u0, v0});
    quad.push_back({px + lx + sx, py + ly + sy, 0, u1, v0});
    quad.push_back({px - lx + sx, py - ly + sy, 0, u1, v1});
    for (Corner& c : quad) c.z = GroundZ(c.x, c.y);
    Cut(pieces);
    // The tangents: the normal's cross product with the step, and the
    // normal's with that (the step laid on the ground), both of unit length.
    PrintFrame frame{n, {}, {}};
    auto unit = [](double x, double y, double z) {
        const double l = std::sqrt(x * x + y * y + z * z);
        return l > 0 ? Vec3{float(x / l), float(y / l), float(z / l)} : Vec3{0, 0, 0};
    };
    const Vec3 t1 = unit(n.y * 0.0 - n.z * dy, n.z * dx - n.x * 0.0, n.x * dy - n.y * dx);
    const Vec3 t2 = unit(double(n.y) * t1.z - double(n.z) * t1.y, double(n.z) * t1.x - double(n.x) * t1.z,
                         double(n.x) * t1.y - double(n.y) * t1.x);
    frame.tangent = {t1.x * look.depth, t1.y * look.depth, t1.z * look.depth};
    frame.second = {t2.x * look.depth, t2.y * look.depth, t2.z * look.depth};
    Write(t, pieces, frame);
}

void AvFootprintDraw(Array<HandleRecord*>* list) {
    if (g.tiles.empty() || !list) return;
    const Vec3    c = AvGetCameraPosition();
    const int32_t cx = TileOf(c.x), cy = TileOf(c.y);
    for (int32_t y = cy - 1; y <= cy + 1; ++y)
        for (int32_t x = cx - 1; x <= cx + 1; ++x)
            if (Tile* t = FindTile(x, y)) {
                if (!IndexCount(t)) continue;
                if (t->dirty) {
                    Upload(t);
                    t->dirty = false;
                }
                *ArrayAppend(list, 1) = static_cast<HandleRecord*>(t->model);
                Touch(t);
            }
}

void AvFootprintMarkTrail(const Vec3& p) {
    if (g.trail.empty() || !MapGetInstalled()) return;
    float r[4];
    MapGetExtents(r);
    if (!(p.x >= r[0] && p.x <= r[2] && p.y >= r[1] && p.y <= r[3])) return;
    const double fx = (double(p.x) - g.origin[0]) / kTrailCell, fy = (double(p.y) - g.origin[1]) / kTrailCell;
    const int64_t cx = int64_t(std::floor(fx)), cy = int64_t(std::floor(fy));
    if (cx < 0 || cy < 0 || cx >= int64_t(g.columns) || cy >= int64_t(g.rows)) return;
    uint16_t& cell = g.trail[size_t(cy) * g.columns + size_t(cx)];
    if (cell) return;
    for (int64_t y = cy - 1; y <= cy + 1; ++y)
        for (int64_t x = cx - 1; x <= cx + 1; ++x) {
            if (x < 0 || y < 0 || x >= int64_t(g.columns) || y >= int64_t(g.rows)) continue;
            const uint16_t other = g.trail[size_t(y) * g.columns + size_t(x)];
            if (!other) continue;
            const Vec2  q = AvFootprintTrailPoint(uint32_t(x), uint32_t(y), other);
            const float dx = q.x - p.x, dy = q.y - p.y;
            if (dx * dx + dy * dy < kTrailCell * kTrailCell) return;
        }
    const uint32_t ux = uint32_t(std::floor((fx - double(cx)) * kTrailSteps));
    const uint32_t uy = uint32_t(std::floor((fy - double(cy)) * kTrailSteps));
    cell = uint16_t(0x8000u | std::min(uy, 63u) << 6 | std::min(ux, 63u));
}

const uint16_t* AvFootprintGetTrail(uint32_t* columns, uint32_t* rows) {
    *columns = g.columns;
    *rows = g.rows;
    return g.trail.empty() ? nullptr : g.trail.data();
}

Vec2 AvFootprintTrailPoint(uint32_t column, uint32_t row, uint16_t cell) {
    const float fx = float(cell & 63), fy = float((cell >> 6) & 63);
    return Vec2{(float(column) + fx * (1.0f / kTrailSteps)) * kTrailCell + g.origin[0],
                (float(row) + fy * (1.0f / kTrailSteps)) * kTrailCell + g.origin[1]};
}

uint32_t AvFootprintTileCount() { return uint32_t(g.tiles.size()); }

bool AvFootprintGetTile(int32_t x, int32_t y, AvFootprintTileInfo* out) {
    const Tile* t = FindTile(x, y);
    if (!t) return false;
    *out = {t->x, t->y, uint32_t(t->prints.size()), t->live, t->ring, IndexCount(t), t->zLow, t->zHigh};
    return true;
}

void AvFootprintGetTileOrder(int32_t* xy, uint32_t capacity) {
    uint32_t i = 0;
    for (const Tile* t : g.mru) {
        if (i >= capacity) break;
        xy[2 * i] = t->x;
        xy[2 * i + 1] = t->y;
        ++i;
    }
}

void AvFootprintGetTileGeometry(int32_t x, int32_t y, const float** vertices, const uint16_t** indices) {
    const Tile* t = FindTile(x, y);
    *vertices = t ? t->vertices.data() : nullptr;
    *indices = t && IndexCount(t) ? IndexData(t) : nullptr;
}

void AvFootprintSetObserver(AvFootprintObserver observer) { g.observer = observer; }

uint32_t AvFootprintVertexFloats() { return g.floats; }
bool     AvFootprintUsesShaders() { return g.shaders; }
