/*
 * Simulates clouds of short-lived particles and writes them out as triangles or quads.
 * GrCloudCreate makes a cloud and the setters fill in its emitters, planes and lookup tables.
 * GrCloudUpdate moves the existing particles through Advance, then lets the enabled emitters add
 * new ones through Emit, which sends each newborn through Advance for the rest of the step. Both
 * widen one box that becomes the geometry's bounds. OutputVertices asserts the sizes given by
 * GetVertexCount and GetIndexCount, so no update may run between asking for them and drawing.
 * Colour and size tables share one rate and are indexed by age.
 */
#include "Engine/Gr/GrCloud.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr const char* kSrc = "GrCloud.cpp";
// 65536 / 4 gives 16384 quads, whose last vertex is number 65535, the largest a uint16_t index can
// hold.
constexpr uint32_t kMaxQuads = 65536 / 4;  // reach of 16-bit indices

// Points on a circle of radius 0.5 at steps of -22.5 degrees. Entries four apart are 90 degrees
// apart, so k, k+4, k+8 and k+12 (modulo 16) are the corners of a square; OutputVertices relies on
// this for flat quads.
struct RotationTable {
    Vec2 e[16];
    RotationTable() {
        for (int k = 0; k < 16; ++k) {
            const double a = -22.5 * k * 3.14159265358979323846 / 180.0;
            e[k] = {float(0.5 * std::cos(a)), float(0.5 * std::sin(a))};
        }
    }
};
const RotationTable kRotation;

Vec3 Scale(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Ranges from files: a maximum below the minimum is refused and logged.
GrRange RangeOf(float minimum, float maximum, const char* what) {
    // A range is held as minimum and span, not minimum and maximum: 2 .. 5 becomes {2, 3}.
    GrRange r;
    if (!GrRangeSet(&r, minimum, maximum)) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloud %s range %g .. %g refused: its maximum is below its minimum.", what,
                double(minimum), double(maximum));
        // The refused range collapses to its minimum with no span, so the emitter is still created
        // and a positive mass minimum stays positive.
        r = GrRange{minimum, 0};
    }
    return r;
}

