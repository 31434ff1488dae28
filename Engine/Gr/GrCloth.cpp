/*
 * Simulates cloth as particles held together by distance constraints and writes its vertices for
 * drawing. A cloth is created, then given constraints, colliders, blend weights and perhaps a
 * second, coarser level. GrClothStep moves it in fixed steps of 1/30 second in the space of the
 * part's matrices, and OutputVertices blends the last two states by the time passed between steps.
 * The first particles of each level are pinned to bones; the reference matrices kept by each step
 * let the output follow bones that have moved on since. One switch stops all cloths, and the
 * output scratch arrays are common to all of them.
 */
#include "Engine/Gr/GrCloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrModel.h"

namespace {

constexpr const char* kSrc = "GrCloth.cpp";
// OutputVertices multiplies the countdown by 30, so the two must change together.
constexpr float kStep = 1.0f / 30.0f;

bool g_enabled = true;
// Output scratch shared by every cloth: skinned positions, output
// positions, output normals; grown to the largest cloth drawn.
std::vector<Vec3> g_skinned, g_positions, g_normals;

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return Add(a, Scale(Sub(b, a), t)); }
Vec3 Translation(const GrTransMatrix& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }
// For directions: the translation column is left out, but any scale in the matrix stays in the
// result.
Vec3 Rotate(const GrTransMatrix& m, const Vec3& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// Vertex writers by texture set count and side.
struct ClothWriter {
    uint32_t texSets;
    bool back;
    void (*write)(uint8_t* dst, const Vec3* p, const Vec3* n, const float* uv, uint32_t count);
};
// Writes 6 + 2 * U floats per vertex, which must match the vertexSize set in GrClothCreate: two
// texture sets make 10 floats, 40 bytes. The back side gets the same positions with negated
// normals.
template <uint32_t U, bool Back>
void Write(uint8_t* dst, const Vec3* p, const Vec3* n, const float* uv, uint32_t count) {
    float* o = reinterpret_cast<float*>(dst);
    const float s = Back ? -1.0f : 1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        *o++ = p[i].x;
        *o++ = p[i].y;
        *o++ = p[i].z;
        *o++ = s * n[i].x;
        *o++ = s * n[i].y;
        *o++ = s * n[i].z;
        for (uint32_t k = 0; k < 2 * U; ++k) *o++ = uv[size_t(i) * 2 * U + k];
    }
}
const ClothWriter kWriters[8] = {
    {1, false, Write<1, false>}, {2, false, Write<2, false>}, {3, false, Write<3, false>},
    {4, false, Write<4, false>}, {1, true, Write<1, true>},   {2, true, Write<2, true>},
    {3, true, Write<3, true>},   {4, true, Write<4, true>},
};
const ClothWriter* FindWriter(uint32_t u, bool back) {
    for (const ClothWriter& w : kWriters)
        if (w.texSets == u && w.back == back) return &w;
    ASSERT_AT(!"cloth vertex writer", kSrc, __LINE__);
    return nullptr;
}

// Fills level L from m positions that lie stride bytes apart. The pinned particles are the first
// ones, so m must be at least c->pinned.
void SetupLevel(CIGrCloth* c, uint32_t L, uint32_t m, const uint8_t* src, uint32_t stride, uint32_t k,
                const uint16_t* idx) {
    CIGrCloth::Particles& lv = c->levels[L];
    lv.count = m;
    lv.current.resize(m);
    c->indices[L].assign(idx, idx + k);
    // The back side uses a second copy of the vertices, m further on, with the winding reversed so
    // that it faces the other way. With m 100 the triangle 0, 1, 2 adds 102, 101, 100.
    if (c->twoSided) {
        for (uint32_t t = 0; t + 2 < k; t += 3) {
            c->indices[L].push_back(uint16_t(idx[t + 2] + m));
            c->indices[L].push_back(uint16_t(idx[t + 1] + m));
            c->indices[L].push_back(uint16_t(idx[t] + m));
        }
    }
    for (uint32_t i = 0; i < m; ++i) memcpy(&lv.current[i], src + size_t(i) * stride, sizeof(Vec3));
    lv.pinnedRest.assign(lv.current.begin(), lv.current.begin() + c->pinned);
    lv.pinnedTarget.resize(c->pinned);
    // Velocity is the difference between the two states, so equal states mean starting at rest.
    lv.previous = lv.current;
    c->particleCounts[L] = m;
}

