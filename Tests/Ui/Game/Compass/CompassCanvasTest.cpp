// The radar's canvas: a click pings at once and reaches the others as a
// one-point stroke, which they see as a ping; a drag sends its first point,
// then one point per 25 ms, in batches of at most 16 every 250 ms; the
// others' lines replay one point per 25 ms; lines fade as 1 - (0.2 age)^2
// and go after 5 s, their ids back in the queue; at most eight pings, each
// for 3 s; clearing all flags sends the unset point for the flagged slots
// only; the ribbon's mesh sizes.
#include "Tests/Ui/Game/Compass/CompassFixture.h"

namespace {

using namespace compasstest;

// The frame point f (fractions of the 192-unit square) and its world
// point around (0, 0) with orientation (1, 0), the canvas's answer without
// a followed agent: x = (e dx + f dy) S, y = (e dy - f dx) S.
constexpr float kSide = 192;
CompassVec At(float fx, float fy) { return {fx * kSide, fy * kSide}; }

class CompassCanvasTest : public CompassFixture {
protected:
    CompassCanvas* c = nullptr;
    void SetUp() override {
        CompassFixture::SetUp();
        ASSERT_EQ(AvGetFocusAgent(), 0u);
        c = CompassCanvasCreate(frame, {0, 0, kSide, kSide}, nullptr);
    }
    void TearDown() override {
        CompassCanvasDestroy(c);
        CompassFixture::TearDown();
    }
    void Advance(uint32_t ms) { TimeAdvance(ms); }
    void Update(uint32_t ms) {
        TimeAdvance(ms);
        CompassCanvasUpdate(c, {0, 0}, {1, 0});
    }
    // The points of the sent drawings: {stroke id, packed points...}.
    static std::vector<uint32_t> SentPoints(uint32_t* messages = nullptr, uint32_t* stroke = nullptr) {
        std::vector<uint32_t> points;
        const auto sent = SentWith(49);
        if (messages) *messages = uint32_t(sent.size());
        for (const auto& w : sent) {
            EXPECT_LE(w[2], 16u);
            EXPECT_EQ(w.size(), 3 + w[2]);
            if (stroke) *stroke = w[1];
            points.insert(points.end(), w.begin() + 3, w.end());
        }
        return points;
    }
    static uint32_t Packed(int32_t x, int32_t y) { return uint32_t(x & 0xFFFF) | uint32_t(y) << 16; }
};

TEST_F(CompassCanvasTest, AClickPingsAtOnceAndReachesTheOthersAsOnePoint) {
    // At (0.75, 0.5): e = 0, f = 0.25: world (0, -2769.23), map units (0, -29).
    CompassCanvasMouse(c, At(0.75f, 0.5f), frame, 0);
    CompassCanvasEndStroke(c, At(0.75f, 0.5f));
    ASSERT_EQ(CompassCanvasPings(c).size(), 1u);
    const CompassPing& ping = CompassCanvasPings(c)[0];
    EXPECT_EQ(ping.colour, COMPASS_COLOR_PING);
    EXPECT_NEAR(ping.x, 0, 0.01f);
    EXPECT_NEAR(ping.y, -2769.23f, 0.05f);
    EXPECT_TRUE(CompassCanvasStrokes(c).empty());
    EXPECT_EQ(CompassCanvasPendingPoints(c), 1u);
    Update(249);
    EXPECT_TRUE(SentWith(49).empty());
    Update(1);
    uint32_t messages = 0, stroke = 0;
    EXPECT_EQ(SentPoints(&messages, &stroke), std::vector<uint32_t>{Packed(0, -29)});
    EXPECT_EQ(messages, 1u);
    EXPECT_EQ(stroke, 7u);  // the first id of the free queue

    // What another player's radar makes of it: a red ping there.
    CompassCanvas* other = CompassCanvasCreate(frame, {0, 0, kSide, kSide}, nullptr);
    const int32_t pair[2] = {0, -29};
    CompassCanvasRemoteStroke(other, 3, 7, 1, pair);
    ASSERT_EQ(CompassCanvasPings(other).size(), 1u);
    EXPECT_FLOAT_EQ(CompassCanvasPings(other)[0].y, -29 * 96.0f);
    EXPECT_TRUE(CompassCanvasStrokes(other).empty());
    CompassCanvasDestroy(other);
}

TEST_F(CompassCanvasTest, ADragSendsItsFirstPointThenOnePointPer25Ms) {
    CompassCanvasMouse(c, At(0.5f, 0.5f), frame, 0);  // world (0, 0)
    Advance(10);
    CompassCanvasExtendStroke(c, At(0.5f, 0.6f));  // within 25 ms: the last point only moves
    EXPECT_EQ(CompassCanvasPendingPoints(c), 0u);
    ASSERT_EQ(CompassCanvasStrokes(c).size(), 1u);
    EXPECT_EQ(CompassCanvasStrokes(c)[0].points.size(), 2u);
    Advance(20);  // 30 ms after the press
    CompassCanvasExtendStroke(c, At(0.5f, 0.7f));  // e = 0.2: world x 2215.38, 23 units
    EXPECT_EQ(CompassCanvasPendingPoints(c), 2u);
    Advance(25);  // not more than 25 ms: moves only
    CompassCanvasExtendStroke(c, At(0.5f, 0.75f));
    EXPECT_EQ(CompassCanvasPendingPoints(c), 2u);
    Advance(1);
    CompassCanvasExtendStroke(c, At(0.5f, 0.8f));  // e = 0.3: 3323.08, 35 units
    CompassCanvasEndStroke(c, At(0.6f, 0.8f));     // f = 0.1: y -1107.69, -12 units
    EXPECT_EQ(CompassCanvasStrokes(c)[0].points.size(), 4u);
    Update(250);
    EXPECT_EQ(SentPoints(), (std::vector<uint32_t>{Packed(0, 0), Packed(23, 0), Packed(35, 0), Packed(35, -12)}));
    EXPECT_TRUE(CompassCanvasPings(c).empty());  // a line, not a click
}

TEST_F(CompassCanvasTest, PointsCollectedPastSixteenGoInSeveralMessages) {
    CompassCanvasMouse(c, At(0.5f, 0.5f), frame, 0);
    for (uint32_t i = 0; i < 20; ++i) {
        Advance(26);
        CompassCanvasExtendStroke(c, At(0.5f, 0.5f + 0.01f * float(i)));
    }
    CompassCanvasEndStroke(c, At(0.5f, 0.75f));
    EXPECT_EQ(CompassCanvasPendingPoints(c), 22u);
    Update(250);
    uint32_t messages = 0;
    EXPECT_EQ(SentPoints(&messages).size(), 22u);
    EXPECT_EQ(messages, 2u);
    EXPECT_EQ(CompassCanvasPendingPoints(c), 0u);
}

TEST_F(CompassCanvasTest, AnotherPlayersLineReplaysOnePointPer25Ms) {
    const int32_t pairs[8] = {0, 0, 10, 0, 20, 0, 30, 0};
    CompassCanvasRemoteStroke(c, 9, 4, 4, pairs);
    ASSERT_EQ(CompassCanvasStrokes(c).size(), 1u);
    const CompassStroke& s = CompassCanvasStrokes(c)[0];
    const uint32_t now = TimeGetMs();
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(s.points[i].stamp, now + 25 * (i + 1)) << i;
    EXPECT_FLOAT_EQ(s.points[3].x, 30 * 96.0f);
    // More of the same stroke append after the first.
    const int32_t more[2] = {40, 0};
    CompassCanvasRemoteStroke(c, 9, 4, 1, more);
    EXPECT_EQ(CompassCanvasStrokes(c)[0].points.size(), 5u);
    EXPECT_TRUE(CompassCanvasPings(c).empty());
    // The first point shows 25 ms from now: invisible now, fading in.
    Update(0);
    uint32_t indices = 0;
    const auto& v = CompassCanvasRibbon(c, &indices);
    ASSERT_EQ(v.size(), 8u * 5 - 6);
    EXPECT_EQ(indices, 24u * (5 - 1));
    EXPECT_EQ(v[0].colour >> 24, 0u);
    Update(15);  // 10 ms before the first point's time: alpha 1 - 10 x 0.04
    EXPECT_EQ(CompassCanvasRibbon(c, nullptr)[0].colour >> 24, uint32_t(std::floor(0.6f * 255)));
}

TEST_F(CompassCanvasTest, LinesFadeWithAgeAndGoAfterFiveSecondsWithTheirIdBack) {
    CompassCanvasMouse(c, At(0.5f, 0.5f), frame, 0);
    Advance(30);
    CompassCanvasExtendStroke(c, At(0.6f, 0.5f));
    CompassCanvasEndStroke(c, At(0.6f, 0.6f));
    EXPECT_EQ(CompassCanvasStrokes(c)[0].id, 7u);
    const struct {
        uint32_t ms;
        float    age;
    } steps[] = {{1000, 1.03f}, {1500, 2.53f}, {2000, 4.53f}};
    Update(0);  // the points are 30 ms old at the first update
    for (const auto& s : steps) {
        Update(s.ms);
        const float alpha = 1 - (0.2f * s.age) * (0.2f * s.age);
        const auto& v = CompassCanvasRibbon(c, nullptr);
        ASSERT_FALSE(v.empty()) << s.age;
        EXPECT_NEAR(float(v[0].colour >> 24), std::floor(alpha * 255), 1.0f) << s.age;
        EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0xFFFFFFu);
    }
    Update(471);  // 5.001 s: every point is gone, and the stroke with them
    EXPECT_TRUE(CompassCanvasStrokes(c).empty());
    EXPECT_TRUE(CompassCanvasRibbon(c, nullptr).empty());
    // The next stroke takes the next id of the queue (6); 7 went to its end.
    CompassCanvasMouse(c, At(0.5f, 0.5f), frame, 0);
    EXPECT_EQ(CompassCanvasStrokes(c)[0].id, 6u);
}

