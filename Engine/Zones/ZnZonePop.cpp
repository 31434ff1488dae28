// Population: which ground-cover models stand in one cell of one level,
// where, turned and scaled how. A pure function of the map data: every draw
// comes from a generator seeded from the cell, the level and the zone, all
// arithmetic is single precision in a fixed order, and the square roots are
// the runtime's table forms, so a cell placed twice, or on another machine,
// gets the same models.
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Rand.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
const char kSource[] = "ZnZonePop";

// Lower corners of five placement squares, as fractions of the cell width, each 0.4 wide. They do
// not overlap. Square 0 reaches 0.2 into the cell above and square 1 reaches 0.2 into the cell to
// the right, which is why TestSpacing also looks at neighbours.
constexpr float kSubX[5] = {0.6f, 0.8f, 0.4f, 0.0f, 0.2f};
constexpr float kSubY[5] = {0.8f, 0.2f, 0.4f, 0.6f, 0.0f};

// Lattice for ZnValueNoise, with y choosing the row and x the column. The values are part of the
// placement result: changing one moves or removes models in zones that use noise kinds 1 to 3.
constexpr float kNoise[16][16] = {
    {0.0607f, 0.5044f, 0.0287f, 0.6449f, 0.9366f, 0.6452f, 0.6232f, 0.2550f, 0.4150f, 0.0197f, 0.2829f, 0.0151f, 0.8296f, 0.4967f, 0.9001f, 0.3855f},
    {0.8260f, 0.8870f, 0.5059f, 0.0007f, 0.9588f, 0.4669f, 0.3176f, 0.8010f, 0.1507f, 0.7345f, 0.3134f, 0.9681f, 0.4908f, 0.9051f, 0.4209f, 0.2831f},
    {0.8239f, 0.2238f, 0.6723f, 0.5786f, 0.1021f, 0.4450f, 0.9774f, 0.4402f, 0.0601f, 0.0001f, 0.8146f, 0.7065f, 0.2339f, 0.0603f, 0.6804f, 0.0047f},
    {0.0504f, 0.7173f, 0.3066f, 0.2297f, 0.9792f, 0.3121f, 0.9130f, 0.7358f, 0.7350f, 0.0031f, 0.4273f, 0.8366f, 0.6424f, 0.9750f, 0.7517f, 0.9394f},
    {0.4879f, 0.6982f, 0.5572f, 0.3746f, 0.9147f, 0.0665f, 0.0618f, 0.2859f, 0.6194f, 0.7753f, 0.0128f, 0.7540f, 0.8851f, 0.6702f, 0.0463f, 0.1983f},
    {0.2238f, 0.2691f, 0.7770f, 0.0006f, 0.2358f, 0.3878f, 0.5813f, 0.1606f, 0.3750f, 0.1143f, 0.8891f, 0.9503f, 0.8275f, 0.7313f, 0.2632f, 0.0203f},
    {0.4767f, 0.0162f, 0.1824f, 0.6397f, 0.6144f, 0.7920f, 0.5244f, 0.1978f, 0.2423f, 0.7357f, 0.9890f, 0.3080f, 0.8184f, 0.1633f, 0.6970f, 0.7214f},
    {0.1232f, 0.6777f, 0.9814f, 0.0371f, 0.8081f, 0.5370f, 0.9423f, 0.4055f, 0.8440f, 0.8534f, 0.0535f, 0.1396f, 0.3668f, 0.9520f, 0.1516f, 0.5431f},
    {0.7414f, 0.1613f, 0.3261f, 0.4239f, 0.9205f, 0.6285f, 0.9007f, 0.6115f, 0.3350f, 0.7022f, 0.8385f, 0.0352f, 0.6659f, 0.4445f, 0.8046f, 0.5055f},
    {0.7220f, 0.8373f, 0.2951f, 0.1888f, 0.4123f, 0.0536f, 0.5965f, 0.0102f, 0.1659f, 0.7909f, 0.9141f, 0.7990f, 0.5490f, 0.5227f, 0.2337f, 0.6504f},
    {0.0066f, 0.7916f, 0.1294f, 0.9731f, 0.0575f, 0.0015f, 0.3080f, 0.3616f, 0.6376f, 0.6362f, 0.6364f, 0.5782f, 0.9566f, 0.6150f, 0.7316f, 0.5220f},
    {0.7208f, 0.3106f, 0.4354f, 0.5064f, 0.9113f, 0.8995f, 0.0416f, 0.9726f, 0.2059f, 0.1462f, 0.1052f, 0.7022f, 0.7686f, 0.7614f, 0.0000f, 0.3824f},
    {0.9721f, 0.0099f, 0.3964f, 0.0032f, 0.4603f, 0.7563f, 0.7832f, 0.3205f, 0.6875f, 0.6340f, 0.7505f, 0.4118f, 0.4060f, 0.5276f, 0.5136f, 0.0039f},
    {0.9432f, 0.4697f, 0.0839f, 0.5478f, 0.7322f, 0.0602f, 0.1588f, 0.0335f, 0.7617f, 0.7378f, 0.5673f, 0.5659f, 0.6901f, 0.4698f, 0.0307f, 0.0386f},
    {0.8381f, 0.8615f, 0.2984f, 0.3056f, 0.7223f, 0.0037f, 0.4518f, 0.3850f, 0.4412f, 0.8482f, 0.4455f, 0.3593f, 0.8469f, 0.3103f, 0.1348f, 0.7006f},
    {0.0170f, 0.7615f, 0.9713f, 0.8771f, 0.5563f, 0.0118f, 0.5173f, 0.7998f, 0.2819f, 0.9838f, 0.5867f, 0.9075f, 0.8004f, 0.0873f, 0.6122f, 0.2420f},
};