// Covers both levels, since one refScale stands for them all and the inactive level may be
// switched to later.
void ScaleRestLengths(CIGrCloth* c, float f) {
    for (CIGrCloth::Particles& lv : c->levels)
        for (CIGrCloth::Constraint& k : lv.constraints) k.rest *= f;
}

// Moves both ends by equal shares toward the rest length without a square root: L is one Newton
// step for the distance, starting from r. With r 2 and distance 3, s is 13, L is 3.25 and f about
// 0.19, which leaves a distance of about 1.85; repeated passes close in on 2. A pair closer than r
// gets a negative f and is pushed apart. The rest length must be above 0.
void Relax(std::vector<Vec3>& p, const CIGrCloth::Constraint& k) {
    const float r = k.rest;
    Vec3& a = p[k.a];
    Vec3& b = p[k.b];
    const Vec3 e = Sub(b, a);
    const float s = Dot(e, e) + r * r;
    const float L = s * MathFastRecipOf(2 * r);
    const float q = std::min(1.0f, 2 * r * MathFastRecipOf(s));
    const float f = (L - r) * q * 0.5f;
    a = Add(a, Scale(e, f));
    b = Sub(b, Scale(e, f));
}

void BoundsAndNormals(CIGrCloth* c) {
    const CIGrCloth::Particles& lv = c->levels[c->active];
    Vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = 0; i < lv.count; ++i) {
        const Vec3& p = lv.current[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vec3 a = GrMatrixInverseTransformPoint(c->refCurrent, lo);
    const Vec3 b = GrMatrixInverseTransformPoint(c->refCurrent, hi);
    // The inverse can turn an axis round, so lower and upper values are sorted again for each
    // axis.
    const float mn[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const float mx[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    GrGeometrySetBounds(c, mn, mx);

    ASSERT_AT(c->normalsCurrent.size() == c->normalsPrevious.size(), kSrc, __LINE__);
    // The normals of the last step are kept for OutputVertices to blend from; the older set is
    // cleared and reused for the sums.
    std::swap(c->normalsCurrent, c->normalsPrevious);
    std::fill(c->normalsCurrent.begin(), c->normalsCurrent.end(), Vec3{0, 0, 0});
    const std::vector<uint16_t>& ix = c->indices[c->active];
    // The second half of the indices is the back side. Adding it would count triangles of vertices
    // that have no normals of their own.
    const size_t n = c->twoSided ? ix.size() / 2 : ix.size();
    for (size_t t = 0; t + 2 < n; t += 3) {
        const uint16_t i0 = ix[t], i1 = ix[t + 1], i2 = ix[t + 2];
        // The cross product is left at its full length, so large triangles weigh more in the
        // normals of their corners.
        const Vec3 nn = Vec3Cross(Sub(lv.current[i1], lv.current[i0]), Sub(lv.current[i2], lv.current[i0]));
        for (uint16_t i : {i0, i1, i2}) c->normalsCurrent[i] = Add(c->normalsCurrent[i], nn);
    }
    if (c->flags & GR_CLOTH_NORMALIZE) {
        for (Vec3& v : c->normalsCurrent) {
            const float s = Dot(v, v);
            uint32_t bits;
            memcpy(&bits, &s, 4);
            // A first guess at 1 / sqrt(s) from the float's bits, improved by one step below. For
            // s 4 the guess is 0.5 and the step keeps it. A zero normal stays zero, because the
            // factor is large but finite, where a division would give NaN.
            bits = (0xBE800000u - bits) >> 1;
            float y0;
            memcpy(&y0, &bits, 4);
            const float y = y0 * (1.47f - 0.47f * s * y0 * y0);
            v = Scale(v, y);
        }
    }
}

// Pushes unpinned particles out of one collider, whose centre and axis are given in the space of
// its bone M. Pinned ones are skipped, as the step puts them on their targets afterwards.
void Collide(CIGrCloth* c, const CIGrCloth::Collider& k, const GrTransMatrix& M) {
    const Vec3 centre = GrMatrixTransformPoint(M, k.centre);
    Vec3 n = Rotate(M, k.axis);
    n = Scale(n, MathFastInvSqrtOf(Dot(n, n)));
    const float rho = GrMatrixMaxScale(M) * k.radius;
    CIGrCloth::Particles& lv = c->levels[c->active];
    for (uint32_t i = c->pinned; i < lv.count; ++i) {
        Vec3& p = lv.current[i];
        switch (k.type) {
            case GR_COLLIDE_CYLINDER: {
                const Vec3 w = Sub(p, centre);
                const float tau = Dot(w, n);
                // The cylinder starts at its centre and runs along the axis without an end; what
                // lies behind the centre is left alone.
                if (tau < 0) break;
                const Vec3 e = Sub(w, Scale(n, tau));
                const float e2 = Dot(e, e);
                if (e2 < rho * rho) {
                    // Again one Newton step instead of a root, so one pass does not reach the
                    // surface: with rho 2 a particle at distance 1 moves to 1.6, then to about
                    // 1.95. One exactly on the axis has no direction and stays.
                    const float g = rho / ((e2 + rho * rho) / (2 * rho) + 1e-8f);
                    p = Add(Add(centre, Scale(n, tau)), Scale(e, g));
                }
                break;
            }
            case GR_COLLIDE_PLANE: {
                const float delta = Dot(centre, n);
                const float pn = Dot(p, n);
                // n has length 1, so the missing distance along it puts the particle right on the
                // plane.
                if (pn < delta) p = Add(p, Scale(n, delta - pn));
                break;
            }
            case GR_COLLIDE_SPHERE: {
                const Vec3 w = Sub(p, centre);
                const float w2 = Dot(w, w);
                if (w2 < rho * rho) {
                    // The same approximate push as for the cylinder, but away from the centre
                    // point.
                    const float g = rho / ((w2 + rho * rho) / (2 * rho) + 1e-8f);
                    p = Add(centre, Scale(w, g));
                }
                break;
            }
        }
    }
}

}  // namespace

void GrClothEnable(bool on) { g_enabled = on; }

namespace {
int g_debug = 0;
}
void GrClothSetDebug(int on) { g_debug = on ? 1 : 0; }
int  GrClothGetDebug() { return g_debug; }

// Handles of this kind can belong to other dynamic geometry, so the cast checks that it really is
// a cloth.
CIGrCloth* GrClothFromHandle(HGrCloth h) {
    auto* c = dynamic_cast<CIGrCloth*>(GrIdFromHandle<CIGrGeometry>(GR_ID_DYNAMIC, h));
    ASSERT_AT(c, kSrc, __LINE__);
    return c;
}

// While cloth is disabled both counts are 0. The back side's indices are already in the list,
// whereas its vertices are counted by doubling.
uint32_t CIGrCloth::GetIndexCount() { return g_enabled ? uint32_t(indices[active].size()) : 0; }
uint32_t CIGrCloth::GetVertexCount() {
    return g_enabled ? levels[active].count * (twoSided ? 2 : 1) : 0;
}

// Vertices come in as a position followed by u pairs of texture coordinates, 12 + 8 * u bytes
// each. Returns null, with a log entry, for data that would index out of range; indices are 16
// bits wide and the back side needs n more vertices, hence the limit of 65536.
HGrCloth GrClothCreate(uint32_t u, uint32_t n, const void* vertices, uint32_t k, const uint16_t* indices,
                       uint32_t P, const uint32_t* boneIndices, uint32_t groups, const uint32_t* boneCounts,
                       uint32_t boneListLength, const uint32_t* boneList, uint32_t flags) {
    ASSERT_AT(PropIsInteractive(), kSrc, __LINE__);
    // Cloth records come from model files: what would index past the
    // particles is refused.
    bool ok = u >= 1 && u <= 4 && n >= 1 && P <= n && vertices && (k == 0 || indices) && n * ((flags & 1) ? 2 : 1) <= 65536;
    for (uint32_t i = 0; ok && i < k; ++i) ok = indices[i] < n;
    if (!ok) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloth refused: %u texture sets, %u particles, %u pinned, an index out of range or too many particles.",
                u, n, P);
        return nullptr;
    }
    auto* c = new CIGrCloth(groups, boneCounts, boneListLength, boneList);
    c->twoSided = flags & GR_CLOTH_TWO_SIDED;
    c->flags = flags;
    // One bit per texture set from bit 8 up, so two sets give 0x305. OutputVertices asserts that
    // the caller asks for exactly this format.
    c->format = 0x5 | (((1u << u) - 1) << 8);
    c->vertexSize = 24 + 8 * u;
    c->texSets = u;
    c->pinned = P;
    GrMatrixIdentity(&c->refCurrent);
    GrMatrixIdentity(&c->refPrevious);
    const uint32_t stride = 12 + 8 * u;
    const uint8_t* src = static_cast<const uint8_t*>(vertices);
    c->rest.resize(n);
    c->uv.resize(size_t(n) * 2 * u);
    for (uint32_t i = 0; i < n; ++i) {
        memcpy(&c->rest[i], src + size_t(i) * stride, 12);
        memcpy(&c->uv[size_t(i) * 2 * u], src + size_t(i) * stride + 12, 8 * u);
    }
    // Blending skins every particle, otherwise only the pinned ones need a bone. GrClothStep
    // asserts that the list is not empty, because its first entry supplies the reference matrix.
    const uint32_t nb = (flags & GR_CLOTH_BLEND) ? n : P;
    c->boneIndices.assign(nb, 0);
    if (boneIndices) std::copy(boneIndices, boneIndices + nb, c->boneIndices.begin());
    c->normalsCurrent.resize(n);
    c->normalsPrevious.resize(n);
    SetupLevel(c, 0, n, src, stride, k, indices);
    return HandleCreate(c, "HGrCloth", GR_KEY_GEOMETRY);
}