// Returns false when the particle died (it was removed).
bool Advance(CIGrCloud* c, size_t i, float t, Vec3* lo, Vec3* hi) {
    // Removal copies the last particle into slot i and pops the end, so it is cheap but changes
    // the order. A caller looping over the particles must go from the end down, or the particle
    // moved into slot i would miss its step.
    CIGrCloud::Particle& p = c->particles[i];
    p.age += t;
    if (p.age > p.lifetime) {
        if (i + 1 != c->particles.size()) p = c->particles.back();
        c->particles.pop_back();
        return false;
    }
    // The state before the step is kept because the plane tests need both ends of the move, and
    // the hit point is interpolated between them.
    const Vec3 pOld = p.position;
    Vec3 vOld = p.velocity;
    // Drag acts against the velocity at the start of the step and is not divided by mass. The
    // position then moves with the mean of the old and new velocity: v = 10, a = -2 and t = 1 move
    // it by 9 and leave v = 8.
    const Vec3 a = Sub(p.acceleration, Scale(p.velocity, c->drag));
    const Vec3 dv = Scale(a, t);
    p.position = Add(p.position, Scale(Add(p.velocity, Scale(dv, 0.5f)), t));
    p.velocity = Add(p.velocity, dv);
    // Planes are handled in list order, and each tests the position left by the one before it
    // against the same pOld.
    for (const CIGrCloud::CollisionPlane& pl : c->planes) {
        // d0 and d1 are the signed heights above the plane after and before the step. Only a
        // particle that started in front and ended on or behind the plane is handled; one that was
        // already behind passes freely.
        const float d0 = Dot(pl.normal, p.position) + pl.d;
        if (d0 > 0) continue;
        const float d1 = Dot(pl.normal, pOld) + pl.d;
        if (d1 <= 0) continue;
        if (pl.type == GR_PLANE_KILL) {
            if (i + 1 != c->particles.size()) p = c->particles.back();
            c->particles.pop_back();
            return false;
        }
        // f is the part of the step done before the hit: heights of 3 before and -1 after give 3 /
        // 4 = 0.75. Since d1 > 0 and d0 <= 0 here, the divisor is positive.
        const float f = d1 / (d1 - d0);
        Vec3 pos = Add(Scale(p.position, f), Scale(pOld, 1 - f));
        Vec3 v = Add(Scale(p.velocity, f), Scale(vOld, 1 - f));
        const Vec3& n = pl.normal;
        if (Dot(n, Add(pos, v)) + pl.d > 0) {
            v = Sub(v, Scale(n, Dot(v, n)));
            vOld = Sub(vOld, Scale(n, Dot(vOld, n)));
            p.acceleration = Sub(p.acceleration, Scale(n, Dot(p.acceleration, n)));
        }
        switch (pl.type) {
            // Mirrors the velocity about the plane, which needs a normal of unit length. With n =
            // (0, 1, 0), v = (1, -2, 0) becomes (1, 2, 0), and a coefficient of 0.25 below then
            // leaves (0.75, 1.5, 0).
            case GR_PLANE_BOUNCE:
                v = Sub(v, Scale(n, 2 * Dot(v, n)));
                vOld = Sub(vOld, Scale(n, 2 * Dot(vOld, n)));
                break;
            case GR_PLANE_SLOW:
                break;
            // Clearing the acceleration as well as the velocity keeps the particle at the hit
            // point until its lifetime ends, as neither gravity nor drag can move it again. The
            // continue skips the loss of speed and the leftover motion below.
            case GR_PLANE_STOP:
                p.acceleration = v = vOld = Vec3{0, 0, 0};
                p.position = pos;
                p.velocity = v;
                continue;
            default:
                ASSERT_AT(!"plane type", kSrc, __LINE__);
        }
        v = Sub(v, Scale(v, pl.coefficient));
        vOld = Sub(vOld, Scale(vOld, pl.coefficient));
        // The rest of the step is travelled from the hit point with the new velocity; with f =
        // 0.75 that is a quarter of t.
        pos = Add(pos, Scale(v, (1 - f) * t));
        p.position = pos;
        p.velocity = v;
    }
    *lo = {std::min(lo->x, p.position.x), std::min(lo->y, p.position.y), std::min(lo->z, p.position.z)};
    *hi = {std::max(hi->x, p.position.x), std::max(hi->y, p.position.y), std::max(hi->z, p.position.z)};
    return true;
}

// ConvertFvf writes straight into an array of these for format 5, so the field order and the lack
// of padding matter.
struct PosNormal {
    Vec3 p, n;
};

