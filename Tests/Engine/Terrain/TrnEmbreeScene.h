// The full-detail triangle mesh of a terrain's heights as an Embree scene
// (the outside ray tracer the segment queries are checked and timed
// against): every cell cut along its top-right to bottom-left diagonal.
#pragma once
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdint>

#include "Engine/Terrain/Trn.h"

namespace trnquery {

// Copies a terrain's height samples into a triangle mesh once, in the constructor, and then
// answers segment queries against that copy, so later height edits don't reach it. Vertices are
// stored row by row from the top-left sample, and the index buffer relies on that order. The
// object owns the device and scene handles, which is why it can't be copied.
struct EmbreeScene {
    RTCDevice device = nullptr;
    RTCScene  scene = nullptr;

    explicit EmbreeScene(const Terrain* t) {
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        const uint32_t across = t->width + 1, down = t->height + 1;
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                              3 * sizeof(float), size_t(across) * down));
        for (uint32_t j = 0; j < down; ++j)
            for (uint32_t i = 0; i < across; ++i) {
                float* p = v + 3 * (size_t(j) * across + i);
                p[0] = t->rect.x0 + 96.0f * float(i);
                // Row 0 lies on the top edge and y falls as j grows: j = 2 gives y1 - 192.
                p[1] = t->rect.y1 - 96.0f * float(j);
                p[2] = SampleBlockGridGet(&t->map.heights, i, j);
            }
        auto* idx = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(uint32_t),
                                                                   2 * size_t(t->width) * t->height));
        for (uint32_t j = 0; j < t->height; ++j)
            for (uint32_t i = 0; i < t->width; ++i) {
                // With a width of 32, across is 33, so cell (3, 2) gets tl 69, tr 70, bl 102 and
                // br 103.
                const uint32_t tl = j * across + i, tr = tl + 1, bl = tl + across, br = bl + 1;
                uint32_t* q = idx + 6 * (size_t(j) * t->width + i);
                q[0] = tl, q[1] = tr, q[2] = bl;
                q[3] = tr, q[4] = br, q[5] = bl;
            }
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        // The scene holds its own reference after the attach, so dropping this one leaves the
        // geometry alive until the scene goes.
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    // The first hit of the segment p0 -> p1 as a fraction of it.
    bool Intersect(const float p0[3], const float p1[3], float* fraction) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh{};
        rh.ray.org_x = p0[0], rh.ray.org_y = p0[1], rh.ray.org_z = p0[2];
        // The direction is deliberately not normalised: with tnear 0 and tfar 1, ray distance is
        // then the fraction along the segment.
        rh.ray.dir_x = p1[0] - p0[0], rh.ray.dir_y = p1[1] - p0[1], rh.ray.dir_z = p1[2] - p0[2];
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = 1.0f;
        rh.ray.mask = 0xFFFFFFFFu;
        // Embree writes geomID only on a hit, and the zeroed struct would otherwise read as a hit
        // on geometry 0.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        // A miss leaves *fraction untouched.
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
        *fraction = rh.ray.tfar;
        return true;
    }
};

// Rolling ground with noise for the ray checks and the benchmark.
inline float RollingHeight(uint32_t i, uint32_t j) {
    const uint32_t n = (i * 73856093u) ^ (j * 19349663u);
    // Gives -20 to 19.96, the same for a given sample on every run; at (0, 0) the noise is -20 and
    // the height -140.
    const float noise = float(n % 1000u) * 0.04f - 20.0f;
    return -250.0f * std::sin(float(i) / 9.0f) * std::cos(float(j) / 13.0f) - 120.0f * std::cos(float(i + 2 * j) / 6.0f) +
           noise;
}

}  // namespace trnquery
