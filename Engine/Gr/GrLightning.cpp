/*
 * Keeps a set of short-lived bolts, each running from an emitter to a source, and turns them into
 * textured ribbons that face the eye. GrLightningUpdate drives them: it ages and removes bolts,
 * redraws their jagged shape from time to time, and lets the emitters' timers fire new ones.
 * OutputVertices only reads that state and writes vertices and indices. Emitters, sources and
 * colour keys come first: a bolt needs a source to hit, and drawing needs at least one colour.
 */
#include "Engine/Gr/GrLightning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrMatrix.h"

namespace {

constexpr const char* kSrc = "GrLightning.cpp";
constexpr uint32_t kMaxVertices = 65536;  // reach of 16-bit indices

// A 32-bit value cannot be shifted by 32, so from 32 entries on the mask passes unchanged. With 3
// entries only bits 0 to 2 remain.
uint32_t CutMask(uint32_t mask, size_t count) { return count >= 32 ? mask : mask & ((1u << count) - 1); }

// Picks a random point around p for one end of a bolt. Only the hemisphere looks at the other end,
// for its direction. The ring lies flat in x and y at the height of p.
Vec3 EndPlacement(uint32_t type, const GrRange& range, const Vec3& p, const Vec3& towards) {
    switch (type) {
        case GR_END_RING: {
            const float theta = GrRandUnit() * 6.2831855f;
            const float rho = GrRangeDraw(range);
            return {p.x + rho * std::cos(theta), p.y + rho * std::sin(theta), p.z};
        }
        case GR_END_HEMISPHERE:
            return Vec3Add(p, GrRandomVectorAbove({range.minimum, range.span}, Vec3Sub(towards, p)));
        case GR_END_BALL:
            return Vec3Add(p, GrRandomVector({range.minimum, range.span}));
        default:
            ASSERT_AT(!"end type", kSrc, __LINE__);
            return p;
    }
}

// Midpoint displacement: the middle gets the average of both ends plus a random shift that shrinks
// with the interval, then each half is treated alike. With 3 interior points, n = 4 and g = 4/3
// set offset 2, then g = 2/3 sets offsets 1 and 3. Both ends must be set before the call.
void Displace(std::vector<Vec2>& off, uint32_t first, uint32_t last, uint32_t N, float A) {
    const uint32_t n = last - first;
    if (n <= 1) return;
    const float g = float(n) / float(N);
    const uint32_t mid = first + n / 2;
    const float r1 = GrRandSigned();
    const float r2 = GrRandSigned();
    off[mid].x = (off[first].x + off[last].x) / 2 + A * g * r2;
    off[mid].y = (off[first].y + off[last].y) / 2 + A * g * r1;
    Displace(off, first, mid, N, A);
    Displace(off, mid, last, N, A);
}

void Jag(CIGrLightning* l, CIGrLightning::Bolt& b) {
    b.offsets[0] = {0, 0};
    b.offsets[l->interior + 1] = {0, 0};
    Displace(b.offsets, 0, l->interior + 1, l->interior, l->jag);
    b.phase = GrRandUnit();
}

void Fire(CIGrLightning* l, uint32_t e, uint32_t mask) {
    CIGrLightning::Emitter& em = l->emitters[e];
    mask &= em.sourceMask;
    if (!mask) return;  // no source this emitter may hit
    const uint32_t c = uint32_t(__builtin_popcount(mask));
    // Each step clears the lowest set bit. Binary 1101 has 3 bits; a draw of 1 leaves 1100, whose
    // lowest bit gives source 2. The early return above keeps the remainder from dividing by zero.
    for (uint32_t drop = GrRand() % c; drop; --drop) mask &= mask - 1;
    const uint32_t k = uint32_t(__builtin_ctz(mask));
    const CIGrLightning::Source& src = l->sources[k];
    CIGrLightning::Bolt b;
    b.age = 0;
    b.emitter = e;
    b.source = k;
    b.end = EndPlacement(src.endType, src.endRange, src.position, em.position);
    b.lifetime = GrRangeDraw(l->lifetime);
    b.start = EndPlacement(em.endType, em.endRange, em.position, src.position);
    if (!l->freeOffsets.empty()) {
        b.offsets = std::move(l->freeOffsets.back());
        l->freeOffsets.pop_back();
    }
    // Jag writes up to index interior + 1, so the array is sized first. A buffer recycled from an
    // expired bolt lets this reuse its memory.
    b.offsets.assign(l->interior + 2, Vec2{0, 0});
    Jag(l, b);
    l->bolts.push_back(std::move(b));
}

}  // namespace