void Emit(CIGrCloud* c, CIGrCloud::Emitter& e, float dt, Vec3* lo, Vec3* hi) {
    // Nothing is due yet. previousPosition is left alone, so the next path starts where the last
    // emitting update ended.
    if (e.accumulator + dt < e.interval) {
        e.accumulator += dt;
        return;
    }
    const Vec3 T = {e.transform.m[0][3], e.transform.m[1][3], e.transform.m[2][3]};
    const Vec3 V = Scale(Sub(T, e.previousPosition), 1.0f / dt);
    // Path of the emitter over this update as a cubic Hermite curve: H(0) is the previous position
    // and H(1) the current one, with the velocities times dt as tangents. Newborns are spread
    // along a smooth curve instead of clumping at the emitter's current place.
    const Vec3 P0 = e.previousPosition, m0 = Scale(e.previousVelocity, dt), m1 = Scale(V, dt);
    auto H = [&](float s) {
        const float s2 = s * s, s3 = s2 * s;
        return Add(Add(Scale(P0, 2 * s3 - 3 * s2 + 1), Scale(m0, s3 - 2 * s2 + s)),
                   Add(Scale(T, -2 * s3 + 3 * s2), Scale(m1, s3 - s2)));
    };
    // Derivative of H with respect to s, not to time; the inherit term divides it by dt to get a
    // velocity.
    auto Hd = [&](float s) {
        const float s2 = s * s;
        return Add(Add(Scale(P0, 6 * s2 - 6 * s), Scale(m0, 3 * s2 - 4 * s + 1)),
                   Add(Scale(T, -6 * s2 + 6 * s), Scale(m1, 3 * s2 - 2 * s)));
    };
    // The vertices are converted once per call, not once per particle. If there is no usable
    // geometry the list stays empty, and a surface emitter then places its particles on the path
    // itself.
    std::vector<PosNormal> surface;
    if (e.type == GR_EMIT_SURFACE && e.model && !e.parts.empty()) {
        const uint32_t k = GrRand() % uint32_t(e.parts.size());
        auto* g = dynamic_cast<GrGeoset*>(GrModelGetPartGeometry(e.model, k));
        if (g && g->vertexData && g->vertexCount) {
            uint32_t count = 0;
            const GrTransMatrix* palette = GrModelGetPartMatrices(e.model, k, &count);
            surface.resize(g->vertexCount);
            ConvertFvf(surface.data(), 0, 5, g->vertexData->bytes, g->vertexData->fvf, g->vertexCount, palette,
                       true);
        }
    }
    e.accumulator += dt;
    // After a long dt the oldest births would already be past lifetimeMax, so whole intervals are
    // dropped until about lifetimeMax is left. With interval 0.1, lifetimeMax 2 and an accumulator
    // of 5, 30 intervals go, and about 20 particles are made instead of 50.
    if (e.accumulator > c->lifetimeMax)
        e.accumulator -= float(MathRoundToUnsigned((e.accumulator - c->lifetimeMax) / e.interval)) * e.interval;
    const Vec3 r0 = {e.transform.m[0][0], e.transform.m[0][1], e.transform.m[0][2]};
    const Vec3 r1 = {e.transform.m[1][0], e.transform.m[1][1], e.transform.m[1][2]};
    // After the subtraction the accumulator is the time between this birth and the end of the
    // update. With dt 0.1, interval 0.04 and an empty accumulator, the births fall at s = 0.4 and
    // 0.8, with ages 0.06 and 0.02, and 0.02 is carried over.
    while (e.accumulator >= e.interval) {
        e.accumulator -= e.interval;
        const float s = (dt - e.accumulator) / dt;
        Vec3 pos = H(s), o = {0, 0, 0};
        switch (e.type) {
            case GR_EMIT_DISC: {
                const float th = GrRandUnit() * 6.2831855f;
                const float r = GrRangeDraw(e.shape);
                o = Add(Scale(r0, std::cos(th) * r), Scale(r1, std::sin(th) * r));
                break;
            }
            case GR_EMIT_LINE:
                o = Scale(r0, GrRangeDraw(e.shape));
                break;
            case GR_EMIT_SURFACE:
                if (!surface.empty()) {
                    const PosNormal& v = surface[GrRand() % surface.size()];
                    // The vertex replaces the point on the path, so the emitter's own movement
                    // does not shift these particles.
                    pos = v.p;
                    o = GrRandomVectorAbove({e.shape.minimum, e.shape.span}, v.n);
                }
                break;
            case GR_EMIT_RECTANGLE: {
                // Two factors from -1 to 1. The range's maximum is the half extent along r0 and
                // its minimum the half extent along r1: a shape of 2 .. 5 reaches 5 one way and 2
                // the other.
                const float e1 = (GrRandUnit() - 0.5f) * 2, e2 = (GrRandUnit() - 0.5f) * 2;
                o = Add(Scale(r0, (e.shape.minimum + e.shape.span) * e1), Scale(r1, e.shape.minimum * e2));
                break;
            }
            case GR_EMIT_BALL:
                o = GrRandomVector({e.shape.minimum, e.shape.span});
                break;
            default:
                ASSERT_AT(!"emitter type", kSrc, __LINE__);
        }
        // An unset shape leaves the position alone, but o still feeds the radial velocity below.
        if (GrRangeIsSet(e.shape)) pos = Add(pos, o);
        CIGrCloud::Particle p{};
        p.position = pos;
        p.velocity = e.baseVelocity;
        if (GrRangeIsSet(e.inherit)) p.velocity = Add(p.velocity, Scale(Hd(s), GrRangeDraw(e.inherit) / dt));
        // The offset is not normalised, so a particle born farther from the centre leaves faster.
        if (GrRangeIsSet(e.radial)) p.velocity = Add(p.velocity, Scale(o, GrRangeDraw(e.radial)));
        if (GrRangeIsSet(e.random))
            p.velocity = Add(p.velocity, GrRandomVector({e.random.minimum, e.random.span}));
        // GrCloudAddEmitter refuses a minimum mass that is not above zero, which keeps the
        // division valid. Force is divided by mass, gravity is not.
        const float m = GrRangeDraw(e.mass);
        p.reciprocalMass = 1.0f / m;
        p.age = 0;
        p.lifetime = GrRangeDraw(c->lifetime);
        p.acceleration = Add(Scale(c->force, 1.0f / m), c->gravity);
        p.variant = GrRand() & 15;
        c->particles.push_back(p);
        // Ages and moves the newborn up to the end of the update, planes included. It is the last
        // element, so if it dies at once it is simply popped. GrCloudUpdate advances the older
        // particles before emitting, so a newborn is not stepped twice.
        Advance(c, c->particles.size() - 1, e.accumulator, lo, hi);
    }
    e.previousPosition = T;
    e.previousVelocity = V;
}