// Replaces the constraints of one level. Bad entries are logged and dropped one by one; the test
// is written as !(rest > 0) so that NaN is refused too.
void GrClothSetConstraints(HGrCloth h, uint32_t level, uint32_t count, const uint16_t (*pairs)[2], const float* rests) {
    CIGrCloth* c = GrClothFromHandle(h);
    ASSERT_AT(level < c->levelCount, kSrc, __LINE__);
    CIGrCloth::Particles& lv = c->levels[level];
    std::vector<CIGrCloth::Constraint> list;
    for (uint32_t i = 0; i < count; ++i) {
        if (pairs[i][0] >= lv.count || pairs[i][1] >= lv.count || !(rests[i] > 0)) {
            LogMsgA(LOG_LEVEL_ERROR, "Cloth constraint %u (%u, %u, %g) refused.", i, pairs[i][0], pairs[i][1],
                    double(rests[i]));
            continue;
        }
        list.push_back({pairs[i][0], pairs[i][1], rests[i]});
    }
    // Each constraint works on positions the earlier ones have moved, so the order affects the
    // result. Sorting makes it independent of the order in which distinct pairs were passed.
    std::sort(list.begin(), list.end(),
              [](const CIGrCloth::Constraint& a, const CIGrCloth::Constraint& b) {
                  return a.a != b.a ? a.a < b.a : a.b < b.b;
              });
    lv.constraints = std::move(list);
}