// Division would round towards zero and put cell -1 under parent 0. The shift gives -1 for -1 and
// -2 for -3, so parents stay right at negative coordinates.
inline int32_t FloorDiv2(int32_t v) { return v >> 1; }  // arithmetic: rounds down

// Sine and cosine rounded once from double precision, so the values do not
// depend on a single-precision library routine.
inline float Cos(float a) { return float(std::cos(double(a))); }
inline float Sin(float a) { return float(std::sin(double(a))); }

// The x and y fields overlap in bits 24 to 31. Keys remain distinct as long as y fits in 24 signed
// bits, because the low bits then identify y and x can be recovered from the rest.
inline uint64_t CellKey(uint32_t level, int32_t x, int32_t y) {
    return (uint64_t(level) << 56) ^ (uint64_t(uint32_t(x)) << 24) ^ uint64_t(uint32_t(y));
}

// The weights are read as running totals. With {0.5, 0.8, 1.0}, a draw of 0.6 picks model 1. A
// draw above the last weight picks the last model, and PlaceCell skips entries without models, so
// modelCount - 1 does not wrap.
uint32_t PickModel(float x, const ZoneDefEntry& e) {
    for (uint32_t i = 0; i < e.modelCount; ++i)
        if (x <= e.weights[i]) return i;
    return e.modelCount - 1;
}

bool TooClose(const ZnInstance& q, Vec2 p, float r) {
    // Compares the stored instance's radiusLower plus the new radius with the distance, both
    // squared to avoid a root. Discs that just touch are allowed.
    const float d = q.entry->radiusLower + r;
    const float dx = p.x - q.pos[0], dy = p.y - q.pos[1];
    return d * d > dx * dx + dy * dy;
}

bool InLevelMap(const ZnGridLevel& lv, int32_t x, int32_t y) {
    return x >= lv.mapX0 && x < lv.mapX1 && y >= lv.mapY0 && y < lv.mapY1;
}

