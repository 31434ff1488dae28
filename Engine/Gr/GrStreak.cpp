/*
 * Builds ribbon geometry that trails behind a moving edge, given as two end points a and b. Each
 * strip keeps a ring of timed records, oldest first, whose newest entry is a live point replaced
 * on the next update. Updating a strip ages, drops and emits records; the geometry's overall
 * bounds change only when GrStreakUpdateBounds is called afterwards. At draw time the vertex and
 * index counts and the output all go through DrawnRecords, so buffers sized from those counts
 * match what is written.
 */
#include "Engine/Gr/GrStreak.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/RtlMath.h"

namespace {

constexpr const char* kSrc = "GrStreak.cpp";
constexpr uint32_t kMaxVertices = 65536;  // reach of 16-bit indices

Vec3 Mad(const Vec3& p, const Vec3& v, float t) { return {p.x + v.x * t, p.y + v.y * t, p.z + v.z * t}; }

void Widen(GrStreakStrip& s, const Vec3& p) {
    s.boxMin = {std::min(s.boxMin.x, p.x), std::min(s.boxMin.y, p.y), std::min(s.boxMin.z, p.z)};
    s.boxMax = {std::max(s.boxMax.x, p.x), std::max(s.boxMax.y, p.y), std::max(s.boxMax.z, p.z)};
}

// Appends at the newest end; a full ring gives up its oldest record.
void Push(GrStreakStrip& s, const GrStreakRecord& r) {
    const uint32_t cap = uint32_t(s.ring.size());
    if (s.count == cap) {
        s.oldest = (s.oldest + 1) % cap;
        --s.count;
    }
    s.ring[(s.oldest + s.count) % cap] = r;
    ++s.count;
}

// Cubic through the last three positions, covering only p1 (s = 0) to p0 (s = 1); p2 just shapes
// the slope. The weights sum to 1, so equal points give that same point. At s = 0.5 they are
// -0.09375, 0.6875 and 0.40625.
Vec3 Curve(const Vec3& p2, const Vec3& p1, const Vec3& p0, float s) {
    const float s2 = s * s, s3 = s2 * s;
    const float w0 = 0.5f * s + 0.75f * s2 - 0.25f * s3;
    const float w1 = 1.0f - 1.5f * s2 + 0.5f * s3;
    const float w2 = -0.5f * s + 0.75f * s2 - 0.25f * s3;
    return {w2 * p2.x + w1 * p1.x + w0 * p0.x, w2 * p2.y + w1 * p1.y + w0 * p0.y, w2 * p2.z + w1 * p1.z + w0 * p0.z};
}

void UpdateStrip(GrStreakStrip& s, float dt, const Vec3& A, const Vec3& vA, const Vec3& B, const Vec3& vB) {
    s.boxMax = {-INFINITY, -INFINITY, -INFINITY};
    s.boxMin = {INFINITY, INFINITY, INFINITY};
    // With no history yet, both earlier positions start at the current one, so the curve and the
    // measured distance don't sweep in from a stale point.
    if (s.firstUpdate) {
        s.a2 = s.a1 = A;
        s.b2 = s.b1 = B;
        s.firstUpdate = 0;
    }
    // A lone record is kept, since it is the strip's only anchor.
    if (s.count > 1) --s.count;  // the previous live point
    // By distance, the path length of point a stands in for time everywhere below, so lifetime,
    // interval and velocities are then per unit travelled.
    const float d = (s.flags & GR_STREAK_BY_DISTANCE) ? std::sqrt(Vec3LengthSq(Vec3Sub(A, s.a1))) : dt;
    const float delta = d / s.lifetime;
    // Tests the second oldest record, so one fully faded record stays as the tail's end and the
    // last visible segment fades out instead of vanishing at once.
    while (s.count > 1 && s.At(1).fade <= delta) {
        s.oldest = (s.oldest + 1) % uint32_t(s.ring.size());
        --s.count;
    }
    for (uint32_t i = 0; i < s.count; ++i) {
        GrStreakRecord& r = s.At(i);
        r.fade = std::max(0.0f, r.fade - delta);
        r.a = Mad(r.a, r.va, d);
        r.b = Mad(r.b, r.vb, d);
        Widen(s, r.a);
        Widen(s, r.b);
    }
    s.accumulator += d;
    // A long step would emit records already expired, so whole intervals are skipped first. With
    // lifetime 1, interval 0.25 and 3 accumulated, k is 8 and four records remain to emit.
    if (s.accumulator > s.lifetime) {
        const uint32_t k = MathRoundToUnsigned((s.accumulator - s.lifetime) / s.interval);
        s.accumulator -= float(k) * s.interval;
    }
    // After the subtraction the accumulator is the new record's age. With lifetime 1, interval
    // 0.25, 0.1 carried over and a step of 0.5, records come out at ages 0.35 and 0.1, at t = 0.3
    // and 0.8. A zero step leaves the accumulator below the interval, so the division by d isn't
    // reached.
    while (s.accumulator >= s.interval) {
        s.runningTime += s.interval;
        s.accumulator -= s.interval;
        const float t = (d - s.accumulator) / d;
        GrStreakRecord r;
        r.a = Curve(s.a2, s.a1, A, t);
        r.b = Curve(s.b2, s.b1, B, t);
        r.va = vA;
        r.vb = vB;
        r.fade = 1.0f - s.accumulator / s.lifetime;
        r.time = s.runningTime;
        // Moves the record on by its age, as if it had been drifting since it was emitted.
        r.a = Mad(r.a, vA, s.accumulator);
        r.b = Mad(r.b, vB, s.accumulator);
        Push(s, r);
    }
    // The history shifts only after the loop, which still needs the previous two positions.
    s.a2 = s.a1;
    s.a1 = A;
    s.b2 = s.b1;
    s.b1 = B;
    Push(s, GrStreakRecord{A, B, vA, vB, 1.0f, s.runningTime + s.accumulator});
    Widen(s, A);
    Widen(s, B);
}

}  // namespace