// Adds the coarser level, made of the first m particles of level 0. Each of the n - m others gets
// three weighted particles of the new level, from which GrClothSetLevel rebuilds it. Call this
// before the first step: the current positions are copied as rest positions, and stepping moves
// them away from there.
void GrClothAddLevel(HGrCloth h, uint32_t m, uint32_t k, const uint16_t* idx, const float (*weights)[3],
                     const uint16_t (*triples)[3]) {
    CIGrCloth* c = GrClothFromHandle(h);
    const uint32_t n = c->levels[0].count;
    ASSERT_AT(c->pinned <= m && m <= n && c->levelCount == 1, kSrc, __LINE__);
    for (uint32_t i = 0; i < k; ++i) ASSERT_AT(idx[i] < m, kSrc, __LINE__);
    SetupLevel(c, 1, m, reinterpret_cast<const uint8_t*>(c->levels[0].current.data()), 12, k, idx);
    c->expansion.resize(n - m);
    for (uint32_t j = 0; j < n - m; ++j) {
        for (int q = 0; q < 3; ++q) {
            c->expansion[j].w[q] = weights[j][q];
            // An index outside the new level becomes 0, so the later expansion stays inside the
            // array.
            c->expansion[j].i[q] = triples[j][q] < m ? triples[j][q] : 0;
        }
    }
    c->levelCount = 2;
}