// About 60 entries per second of life, at most 256, and the rate that turns an age into an index.
// A lifetimeMax of 2 gives 121 entries at 60 per second; 10 gives 256 entries at 25.5. Below a
// sixtieth of a second there is one entry and the rate is 0.
void TableLength(const CIGrCloud* c, uint32_t* n, float* rate) {
    const float L = c->lifetimeMax;
    *n = std::min<uint32_t>(256, uint32_t(std::floor(60.0f * L)) + 1);
    *rate = *n > 1 ? float(*n - 1) / L : 0.0f;
}

}  // namespace

// Quads are indexed and so stop at kMaxQuads; triangles take three vertices per particle without
// indices and have no such limit.
uint32_t CIGrCloud::GetVertexCount() {
    return (flags & GR_CLOUD_QUADS) ? 4 * std::min<uint32_t>(uint32_t(particles.size()), kMaxQuads)
                                    : 3 * uint32_t(particles.size());
}

uint32_t CIGrCloud::GetIndexCount() {
    return (flags & GR_CLOUD_QUADS) ? 6 * std::min<uint32_t>(uint32_t(particles.size()), kMaxQuads) : 0;
}

// The cloud owns one reference on each emitter's model and on the dynaset, and owns the frame
// table outright.
CIGrCloud::~CIGrCloud() {
    for (Emitter& e : emitters)
        if (e.model) HandleObjectRelease(static_cast<HandleObject*>(e.model));
    if (dynaset) HandleObjectRelease(dynaset);
    delete frames;
}

CIGrCloud* GrCloudFromHandle(HGrCloud h) {
    auto* c = dynamic_cast<CIGrCloud*>(GrIdFromHandle<CIGrGeometry>(GR_ID_DYNAMIC, h));
    ASSERT_AT(c, kSrc, __LINE__);
    return c;
}

HGrCloud GrCloudCreate(uint32_t transform, const Vec3& force, float particleSize, const Vec3& gravity, float drag,
                       float lifetimeMin, float lifetimeMax, float dynasetFraction, HGrDynaset dynaset,
                       uint32_t flags) {
    ASSERT_AT(PropIsInteractive(), kSrc, __LINE__);
    // The lifetime tests are written as negated comparisons so that a NaN is refused too. A
    // positive lifetimeMax also keeps the division in TableLength valid.
    if (!(lifetimeMin > 0) || (!dynaset && dynasetFraction != 0) || !(lifetimeMax >= lifetimeMin)) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloud refused: lifetime %g .. %g, dynaset fraction %g without a dynaset %d.",
                double(lifetimeMin), double(lifetimeMax), double(dynasetFraction), dynaset ? 0 : 1);
        return nullptr;
    }
    auto* c = new CIGrCloud(transform);
    c->force = force;
    c->particleSize = particleSize;
    c->gravity = gravity;
    c->drag = drag;
    GrRangeSet(&c->lifetime, lifetimeMin, lifetimeMax);
    c->lifetimeMax = lifetimeMax;
    c->dynasetFraction = dynasetFraction;
    if (dynaset) {
        c->dynaset = GrDynasetFromHandle(dynaset);
        HandleObjectAddRef(c->dynaset);
    }
    // The flat case is drawn inside the quad branch of OutputVertices, so flat without quads would
    // have no effect.
    c->flags = (flags & GR_CLOUD_FLAT) ? flags | GR_CLOUD_QUADS : flags;
    return HandleCreate(c, "HGrCloud", GR_KEY_GEOMETRY);
}

