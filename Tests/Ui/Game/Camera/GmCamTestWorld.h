// A map world for the rig that both the rig's tests and the numpy model of
// the rig can compute exactly: flat ground at z = -100 with one round hill
// (a Gaussian bump), terrain lines sampled every 48 units or less, height
// samples 96 apart over -4800..4800, and optionally one sight blocker, the
// vertical plane x = wall. Keep it in step with the model's world
// (Tools/Refs/Ui/Game/Camera/cam-rig-model).
#pragma once
#include <cmath>

#include "Ui/Game/Camera/GmCamRig.h"

namespace camworld {

struct World {
    float hillX = 0, hillY = 0, hillHeight = 0, hillRadius = 1;
    float wall = __builtin_nanf("");  // none
};

inline World& W() {
    static World w;
    return w;
}

constexpr float kHalf = 4800;

inline float Ground(float x, float y) {
    const World& w = W();
    const float dx = x - w.hillX, dy = y - w.hillY;
    return -100.0f - w.hillHeight * std::exp(-(dx * dx + dy * dy) / (w.hillRadius * w.hillRadius));
}

inline void Line(const Vec2& from, const Vec2& to, Array<Vec3>* out) {
    const float len = std::hypot(to.x - from.x, to.y - from.y);
    const int n = std::max(1, int(std::ceil(len / 48.0f)));
    for (int k = 0; k <= n; ++k) {
        const float f = float(k) / float(n);
        const float x = from.x + (to.x - from.x) * f, y = from.y + (to.y - from.y) * f;
        ArrayAdd(out, Vec3{x, y, Ground(x, y)});
    }
}

inline bool Sight(const Vec3& a, const Vec3& b, uint32_t flags, float* fraction) {
    const float wall = W().wall;
    if (!(flags & 4) || std::isnan(wall) || !((a.x - wall) * (b.x - wall) < 0)) return false;
    *fraction = (wall - a.x) / (b.x - a.x);
    return true;
}

inline bool Extents(float r[4]) {
    r[0] = -kHalf;
    r[1] = -kHalf;
    r[2] = kHalf;
    r[3] = kHalf;
    return true;
}

inline bool Grid(uint32_t* across, uint32_t* down) {
    *across = *down = uint32_t(2 * kHalf / 96) + 1;
    return true;
}

inline float Sample(uint32_t i, uint32_t j) { return Ground(-kHalf + 96.0f * float(i), kHalf - 96.0f * float(j)); }

inline const GmCamWorld kWorld = {Ground, Line, Sight, Extents, Grid, Sample};

// Installs the world for one test, with a fresh hill and wall.
struct Use {
    explicit Use(const World& w = World{}) {
        W() = w;
        GmCamRigSetWorld(&kWorld);
    }
    ~Use() { GmCamRigSetWorld(nullptr); }
};

}  // namespace camworld