CIGrLightning* GrLightningFromHandle(HGrLightning h) {
    auto* l = dynamic_cast<CIGrLightning*>(GrIdFromHandle<CIGrGeometry>(GR_ID_DYNAMIC, h));
    ASSERT_AT(l, kSrc, __LINE__);
    return l;
}

HGrLightning GrLightningCreate(uint32_t transform, float lifetimeMin, float lifetimeMax, float rejagRate,
                               uint32_t interiorPoints, float scrollRate, float textureLength, float halfWidth,
                               float jagAmplitude, uint32_t phaseFlag) {
    ASSERT_AT(PropIsInteractive(), kSrc, __LINE__);
    auto* l = new CIGrLightning(transform);
    if (!GrRangeSet(&l->lifetime, lifetimeMin, lifetimeMax)) ASSERT_AT(!"lifetime range", kSrc, __LINE__);
    l->lifetimeMax = lifetimeMax;
    // A bolt needs an interior point: with none the ribbon would be indexed
    // from before its first vertex.
    if (interiorPoints == 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Lightning with no interior points is drawn with one.");
        interiorPoints = 1;
    }
    l->interior = interiorPoints;
    l->rejagRate = rejagRate;
    l->rejagCountdown = rejagRate > 0 ? 1.0f / rejagRate : 0.0f;
    l->scrollRate = scrollRate;
    l->textureLength = textureLength;
    l->halfWidth = halfWidth;
    l->jag = jagAmplitude;
    l->phaseFlag = phaseFlag;
    return HandleCreate(l, "HGrLightning", GR_KEY_GEOMETRY);
}

uint32_t GrLightningAddEmitter(HGrLightning h, uint32_t endType, float period, float rangeMin, float rangeMax,
                               const Vec3& position, uint32_t sourceMask) {
    CIGrLightning* l = GrLightningFromHandle(h);
    CIGrLightning::Emitter e{};
    e.position = position;
    e.endType = endType;
    if (!GrRangeSet(&e.endRange, rangeMin, rangeMax)) ASSERT_AT(!"end range", kSrc, __LINE__);
    // The lower limit keeps the firing loop in GrLightningUpdate finite, since a period of 0 would
    // never use up the timer. With time steps cut to 1, an emitter fires about a hundred bolts per
    // update at most.
    e.period = std::max(period, 0.01f);
    // A random start within the period keeps emitters with equal periods from firing in step.
    e.timer = GrRandUnit() * e.period;
    e.sourceMask = sourceMask;
    l->emitters.push_back(e);
    return uint32_t(l->emitters.size() - 1);
}

void GrLightningAddSource(HGrLightning h, uint32_t endType, float rangeMin, float rangeMax, const Vec3& position) {
    CIGrLightning* l = GrLightningFromHandle(h);
    // Sources come from model files; a source mask has room for 32.
    if (l->sources.size() >= 32) {
        LogMsgA(LOG_LEVEL_ERROR, "Lightning source 33 refused: at most 32 sources.");
        return;
    }
    CIGrLightning::Source s{};
    s.position = position;
    s.endType = endType;
    if (!GrRangeSet(&s.endRange, rangeMin, rangeMax)) ASSERT_AT(!"end range", kSrc, __LINE__);
    // The bit is the index the source is about to get, so it is set before push_back changes the
    // size.
    l->sourceBits |= 1u << l->sources.size();
    l->sources.push_back(s);
}

void GrLightningSetEmitter(HGrLightning h, uint32_t index, uint32_t endType, float period, float rangeMin,
                           float rangeMax, const Vec3& position, uint32_t sourceMask) {
    CIGrLightning* l = GrLightningFromHandle(h);
    ASSERT_AT(index < l->emitters.size(), kSrc, __LINE__);
    CIGrLightning::Emitter& e = l->emitters[index];
    e.endType = endType;
    e.period = std::max(period, 0.01f);
    if (!GrRangeSet(&e.endRange, rangeMin, rangeMax)) ASSERT_AT(!"end range", kSrc, __LINE__);
    e.sourceMask = sourceMask;
    // The difference is taken before the position is overwritten. Live bolts shift by it, so their
    // start keeps its random placement around the emitter while the other end stays.
    const Vec3 d = Vec3Sub(position, e.position);
    for (CIGrLightning::Bolt& b : l->bolts)
        if (b.emitter == index) b.start = Vec3Add(b.start, d);
    e.position = position;
}