void GrClothAddCollider(HGrCloth h, uint32_t type, uint32_t bone, const Vec3& centre, const Vec3& axis, float radius) {
    CIGrCloth* c = GrClothFromHandle(h);
    if (type > GR_COLLIDE_SPHERE) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloth collider type %u refused.", type);
        return;
    }
    c->colliders.push_back({type, bone, centre, axis, radius});
}

void GrClothSetBlendWeights(HGrCloth h, uint32_t count, const float* weights) {
    CIGrCloth* c = GrClothFromHandle(h);
    const uint32_t n = c->particleCounts[0];
    // Blending needs a bone index for every particle.
    if (count != n - c->pinned || c->boneIndices.size() < n) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloth blend weights refused: %u weights for %u unpinned particles, %u bone indices.",
                count, n - c->pinned, uint32_t(c->boneIndices.size()));
        return;
    }
    c->blendWeights.assign(weights, weights + count);
    c->flags |= GR_CLOTH_BLEND;
}

// Switches the active level and carries the motion over. Particles present in both levels keep
// both states, and with them their velocity.
void GrClothSetLevel(HGrCloth h, uint32_t L) {
    CIGrCloth* c = GrClothFromHandle(h);
    L = std::min(L, c->levelCount - 1);
    if (L == c->active) return;
    // The next step then runs without waiting, and until then the output shows the current state
    // alone.
    c->countdown = 0;
    CIGrCloth::Particles& from = c->levels[c->active];
    CIGrCloth::Particles& to = c->levels[L];
    // Both the next step and the output assert normals of exactly the active level's size.
    c->normalsCurrent.resize(to.count);
    c->normalsPrevious.resize(to.count);
    const uint32_t m = std::min(from.count, to.count);
    std::copy(from.current.begin(), from.current.begin() + m, to.current.begin());
    std::copy(from.previous.begin(), from.previous.begin() + m, to.previous.begin());
    if (c->active == 1 && L == 0) {
        const CIGrCloth::Particles& l1 = c->levels[1];
        // Particles missing from level 1 are placed by their weights and start without velocity,
        // as no earlier state exists for them.
        for (uint32_t j = l1.count; j < to.count; ++j) {
            const CIGrCloth::Expansion& e = c->expansion[j - l1.count];
            Vec3 p = {0, 0, 0};
            for (int q = 0; q < 3; ++q) p = Add(p, Scale(l1.current[e.i[q]], e.w[q]));
            to.current[j] = to.previous[j] = p;
        }
    } else {
        ASSERT_AT(L > c->active, kSrc, __LINE__);
    }
    c->active = L;
}