CIGrStreak* GrStreakFromHandle(HGrStreak h) {
    auto* s = dynamic_cast<CIGrStreak*>(GrIdFromHandle<CIGrGeometry>(GR_ID_DYNAMIC, h));
    ASSERT_AT(s, kSrc, __LINE__);
    return s;
}

HGrStreak GrStreakCreate(uint32_t transform) {
    ASSERT_AT(PropIsInteractive(), kSrc, __LINE__);
    return HandleCreate(new CIGrStreak(transform), "HGrStreak", GR_KEY_GEOMETRY);
}

int32_t GrStreakAddStrip(HGrStreak h, uint32_t flags, float lifetime, float interval, float textureRate) {
    auto* st = h ? dynamic_cast<CIGrStreak*>(GrIdFromHandle<CIGrGeometry>(GR_ID_DYNAMIC, h)) : nullptr;
    // Written as negated comparisons so that NaN is refused too.
    if (!st || !(interval > 0) || !(lifetime > 0)) {
        ASSERT_AT(!"streak strip", kSrc, __LINE__);
        return -1;
    }
    GrStreakStrip s;
    s.flags = flags;
    s.lifetime = lifetime;
    s.interval = interval;
    s.textureRate = textureRate;
    // Lifetime 1 with interval 0.25 gives 7 slots: four intervals plus three spare, which leaves
    // room for the live point and the faded tail.
    s.ring.resize(size_t(MathCeilToUnsigned(lifetime / interval)) + 3);
    st->strips.push_back(std::move(s));
    return int32_t(st->strips.size() - 1);
}

void GrStreakUpdateStrip(HGrStreak h, uint32_t strip, float dt, const Vec3& a, const Vec3& va, const Vec3& b,
                         const Vec3& vb) {
    CIGrStreak* st = GrStreakFromHandle(h);
    ASSERT_AT(strip < st->strips.size(), kSrc, __LINE__);
    GrStreakStrip& s = st->strips[strip];
    // Taking the old count out and adding the new one keeps recordTotal equal to the sum over
    // strips.
    st->recordTotal -= s.count;
    UpdateStrip(s, dt, a, va, b, vb);
    st->recordTotal += s.count;
}

void GrStreakSetStripColor(HGrStreak h, uint32_t strip, uint32_t color) {
    CIGrStreak* st = GrStreakFromHandle(h);
    ASSERT_AT(strip < st->strips.size(), kSrc, __LINE__);
    st->strips[strip].color = color;
}