TEST_F(CompassCanvasTest, AtMostEightPingsEachForThreeSeconds) {
    for (uint32_t i = 0; i < 9; ++i) CompassCanvasPingPoint(c, {float(i) * 100, 0}, COMPASS_COLOR_PING);
    ASSERT_EQ(CompassCanvasPings(c).size(), 8u);
    EXPECT_FLOAT_EQ(CompassCanvasPings(c).back().x, 700);  // the ninth was dropped
    Update(0);
    Update(2000);
    CompassCanvasPingPoint(c, {5, 5}, 0xFF00FF00u);
    EXPECT_EQ(CompassCanvasPings(c).size(), 8u);  // still full
    Update(1001);
    EXPECT_TRUE(CompassCanvasPings(c).empty());
}

TEST_F(CompassCanvasTest, ClearingAllFlagsSendsTheUnsetPointForTheFlaggedSlotsOnly) {
    AddHero(1, 20);
    AddHero(2, 21);
    g_fake.flagged[2] = true;
    CompassCanvasClearFlag(c, frame, COMPASS_SLOT_NONE);
    const auto sent = SentWith(30);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], 21u);  // the second active hero's agent
    EXPECT_EQ(F(sent[0][2]), kInf);
    EXPECT_EQ(F(sent[0][3]), kInf);
    EXPECT_EQ(sent[0][4], 0u);
    EXPECT_TRUE(SentWith(31).empty());
    // One slot without a flag sends nothing; slot 0 goes as message 31.
    g_sent.clear();
    CompassCanvasClearFlag(c, frame, 1);
    EXPECT_TRUE(g_sent.empty());
    g_fake.flagged[0] = true;
    CompassCanvasClearFlag(c, frame, 0);
    EXPECT_EQ(SentWith(31).size(), 1u);
}

