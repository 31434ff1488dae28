/*
 * Checks the maths helpers: bit scans, float to integer rounding, fast reciprocals and square
 * roots, vector and geometry routines, and rounding of halves away from zero. Rounding is compared
 * with the C library, the fast forms with exact results under a relative error limit, and the
 * geometry with small cases worked by hand. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Base/rtl/RtlMath.h"

TEST(MathBits, Scans) {
    EXPECT_EQ(MathHighBit(1), 0u);
    EXPECT_EQ(MathHighBit(0x80000000u), 31u);
    // Bits 20 to 23 are set here, so the highest is 23; 12 below is binary 1100, so its lowest set
    // bit is 2.
    EXPECT_EQ(MathHighBit(0x00F00000u), 23u);
    EXPECT_EQ(MathLowBit(12), 2u);
    EXPECT_EQ(MathLowBit(0x80000000u), 31u);
}

TEST(MathRounding, AgainstTheCLibrary) {
    // Ties go to even for rounding; floor and ceiling agree with the C library.
    const float xs[] = {0.0f, 0.25f, 0.5f, 1.5f, 2.5f, 3.5f, -0.5f, -1.5f, -2.5f, -2.75f, 1234.4f,
                        -1234.6f, 2097151.0f, -2097151.0f, 1e-7f, -1e-7f, 99999.5f};
    for (float x : xs) {
        // The reference follows the current rounding mode, by default nearest with ties to even:
        // 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. A test that changed the mode would shift the
        // reference.
        EXPECT_EQ(MathRoundToInt(x), int32_t(std::nearbyint(x))) << x;
        EXPECT_EQ(MathFloorToInt(x), int32_t(std::floor(x))) << x;
        EXPECT_EQ(MathCeilToInt(x), int32_t(std::ceil(x))) << x;
        EXPECT_EQ(MathRound(x), std::nearbyint(x)) << x;
        EXPECT_EQ(MathFloor(x), std::floor(x)) << x;
        EXPECT_EQ(MathCeil(x), std::ceil(x)) << x;
    }
    EXPECT_EQ(MathRoundToInt(2.5f), 2);
    EXPECT_EQ(MathRoundToInt(3.5f), 4);
    EXPECT_EQ(MathFloorToInt(-1.5f), -2);
    EXPECT_EQ(MathCeilToInt(-1.5f), -1);
    EXPECT_EQ(MathRoundToInt(-2.5f), -2);
    const float us[] = {-0.5f, 0.0f, 0.4f, 0.5f, 1.5f, 7.25f, 4194303.0f, 1000000.75f};
    for (float x : us) {
        // Rounding -0.5 gives negative zero, and adding 0.0f makes it a plain zero before the
        // conversion. Slightly negative input is therefore valid for the rounding and ceiling
        // forms.
        EXPECT_EQ(MathRoundToUnsigned(x), uint32_t(std::nearbyint(x) + 0.0f)) << x;
        EXPECT_EQ(MathCeilToUnsigned(x), uint32_t(std::ceil(x) + 0.0f)) << x;
        // The floor of -0.5 is -1, which has no unsigned value, and the floor form asserts on
        // negative input.
        if (x >= 0) {
            EXPECT_EQ(MathFloorToUnsigned(x), uint32_t(std::floor(x))) << x;
        }
    }
    EXPECT_EQ(MathRoundToUnsigned(-0.5f), 0u);
}

TEST(MathRoundingDeath, OutOfRange) {
    // The integer forms accept a limited range. The signed ones take 2097151 in the test above but
    // stop at 3000000, and the unsigned ones take 4194303 but stop at 5000000.
    EXPECT_DEATH(MathRoundToInt(3000000.0f), "Assertion: x <= kSignedMax");
    EXPECT_DEATH(MathFloorToUnsigned(-0.25f), "Assertion: x >= 0\\.0f");
    EXPECT_DEATH(MathCeilToUnsigned(5000000.0f), "Assertion: x <= kUnsignedMax");
}

TEST(MathApprox, ReciprocalTableRows) {
    // Rows 0 and 255 of the reciprocal table (0x7F8040 and 0x002008) seen
    // through the result's bits.
    auto bits = [](float f) {
        uint32_t b;
        memcpy(&b, &f, 4);
        return b;
    };
    // 1.0 has a zero mantissa and so uses row 0. The low 23 bits of each result here are its row
    // plus one, and 0x3F7F8041 is about 0.998.
    EXPECT_EQ(bits(MathFastRecipOf(1.0f)), 0x3F7F8041u);
    float nearTwo;
    // This is the largest float below 2, with every mantissa bit set, so it selects the last row.
    uint32_t b = 0x3FFFFFFFu;
    memcpy(&nearTwo, &b, 4);
    EXPECT_EQ(bits(MathFastRecipOf(nearTwo)), 0x3F002009u);
    // -2 has the same mantissa as 1 and uses row 0 again; only the sign and the exponent of the
    // result differ.
    EXPECT_EQ(bits(MathFastRecipOf(-2.0f)), 0xBEFF8041u);
}

TEST(MathApprox, AccuracyOverManyValues) {
    double worstR = 0, worstI = 0, worstS = 0;
    // The odd factor gives varied mantissas as well as exponents, about 6800 values over 40
    // decades.
    for (float x = 1e-20f; x < 1e20f; x *= 1.0137f) {
        for (float v : {x, -x}) {
            float r = MathFastRecipOf(v);
            // The product is formed in double, so float rounding in the check itself does not blur
            // the error being measured.
            worstR = std::fmax(worstR, std::fabs(r * double(v) - 1.0));
        }
        worstI = std::fmax(worstI, std::fabs(MathFastInvSqrtOf(x) * std::sqrt(double(x)) - 1.0));
        worstS = std::fmax(worstS, std::fabs(MathFastSqrtOf(x) / std::sqrt(double(x)) - 1.0));
    }
    // The row 0 result for 1.0 is already off by about 0.00195, so this limit leaves little room
    // for a changed table.
    EXPECT_LT(worstR, 0.002);
    EXPECT_LT(worstI, 0.004);
    EXPECT_LT(worstS, 0.004);
    float f = 4.0f;
    MathFastSqrt(&f);
    EXPECT_NEAR(f, 2.0f, 2.0f * 0.004f);
    f = 4.0f;
    MathFastInvSqrt(&f);
    EXPECT_NEAR(f, 0.5f, 0.5f * 0.004f);
    f = -2.0f;
    MathFastRecip(&f);
    EXPECT_NEAR(f, -0.5f, 0.5f * 0.002f);
}

TEST(MathVec, NormalizeAndProducts) {
    Vec3 out;
    Vec3Normalize(&out, {0, 0, 0});
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    Vec3Normalize(&out, {-0.0f, 0.0f, -0.0f});  // no NaN from a signed zero
    EXPECT_EQ(out.x, 0.0f);
    Vec3Normalize(&out, {3, 0, 4});
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
    Vec3 v{0, 0, 0};
    EXPECT_EQ(Vec3NormalizeInPlace(&v), 0);
    v = {0, 5, 0};
    EXPECT_NE(Vec3NormalizeInPlace(&v), 0);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    Vec2 w{3, 4};
    EXPECT_NE(Vec2NormalizeInPlace(&w), 0);
    EXPECT_FLOAT_EQ(w.x, 0.6f);
    Vec3 c = Vec3Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(Vec3Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    Vec3 a{1, 2, 3}, copy;
    // The sum {2, 3, 4} goes both into a and into the last argument.
    Vec3AddInPlace(&a, {1, 1, 1}, &copy);
    EXPECT_EQ(a.z, 4.0f);
    EXPECT_EQ(copy.z, 4.0f);
    Vec3NormalizeFast(&out, {3, 0, 4});
    EXPECT_NEAR(out.x, 0.6f, 0.6f * 0.004f);
    Int3 i1, i2;
    Int3Init(&i1, 1, 2, 3);
    Int3Init(&i2, 1, 2, 3);
    EXPECT_TRUE(Int3Equal(i1, i2));
    i2.c = 4;
    EXPECT_FALSE(Int3Equal(i1, i2));
}

TEST(MathGeometry, PlanesSegmentsCircles) {
    Plane pl;
    PlaneFromPoints(&pl, {0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    // The three points lie on z = 5, so the normal is along z. Its sign depends on the order of
    // the points, hence the absolute value; the next check holds for either sign.
    EXPECT_FLOAT_EQ(std::fabs(pl.c), 1.0f);
    EXPECT_FLOAT_EQ(pl.c * 5 + pl.d, 0.0f);

    Vec3 o;
    // The three points project to -5, 15 and 4 on a segment from 0 to 10, so the first two are
    // clamped to its ends.
    Vec3ClosestOnSegment(&o, {-5, 1, 0}, {0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(o.x, 0.0f);
    Vec3ClosestOnSegment(&o, {15, 1, 0}, {0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(o.x, 10.0f);
    Vec3ClosestOnSegment(&o, {4, 1, 0}, {0, 0, 0}, {10, 0, 0});
    EXPECT_FLOAT_EQ(o.x, 4.0f);

    float t;
    // The projection is 50 / 100 = 0.5 along the segment, and the squared distance is 3 * 3. The
    // next point projects before the start, so its distance is to the origin: 9 + 16 = 25.
    EXPECT_FLOAT_EQ(Vec2SegmentDistSqParam({5, 3}, {0, 0}, {10, 0}, &t), 9.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(Vec2SegmentDistSq({-3, 4}, {0, 0}, {10, 0}), 25.0f);
    EXPECT_FLOAT_EQ(Vec2SegmentDistSqParam({1, 1}, {2, 2}, {2, 2}, &t), 2.0f);  // zero length: distance to b
    EXPECT_EQ(t, 1.0f);

    EXPECT_EQ(Vec2SegmentsCross({0, 0}, {2, 2}, {0, 2}, {2, -2}), 1);
    EXPECT_EQ(Vec2SegmentsCross({0, 0}, {1, 0}, {1, 0}, {0, 1}), 1);   // ends included
    EXPECT_EQ(Vec2SegmentsCross({0, 0}, {1, 0}, {0.5f, 0}, {1, 0}), 0);  // collinear overlap
    EXPECT_EQ(Vec2SegmentsCross({0, 0}, {1, 0}, {2, -1}, {0, 2}), 0);
    float s;
    // The second and fourth arguments are directions, and the results are not limited to 0 to 1:
    // (0, 0) + 3 * (1, 0) and (3, -1) + 1 * (0, 1) both give (3, 0).
    EXPECT_EQ(Vec2LineIntersect({0, 0}, {1, 0}, {3, -1}, {0, 1}, &s, &t), 1);
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, 1.0f);

    Circle c{0, 0, 1};
    float t1, t2;
    // The direction is 4 long, so x = -1 is met at t = 1/4 and x = 1 at t = 3/4.
    EXPECT_EQ(Vec2RayCircleIntersect(c, {-2, 0}, {4, 0}, &t1, &t2), 1);
    EXPECT_FLOAT_EQ(t1, 0.25f);
    EXPECT_FLOAT_EQ(t2, 0.75f);
    // The line meets the circle at t = -10 and 10, both outside 0 to 1, yet this counts as a hit
    // because the whole segment lies inside.
    EXPECT_EQ(Vec2RayCircleIntersect(c, {0, 0}, {0.1f, 0}, &t1, &t2), 1);  // inside, short direction
    EXPECT_LT(t1, 0.0f);
    EXPECT_GT(t2, 1.0f);
    // The crossings are at t = 4 and 6, past the end at 1. The B form has no such limit and
    // reports the 4.
    EXPECT_EQ(Vec2RayCircleIntersect(c, {-5, 0}, {1, 0}, &t1, &t2), 0);  // meets the line beyond the segment
    EXPECT_EQ(Vec2RayCircleIntersectB(c, {-5, 0}, {1, 0}, &t1, &t2), 1);
    EXPECT_FLOAT_EQ(t1, 4.0f);
    EXPECT_EQ(Vec2RayCircleIntersectB(c, {-5, 3}, {1, 0}, &t1, &t2), 0);  // misses
    EXPECT_EQ(Vec2RayCircleIntersect(c, {-5, 0}, {0, 0}, &t1, &t2), 0);   // zero direction
}

// The inline rounding must give the library's bits (a zero's sign too,
// which reaches a fill's vertices) for every value.
TEST(MathRoundHalfAway, GivesTheLibrarysBitsForHalvesNeighboursAndExtremes) {
    // 0.49999997 is the largest float below a half; adding 0.5 in float gives 1, so rounding by
    // add and truncate fails on it. From 8388608, which is 2^23, floats have no fraction left.
    std::vector<float> xs = {0.0f, -0.0f, 0.49999997f, -0.49999997f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f,
                             8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 8388609.0f, 16777216.0f, 3e9f, -3e9f,
                             std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    // Every half and whole on a fill's scale, and the floats either side.
    for (int32_t k = -4096; k <= 4096; ++k) {
        const float h = float(k) / 2;
        xs.insert(xs.end(), {h, std::nextafter(h, -1e9f), std::nextafter(h, 1e9f)});
    }
    // Halves near 2^23, where the fraction is the last bit.
    for (float h = 8388600.5f; h < 8388608.0f; h += 1)
        xs.insert(xs.end(), {h, -h, std::nextafter(h, 0.0f), std::nextafter(-h, 0.0f)});
    // A spread over every exponent.
    uint32_t r = 12345;
    for (int i = 0; i < 20000; ++i) {
        r = r * 1664525u + 1013904223u;
        float x;
        std::memcpy(&x, &r, 4);
        // The bits of a NaN need not match the library's, so NaN is kept out of the list and
        // tested alone at the end.
        if (!std::isnan(x)) xs.push_back(x);
    }
    for (const float x : xs) {
        const float got = MathRoundHalfAway(x), want = std::round(x);
        uint32_t    g, w;
        std::memcpy(&g, &got, 4);
        std::memcpy(&w, &want, 4);
        // Comparing floats would treat 0.0 and -0.0 as equal; -0.25 must give -0.0, whose bits are
        // 0x80000000.
        ASSERT_EQ(g, w) << "x " << x << " (" << std::hexfloat << x << ")";
    }
    EXPECT_TRUE(std::isnan(MathRoundHalfAway(std::numeric_limits<float>::quiet_NaN())));
}
