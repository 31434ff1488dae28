// The radial clock (see GmClock.h).
#include "Ui/Controls/GmClock.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr Fvf      kVertexFormat = 265;  // position, colour, one texture pair
constexpr uint32_t kShade = 0xA0000000u, kMaterialFlags = 992, kLayer = 6;
constexpr float    kPi = std::numbers::pi_v<float>;

struct Vertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(Vertex) == 24);

// The corners clockwise from twelve o'clock: the angle up to which an edge
// holds the sweep's end, the parameter of the corner ending it, the edge
// (0 left, 1 bottom, 2 right, 3 top; y grows upward).
struct Corner {
    float    limit, parameter;
    uint32_t edge;
};
const Corner kCorners[5] = {{kPi / 4, 1, 3}, {3 * kPi / 4, -1, 2}, {5 * kPi / 4, 1, 1}, {7 * kPi / 4, -1, 0},
                            {2 * kPi, 0, 3}};

HandleRecord* s_material = nullptr;
uint32_t      s_live = 0;

}  // namespace

class GmClock {
public:
    HandleRecord* dynaset = nullptr;
    float         elapsed = 0, duration = 1;
    FrameRect     rect{0, 0, 0, 0};
    float         triangles[5][6] = {};
    uint32_t      triangleCount = 0;

    // The point where the ray from the centre, t = tan(angle from straight
    // up, clockwise), meets the edge.
    void EdgePoint(uint32_t edge, float t, float* x, float* y) const {
        const float hw = (rect.right - rect.left) / 2, hh = (rect.top - rect.bottom) / 2;
        switch (edge) {
        case 0: *x = rect.left, *y = rect.bottom + hh - hw / t; break;
        case 1: *x = rect.left + hw - hh * t, *y = rect.bottom; break;
        case 2: *x = rect.right, *y = rect.bottom + hh + hw / t; break;
        default: *x = rect.left + hw + hh * t, *y = rect.top; break;
        }
    }

    void Rebuild() {
        const float angle = elapsed / duration * 2 * kPi;
        uint32_t first = 0;
        while (first < 5 && !(kCorners[first].limit > angle)) ++first;
        // A clock whose time has run out shades nothing: its geometry is
        // emptied too, or one that ended in a single long step would keep the
        // sector of its last rebuild.
        const uint32_t n = 5 - first;
        auto* v = static_cast<Vertex*>(GrDynasetLockVertices(dynaset, 3 * n));
        const float cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
        float px = cx, py = cy;
        if (n) EdgePoint(kCorners[first].edge, std::tan(angle), &px, &py);
        triangleCount = 0;
        for (uint32_t k = first; k < 5; ++k) {
            float qx, qy;
            EdgePoint(kCorners[k].edge, kCorners[k].parameter, &qx, &qy);
            const float xy[6] = {cx, cy, px, py, qx, qy};
            for (uint32_t i = 0; i < 3; ++i) *v++ = Vertex{xy[2 * i], xy[2 * i + 1], 0, 0xFFFFFFFFu, 0.5f, 0.5f};
            std::memcpy(triangles[triangleCount++], xy, sizeof xy);
            px = qx, py = qy;
        }
        const float lo[3] = {rect.left, rect.bottom, 0}, hi[3] = {rect.right, rect.top, 0};
        GrDynasetUnlock(dynaset, lo, hi);
    }
};

GmClock* GmClockCreate(float duration) {
    if (s_live++ == 0) s_material = GrBuildColorMaterial(kShade, kMaterialFlags, 0);
    auto* c = new GmClock;
    c->dynaset = GrDynasetCreate(kVertexFormat, 0);
    GmClockSet(c, 0, duration);
    return c;
}

void GmClockDestroy(GmClock* c) {
    if (!c) return;
    ASSERT(s_live > 0);
    HandleClose(c->dynaset);
    delete c;
    if (--s_live == 0) {
        HandleClose(s_material);
        s_material = nullptr;
    }
}

void GmClockSet(GmClock* c, float elapsed, float duration) {
    if (!(duration > 0) || !std::isfinite(duration)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmClock: duration %g is not a time; the clock runs 1 s", double(duration));
        duration = 1;
    }
    if (!(elapsed >= 0) || elapsed > duration) {
        LogMsgA(LOG_LEVEL_ERROR, "GmClock: %g s elapsed of %g; brought into range", double(elapsed), double(duration));
        elapsed = elapsed > duration ? duration : 0;
    }
    c->elapsed = elapsed;
    c->duration = duration;
}

uint32_t GmClockAdvance(GmClock* c, float dt) {
    if (dt > 0 && std::isfinite(dt)) c->elapsed = std::fmin(c->elapsed + dt, c->duration);
    c->Rebuild();
    return c->elapsed < c->duration ? 1 : 0;
}

HandleRecord* GmClockDraw(GmClock* c, const FrameRect& rect) {
    c->rect = rect;
    c->Rebuild();
    Handle geometry = c->dynaset;
    HandleRecord* material = s_material;
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(model, 0);
    GrModelSetLayer(model, kLayer);
    return model;
}

uint32_t GmClockTriangles(const GmClock* c, float (*out)[6], uint32_t capacity) {
    const uint32_t n = c->triangleCount < capacity ? c->triangleCount : capacity;
    std::memcpy(out, c->triangles, n * sizeof c->triangles[0]);
    return n;
}

uint32_t GmClockLiveCount() { return s_live; }