TEST_F(CompassCanvasTest, FlagsAreSentWithinTheServersRangeForTheArmedSlot) {
    AddHero(1, 20);
    g_fake.armed = 1;
    CompassCanvasFlagFromMap(c, frame, {3e9f, -3e9f});
    auto sent = SentWith(30);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], 20u);
    EXPECT_FLOAT_EQ(F(sent[0][2]), 2097151.0f * 96);
    EXPECT_FLOAT_EQ(F(sent[0][3]), -2097151.0f * 96);
    // A click into the disc for all heroes (slot 0), at the world point.
    g_sent.clear();
    g_fake.armed = 0;
    CompassCanvasMouse(c, At(0.5f, 0.7f), frame, 1);
    sent = SentWith(31);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(F(sent[0][1]), 0.2f * COMPASS_SIDE_WORLD, 0.05f);
    // Outside the disc, or nothing armed: nothing.
    g_sent.clear();
    CompassCanvasMouse(c, At(0.05f, 0.05f), frame, 1);
    g_fake.armed = COMPASS_SLOT_NONE;
    CompassCanvasMouse(c, At(0.5f, 0.5f), frame, 1);
    CompassCanvasFlagFromMap(c, frame, {1, 1});
    EXPECT_TRUE(g_sent.empty());
}

// A route line replaces the one before it, pale yellow, every point shown
// at once.
TEST_F(CompassCanvasTest, ARouteLineReplacesTheOneBefore) {
    const CompassVec first[3] = {{0, 0}, {100, 0}, {200, 50}}, second[2] = {{5, 5}, {-300, 40}};
    CompassCanvasRouteLine(c, 3, first);
    CompassCanvasRouteLine(c, 2, second);
    ASSERT_EQ(CompassCanvasStrokes(c).size(), 1u);
    const CompassStroke& s = CompassCanvasStrokes(c)[0];
    EXPECT_EQ(s.sender, 0xFFFFFFFFu);
    EXPECT_EQ(s.colour, COMPASS_COLOR_ROUTE);
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_FLOAT_EQ(s.points[1].x, -300);
    Update(0);
    EXPECT_EQ(CompassCanvasRibbon(c, nullptr).size(), 8u * 2 - 6);
    EXPECT_EQ(CompassCanvasRibbon(c, nullptr)[0].colour, COMPASS_COLOR_ROUTE);
}

}  // namespace
