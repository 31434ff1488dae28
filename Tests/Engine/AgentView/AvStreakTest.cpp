// Streaks: the segment count whatever the frame rate, the curve through a
// frame of several segments, the fading of each segment, the geometry drawn
// for them, a model leaving the world, and the streaks refused for their
// style, duration or model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvStreak.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

std::vector<std::string> g_logged;
void Sink(int32_t, const char16_t* text) {
    const std::u16string t(text);
    if (t.find(u"streak") != std::u16string::npos) g_logged.push_back(std::string(t.begin(), t.end()));
}

class StreakTest : public ::testing::Test {
protected:
    HModel model = nullptr;
    void SetUp() override {
        static const char kBlade[] = "link 0x5D820664 0 0 -10\nlink 0x5D820664 0 0 -50\n";
        model = ModelCreateFromDescription(kBlade, uint32_t(std::strlen(kBlade)));
        ASSERT_NE(model, nullptr);
        MoveTo(0, 0);
        g_logged.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        AvStreakShutdown();
        ModelClose(model);
    }
    void MoveTo(float x, float y) { ModelSetPosition(model, Vec3{x, y, 0}, Vec3{1, 0, 0}); }
    static AvStreakInfo Info(HStreak h) {
        AvStreakInfo i{};
        AvStreakGetInfo(h, &i);
        return i;
    }
};

TEST_F(StreakTest, OneSecondMakesOneHundredTwentyEightSegmentsWhateverTheFrameRate) {
    for (float dt : {1.0f / 60.0f, 1.0f / 24.0f, 0.37f, 0.0049f}) {
        HStreak h = AvStreakCreate(9, model, 1.0f, 0);
        ASSERT_NE(h, nullptr);
        float t = 0;
        uint32_t previous = 0;
        while (t < 1.5f) {
            MoveTo(100.0f * t, 0);
            AvStreakDraw(nullptr, dt);
            t += dt;
            const AvStreakInfo i = Info(h);
            EXPECT_EQ(i.segments, std::min(128u, uint32_t(std::floor(double(i.age) * 128.0))));
            EXPECT_GE(i.segments, previous);
            previous = i.segments;
        }
        EXPECT_EQ(Info(h).segments, 128u) << dt;
        HandleClose(h);
        AvStreakShutdown();
    }
}

TEST_F(StreakTest, AFrameOfFourSegmentsFollowsACurveAndEndsAtTheModel) {
    // 128 segments a second: a frame of 4/128 s makes four.
    HStreak     h = AvStreakCreate(9, model, 1.0f, 0);
    const float dt = 4.0f / 128.0f;
    // Two samples along x, then a turn to y.
    MoveTo(0, 0);
    AvStreakDraw(nullptr, dt);
    MoveTo(100, 0);
    AvStreakDraw(nullptr, dt);
    ASSERT_EQ(Info(h).segments, 8u);
    MoveTo(100, 100);
    AvStreakDraw(nullptr, dt);
    ASSERT_EQ(Info(h).segments, 12u);
    // The third frame's new edges: the last is the model's points, the others
    // bend off the chord from (100, 0) to (100, 100).
    Vec3    p[4];
    uint8_t a[2];
    float   off = 0;
    for (uint32_t s = 8; s < 12; ++s) {
        AvStreakGetSegment(h, s, p, a);
        off = std::max(off, std::fabs(p[2].x - 100.0f));
        if (s == 11) {
            EXPECT_FLOAT_EQ(p[2].x, 100.0f);
            EXPECT_FLOAT_EQ(p[2].y, 100.0f);
            EXPECT_FLOAT_EQ(p[2].z, -10.0f);
            EXPECT_FLOAT_EQ(p[3].z, -50.0f);
        }
        if (s > 8) {
            Vec3    q[4];
            uint8_t b[2];
            AvStreakGetSegment(h, s - 1, q, b);
            EXPECT_EQ(p[0].x, q[2].x);  // each segment starts where the last ended
            EXPECT_EQ(p[0].y, q[2].y);
        }
    }
    EXPECT_GT(off, 1.0f);
    // Points in a straight even line stay on it.
    HStreak line = AvStreakCreate(9, model, 1.0f, 0);
    for (int k = 0; k < 3; ++k) {
        MoveTo(50.0f * float(k), 0);
        AvStreakDraw(nullptr, dt);
    }
    for (uint32_t s = 0; s < Info(line).segments; ++s) {
        AvStreakGetSegment(line, s, p, a);
        EXPECT_NEAR(p[2].y, 0.0f, 1e-4);
    }
    HandleClose(h);
    HandleClose(line);
}