// Checks a new disc against instances of the coarser levels, walking from parent to parent. It
// sees only what the grid holds at the time, so coarser cells must be placed before finer ones for
// their models to count.
bool TestSpacing(const ZnGrid* g, Vec2 p, float r, uint32_t level, int32_t cx, int32_t cy) {
    for (uint32_t i = level + 1; i < kZnLevels; ++i) {
        // The child coordinates are kept because their low bits tell which quarter of the parent
        // the cell lies in.
        const int32_t fx = cx, fy = cy;
        cx = FloorDiv2(cx);
        cy = FloorDiv2(cy);
        uint32_t n = 0;
        if (const ZnInstance* q = ZnGridCellInstances(g, i, cx, cy, &n))
            for (uint32_t k = 0; k < n; ++k)
                if (TooClose(q[k], p, r)) return true;
        const ZnGridLevel& lv = g->levels[i];
        // The lower right quarter is where square 0 of the parent's lower neighbour reaches in: it
        // covers 0.6 to 1.0 across and up to 1.2 of that neighbour's height. Bit 24 of the cell
        // word is tested for that square.
        if ((fx & 1) && !(fy & 1)) {
            if (InLevelMap(lv, cx, cy - 1)) {
                const uint32_t word = ZnGridCellWord(g, i, cx, cy - 1);
                const ZnInstance* q = ZnGridCellInstances(g, i, cx, cy - 1, &n);
                if (q && (word >> 24) & 1u && TooClose(q[0], p, r)) return true;
            }
        } else if (!(fx & 1) && !(fy & 1)) {
            // The lower left quarter is reached by square 1 of the left neighbour, which extends
            // to 1.2 of that cell's width. Bit 25 is tested for it.
            if (InLevelMap(lv, cx - 1, cy)) {
                const uint32_t word = ZnGridCellWord(g, i, cx - 1, cy);
                const ZnInstance* q = ZnGridCellInstances(g, i, cx - 1, cy, &n);
                if (q && (word >> 25) & 1u) {
                    // Instances are packed without gaps, so the index depends on whether bit 24 is
                    // set too.
                    const uint32_t at = ((word >> 24) & 1u) ? 1 : 0;
                    if (at < n && TooClose(q[at], p, r)) return true;
                }
            }
        }
    }
    return false;
}

// 2 rejects; bit 0 asks for the impostor option. *normal receives the
// terrain normal when the slope tests read it.
uint32_t TestSpot(const ZnZones* zn, Vec2 p, float r, float hw, uint32_t f, Vec3* normal) {
    const float* M = zn->grid.rect;
    // The upper limits are exclusive. Written as a negated range test, this also rejects a NaN
    // coordinate.
    if (!(p.x >= M[0] && p.x < M[2] && p.y >= M[1] && p.y < M[3])) return 2;
    const Terrain* t = zn->set.terrain;
    if (!t) return 0;
    // The box grows by 96 to the right and downwards, one more terrain step than the disc itself
    // needs. With a left edge at 0, p.x = 200 and r = 20, it spans 180 to 316 and takes columns 1
    // to 3.
    const float lx = std::fmax(p.x - r, M[0]), hx = std::fmin(p.x + r + 96.0f, M[2]);
    const float hy = std::fmin(p.y + r, M[3]), ly = std::fmax(p.y - r - 96.0f, M[1]);
    int64_t c0 = int64_t(std::floor((lx - M[0]) / 96.0f)), c1 = int64_t(std::ceil((hx - M[0]) / 96.0f));
    // Rows count down from the top edge M[3], so the higher y gives the first row. The end values
    // are exclusive.
    int64_t r0 = int64_t(std::floor((M[3] - hy) / 96.0f)), r1 = int64_t(std::ceil((M[3] - ly) / 96.0f));
    if (c0 < 0) c0 = 0;
    if (r0 < 0) r0 = 0;
    if (c1 > int64_t(t->width)) c1 = t->width;
    if (r1 > int64_t(t->height)) r1 = t->height;
    if (c1 > c0 && r1 > r0) {
        const MapIterRect rect{uint32_t(c0), uint32_t(r0), uint32_t(c1), uint32_t(r1)};
        const uint32_t count = uint32_t((c1 - c0) * (r1 - r0));
        uint32_t nSurf = 0;
        const uint32_t* surf = TrnGetTypeSurfaces(t, &nSurf);
        MapIter<uint8_t> it;
        TrnTypeIterBegin(t, &it, rect);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t type = *it.cur;
            // A type number beyond the surface table is treated as having no surface flags.
            const uint32_t s = type < nSurf ? surf[type] : 0;
            // One tile with bit 0x2 rejects the spot unless the model overrides it. A special-only
            // model needs bit 0x40 on every tile in the box.
            if ((s & 0x2) && !(f & kZnFlagOverrideNoProp)) return 2;
            if ((f & kZnFlagSpecialOnly) && !(s & 0x40)) return 2;
            // Steps only between tiles, so the iterator does not move past the last one.
            if (i + 1 < count) MapIterStep(&it);
        }
        if (!(f & kZnFlagUnderwater)) {
            MapIter<float> ht;
            TrnHeightIterBegin(t, &ht, rect);
            for (uint32_t i = 0; i < count; ++i) {
                const float h = *ht.cur;
                // Heights grow downwards, as the up vector (0, 0, -1) shows. Deep-water models
                // need ground at least 120 below the water height, float and water-only models
                // ground at or below it, and the rest ground at least 16 above it. With water at
                // 0, ground at -20 takes a land model and ground at -10 does not.
                if (f & kZnFlagWaterDeep) {
                    if (h < hw + 120.0f) return 2;
                } else if (f & (kZnFlagFloat | kZnFlagWaterOnly)) {
                    if (h < hw) return 2;
                } else if (h > hw - 16.0f) {
                    return 2;
                }
                if (i + 1 < count) MapIterStep(&ht);
            }
        }
    } else {
        return 0;
    }
    if (f & kZnFlagFlat) {
        TrnQueryNormal(t, p, normal);
        // The factor is 1.73 squared, so slopes steeper than about 30 degrees are rejected.
        // Comparing squares avoids both a root and an angle.
        if (normal->z * normal->z < (normal->x * normal->x + normal->y * normal->y) * 2.9929001f) return 2;
    } else if (f & kZnFlagSteep) {
        TrnQueryNormal(t, p, normal);
        // The factor is 0.577 squared, so slopes gentler than about 60 degrees are rejected. The
        // flat test takes precedence if a model carries both flags.
        if ((normal->x * normal->x + normal->y * normal->y) * 0.332929f < normal->z * normal->z) return 2;
    }
    return (r <= 76.8f && TrnIsPointLit(t, p)) ? 1 : 0;
}

