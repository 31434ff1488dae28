// The radial clock: its sector against the rule "a point is shaded while its
// clockwise angle from twelve o'clock is past the elapsed share of the
// turn", sampled over a square; the triangle counts the sweep is made of;
// the advance's answer and its refusal to run back; the shared material.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Base/rtl/Handle.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/LogLines.h"
#include "Ui/Controls/GmClock.h"

namespace {

bool InTriangle(const float t[6], float x, float y) {
    const auto side = [](float ax, float ay, float bx, float by, float px, float py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const float d1 = side(t[0], t[1], t[2], t[3], x, y), d2 = side(t[2], t[3], t[4], t[5], x, y),
                d3 = side(t[4], t[5], t[0], t[1], x, y);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

class GmClockTest : public ::testing::Test {
protected:
    grtest::TestDevice device;
};

TEST_F(GmClockTest, TheSectorIsWhatTheElapsedShareOfTheTurnLeaves) {
    const FrameRect rect{10, 20, 74, 84};  // 64 x 64, centre (42, 52)
    struct Case {
        float    elapsed;
        uint32_t triangles;
    } const cases[] = {{0, 5}, {0.1f, 5}, {2.5f, 4}, {5, 3}, {6.2f, 3}, {7.5f, 2}, {9, 1}, {9.99f, 1}, {10, 0}};
    GmClock* c = GmClockCreate(10);
    HandleRecord* model = GmClockDraw(c, rect);
    ASSERT_NE(model, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.elapsed);
        GmClockSet(c, k.elapsed, 10);
        GmClockAdvance(c, 0);
        float tris[5][6];
        const uint32_t n = GmClockTriangles(c, tris, 5);
        EXPECT_EQ(n, k.triangles);
        const float done = k.elapsed / 10 * 2 * std::numbers::pi_v<float>;
        uint32_t wrong = 0;
        for (float y = rect.bottom + 0.5f; y < rect.top; y += 1)
            for (float x = rect.left + 0.5f; x < rect.right; x += 1) {
                float a = std::atan2(x - 42, y - 52);  // clockwise from straight up
                if (a < 0) a += 2 * std::numbers::pi_v<float>;
                if (std::fabs(a - done) < 0.05f) continue;  // on the sweep's edge
                bool shaded = false;
                for (uint32_t i = 0; i < n && !shaded; ++i) shaded = InTriangle(tris[i], x, y);
                wrong += shaded != (a > done);
            }
        EXPECT_EQ(wrong, 0u);
    }
    HandleClose(model);
    GmClockDestroy(c);
}

TEST_F(GmClockTest, TheAdvanceStopsAtTheDurationAndNeverRunsBack) {
    LogLines log;
    GmClock* c = GmClockCreate(2);
    EXPECT_EQ(GmClockAdvance(c, 1.5f), 1u);
    EXPECT_EQ(GmClockAdvance(c, -1.0f), 1u);  // a clock set back keeps its hands
    EXPECT_EQ(GmClockAdvance(c, NAN), 1u);
    EXPECT_EQ(GmClockAdvance(c, 0.49f), 1u);
    EXPECT_EQ(GmClockAdvance(c, 1e30f), 0u);  // a long stall ends it, no overflow
    EXPECT_EQ(GmClockAdvance(c, 1), 0u);
    // Times from the server outside the range are brought into it.
    GmClockSet(c, 5, 2);
    EXPECT_EQ(GmClockAdvance(c, 0), 0u);
    GmClockSet(c, -3, 2);
    EXPECT_EQ(GmClockAdvance(c, 0), 1u);
    GmClockSet(c, 0, 0);
    EXPECT_EQ(GmClockAdvance(c, 0.5f), 1u);
    EXPECT_EQ(GmClockAdvance(c, 0.5f), 0u);  // a duration of none runs one second
    EXPECT_EQ(log.Count("GmClock:"), 3);
    GmClockDestroy(c);
}

TEST_F(GmClockTest, TheMaterialLivesWhileAnyClockDoes) {
    EXPECT_EQ(GmClockLiveCount(), 0u);
    GmClock* a = GmClockCreate(1);
    GmClock* b = GmClockCreate(1);
    EXPECT_EQ(GmClockLiveCount(), 2u);
    HandleRecord* m = GmClockDraw(a, FrameRect{0, 0, 8, 8});
    GmClockDestroy(a);
    EXPECT_EQ(GmClockLiveCount(), 1u);
    HandleClose(m);  // the model keeps what it drew with
    GmClockDestroy(b);
    EXPECT_EQ(GmClockLiveCount(), 0u);
}

}  // namespace