// Advances the active level by at most one fixed step per call. The order is: settle the reference
// matrix and scale, move the particles, satisfy constraints, colliders and pins, then update
// bounds and normals.
void GrClothStep(CIGrCloth* c, uint32_t iterations, float dt, uint32_t ownerTag, const GrTransMatrix* T,
                 uint32_t count, const GrTransMatrix* (*bone)(void*, uint32_t), void* ctx, Vec3 a, float k) {
    if (!g_enabled) return;
    if (dt < 1e-8f && !c->resetPending) return;
    c->countdown -= dt;
    if (c->countdown > 0) return;
    // The remainder carries over: countdown 0.01 less dt 0.02 leaves -0.01, so the next step is
    // due in about 0.023. After a long frame, such as dt 0.05, the sum is still negative and the
    // lost time is dropped instead of caught up.
    c->countdown += kStep;
    if (c->countdown < 0) c->countdown = 0;
    // k divides the inertia term further down.
    if (k == 0) k = 1e-8f;
    c->ownerTag = ownerTag;
    ASSERT_AT(!c->boneIndices.empty(), kSrc, __LINE__);
    // Bone indices come from the model file: one past the part's transforms
    // skips the step.
    for (uint32_t bi : c->boneIndices) {
        if (bi >= count) {
            LogMsgA(LOG_LEVEL_ERROR, "Cloth step skipped: bone index %u of %u transforms.", bi, count);
            return;
        }
    }
    const GrTransMatrix& R = T[c->boneIndices[0]];
    CIGrCloth::Particles& lv = c->levels[c->active];
    bool restart = false;
    // Until the first step the states are in model space; R takes them to the space of the
    // simulation, and the rest lengths take on its scale.
    if (c->resetPending) {
        c->refCurrent = c->refPrevious = R;
        c->refScale = GrMatrixMaxScale(R);
        if (c->refScale != 1.0f) ScaleRestLengths(c, c->refScale);
        for (uint32_t i = 0; i < lv.count; ++i) lv.previous[i] = GrMatrixTransformPoint(R, lv.previous[i]);
        lv.current = lv.previous;
        c->resetPending = 0;
        restart = true;
    }
    const Vec3 d = Sub(Translation(R), Translation(c->refCurrent));
    // A jump of more than 40 units (1600 is 40 squared) counts as a teleport. The cloth is carried
    // along and stopped, since the constraints would otherwise drag it across the gap.
    if (Dot(d, d) > 1600.0f) {
        for (uint32_t i = 0; i < lv.count; ++i) lv.previous[i] = Add(lv.previous[i], d);
        lv.current = lv.previous;
        restart = true;
    }
    // After a restart both references are equal, so the output does not sweep the cloth through
    // the jump.
    c->refPrevious = restart ? R : c->refCurrent;
    c->refCurrent = R;
    const float s = GrMatrixMaxScale(R);
    if (std::fabs(s - c->refScale) > 1e-8f) {
        // The lengths already contain the old scale, so only the ratio is applied: going from 2 to
        // 3 multiplies by 1.5.
        ScaleRestLengths(c, s / c->refScale);
        c->refScale = s;
    }
    const Vec3 v = Sub(Translation(c->refCurrent), Translation(c->refPrevious));
    // The movement of the reference pushes the cloth the opposite way, less so for a larger k. A
    // move of 1 with k 0.5 gives an acceleration of 60, a shift of 60 / 900, about 0.07, in this
    // step.
    if (std::sqrt(Dot(v, v)) > 1e-8f && !restart) a = Sub(a, Scale(v, 1.0f / (kStep * k)));
    ASSERT_AT(c->boneIndices.size() >= c->pinned, kSrc, __LINE__);
    const Vec3 ah2 = Scale(a, kStep * kStep);
    for (uint32_t i = 0; i < lv.count; ++i) {
        const Vec3 cur = lv.current[i];
        // Verlet integration: the new position is the current one plus the last movement plus a *
        // h * h.
        lv.current[i] = Add(Sub(Scale(cur, 2), lv.previous[i]), ah2);
        lv.previous[i] = cur;
    }
    for (uint32_t i = 0; i < c->pinned; ++i)
        lv.pinnedTarget[i] = GrMatrixTransformPoint(T[c->boneIndices[i]], lv.pinnedRest[i]);
    // The matrices stay the same during the step, so they are fetched once, not in each pass. The
    // callback's result is dereferenced and must not be null.
    std::vector<GrTransMatrix> placed(c->colliders.size());
    for (size_t j = 0; j < c->colliders.size(); ++j) placed[j] = *bone(ctx, c->colliders[j].bone);
    // The pins come last in each pass, so the pinned particles end exactly on their bones whatever
    // constraints and colliders did to them.
    for (uint32_t it = 0; it < iterations; ++it) {
        for (const CIGrCloth::Constraint& kk : lv.constraints) Relax(lv.current, kk);
        for (size_t j = 0; j < c->colliders.size(); ++j) Collide(c, c->colliders[j], placed[j]);
        for (uint32_t i = 0; i < c->pinned; ++i) lv.current[i] = lv.pinnedTarget[i];
    }
    // Removes the velocity that the corrections above would otherwise leave behind after a
    // restart.
    if (restart) lv.previous = lv.current;
    BoundsAndNormals(c);
}