// A zero vector has no inverse length, so callers must exclude it. Contour checks t first, and its
// g is the product of two perpendicular vectors.
void Normalize3(float v[3]) {
    const float inv = MathFastInvSqrtOf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

bool Contour(const Vec3& n, float angle, float forward[3], float up[3]) {
    const float c = Cos(angle), s = Sin(angle);
    // This is the normal crossed with the heading (c, s, 0), so it lies in the ground plane. It is
    // zero when the normal is zero or points along the heading; the false result then sends the
    // caller to the upright pose.
    float t[3] = {-s * n.z, c * n.z, s * n.x - c * n.y};
    if (t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f) return false;
    Normalize3(t);
    float g[3] = {n.y * t[2] - n.z * t[1], n.z * t[0] - n.x * t[2], n.x * t[1] - n.y * t[0]};
    Normalize3(g);
    // The results gather the y parts and the z parts of the three axes g, t and n, rather than
    // copying one axis. Level ground with n = (0, 0, -1) and angle 0 gives forward (0, -1, 0) and
    // up (0, 0, -1).
    forward[0] = g[1];
    forward[1] = t[1];
    forward[2] = n.y;
    up[0] = g[2];
    up[1] = t[2];
    up[2] = n.z;
    return true;
}
}  // namespace

// Steep is tested before contour, and contour before contour-lite. When the chosen form cannot be
// computed, control falls through to the upright pose at the end, so forward and up are always
// written.
void ZnInstanceOrient(const Vec3& n, uint32_t flags, float angle, float forward[3], float up[3]) {
    if (flags & kZnFlagSteep) {
        if (n.x != 0.0f || n.y != 0.0f) {
            // Steep models face along the level part of the normal, straight out from the slope,
            // and stay upright. The random angle is ignored here, though the caller has already
            // drawn it.
            const float inv = MathFastInvSqrtOf(n.x * n.x + n.y * n.y);
            forward[0] = n.x * inv;
            forward[1] = n.y * inv;
            forward[2] = 0.0f;
            up[0] = 0.0f;
            up[1] = 0.0f;
            up[2] = -1.0f;
            return;
        }
    } else if (flags & kZnFlagContour) {
        if (Contour(n, angle, forward, up)) return;
    } else if (flags & kZnFlagContourLite) {
        // Mixes 35 percent of the normal with 65 percent of straight up, for a weaker tilt. The
        // normal (0.6, 0, -0.8) becomes (0.21, 0, -0.93) before it is normalised.
        float m[3] = {0.35f * n.x, 0.35f * n.y, 0.35f * n.z - 0.65f};
        Normalize3(m);
        if (Contour(Vec3{m[0], m[1], m[2]}, angle, forward, up)) return;
    }
    up[0] = 0.0f;
    up[1] = 0.0f;
    up[2] = -1.0f;
    // Exactly zero selects +y as the facing; other angles are measured from +x.
    if (angle == 0.0f) {
        forward[0] = 0.0f;
        forward[1] = 1.0f;
    } else {
        forward[0] = Cos(angle);
        forward[1] = Sin(angle);
    }
    forward[2] = 0.0f;
}