void GrLightningSetSource(HGrLightning h, uint32_t index, uint32_t endType, float rangeMin, float rangeMax,
                          const Vec3& position) {
    CIGrLightning* l = GrLightningFromHandle(h);
    ASSERT_AT(index < l->sources.size(), kSrc, __LINE__);
    CIGrLightning::Source& s = l->sources[index];
    s.endType = endType;
    if (!GrRangeSet(&s.endRange, rangeMin, rangeMax)) ASSERT_AT(!"end range", kSrc, __LINE__);
    const Vec3 d = Vec3Sub(position, s.position);
    for (CIGrLightning::Bolt& b : l->bolts)
        if (b.source == index) b.end = Vec3Add(b.end, d);
    s.position = position;
}

void GrLightningSetColorKeys(HGrLightning h, uint32_t count, const float* times, const uint32_t* colors) {
    CIGrLightning* l = GrLightningFromHandle(h);
    if (!count || !times || !colors) {
        ASSERT_AT(!"colour keys", kSrc, __LINE__);
        return;
    }
    uint32_t table[16];
    uint32_t n;
    // The table holds at most 16 colours. OutputVertices picks the entry at age times colorRate,
    // rounded.
    GrColorKeysBuild(count, times, colors, l->lifetimeMax, 16, table, &n, &l->colorRate);
    l->colors.assign(table, table + n);
}

bool GrLightningUpdate(HGrLightning h, uint32_t emitterMask, float dt, uint32_t sourceMask) {
    CIGrLightning* l = GrLightningFromHandle(h);
    dt = std::min(dt, 1.0f);
    emitterMask = CutMask(emitterMask, l->emitters.size());
    sourceMask = CutMask(sourceMask, l->sources.size());

    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t i = 0; i < l->bolts.size();) {
        CIGrLightning::Bolt& b = l->bolts[i];
        b.age += dt;
        if (b.age > b.lifetime) {
            l->freeOffsets.push_back(std::move(b.offsets));
            // The last bolt fills the gap and i stays, so the moved bolt is aged in the next pass.
            // The check avoids moving a bolt onto itself. Bolts therefore do not stay in firing
            // order.
            if (i + 1 != l->bolts.size()) b = std::move(l->bolts.back());
            l->bolts.pop_back();
            continue;
        }
        for (const Vec3& p : {b.start, b.end}) {
            const float c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
        ++i;
    }
    // With no bolts left, lo and hi are still infinite and would make an inverted box, so the
    // bounds are left alone.
    if (!l->bolts.empty()) GrGeometrySetBounds(l, lo, hi);

    l->rejagCountdown -= dt;
    if (l->rejagCountdown <= 0 && l->rejagRate > 0) {
        l->textureOffset = GrRandSigned();
        l->rejagCountdown = 1.0f / l->rejagRate;
        for (CIGrLightning::Bolt& b : l->bolts) Jag(l, b);
    }

    for (int e = int(l->emitters.size()) - 1; e >= 0; --e) {
        if (!(emitterMask & (1u << e))) continue;
        CIGrLightning::Emitter& em = l->emitters[size_t(e)];
        // Emitters outside the mask keep their timer and go on from there later. With period 0.25,
        // timer 0.1 and step 0.5, the timer goes to 0.6, 0.35 and 0.1, firing two bolts.
        em.timer += dt;
        while (em.timer > em.period) {
            em.timer -= em.period;
            Fire(l, uint32_t(e), sourceMask);
        }
    }
    return !l->bolts.empty();
}

uint32_t CIGrLightning::DrawnBolts() const {
    // A bolt takes two tips and a pair of vertices for each interior point. With 7 interior points
    // that is 16, so at most 4096 bolts are drawn; later ones in the list are left out.
    return std::min<uint32_t>(uint32_t(bolts.size()), kMaxVertices / (2 * (interior + 1)));
}