TEST_F(StreakTest, StyleOneSegmentsVanishATenthOfASecondAfterTheyWereMade) {
    HStreak     h = AvStreakCreate(1, model, 1.0f, 0);
    const float dt = 0.01f;
    MoveTo(0, 0);
    AvStreakDraw(nullptr, dt);  // 1.28 segments due: one made
    ASSERT_EQ(Info(h).segments, 1u);
    Vec3    p[4];
    uint8_t a[2];
    AvStreakGetSegment(h, 0, p, a);
    EXPECT_EQ(a[0], 32u);
    EXPECT_EQ(a[1], 32u);
    // 320 alpha a second, 3 a frame of 10 ms: gone after 11 frames, when its
    // slot is taken by the next segment made (the model has moved on).
    const Vec3 made = p[2];
    float      t = 0;
    uint8_t    seen = 32;
    while (p[2].x == made.x && t < 1.0f) {
        EXPECT_LE(a[1], seen);
        seen = a[1];
        t += dt;
        MoveTo(100.0f * t, 0);
        AvStreakDraw(nullptr, dt);
        AvStreakGetSegment(h, 0, p, a);
    }
    EXPECT_NEAR(t, 0.1f, 0.015f);
    EXPECT_LE(seen, 3u);
    EXPECT_LT(Info(h).allocated, Info(h).segments);
    HandleClose(h);
}

// Frames shorter than one alpha step still fade at the style's rate: the
// streak finishes within its fade time of the last segment at any frame rate.
TEST_F(StreakTest, ShortFramesFadeAtTheStylesRate) {
    struct Case {
        uint32_t style;
        float    duration, dt, fadeTime;
    } cases[] = {{1, 0.2f, 0.001f, 0.1f}, {9, 0.2f, 0.002f, 1.5f}, {3, 0.5f, 1.0f / 240.0f, 0.3f},
                 {11, 0.3f, 1.0f / 60.0f, 1.0f}};
    for (const Case& c : cases) {
        HStreak h = AvStreakCreate(c.style, model, c.duration, 0);
        ASSERT_NE(h, nullptr);
        float t = 0;
        while (Info(h).inList && t < 5.0f) {
            t += c.dt;
            MoveTo(100.0f * t, 0);
            AvStreakDraw(nullptr, c.dt);
        }
        EXPECT_FALSE(Info(h).inList) << "style " << c.style;
        EXPECT_NEAR(t, c.duration + c.fadeTime, 2.5f * c.dt + 0.001f) << "style " << c.style;
        HandleClose(h);
    }
}

// The geometry keeps its vertices between frames and is written only where
// segments changed: after every frame it must still hold each slot's
// segment as it stands (its edges and its faded alphas), through fading,
// slots taken again, frames of many segments and frames too short to fade.
// Every segment kept from the frame before has lost the same alpha.
TEST_F(StreakTest, TheGeometryHoldsEverySegmentAsItStandsAfterEachFrame) {
    struct Vertex {
        float    x, y, z;
        uint32_t colour;
        float    u, v;
    };
    struct Case {
        uint32_t style;
        float    duration, dt;
    } cases[] = {{4, 0.3f, 1.0f / 60.0f}, {1, 1.0f, 0.01f}, {9, 1.0f, 0.37f}, {3, 0.5f, 0.001f}};
    for (const Case& c : cases) {
        HStreak h = AvStreakCreate(c.style, model, c.duration, 0);
        ASSERT_NE(h, nullptr);
        const uint8_t* rgb = ConstStreak(c.style)->colour;
        const uint32_t colour = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
        Array<HandleRecord*> list;
        float t = 0;
        uint32_t frames = 0, mismatches = 0;
        std::vector<Vec3>    lastAt;  // each slot's new edge and alpha the frame before
        std::vector<uint8_t> lastAlpha;
        // The box of every new edge made so far: the geometry's bounds.
        Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        uint32_t boundsWrong = 0;
        while (Info(h).inList && t < 5.0f) {
            t += c.dt;
            MoveTo(100.0f * t, 40.0f * std::sin(7.0f * t));
            ArrayTruncate(&list, 0);
            AvStreakDraw(&list, c.dt);
            ++frames;
            const AvStreakInfo info = Info(h);
            if (!info.inList || !info.allocated) continue;
            ASSERT_EQ(list.count, 1u);
            auto* d = dynamic_cast<CIGrDynaset*>(GrModelGetPartGeometry(GrModelFromHandle(list.data[0]), 0));
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->vertexCount, 6 * info.allocated) << "style " << c.style << " frame " << frames;
            ASSERT_GE(d->indices.count, 6 * info.allocated);
            const auto* v = reinterpret_cast<const Vertex*>(d->vertices.data);
            int lost = -1;
            for (uint32_t s = 0; s < info.allocated; ++s) {
                Vec3    p[4];
                uint8_t a[2];
                AvStreakGetSegment(h, s, p, a);
                if (s < lastAt.size() && lastAlpha[s] > 0 && a[1] > 0 && lastAt[s].x == p[2].x &&
                    lastAt[s].y == p[2].y) {
                    const int drop = int(lastAlpha[s]) - int(a[1]);
                    if (lost < 0) lost = drop;
                    EXPECT_EQ(drop, lost) << "style " << c.style << " frame " << frames << " segment " << s;
                }
                if (s >= lastAt.size()) lastAt.resize(s + 1), lastAlpha.resize(s + 1);
                lastAt[s] = p[2];
                lastAlpha[s] = a[1];
                for (const Vec3& e : {p[2], p[3]}) {
                    lo = {std::min(lo.x, e.x), std::min(lo.y, e.y), std::min(lo.z, e.z)};
                    hi = {std::max(hi.x, e.x), std::max(hi.y, e.y), std::max(hi.z, e.z)};
                }
                // Old edge, new edge: a b c, c b d.
                const Vec3     at[6] = {p[0], p[1], p[2], p[2], p[1], p[3]};
                const uint8_t  alpha[6] = {a[0], a[0], a[1], a[1], a[0], a[1]};
                for (uint32_t k = 0; k < 6; ++k) {
                    const Vertex& w = v[6 * s + k];
                    const bool same = w.x == at[k].x && w.y == at[k].y && w.z == at[k].z &&
                                      w.colour == (uint32_t(alpha[k]) << 24 | colour);
                    if (!same && mismatches++ < 5)
                        ADD_FAILURE() << "style " << c.style << " frame " << frames << " segment " << s << " vertex "
                                      << k << ": alpha " << (w.colour >> 24) << " for " << unsigned(alpha[k]);
                }
            }
            GrBounds want;
            GrBoundFromBox(&want, lo, hi);
            if (std::memcmp(&want, &d->bounds, sizeof want) != 0 && boundsWrong++ < 3)
                ADD_FAILURE() << "style " << c.style << " frame " << frames << ": bounds centre " << d->bounds.centre.x
                              << " " << d->bounds.centre.y << " for " << want.centre.x << " " << want.centre.y;
        }
        EXPECT_EQ(boundsWrong, 0u) << "style " << c.style;
        EXPECT_FALSE(Info(h).inList) << "style " << c.style;
        EXPECT_EQ(mismatches, 0u) << "style " << c.style;
        ArrayDestroy(&list);
        HandleClose(h);
        AvStreakShutdown();
    }
}