float ZnValueNoise(int32_t a, int32_t b, float f) {
    const float fx = float(a) * f, fy = float(b) * f;
    // Floor rather than truncation keeps the fractions between 0 and 1 for negative cells as well.
    // With a = 3 and f = 0.5, fx is 1.5: lattice column 1, halfway to column 2.
    const float ix = std::floor(fx), iy = std::floor(fy);
    const float tx = fx - ix, ty = fy - iy;
    const int32_t x = int32_t(ix), y = int32_t(iy);
    // The mask wraps negative indices too, -1 becoming 15. The pattern repeats every 16 lattice
    // points, which is every 32 cells at f = 0.5.
    auto A = [&](int32_t i, int32_t j) { return kNoise[(y + j) & 15][(x + i) & 15]; };
    const float bottom = A(0, 0) + (A(1, 0) - A(0, 0)) * tx;
    const float top = A(0, 1) + (A(1, 1) - A(0, 1)) * tx;
    return bottom + (top - bottom) * ty;
}

// Only kind 0 draws from the generator, so the kind also decides which later draws a slot
// receives. Kinds 1 to 3 can exceed 1, and PlaceCell leaves those slots empty. Other kinds return
// 1, so density alone decides.
float ZnDensityNoise(uint32_t kind, int32_t a, int32_t b, RandLcg* g) {
    switch (kind) {
        case 0: return RandLcgNextFloat(g);
        case 1: return ZnValueNoise(a, b, 0.5f) + ZnValueNoise(a, b, 0.125f);
        case 2: return 2.0f * ZnValueNoise(a, b, 0.5f);
        case 3: return 2.5f * ZnValueNoise(a, b, 0.5f);
        default: return 1.0f;
    }
}

uint32_t ZnZoneCoverage(const ZnZoneSet* set, const IZones::Zone* zone, uint32_t level, int32_t cx, int32_t cy) {
    int64_t x0, y0, x1, y1;
    // Mask squares are as large as level 1 cells. A level 3 cell covers 4 by 4 of them, cx = -1
    // spanning -4 to 0, while two level 0 cells share one square along each axis.
    if (level >= 1) {
        const int64_t k = int64_t(1) << (level - 1);
        x0 = k * cx;
        y0 = k * cy;
        x1 = x0 + k;
        y1 = y0 + k;
    } else {
        x0 = FloorDiv2(cx);
        y0 = FloorDiv2(cy);
        x1 = x0 + 1;
        y1 = y0 + 1;
    }
    // The full size is saved before clipping, so the end can tell whether part of the cell lay
    // beyond the zone's mask.
    const int64_t ux = x1 - x0, uy = y1 - y0;
    if (x0 < zone->maskX0) x0 = zone->maskX0;
    if (y0 < zone->maskY0) y0 = zone->maskY0;
    if (x1 > zone->maskX1) x1 = zone->maskX1;
    if (y1 > zone->maskY1) y1 = zone->maskY1;
    if (x1 <= x0 || y1 <= y0) return 0;
    bool full = false;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t v = ZnZoneMaskAt(set, zone, int32_t(x), int32_t(y));
            // One partly covered square settles the whole cell as partial, and PlaceCell then
            // tests each disc against the tree.
            if (v == 1) return 1;
            if (v == 3) full = true;
        }
    if (!full) return 0;
    // A clipped cell extends past the mask, so it is reported as partial even if the squares that
    // were read are full.
    return (x1 - x0 < ux || y1 - y0 < uy) ? 1 : 3;
}

