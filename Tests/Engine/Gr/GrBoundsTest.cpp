#include "Engine/Gr/GrBounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(GrBounds, Constructors) {
    GrBounds b;
    const Vec3 one = {3, -4, 5};
    GrBoundFromPoints(&b, 1, &one, 12);
    EXPECT_EQ(b.centre.x, 3.0f);
    EXPECT_EQ(b.centre.y, -4.0f);
    EXPECT_EQ(b.radius, 0.0f);
    EXPECT_EQ(b.half.x, 0.0f);
    GrBoundFromPoints(&b, 0, nullptr, 12);
    EXPECT_EQ(b.centre.x, 0.0f);
    // Strided points: the stride skips the data between positions.
    struct P {
        Vec3 p;
        float pad[2];
    } pts[4] = {{{0, 0, 0}, {99, 99}}, {{4, 0, 0}, {99, 99}}, {{0, 2, 0}, {99, 99}}, {{2, 1, 6}, {99, 99}}};
    GrBoundFromPoints(&b, 4, &pts[0].p, sizeof(P));
    EXPECT_EQ(b.centre.x, 2.0f);
    EXPECT_EQ(b.centre.y, 1.0f);
    EXPECT_EQ(b.centre.z, 3.0f);
    EXPECT_EQ(b.half.x, 2.0f);
    EXPECT_EQ(b.half.z, 3.0f);
    // Radius: the farthest point from the centre, sqrt(4 + 1 + 9).
    EXPECT_NEAR(b.radius, std::sqrt(14.0f), std::sqrt(14.0f) * 0.004f);
    GrBoundFromBox(&b, {-1, -2, -3}, {3, 2, 1});
    EXPECT_EQ(b.centre.x, 1.0f);
    EXPECT_EQ(b.half.y, 2.0f);
    EXPECT_NEAR(b.radius, std::sqrt(12.0f), 0.02f);
    const GrSphere s[2] = {{0, 0, 0, 1}, {4, 0, 0, 2}};
    GrBoundFromSpheres(&b, 2, s);
    EXPECT_EQ(b.centre.x, 2.5f);
    EXPECT_EQ(b.half.x, 3.5f);
    EXPECT_EQ(b.half.y, 2.0f);
    const GrSphere bad[1] = {{0, 0, 0, std::numeric_limits<float>::infinity()}};
    GrBoundFromSpheres(&b, 1, bad);
    EXPECT_EQ(b.radius, 0.0f);  // a non-finite result is cleared
    EXPECT_EQ(b.centre.x, 0.0f);
    EXPECT_DEATH(GrBoundFromSpheres(&b, 0, s), "");
}

TEST(GrBounds, RayAndConeAgainstSpheres) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        GrSphere s;
        Vec3 o;
        float want;
    } cases[] = {
        {{0, 0, 10, 2}, {0, 0, 0}, 8.0f},    // ahead on the ray
        {{0, 0, 0, 5}, {1, 1, 1}, 0.0f},     // origin inside
        {{0, 0, -2, 2}, {0, 0, 0}, 0.0f},    // behind, touching the origin
        {{0, 0, -10, 2}, {0, 0, 0}, inf},    // behind, away from the origin
        {{5, 0, 10, 2}, {0, 0, 0}, inf},     // off the ray
    };
    for (const auto& c : cases) {
        const float got = GrBoundSphereRayDistance(c.s, c.o, {0, 0, 1});
        if (c.want == inf) EXPECT_EQ(got, inf) << c.s.x << " " << c.s.z;
        else EXPECT_NEAR(got, c.want, 0.05f) << c.s.x << " " << c.s.z;
    }
    EXPECT_EQ(GrBoundSphereInCone({5, 0, 10, 2}, {0, 0, 0}, {0, 0, 1}, 0.0f), 0);
    EXPECT_EQ(GrBoundSphereInCone({5, 0, 10, 2}, {0, 0, 0}, {0, 0, 1}, 0.35f), 1);  // 10 * 0.35 + 2 >= 5
    EXPECT_EQ(GrBoundSphereInCone({5, 0, 10, 2}, {0, 0, 0}, {0, 0, 1}, 0.25f), 0);
    const GrBounds b = {{0, 0, 0}, 2, {1, 1, 1}};
    EXPECT_EQ(GrBoundOverlapsBox(b, {0.5f, 0.5f, 0.5f}, {3, 3, 3}), 1);
    EXPECT_EQ(GrBoundOverlapsBox(b, {1, -3, -3}, {3, 3, 3}), 0);  // touching faces do not overlap
    EXPECT_EQ(GrBoundOverlapsBox(b, {-3, -3, 1.5f}, {3, 3, 3}), 0);
}

TEST(GrBounds, VisibilityAgainstAFrustum) {
    // Camera at the origin looking along +z, far plane at 100, sides at 45 degrees.
    const float k = std::sqrt(0.5f);
    GrPlane4 planes[5] = {{-k, 0, -k, 0}, {0, -k, -k, 0}, {k, 0, -k, 0}, {0, k, -k, 0}, {0, 0, 1, -100}};
    const float L = 100.0f - 100.0f / 1024.0f;
    struct Case {
        GrBounds b;
        int visible;
    } cases[] = {
        {{{0, 0, 50}, 1, {0.5f, 0.5f, 0.5f}}, 1},
        {{{0, 0, 150}, 1, {0.5f, 0.5f, 0.5f}}, 0},    // beyond the far plane
        {{{-80, 0, 50}, 1, {0.5f, 0.5f, 0.5f}}, 0},   // outside the left plane
        {{{0, 80, 50}, 1, {0.5f, 0.5f, 0.5f}}, 0},    // outside the top plane
        {{{0, 0, 99.5f}, 1, {0.5f, 0.5f, 0.5f}}, 1},  // straddles the far plane, box reaches in
        // Straddles the left plane; its sphere reaches in but its box stays out.
        {{{-55.5f, 0, 54}, 1.2f, {1, 0.01f, 0.01f}}, 0},
    };
    for (const auto& c : cases) {
        float depth = -1;
        EXPECT_EQ(GrBoundIsVisible(c.b, planes, L, 0, nullptr, &depth), c.visible) << c.b.centre.x << " " << c.b.centre.z;
    }
    // The sort depth maps the nearest point onto [1/1024, 1].
    float depth;
    const GrBounds mid = {{0, 0, 50}, 1, {0.5f, 0.5f, 0.5f}};
    ASSERT_EQ(GrBoundIsVisible(mid, planes, L, 0, nullptr, &depth), 1);
    EXPECT_EQ(depth, ((50.0f - 100.0f) + L - 1.0f) * 0.9990234375f / L + 0.0009765625f);
    // A sphere straddling the left plane never consults the right one: a
    // right plane that would reject everything changes nothing.
    GrPlane4 odd[5] = {planes[0], planes[1], {0, 0, 0, 1e9f}, planes[3], planes[4]};
    const GrBounds straddle = {{-50, 0, 50}, 2, {1, 1, 1}};
    EXPECT_EQ(GrBoundIsVisible(straddle, odd, L, 0, nullptr, &depth), 1);
    EXPECT_EQ(GrBoundIsVisible(mid, odd, L, 0, nullptr, &depth), 0);
    const GrBounds flat = {{0, 0, 50}, 1, {2, 2, 2}};
    EXPECT_DEATH(GrBoundIsVisible(flat, planes, L, 0, nullptr, &depth), "");
}

}  // namespace
