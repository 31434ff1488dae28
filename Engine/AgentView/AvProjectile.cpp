/*
 * Launches models on timed arcs, moves and draws them, and retires them when their time is up. A
 * launch checks its input, samples the ground below the path and bends the arc until it passes
 * over that ground. The update then derives position and direction from the elapsed time alone, so
 * frame length does not change the path. Records move between an active list and a free list, and
 * the two arc functions share one scratch profile.
 */
#include "Engine/AgentView/AvStreak.h"
#include "Engine/AgentView/AvProjectile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"

struct AvProjectile {
    HModel   model = nullptr;
    Vec3     start{0, 0, 0}, end{0, 0, 0};
    float    duration = 0.0f;
    AvProjectileArc arc{};
    uint32_t flags = 0;
    float    elapsed = 0.0f;
    uint32_t streak = 0;
};

namespace {

constexpr float kCurve = 720.0f, kCurveLimit = 7200.0f, kSpeedLimit = 5000.0f;

// g_active stays in launch order, which AvProjectileGetFlight relies on for its index; g_free
// holds ended records whose models are already closed.
std::vector<AvProjectile*> g_active, g_free;
Array<Vec3>                g_profile{64};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The test is written so that a length that is not a number also counts as zero. In both cases the
// vector comes back unchanged.
Vec3 Normalised(const Vec3& v, bool* zero) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    *zero = !(l > 0.0f);
    return *zero ? v : Vec3{v.x / l, v.y / l, v.z / l};
}

void LogZero(const Vec3& v) {
    LogMsgA(LOG_LEVEL_ERROR, "Projectile forward: (%g,%g,%g)", double(v.x), double(v.y), double(v.z));
}

void PlayFlight(HModel m) {
    uint32_t ids[64];
    // The buffer holds 64 ids, so the returned count is capped before the loop reads them. A model
    // without the wanted sequence simply plays none.
    const uint32_t n = std::min<uint32_t>(ModelGetSequenceIds(m, ids, 64), 64);
    for (uint32_t i = 0; i < n; ++i)
        if (ids[i] == 0xF60D3909u) return ModelPlaySequence(m, i, 6);
}

// Keeps the record for reuse. It must not be in g_active at this point, or the next update would
// move a closed model.
void Release(AvProjectile* p) {
    ModelClose(p->model);
    p->model = nullptr;
    g_free.push_back(p);
}

}  // namespace

bool AvProjectileComputeArc(const Vec3& start, const Vec3& end, float T, AvProjectileArc* out) {
    if (start.x == end.x && start.y == end.y && start.z == end.z) return false;
    ArrayTruncate(&g_profile, 0);
    // Without terrain the map answers a flat line and reports it as not
    // found; the line is still the ground to clear (open ground).
    MapQueryTerrainLine({start.x, start.y}, {end.x, end.y}, &g_profile);
    return AvProjectileArcFromProfile(start, end, T, g_profile.data, g_profile.count, out);
}

bool AvProjectileArcFromProfile(const Vec3& start, const Vec3& end, float T, const Vec3* points, uint32_t count,
                                AvProjectileArc* out) {
    if (count == 0) return false;
    // When the caller passes the scratch profile itself, truncating it would discard the input.
    // Any other profile is copied, since the next loop rewrites the points in place.
    if (points != g_profile.data) {
        ArrayTruncate(&g_profile, 0);
        for (uint32_t i = 0; i < count; ++i) ArrayAdd(&g_profile, points[i]);
    }
    // Turns each map point into a side view of the flight: x is the horizontal distance from the
    // start, z the height relative to it.
    for (uint32_t i = 0; i < g_profile.count; ++i) {
        Vec3& p = g_profile.data[i];
        const float dx = p.x - start.x, dy = p.y - start.y;
        p = {std::sqrt(dx * dx + dy * dy), 0.0f, p.z - start.z};
    }
    Vec3& last = g_profile.data[g_profile.count - 1];
    // Smaller z is higher, so the arc ends at the end point or at the ground there, whichever is
    // higher.
    last.z = std::min(end.z - start.z, last.z);
    const float s = last.x / T;
    if (!(s != 0.0f) || !std::isfinite(s)) return false;
    const float H = last.z;
    float       a = kCurve;
    // With height a*t^2 + vz*t, this start speed makes the arc reach H at exactly T, whatever the
    // curve is. It must be recomputed each time the curve changes.
    float       vz = H / T - kCurve * T;
    if (T > 0.25f) {
        for (uint32_t i = 1; i + 1 < g_profile.count; ++i) {
            const float x = g_profile.data[i].x, h = g_profile.data[i].z;
            const float t = x / s;
            // A larger z is lower, so the arc is under the ground here only when its height value
            // exceeds h.
            if (!(t * (a * t + vz) > h)) continue;
            const float divisor = T * x * (x - s * T);
            // Solves for the curve through both this ground point and the end. With T 2, s 500 and
            // H 0, the first arc is at -720 halfway; ground at -800 there gives a = 800 and vz =
            // -1600, which passes exactly through -800.
            if (divisor != 0.0f) a = s * (h * s * T - H * x) / divisor;
            a = std::min(a, kCurveLimit);
            vz = H / T - a * T;
        }
    }
    const float angle = std::atan2(end.y - start.y, end.x - start.x);
    out->velocity = {s * std::cos(angle), s * std::sin(angle), vz};
    // The speed limit also bounds long flights: over level ground with the starting curve, T = 6
    // gives -4320 and passes, while T = 7 gives -5040 and is refused.
    out->curve = a;
    return !(out->velocity.x == 0.0f && out->velocity.y == 0.0f) && std::fabs(a) <= kCurveLimit &&
           std::fabs(vz) <= kSpeedLimit;
}