int32_t GrCloudAddEmitter(HGrCloud h, uint32_t type, float interval, float shapeMin, float shapeMax,
                          const Vec3& baseVelocity, float inheritMin, float inheritMax, float radialMin,
                          float radialMax, float randomMin, float randomMax, float massMin, float massMax) {
    if (!h || !(interval > 0) || !(massMin > 0)) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloud emitter refused: interval %g, mass %g.", double(interval), double(massMin));
        return -1;
    }
    CIGrCloud* c = GrCloudFromHandle(h);
    if (type > GR_EMIT_BALL) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloud emitter type %u refused.", type);
        return -1;
    }
    CIGrCloud::Emitter e{};
    e.type = type;
    e.interval = interval;
    // Starting with a full interval makes the first particle due at once: in the first update it
    // is born at s = 0, the start of the path.
    e.accumulator = interval;
    e.shape = RangeOf(shapeMin, shapeMax, "shape");
    e.baseVelocity = baseVelocity;
    e.inherit = RangeOf(inheritMin, inheritMax, "inherit");
    e.radial = RangeOf(radialMin, radialMax, "radial");
    e.random = RangeOf(randomMin, randomMax, "random");
    e.mass = RangeOf(massMin, massMax, "mass");
    GrMatrixIdentity(&e.transform);
    c->emitters.push_back(std::move(e));
    // Room for the particles this emitter can keep alive at once, up to 128: lifetimeMax 2 and
    // interval 0.5 give 5. It only saves reallocations, as the array may still grow beyond it.
    const uint32_t more = std::min<uint32_t>(128, uint32_t(std::floor(c->lifetimeMax / interval)) + 1);
    c->particles.reserve(c->particles.size() + more);
    return int32_t(c->emitters.size() - 1);
}

void GrCloudSetColorKeys(HGrCloud h, uint32_t count, const float* times, const uint32_t* colors) {
    CIGrCloud* c = GrCloudFromHandle(h);
    if (!count || !times || !colors) {
        ASSERT_AT(!"colour keys", kSrc, __LINE__);
        return;
    }
    // With a size table present, one colour fills a table of the same length and tableRate stays,
    // because the sizes still need it.
    if (count == 1 && !c->sizes.empty()) {
        c->colors.assign(c->sizes.size(), colors[0]);
        return;
    }
    uint32_t table[256], n;
    float rate;
    GrColorKeysBuild(count, times, colors, c->lifetimeMax, 256, table, &n, &rate);
    c->colors.assign(table, table + n);
    // A rate of 0 sends every age to entry 0, which is enough for a single colour.
    if (count == 1) c->tableRate = 0;
    else c->tableRate = rate;
}

void GrCloudSetSizeKeys(HGrCloud h, uint32_t count, const float* times, const float* sizes) {
    CIGrCloud* c = GrCloudFromHandle(h);
    if (!count || !times || !sizes) {
        ASSERT_AT(!"size keys", kSrc, __LINE__);
        return;
    }
    // An empty size table means that every particle uses particleSize.
    if (count == 1) {
        c->sizes.clear();
        c->particleSize = sizes[0];
        return;
    }
    uint32_t n;
    float rate;
    TableLength(c, &n, &rate);
    c->sizes.resize(n);
    // Samples the keys at even steps of age. Times must ascend; ages outside the keys take the
    // first or last size.
    for (uint32_t j = 0; j < n; ++j) {
        const float age = n > 1 ? float(j) / rate : 0.0f;
        float v;
        if (age <= times[0]) v = sizes[0];
        else if (age >= times[count - 1]) v = sizes[count - 1];
        else {
            // Finds the last key not later than age. The branch above ensures age is before the
            // final key, so k + 1 is a valid index. Times 0, 1, 3 with sizes 2, 4, 8 at age 2 stop
            // at k = 1 and give 4 + 4 * 0.5 = 6.
            uint32_t k = 0;
            while (k + 1 < count && !(age < times[k + 1])) ++k;
            const float span = times[k + 1] - times[k];
            v = sizes[k] + (sizes[k + 1] - sizes[k]) * (span > 0 ? (age - times[k]) / span : 1.0f);
        }
        c->sizes[j] = v;
    }
    // Both tables are read with the same index and rate, so a colour table of another length is
    // replaced by its first colour throughout. This needs at least one colour to be present.
    if (c->colors.size() != n) c->colors.assign(n, c->colors[0]);
    c->tableRate = rate;
    // With a size table, particleSize only serves as the margin of the bounds, so it must be the
    // largest size.
    c->particleSize = *std::max_element(sizes, sizes + count);
}