void ZnSetCollector(ZnZoneSet* set, Array<ZnCollectRecord>* out, bool scaledOnly) {
    set->collector = out;
    set->scaledOnly = scaledOnly;
    // Ending a collection forgets the reported cells, so the next one reports them again. The
    // array passed in must stay alive until then.
    if (!out) set->placed.clear();
}

namespace {

void InstanceCreate(ZnZones* zn, ZnInstance* inst, Vec2 p, Vec3 normal, const ZoneDefEntry& e, float hw, uint32_t m,
                    bool option, RandLcg* g, bool report) {
    ZnZoneSet* set = &zn->set;
    const bool collect = set->collector != nullptr;
    const uint32_t f = e.flags[m];
    float scale = 1.0f;
    float z = 0.0f;
    if (f & kZnFlagFloat) {
        z = hw;
    } else if (set->terrain) {
        float alt = 0.0f;
        // If the altitude query fails, z stays 0.
        if (TrnQueryAltitude(set->terrain, TrnDisc{p.x, p.y, 0.0f}, &alt, nullptr)) z = alt;
    }
    *inst = ZnInstance{};
    inst->model = 0;
    inst->level = uint8_t(e.level);
    inst->modelIndex = uint8_t(m);
    inst->pos[0] = p.x;
    inst->pos[1] = p.y;
    inst->pos[2] = z;
    inst->fadeTimer = 1.5f;
    inst->opacity = 1.0f;
    inst->entry = &e;
    inst->frame = 0xFFFFFFFFu;
    // TestSpot fills the normal only for flat and steep models, so a zero z means it still has to
    // be read. If it is zero after that, straight up is used.
    if (normal.z == 0.0f && set->terrain) TrnQueryNormal(set->terrain, p, &normal);
    if (normal.z == 0.0f && normal.x == 0.0f && normal.y == 0.0f) normal = Vec3{0.0f, 0.0f, -1.0f};
    const Vec3 position{p.x, p.y, z};
    if (e.level >= 1) {
        HModel model = nullptr;
        // While collecting, no model is created, but the draws below still happen in the same
        // order, so the records match what normal placement produces.
        if (!collect) {
            model = ModelCreate(e.names[m], position, option ? 0x40 : 0);
            if (model) ModelSetRenderGroup(model, 8);
        }
        const float angle = RandLcgNextFloat(g) * 6.2831855f;
        ZnInstanceOrient(normal, f, angle, inst->forward, inst->up);
        if (e.scale != 0.0f) {
            // With scale-down the factor runs from 1 - e.scale to 1, otherwise from 1 - e.scale to
            // 1 + e.scale.
            const float x = (f & kZnFlagScaleDown) ? RandLcgNextFloat(g) : 2.0f * RandLcgNextFloat(g);
            // Rounds to steps of 0.004. With e.scale = 0.3 and x = 0.25 the factor 0.775 becomes
            // 193.75, rounds to 194 and ends as 0.776.
            const float k = std::nearbyint((((x - 1.0f) * e.scale) + 1.0f) * 250.0f);
            scale = k * 0.004f;
        }
        inst->opacity = ZnInstanceInitFade(&zn->grid, inst);
        if (model) {
            ModelSetPositionOriented(model, position, Vec3{inst->forward[0], inst->forward[1], inst->forward[2]},
                                     Vec3{inst->up[0], inst->up[1], inst->up[2]});
            ModelSetScale(model, scale);
            ModelSetImpostorRange(model, e.impostor[m]);
            ModelSetOpacity(model, uint32_t(std::nearbyint(inst->opacity * 255.0f)));
        }
        // For levels 1 to 4 this field holds the model handle, for level 0 the index of the
        // cluster model. The level must be checked before it is read.
        inst->model = reinterpret_cast<uintptr_t>(model);
    } else {
        const float angle = RandLcgNextFloat(g) * 6.2831855f;
        ZnInstanceOrient(normal, f, angle, inst->forward, inst->up);
        const auto* c = static_cast<const ZnClusterModel*>(e.models[m]);
        inst->model = c ? c->index : 0;
    }
    if (collect && report && !(f & kZnFlagNoShadow)) {
        float radius = 0.0f;
        // Level 0 entries keep radius 0, so scaledOnly drops them along with models that have no
        // collision radius.
        if (e.level >= 1 && e.models[m]) radius = scale * static_cast<const ZnModelFile*>(e.models[m])->collisionRadius;
        if (!(set->scaledOnly && radius == 0.0f)) {
            ZnCollectRecord rec{};
            rec.name = e.names[m];
            for (int i = 0; i < 3; ++i) {
                rec.position[i] = inst->pos[i];
                rec.forward[i] = inst->forward[i];
                rec.up[i] = inst->up[i];
            }
            rec.radius = radius;
            rec.scale = scale;
            ArrayAdd(set->collector, rec);
        }
    }
}

void ResolveModel(ZnZones* zn, const ZoneDefEntry& e, uint32_t m) {
    if (e.level >= 1) {
        ZnModelFile* f = ZnModelFileGet(&zn->models, e.names[m]);
        e.models[m] = f;
        // The impostor distance is capped by the entry's fade distance: 4000 with a fade distance
        // of 3500 gives 3500.
        e.impostor[m] = f->impostor < e.fadeDistance ? f->impostor : e.fadeDistance;
    } else {
        // An unregistered name leaves null here, so PlaceCell looks it up again at the next
        // placement.
        e.models[m] = ZnClusterModelFind(&zn->models, e.names[m]);
    }
}

void PlaceCell(ZnZones* zn, uint32_t level, int32_t cx, int32_t cy) {
    ZnZoneSet* set = &zn->set;
    const float w = float(96u << level);
    const float x0 = w * float(cx), y0 = w * float(cy);
    const float span0 = 0.4f * w;
    // One bit per square, shared by all candidates. An earlier candidate keeps its squares, so the
    // candidate order matters. It also limits the cell to five instances, the size of placed.
    uint32_t taken = 0;
    ZnInstance placed[5];
    uint32_t count = 0;
    bool report = false;
    // Decided before placing, so a cell placed twice during one collection adds its records only
    // once.
    if (set->collector) report = set->placed.find(CellKey(level, cx, cy)) == set->placed.end();
    for (const ZnCandidate& cand : set->candidates) {
        const IZones::Zone* z = cand.zone;
        const ZoneDefEntry& e = *cand.entry;
        if (e.modelCount == 0) continue;
        // The generator restarts for each candidate, so the number of draws made by one does not
        // shift the next. Entries of one zone start from the same seed. For cx = 2, cy = 3, level
        // 1 and zone seed 0 it is 36704256.
        const uint32_t seed =
            ((((((uint32_t(cx) << 4) ^ uint32_t(cy)) << 8) ^ level) << 12) ^ z->seed);
        RandLcg g;
        RandLcgSeed(&g, seed);
        const float r = e.radiusSelf;
        // Leaving r free on both sides keeps the disc inside its square, so models of one cell
        // need no test against each other. At w = 192 and r = 10, the offsets run from 10 to 66.8
        // in a square 76.8 wide.
        const float span = span0 - 2.0f * r;
        for (uint32_t k = 0; k < 5; ++k) {
            if (taken & (1u << k)) continue;
            const float v = ZnDensityNoise(e.noise, cx ^ int32_t(z->seed), cy ^ int32_t(z->seed), &g);
            if (v > 1.0f) continue;
            const float u = RandLcgNextFloat(&g);
            if (u > v * e.density) continue;
            float ox, oy;
            // Kind 4 uses a fixed offset in the square and makes no draws for the position.
            if (e.noise == 4) {
                ox = oy = span + r;
            } else {
                ox = RandLcgNextFloat(&g) * span + r;
                oy = RandLcgNextFloat(&g) * span + r;
            }
            // The grouping is part of the result: single-precision sums in another order can round
            // differently.
            const Vec2 p{(w * kSubX[k] + x0) + ox, (w * kSubY[k] + y0) + oy};
            // Full coverage has already shown that the cell lies inside, so the tree is walked
            // only for partial cells.
            if (cand.coverage != 3 && !ZnBspCircleInside(set, z, p, r)) continue;
            if (level < 4 && TestSpacing(&zn->grid, p, r, level, cx, cy)) continue;
            // The model is drawn only after the position passes. Moving this draw, or reordering
            // the tests above, changes every later draw of the candidate and so the placement.
            const uint32_t m = PickModel(RandLcgNextFloat(&g), e);
            Vec3 normal{0.0f, 0.0f, 0.0f};
            const uint32_t t = TestSpot(zn, p, r, z->waterHeight, e.flags[m], &normal);
            if (t & 2) continue;
            // Must come before InstanceCreate, which reads the resolved model and its impostor
            // distance.
            if (!e.models[m]) ResolveModel(zn, e, m);
            InstanceCreate(zn, &placed[count], p, normal, e, z->waterHeight, m, (t & 1) != 0, &g, report);
            ++count;
            taken |= 1u << k;
        }
    }
    // The cell is marked even if nothing was placed in it.
    if (set->collector && report) set->placed.insert(CellKey(level, cx, cy));
    if (count) ZnGridStoreBlock(zn, level, cx, cy, count, taken, placed);
}
}  // namespace