Vec3 AvProjectileArcPosition(const Vec3& s, const AvProjectileArc& arc, float t) {
    return {s.x + arc.velocity.x * t, s.y + arc.velocity.y * t, s.z + arc.velocity.z * t + arc.curve * t * t};
}

AvProjectile* AvProjectileLaunch(const char16_t* file, const Vec3& start, const Vec3& end, float T, uint32_t flags) {
    if (!(T > 0.0f) || !std::isfinite(T)) return nullptr;
    // An infinite x stands for a missing position and is refused without a log line; other bad
    // coordinates are logged below.
    if (std::isinf(start.x) || std::isinf(end.x)) return nullptr;  // no position
    if (!Finite(start) || !Finite(end)) {
        // Positions come from the server; one that is not a number would
        // make a direction that is not a number at every frame.
        LogMsgA(LOG_LEVEL_ERROR, "Projectile refused: start (%g,%g,%g) end (%g,%g,%g)", double(start.x),
                double(start.y), double(start.z), double(end.x), double(end.y), double(end.z));
        return nullptr;
    }
    if (!file || !*file || !ModelPreload(file)) return nullptr;
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 5000.0f || d < 12.0f) return nullptr;
    AvProjectile* p;
    if (!g_free.empty()) {
        p = g_free.back();
        g_free.pop_back();
    } else {
        p = new AvProjectile;
    }
    *p = AvProjectile{};
    p->model = ModelCreate(file, start, 2);
    p->start = start;
    p->end = end;
    p->duration = T;
    p->flags = flags;
    // The arc is computed after the model is made, so a refusal has to close that model again. The
    // record has not entered g_active yet.
    if (!AvProjectileComputeArc(start, end, T, &p->arc)) {
        Release(p);
        return nullptr;
    }
    PlayFlight(p->model);
    g_active.push_back(p);
    return p;
}

// Takes effect only if set before the projectile's first step, because the update reads the kind
// just then.
void AvProjectileSetStreak(AvProjectile* p, uint32_t kind) {
    if (!p) return;
    if (kind >= 12) {
        LogMsgA(LOG_LEVEL_ERROR, "Projectile streak kind %u refused", kind);
        return;
    }
    p->streak = kind;
}

void AvProjectileUpdate(Array<HandleRecord*>* list, float dt) {
    for (size_t i = 0; i < g_active.size();) {
        AvProjectile* p = g_active[i];
        const bool    first = p->elapsed == 0.0f;
        p->elapsed += dt;
        const float T = p->duration;
        if (p->elapsed <= T) {
            const float t = p->elapsed;
            const Vec3  at = AvProjectileArcPosition(p->start, p->arc, t);
            // The direction is the derivative of the arc, hence the 2 * curve * t in the vertical
            // part.
            Vec3        f{p->arc.velocity.x, p->arc.velocity.y, 2.0f * p->arc.curve * t + p->arc.velocity.z};
            bool        zero;
            f = Normalised(f, &zero);
            if (p->flags & 1) f = {-f.x, -f.y, -f.z};
            if (!Finite(f) || !Finite(at)) {
                LogMsgA(LOG_LEVEL_ERROR, "Projectile ended: direction (%g,%g,%g)", double(f.x), double(f.y),
                        double(f.z));
                // The next projectile slides into slot i, so i is not advanced. Erasing, rather
                // than swapping with the last, keeps the launch order.
                g_active.erase(g_active.begin() + long(i));
                Release(p);
                continue;
            }
            if (zero) {
                LogZero(f);
                f = {0.57735f, 0.57735f, 0.57735f};
            }
            // Builds an up vector at right angles to f, since their dot product cancels out. A
            // level f of (1,0,0) gives (0,0,-1), which is up because z grows downward. A vertical
            // f gives zero.
            const Vec3 u = Normalised({f.x * f.z, f.y * f.z, -(f.x * f.x + f.y * f.y)}, &zero);
            const Vec3 cross{f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
            Normalised(cross, &zero);
            if (zero) LogZero(cross);
            ModelSetPositionOriented(p->model, at, f, u);
            ModelDraw(p->model, list, dt);
            if (first && p->streak) AvStreakStart(p->model, p->streak, std::max(0.0f, T - p->elapsed), 1);
            ++i;
            continue;
        }
        // The sound plays at the arc's end point, not where the late frame would put the model. If
        // a long frame overshoots the end by a second or more it is skipped. The model must still
        // be open here.
        if (p->elapsed - T < 1.0f) AvPlayImpactSound(p->model, 0, AvProjectileArcPosition(p->start, p->arc, T), 0);
        g_active.erase(g_active.begin() + long(i));
        Release(p);
    }
}

void AvProjectileShutdown() {
    for (AvProjectile* p : g_active) {
        // Only active records hold an open model; Release closed those of the free list.
        ModelClose(p->model);
        delete p;
    }
    for (AvProjectile* p : g_free) delete p;
    g_active.clear();
    g_free.clear();
    g_active.shrink_to_fit();
    g_free.shrink_to_fit();
    ArrayTruncate(&g_profile, 0);
}

uint32_t   AvProjectileActiveCount() { return uint32_t(g_active.size()); }
HModelRec* AvProjectileModel(const AvProjectile* p) { return p ? p->model : nullptr; }
bool       AvProjectileGetFlight(uint32_t index, Vec3* start, AvProjectileArc* arc, float* duration) {
    if (index >= g_active.size()) return false;
    *start = g_active[index]->start;
    *arc = g_active[index]->arc;
    *duration = g_active[index]->duration;
    return true;
}