void GrCloudSetTextureFrames(HGrCloud h, uint32_t a, uint32_t b, uint32_t first, uint32_t m, float rate) {
    CIGrCloud* c = GrCloudFromHandle(h);
    if (!a || !b || !m) {
        LogMsgA(LOG_LEVEL_ERROR, "Cloud texture frames %u x %u, %u frames refused.", a, b, m);
        return;
    }
    delete c->frames;
    c->frames = new CIGrCloud::Frames{a, b, first, m, rate, std::vector<float>(size_t(m) * 8)};
    // Entry i holds the corners of cell first + i in a grid of a columns and b rows, counted along
    // the rows. With a = 4 and b = 2, cell 5 is column 1 of row 1: 0.25 .. 0.5 across and 0.5 .. 1
    // down. The corner order must match the quad corners in OutputVertices.
    for (uint32_t i = 0; i < m; ++i) {
        const uint32_t q = first + i;
        const float left = float(q % a) / float(a), top = float(q / a) / float(b);
        const float right = left + 1.0f / float(a), bottom = top + 1.0f / float(b);
        const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
        memcpy(&c->frames->corners[size_t(i) * 8], corners, sizeof corners);
    }
    // Only the quad branch reads the frame table.
    c->flags |= GR_CLOUD_QUADS;
}

void GrCloudSetPlanes(HGrCloud h, uint32_t count, const float (*planes)[4], const uint32_t* types,
                      const float* coefficients) {
    CIGrCloud* c = GrCloudFromHandle(h);
    c->planes.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // Refusing unknown types here keeps them from the default case in Advance. A refused plane
        // is left out, so fewer than count may be stored.
        if (types[i] > GR_PLANE_KILL) {
            LogMsgA(LOG_LEVEL_ERROR, "Cloud collision plane type %u refused.", types[i]);
            continue;
        }
        c->planes.push_back({{planes[i][0], planes[i][1], planes[i][2]}, planes[i][3], types[i], coefficients[i]});
    }
}

void GrCloudSetEmitterTransform(HGrCloud h, uint32_t index) {
    CIGrCloud* c = GrCloudFromHandle(h);
    if (index >= c->emitters.size()) return;
    CIGrCloud::Emitter& e = c->emitters[index];
    e.transform = *GrTransGetTop(GR_STACK_MODEL);
    // Until the first update the emitter has no past, so its path starts where it is placed
    // instead of sweeping in from its initial position.
    if (!c->updated) e.previousPosition = {e.transform.m[0][3], e.transform.m[1][3], e.transform.m[2][3]};
}

void GrCloudSetEmitterModel(HGrCloud h, uint32_t index, HGrModel model, uint32_t count, const uint32_t* parts) {
    CIGrCloud* c = GrCloudFromHandle(h);
    // This value is the -1 of a failed GrCloudAddEmitter turned unsigned.
    ASSERT_AT(index != 0xFFFFFFFFu, kSrc, __LINE__);
    if (index >= c->emitters.size()) return;
    GrModel* m = nullptr;
    if (model) {
        m = GrModelFromHandle(model);
        ASSERT_AT(m && count && parts, kSrc, __LINE__);
        // The new reference is taken before the old one is dropped, so setting the same model
        // again cannot free it in between.
        HandleObjectAddRef(static_cast<HandleObject*>(m));
    }
    CIGrCloud::Emitter& e = c->emitters[index];
    if (e.model) HandleObjectRelease(static_cast<HandleObject*>(e.model));
    e.model = m;
    e.parts.assign(parts ? parts : static_cast<const uint32_t*>(nullptr), parts ? parts + count : nullptr);
}