TEST_F(StreakTest, AModelThatLeftTheWorldStopsTheStreakWhichFadesOut) {
    HStreak h = AvStreakCreate(3, model, 1.0f, 0);
    for (int i = 0; i < 10; ++i) {
        MoveTo(float(i), 0);
        AvStreakDraw(nullptr, 0.02f);
    }
    const uint32_t made = Info(h).segments;
    ASSERT_GT(made, 0u);
    ModelSetPosition(model, Vec3{INFINITY, 0, 0}, Vec3{1, 0, 0});
    float t = 0;
    while (Info(h).inList && t < 2.0f) {
        AvStreakDraw(nullptr, 0.02f);
        t += 0.02f;
        EXPECT_EQ(Info(h).segments, made);
    }
    EXPECT_FALSE(Info(h).inList);
    EXPECT_LT(t, 0.5f);  // faded within its 0.3 s and a frame or two
    HandleClose(h);
}

TEST_F(StreakTest, BadStylesDurationsAndModelsMakeNoStreak) {
    static const char kStub[] = "link 0x5D820664 0 0 -10\n";
    HModel one = ModelCreateFromDescription(kStub, uint32_t(std::strlen(kStub)));
    struct Case {
        uint32_t style;
        HModel   model;
        float    duration;
        bool     logged;
    } cases[] = {
        {0, model, 1, true},   {12, model, 1, true},    {40, model, 1, true},
        {3, model, 60, true},  {3, model, NAN, true},   {3, model, 0, false},
        {3, model, -1, false}, {3, nullptr, 1, false},  {3, one, 1, false},
    };
    for (const Case& c : cases) {
        g_logged.clear();
        EXPECT_EQ(AvStreakCreate(c.style, c.model, c.duration, 0), nullptr) << c.style << " " << c.duration;
        EXPECT_EQ(g_logged.size(), c.logged ? 1u : 0u) << c.style << " " << c.duration;
    }
    EXPECT_EQ(AvStreakActiveCount(), 0u);
    // The list alone holds a streak made with flag 1.
    EXPECT_EQ(AvStreakCreate(3, model, 1, AV_STREAK_LIST_ONLY), nullptr);
    EXPECT_EQ(AvStreakActiveCount(), 1u);
    // A step back in time is refused, and ages nothing.
    AvStreakInfo before{}, after{};
    AvStreakDraw(nullptr, 0.1f);
    ASSERT_TRUE(AvStreakGetListed(0, &before));
    g_logged.clear();
    AvStreakDraw(nullptr, -0.5f);
    ASSERT_TRUE(AvStreakGetListed(0, &after));
    EXPECT_EQ(after.age, before.age);
    EXPECT_EQ(g_logged.size(), 1u);
    ModelClose(one);
}

}  // namespace