void GrStreakUpdateBounds(HGrStreak h) {
    CIGrStreak* st = GrStreakFromHandle(h);
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    for (const GrStreakStrip& s : st->strips) {
        if (!(s.boxMin.x <= s.boxMax.x)) continue;  // never updated: an empty box
        any = true;
        lo[0] = std::min(lo[0], s.boxMin.x);
        lo[1] = std::min(lo[1], s.boxMin.y);
        lo[2] = std::min(lo[2], s.boxMin.z);
        hi[0] = std::max(hi[0], s.boxMax.x);
        hi[1] = std::max(hi[1], s.boxMax.y);
        hi[2] = std::max(hi[2], s.boxMax.z);
    }
    if (any) GrGeometrySetBounds(st, lo, hi);
    else GrGeometryClearBounds(st);
}

// Earlier strips use up the shared budget of 32768 records, two vertices each. After a strip of
// 30000, one of 5000 draws 2768. The min keeps the unsigned budget from wrapping.
uint32_t CIGrStreak::DrawnRecords(uint32_t strip) const {
    uint32_t budget = kMaxVertices / 2;
    for (uint32_t i = 0; i < strip; ++i) budget -= std::min(budget, strips[i].count);
    return std::min(budget, strips[strip].count);
}

uint32_t CIGrStreak::GetVertexCount() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < strips.size(); ++i) n += DrawnRecords(i);
    return 2 * n;
}

uint32_t CIGrStreak::GetIndexCount() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < strips.size(); ++i) {
        const uint32_t r = DrawnRecords(i);
        // r records span r - 1 quads of two triangles; the test stops r = 0 from wrapping.
        if (r) n += 6 * (r - 1);
    }
    return n;
}

void CIGrStreak::OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount,
                                uint16_t* dstIndices, const GrTransMatrix*, const void*, uint32_t* outWorld,
                                uint32_t materialFlags) {
    ASSERT_AT(dstFvf == 0x109 && vertexCount == GetVertexCount(), kSrc, __LINE__);
    *outWorld = 0;
    struct Out {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Out) == 24, "format 0x109");
    Out* v = static_cast<Out*>(dst);
    for (uint32_t si = 0; si < strips.size(); ++si) {
        const GrStreakStrip& s = strips[si];
        const uint32_t n = DrawnRecords(si);
        // When the budget cuts a strip short, its oldest records are left out and the live end is
        // still drawn.
        for (uint32_t i = s.count - n; i < s.count; ++i) {
            const GrStreakRecord& r = s.At(i);
            const uint32_t alpha = (s.flags & GR_STREAK_CONSTANT_ALPHA)
                                       ? 255u
                                       : MathFloorToUnsigned(float(s.color >> 24) * r.fade);
            uint32_t c = (s.color & 0x00FFFFFFu) | (alpha << 24);
            // Halves all four channels at once; the mask clears the bit each byte receives from
            // its neighbour. 0xFF804020 becomes 0x7F402010.
            if (materialFlags & 0x2000) c = (c >> 1) & 0x7F7F7F7Fu;
            // Fixed texture stays with each record. Otherwise u is 1 at the live point and falls
            // with age, reaching 0 one lifetime back at rate 1.
            const float u = (s.flags & GR_STREAK_TEXTURE_FIXED)
                                ? s.textureRate * r.time / s.lifetime
                                : 1.0f + s.textureRate * (r.time - (s.runningTime + s.accumulator)) / s.lifetime;
            *v++ = Out{r.a.x, r.a.y, r.a.z, c, u, 0.0f};
            *v++ = Out{r.b.x, r.b.y, r.b.z, c, u, 1.0f};
        }
    }
    uint16_t* ix = dstIndices;
    uint32_t base = 0;
    for (uint32_t si = 0; si < strips.size(); ++si) {
        const uint32_t n = DrawnRecords(si);
        for (uint32_t k = 0; k + 1 < n; ++k) {
            const uint32_t e = base + 2 * k;
            // Even offsets are a points and odd ones b points, so a quad is a0 a1 b1 and a0 b1 b0.
            for (uint32_t d : {0u, 2u, 3u, 0u, 3u, 1u}) *ix++ = uint16_t(e + d);
        }
        // Advances even for a single record, which has no quad but did write two vertices.
        base += 2 * n;
    }
    ASSERT_AT(uint32_t(v - static_cast<Out*>(dst)) == vertexCount && uint32_t(ix - dstIndices) == indexCount, kSrc,
              __LINE__);
}