bool GrCloudUpdate(HGrCloud h, const Vec3&, float dt, uint32_t count, const uint32_t* enable) {
    CIGrCloud* c = GrCloudFromHandle(h);
    c->updated = 1;
    // Emit divides by dt, so a zero step must end here.
    if (dt == 0) return !c->particles.empty();
    Vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    if (!c->particles.empty()) lo = hi = c->particles.front().position;
    // Runs from the end down because Advance fills a removed slot with the last particle, which
    // has then already been moved.
    for (size_t i = c->particles.size(); i-- > 0;) Advance(c, i, dt, &lo, &hi);
    // Emitters at or beyond count are left idle. A disabled emitter gathers no time either, so it
    // does not release a backlog when enabled again.
    for (int32_t j = int32_t(std::min<size_t>(count, c->emitters.size())) - 1; j >= 0; --j)
        if (enable[j]) Emit(c, c->emitters[size_t(j)], dt, &lo, &hi);
    const float b[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    bool inside = true;
    // With no particles the box is still infinite and fails this test, as does a NaN, and the
    // bounds are cleared instead of set.
    for (float v : b) inside = inside && std::fabs(v) < 1000000.0f;
    if (inside) {
        // The farthest corner drawn is the triangle's top at 1.5 sizes from the centre; quad
        // corners reach about 0.71.
        const float g = 1.5f * c->particleSize;
        const float mn[3] = {lo.x - g, lo.y - g, lo.z - g}, mx[3] = {hi.x + g, hi.y + g, hi.z + g};
        GrGeometrySetBounds(c, mn, mx);
    } else {
        GrGeometryClearBounds(c);
    }
    return !c->particles.empty();
}

// Ends emission but leaves the living particles. Returns the longest remaining life, which is how
// long updates must go on for the cloud to empty by age; 0 means nothing is left.
float GrCloudStop(HGrCloud h) {
    CIGrCloud* c = GrCloudFromHandle(h);
    for (CIGrCloud::Emitter& e : c->emitters)
        if (e.model) HandleObjectRelease(static_cast<HandleObject*>(e.model));
    // Also keeps the destructor from releasing the same models a second time.
    c->emitters.clear();
    float left = 0;
    for (const CIGrCloud::Particle& p : c->particles) left = std::max(left, p.lifetime - p.age);
    return left;
}

void CIGrCloud::OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount, uint16_t* dstIndices,
                               const GrTransMatrix* T, const void* viewData, uint32_t* outWorld,
                               uint32_t materialFlags) {
    ASSERT_AT(dstFvf == 0x109 && vertexCount == GetVertexCount() && indexCount == GetIndexCount(), kSrc, __LINE__);
    *outWorld = 1;
    const GrTransMatrix& V = *static_cast<const GrTransMatrix*>(viewData);
    const GrTransMatrix& M = T[0];
    // Length of the first row of M, taken as the scale for all axes, so particle sizes assume a
    // uniform scale.
    const float sigma = std::sqrt(M.m[0][0] * M.m[0][0] + M.m[0][1] * M.m[0][1] + M.m[0][2] * M.m[0][2]);
    // Sorts by falling depth along the view's z axis. The translation is left out since it adds
    // the same amount to every particle. The cloud's own array is reordered, so particle indices
    // do not stay the same between calls.
    if ((materialFlags & 0xE0000) && particles.size() >= 2) {
        GrTransMatrix VM;
        GrMatrixMultiply(&VM, V, M);
        const Vec3 z = {VM.m[2][0], VM.m[2][1], VM.m[2][2]};
        std::sort(particles.begin(), particles.end(),
                  [&](const Particle& a, const Particle& b) { return Dot(z, a.position) > Dot(z, b.position); });
    }
    struct Out {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Out) == 24, "format 0x109");
    Out* o = static_cast<Out*>(dst);
    auto lookup = [&](const Particle& p, uint32_t* color, float* size) {
        // The cap comes before the conversion so that a huge product still fits an integer; the
        // next line then limits the index to the last entry. The colour table must not be empty,
        // or its size minus one would wrap.
        uint32_t idx = MathRoundToUnsigned(std::min(p.age * tableRate, 4000000.0f));
        idx = std::min<uint32_t>(idx, uint32_t(colors.size()) - 1);
        *color = colors[idx];
        // Halves all four bytes at once; the mask clears the bit each byte receives from its
        // neighbour: 0xFF804020 becomes 0x7F402010.
        if (materialFlags & 0x2000) *color = (*color >> 1) & 0x7F7F7F7Fu;
        *size = sizes.empty() ? particleSize : sizes[std::min<size_t>(idx, sizes.size() - 1)];
    };
    if (flags & GR_CLOUD_QUADS) {
        Vec3 fixed[4];
        if (!(flags & GR_CLOUD_FLAT)) {
            const Vec3 q[4] = {{-sigma / 2, sigma / 2, 0}, {sigma / 2, sigma / 2, 0}, {sigma / 2, -sigma / 2, 0},
                               {-sigma / 2, -sigma / 2, 0}};
            // The corners are given in view space and taken back through the view's inverse so
            // that the quads face the viewer. They are the same for every particle, so they are
            // worked out once.
            for (int j = 0; j < 4; ++j) fixed[j] = GrMatrixInverseTransformVector(V, q[j]);
        }
        static const float kPlain[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        uint16_t* ix = dstIndices;
        const size_t drawn = std::min<size_t>(particles.size(), kMaxQuads);
        for (size_t i = 0; i < drawn; ++i) {
            const Particle& p = particles[i];
            uint32_t color;
            float size;
            lookup(p, &color, &size);
            Vec3 corner[4];
            if (flags & GR_CLOUD_FLAT) {
                const uint32_t m = p.variant;
                // Four table entries 90 degrees apart, turned by the particle's variant: 14 gives
                // 14, 2, 6 and 10. These quads lie in the plane z = 0 and do not turn to the
                // viewer.
                const uint32_t k[4] = {m, (m + 4) % 16, (m + 8) % 16, (m + 12) % 16};
                for (int j = 0; j < 4; ++j) corner[j] = {sigma * kRotation.e[k[j]].x, sigma * kRotation.e[k[j]].y, 0};
            } else {
                std::copy(fixed, fixed + 4, corner);
            }
            const float* uv = kPlain;
            if (frames) {
                const uint32_t f = (MathRoundToUnsigned(std::min(frames->rate * p.age, 4000000.0f)) + frames->first) %
                                   frames->count;
                uv = &frames->corners[size_t(f) * 8];
            }
            const Vec3 c = GrMatrixTransformPoint(M, p.position);
            for (int j = 0; j < 4; ++j) {
                const Vec3 v = Add(c, Scale(corner[j], size));
                *o++ = Out{v.x, v.y, v.z, color, uv[2 * j], uv[2 * j + 1]};
            }
            const uint16_t b = uint16_t(4 * i);
            // Two triangles, 0-1-3 and 3-1-2, which share the diagonal from corner 1 to corner 3.
            for (uint16_t d : {0, 1, 3, 3, 1, 2}) *ix++ = uint16_t(b + d);
        }
    } else {
        // Without a size table the common size is built into the corners; with one, each
        // particle's size is applied in the loop instead.
        const float t = sizes.empty() ? sigma * particleSize : sigma;
        const Vec3 q[3] = {{0, 1.5f * t, 0}, {t, -0.5f * t, 0}, {-t, -0.5f * t, 0}};
        Vec3 corner[3];
        for (int j = 0; j < 3; ++j) corner[j] = GrMatrixInverseTransformVector(V, q[j]);
        // The coordinates run past 0 .. 1 so that the unit square of the texture covers exactly
        // half a size each way from the centre, the same area as an upright quad. That square just
        // fits inside the triangle.
        static const float kUv[6] = {0.5f, -1, 1.5f, 1, -0.5f, 1};
        for (const Particle& p : particles) {
            uint32_t color;
            float size;
            lookup(p, &color, &size);
            const float k = sizes.empty() ? 1.0f : size;
            const Vec3 c = GrMatrixTransformPoint(M, p.position);
            for (int j = 0; j < 3; ++j) {
                const Vec3 v = Add(c, Scale(corner[j], k));
                *o++ = Out{v.x, v.y, v.z, color, kUv[2 * j], kUv[2 * j + 1]};
            }
        }
    }
}