void ZnPopulateCell(ZnZones* zn, uint32_t level, int32_t cx, int32_t cy) {
    ZnZoneSet* set = &zn->set;
    // Both lists are scratch space owned by the set, so this function must not be entered again
    // while it runs. The early returns come before anything is added, and the end empties both.
    ASSERT_AT(set->queryZones.count == 0 && set->candidates.count == 0, kSource, __LINE__);
    if (!set->hasPartition || !set->zones.count) return;
    const ZnGridLevel& lv = zn->grid.levels[level];
    // Partition cells are as large as level 4 cells, and rows count from the top. At level 2 with
    // mapY1 = 8, cy = 7 is in row 0 and cy = 3 in row 1. Cells left of or above the map stay
    // negative after the shift and are caught below.
    const int32_t col = (cx - lv.mapX0) >> (4 - level);
    const int32_t row = (lv.mapY1 - cy - 1) >> (4 - level);
    Partition* part = &set->partition;
    if (col < 0 || row < 0 || col >= int32_t(part->columns) || row >= int32_t(part->rows)) return;
    PartitionCellRect cells;
    cells.x0 = uint8_t(col);
    cells.y0 = uint8_t(row);
    cells.x1 = uint8_t(col + 1);
    cells.y1 = uint8_t(row + 1);
    const uint32_t stamp = ++part->queryStamp;
    PartitionQueryRect(part, cells);
    for (PartitionCell* cell : part->result)
        for (IPartition::Tag* tag = PartitionCellFirst(cell); tag; tag = PartitionCellNext(cell, tag)) {
            auto* z = static_cast<IZones::Zone*>(tag->object);
            // The stamp is new for each query, so a zone met through several tags is listed once
            // without clearing marks.
            if (z->entry.stampA == stamp) continue;
            z->entry.stampA = stamp;
            ArrayAdd(&set->queryZones, z);
        }
    for (IZones::Zone* z : set->queryZones) {
        if (!z->def) continue;
        const uint32_t cov = ZnZoneCoverage(set, z, level, cx, cy);
        if (!cov) continue;
        // Candidates follow the zone order and then the entry order, which sets who claims squares
        // first in PlaceCell.
        for (uint32_t i = 0; i < z->def->entryCount; ++i)
            if (z->def->entries[i].level == level)
                ArrayAdd(&set->candidates, ZnCandidate{z, &z->def->entries[i], cov});
    }
    if (set->candidates.count) PlaceCell(zn, level, cx, cy);
    ArrayTruncate(&set->candidates, 0);
    ArrayTruncate(&set->queryZones, 0);
}