void CIGrLightning::OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount,
                                   uint16_t* dstIndices, const GrTransMatrix* T, const void* viewData,
                                   uint32_t* outWorld, uint32_t materialFlags) {
    ASSERT_AT(dstFvf == 0x109 && vertexCount == GetVertexCount() && indexCount == GetIndexCount(), kSrc, __LINE__);
    *outWorld = 0;
    const GrTransMatrix& V = *static_cast<const GrTransMatrix*>(viewData);
    // Undoes the view and then T[0], which brings the eye into the space of the bolt positions.
    const Vec3 eye = GrMatrixInverseTransformPoint(T[0], GrMatrixInverseTransformPoint(V, {0, 0, 0}));
    const uint32_t N = interior;
    struct Out {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Out) == 24, "format 0x109");
    Out* v = static_cast<Out*>(dst);
    uint16_t* ix = dstIndices;
    const uint32_t drawn = DrawnBolts();
    for (uint32_t bi = 0; bi < drawn; ++bi) {
        const Bolt& b = bolts[bi];
        const Vec3 e = Vec3Sub(b.end, b.start);
        const float L = std::sqrt(Vec3LengthSq(e));
        const Vec3 eh = L > 0 ? Vec3MulScalar(e, 1.0f / L) : Vec3{0, 0, 0};
        Vec3 s;
        // Perpendicular to both the bolt and the line of sight, which turns the ribbon's flat side
        // to the eye.
        Vec3NormalizeFast(&s, Vec3Cross(Vec3Sub(eye, b.start), eh));
        const Vec3 a = Vec3Cross(eh, {0, 0, 1});
        const Vec3 bb = Vec3Cross(eh, a);
        float u0 = textureOffset;
        // The remainder keeps the scroll within one texture repeat however old the bolt is: rate 2
        // and age 0.75 give -0.25 * 2 = -0.5.
        if (scrollRate != 0) u0 += std::fmod(-b.age, 1.0f / scrollRate) * scrollRate;
        if (phaseFlag & 1) u0 += b.phase;
        // A texture length of 0 keeps the texture still along the bolt.
        const float step = textureLength != 0 ? (L / float(N + 1)) / textureLength : 0.0f;
        const uint32_t ci = MathRoundToUnsigned(b.age * colorRate);
        ASSERT_AT(ci < colors.size(), kSrc, __LINE__);
        uint32_t color = colors[std::min<size_t>(ci, colors.size() - 1)];
        // Halves all four channels at once; the mask removes the bit each channel shifts into its
        // neighbour. 0x80FF4020 becomes 0x407F2010.
        if (materialFlags & 0x2000) color = (color >> 1) & 0x7F7F7F7Fu;
        const uint16_t b0 = uint16_t(v - static_cast<Out*>(dst));
        *v++ = Out{b.start.x, b.start.y, b.start.z, color, u0, 0.5f};
        for (uint32_t k = 1; k <= N; ++k) {
            const float t = float(k) / float(N + 1);
            const Vec2& o = b.offsets[k];
            Vec3 P = Vec3Add(b.start, Vec3MulScalar(eh, L * t));
            P = Vec3Add(P, Vec3MulScalar(Vec3Add(Vec3MulScalar(a, o.y), Vec3MulScalar(bb, o.x)), L));
            const float u = u0 + float(k) * step;
            const Vec3 hs = Vec3MulScalar(s, halfWidth);
            *v++ = Out{P.x + hs.x, P.y + hs.y, P.z + hs.z, color, u, 0.0f};
            *v++ = Out{P.x - hs.x, P.y - hs.y, P.z - hs.z, color, u, 1.0f};
        }
        *v++ = Out{b.end.x, b.end.y, b.end.z, color, u0 + float(N + 1) * step, 0.5f};
        *ix++ = b0;
        *ix++ = uint16_t(b0 + 2);
        *ix++ = uint16_t(b0 + 1);
        // Each quad joins two neighbouring pairs, and single triangles close the tips. With 3
        // interior points that makes 18 indices over 8 vertices; with 1 the loop does not run.
        for (uint32_t k = 1; k < N; ++k) {
            const uint16_t M = uint16_t(b0 + 1 + 2 * (k - 1));
            for (uint16_t d : {0, 1, 2, 1, 3, 2}) *ix++ = uint16_t(M + d);
        }
        *ix++ = uint16_t(b0 + 2 * N - 1);
        *ix++ = uint16_t(b0 + 2 * N);
        *ix++ = uint16_t(b0 + 2 * N + 1);
    }
    ASSERT_AT(uint32_t(v - static_cast<Out*>(dst)) == vertexCount && uint32_t(ix - dstIndices) == indexCount, kSrc,
              __LINE__);
}