// Supplies GrClothStep with the matrices of the part and a lookup for the collider bones. The
// tests for disabled cloth and tiny dt come first to avoid fetching matrices for nothing.
void GrClothUpdate(HGrCloth h, uint32_t iterations, float dt, HGrModel model, uint32_t part, const Vec3& a, float k) {
    CIGrCloth* c = GrClothFromHandle(h);
    GrModel* m = GrModelFromHandle(model);
    ASSERT_AT(c && m, kSrc, __LINE__);
    if (!g_enabled) return;
    if (dt < 1e-8f && !c->resetPending) return;
    uint32_t count = 0;
    const GrTransMatrix* T = GrModelGetPartMatrices(m, part, &count);
    GrClothStep(
        c, iterations, dt, m->tag, T, count,
        [](void* ctx, uint32_t b) -> const GrTransMatrix* { return GrModelGetBoneMatrix(static_cast<GrModel*>(ctx), b); },
        m, a, k);
}

void CIGrCloth::OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount, uint16_t* dstIndices,
                               const GrTransMatrix* T, const void*, uint32_t* outWorld, uint32_t) {
    const Particles& lv = levels[active];
    const uint32_t D = lv.count;
    ASSERT_AT(dstFvf == format && indexCount == indices[active].size() && rest.size() >= D &&
                  normalsCurrent.size() == D && normalsPrevious.size() == D &&
                  vertexCount == D * (twoSided ? 2 : 1),
              kSrc, __LINE__);
    *outWorld = 1;
    // The share of the step already passed: a countdown of 1/30 gives 0, the previous state, 0.01
    // gives 0.7, and 0 gives the current state.
    const float t = 1.0f - countdown * 30.0f;
    GrTransMatrix Rt;
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 4; ++q) Rt.m[r][q] = refPrevious.m[r][q] + t * (refCurrent.m[r][q] - refPrevious.m[r][q]);
    Rt.flags = refPrevious.flags | refCurrent.flags;
    // Points are taken out of the blended reference frame and placed by the matrix of today's
    // T[0], so the cloth stays with its model in frames between two steps.
    GrMatrixInvert(&Rt);
    GrTransMatrix M;
    GrMatrixMultiply(&M, T[0], Rt);
    // The three arrays grow together, so testing one is enough. Being shared, they allow only one
    // cloth at a time to be written out.
    if (g_positions.size() < D) {
        g_skinned.resize(D);
        g_positions.resize(D);
        g_normals.resize(D);
    }
    // Pinned vertices are skinned from this frame's bones and not blended between steps, so they
    // stay fixed to the model's surface.
    for (uint32_t i = 0; i < pinned && i < D; ++i) {
        g_skinned[i] = GrMatrixTransformPoint(T[boneIndices[i]], rest[i]);
        g_positions[i] = g_skinned[i];
    }
    const bool blend = (flags & GR_CLOTH_BLEND) != 0;
    if (blend) ASSERT_AT(boneIndices.size() >= D && blendWeights.size() + pinned >= particleCounts[0], kSrc, __LINE__);
    for (uint32_t i = pinned; i < D; ++i) {
        const Vec3 s = GrMatrixTransformPoint(M, Lerp(lv.previous[i], lv.current[i], t));
        if (!blend) {
            g_positions[i] = s;
        } else {
            g_skinned[i] = GrMatrixTransformPoint(T[boneIndices[i]], rest[i]);
            // Weight 0 keeps the simulated position and weight 1 the skinned one. Weights are
            // stored from the first unpinned particle on.
            g_positions[i] = Add(s, Scale(Sub(g_skinned[i], s), blendWeights[i - pinned]));
        }
    }
    // Only level 0 blends its normals; level 1 uses those of the last step as they are.
    for (uint32_t i = 0; i < D; ++i)
        g_normals[i] = Rotate(M, active == 0 ? Lerp(normalsPrevious[i], normalsCurrent[i], t) : normalsCurrent[i]);
    uint8_t* out = static_cast<uint8_t*>(dst);
    // Level 1 consists of the first particles of level 0, so rest positions and texture
    // coordinates serve both levels.
    FindWriter(texSets, false)->write(out, g_positions.data(), g_normals.data(), uv.data(), D);
    // The back side follows directly after the D front vertices, where the indices added by
    // SetupLevel expect it.
    if (twoSided)
        FindWriter(texSets, true)->write(out + size_t(D) * vertexSize, g_positions.data(), g_normals.data(), uv.data(), D);
    memcpy(dstIndices, indices[active].data(), indices[active].size() * 2);
}
