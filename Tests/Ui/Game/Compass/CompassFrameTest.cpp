// The compass frame: its size keeps width : height = 1 : 1.1 and its square
// sits at the top of the frame; hero flag keys arm a slot 0.2 s after one
// press, disarm an armed slot after the next, and clear a flag on a double
// press; the cancel and clear-all keys; the server's flags; hit tests; with
// preference flag 92 the radar keeps north up, else it turns with the
// camera.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrSystem.h"
#include "Client/State/CharCliQuest.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Ui/Game/Compass/CompassFixture.h"
#include "Ui/Game/Compass/Compass.h"

namespace {

using namespace compasstest;

class CompassFrameTest : public CompassFixture {
protected:
    FrameId radar = 0;
    void SetUp() override {
        CompassFixture::SetUp();
        FrameComputeScreen(1024, 768);
        radar = FrameCreate(root_, 0, COMPASS_CHILD_ID, CompassFrameProc, 0, u"Compass");
    }
    void TearDown() override {
        if (FrameIsDragging()) FrameEndDrag();
        FrameDestroy(radar);
        PrSetFlag(92, 0);
        CompassFixture::TearDown();
    }
    // The frame placed at that size and its content built, as the frame
    // system's content pass does.
    void Layout(float w, float h) {
        FrameSetRect(radar, {0, 0}, {w, h});
        FrameRunLayout();
        FrameInvalidate(radar);
        FrameContentPass(0);
    }
    void Tick(float seconds) {
        TimeAdvance(uint32_t(seconds * 1000 + 0.5f));
        FrameRunTimers(seconds);
        const FrameRenderRecord r{seconds};
        FrameDispatch(radar, FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&r), 0);
    }
    void Key(uint32_t slot) { FrameSendMessage(radar, COMPASS_MSG_FLAG_KEY, slot, 0); }
    CompassState State() const {
        CompassState s{};
        EXPECT_TRUE(CompassGetState(radar, &s));
        return s;
    }
    // The server's notice that a hero's flag moved (agent 0: all heroes').
    static void ServerFlag(uint32_t agent, float x, float y) {
        if (agent) {
            const struct {
                uint32_t agent;
                float    x, y;
                uint32_t plane, zero;
            } n{agent, x, y, 0, 0};
            FrameBroadcast(0x1000009D, reinterpret_cast<uintptr_t>(&n), 0);
        } else {
            const struct {
                float    x, y;
                uint32_t plane, zero;
            } n{x, y, 0, 0};
            FrameBroadcast(0x1000009E, reinterpret_cast<uintptr_t>(&n), 0);
        }
    }
    uint32_t Hit(float x, float y) {
        uint32_t answer = 7;
        FrameHitRecord r{x, y, 0, 0, &answer};
        FrameDispatch(radar, FRAME_MSG_HIT_CLIENT, reinterpret_cast<uintptr_t>(&r), 0);
        return answer;
    }
};

TEST_F(CompassFrameTest, SizeQueryKeepsTheFrameATenthTallerThanWide) {
    const struct {
        float w, h, aw, ah;
    } cases[] = {{100, 100, 90.909088f, 100}, {100, 200, 100, 110}, {200, 100, 90.909088f, 100}, {50, 55, 50, 55}};
    for (const auto& c : cases) {
        float answer[2] = {0, 0};
        FrameSizeQuery q{c.w, c.h, answer};
        FrameDispatch(radar, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_NEAR(answer[0], c.aw, 1e-3f) << c.w << " x " << c.h;
        EXPECT_NEAR(answer[1], c.ah, 1e-3f) << c.w << " x " << c.h;
    }
}

TEST_F(CompassFrameTest, TheSquareSitsAtTheTopOfTheFrame) {
    Layout(100, 110);
    CompassRect r = CompassGetRect(radar);
    EXPECT_FLOAT_EQ(r.left, 0);
    EXPECT_NEAR(r.y0, 10, 1e-4f);
    EXPECT_NEAR(r.right, 100, 1e-4f);
    EXPECT_FLOAT_EQ(r.y1, 110);
    Layout(192, 192);  // a square frame: the side is the height's 0.909
    r = CompassGetRect(radar);
    EXPECT_NEAR(r.right - r.left, 174.54546f, 1e-3f);
    EXPECT_NEAR(r.y0, 192 - 174.54546f, 1e-3f);
    ASSERT_NE(CompassGetCanvas(radar), nullptr);
    // Inside the disc the radar takes the click; outside it the world does.
    EXPECT_EQ(Hit(87, 104), 1u);
    EXPECT_EQ(Hit(2, 20), 0u);
    EXPECT_EQ(Hit(170, 190), 0u);
}

// The parts' models sit where the radar is: the ground's disc (the largest
// model of layer 4) is centred on the radar's square inside the frame,
// scaled to its side, under the frame's own placement; the line ribbon
// (scale 1) starts at the square's lower edge.
TEST_F(CompassFrameTest, TheGroundDiscIsDrawnOnTheRadarsSquare) {
    FrameSetRect(radar, {300, 200}, {100, 110});
    FrameRunLayout();
    FrameInvalidate(radar);
    FrameContentPass(0);
    Tick(0.016f);
    HandleRecord* models[8] = {};
    const int32_t n = FrameContentCollectLayer(radar, 4, models, 8);
    ASSERT_GE(n, 1);
    const GrTransMatrix* m = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const GrTransMatrix* t = GrModelGetBoneMatrix(GrModelFromHandle(models[i]), 0);
        if (!m || t->m[0][0] > m->m[0][0]) m = t;
    }
    const FrameRect c = FrameGetClientRect(radar);
    EXPECT_NEAR(m->m[0][3], c.left + 50, 0.6f);
    EXPECT_NEAR(m->m[1][3], c.bottom + 10 + 50, 0.6f);
    EXPECT_NEAR(m->m[0][0], 100, 1e-3f);
    EXPECT_NEAR(m->m[1][1], 100, 1e-3f);
}

TEST_F(CompassFrameTest, FlagKeysArmAfterOnePressAndClearOnADoublePress) {
    AddHero(1, 20);
    AddHero(2, 21);
    Layout(100, 110);
    ASSERT_NE(CompassGetAIControl(radar), nullptr);
    // One press: armed 0.2 s later, with the flag drag started.
    Key(1);
    EXPECT_EQ(State().pending, 1u);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    Tick(0.1f);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    Tick(0.11f);
    EXPECT_EQ(State().armed, 1u);
    EXPECT_EQ(FrameSendMessage(radar, COMPASS_MSG_IS_ARMED, 0, 0), 1u);
    EXPECT_TRUE(FrameIsDragging());
    EXPECT_EQ(State().pending, COMPASS_SLOT_NONE);
    // The same key later: disarmed 0.2 s after that press.
    Tick(1);
    Key(1);
    EXPECT_EQ(State().armed, 1u);
    Tick(0.21f);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    EXPECT_FALSE(FrameIsDragging());
    // Two presses within 0.2 s of a hero with a flag: the flag is cleared
    // (the unset point for hero 1) and nothing is armed.
    ServerFlag(20, 500, 600);
    EXPECT_EQ(FrameSendMessage(radar, COMPASS_MSG_SLOT_HAS_FLAG, 1, 0), 1u);
    g_sent.clear();
    Key(1);
    Tick(0.05f);
    Key(1);
    Tick(0.3f);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    const auto sent = SentWith(30);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], 20u);
    EXPECT_EQ(F(sent[0][2]), kInf);
    // The server's answer clears it.
    ServerFlag(20, kInf, kInf);
    EXPECT_EQ(FrameSendMessage(radar, COMPASS_MSG_SLOT_HAS_FLAG, 1, 0), 0u);
    // Without a flag a double press only forgets the first press.
    g_sent.clear();
    Key(2);
    Key(2);
    Tick(0.3f);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(CompassFrameTest, KeysForSlotsWithoutAHeroOrWithoutButtonsDoNothing) {
    AddHero(1, 20);
    Layout(100, 110);
    const uint32_t slots[] = {2, 3, 7};  // one active hero: slot 1 and slot 0 only
    for (uint32_t slot : slots) {
        Key(slot);
        Tick(0.3f);
        EXPECT_EQ(State().armed, COMPASS_SLOT_NONE) << slot;
    }
    Key(0);
    Tick(0.3f);
    EXPECT_EQ(State().armed, 0u);
    Key(8);  // cancel
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    EXPECT_FALSE(FrameIsDragging());
    // In an outpost the radar has no flag buttons, and the keys do nothing.
    FrameDestroy(radar);
    MsCliTestSetInstanceType(0);
    radar = FrameCreate(root_, 0, COMPASS_CHILD_ID, CompassFrameProc, 0, u"Compass");
    Layout(100, 110);
    EXPECT_EQ(CompassGetAIControl(radar), nullptr);
    Key(1);
    Tick(0.3f);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
}

TEST_F(CompassFrameTest, ClearAllSendsForEveryFlagAndDisarms) {
    AddHero(1, 20);
    AddHero(2, 21);
    Layout(100, 110);
    ServerFlag(0, 10, 20);
    ServerFlag(21, 30, 40);
    Key(1);
    Tick(0.25f);
    ASSERT_EQ(State().armed, 1u);
    g_sent.clear();
    FrameSendMessage(radar, COMPASS_MSG_CLEAR_FLAGS, 0, 0);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    EXPECT_EQ(SentWith(31).size(), 1u);
    const auto heroes = SentWith(30);
    ASSERT_EQ(heroes.size(), 1u);
    EXPECT_EQ(heroes[0][1], 21u);
}

TEST_F(CompassFrameTest, FlagsFromTheWorldMapAndTheViewGoForTheArmedSlotOnly) {
    AddHero(1, 20);
    Layout(100, 110);
    const float point[2] = {700, 800};
    FrameSendMessage(radar, COMPASS_MSG_FLAG_FROM_MAP, reinterpret_cast<uintptr_t>(point), 0);
    uint32_t answer = 9;
    FrameDragRecord drop{0, 0, 0, nullptr, 0, 0, 0};
    FrameSendMessage(radar, COMPASS_MSG_FLAG_FROM_VIEW, reinterpret_cast<uintptr_t>(&drop),
                     reinterpret_cast<uintptr_t>(&answer));
    EXPECT_EQ(answer, 0u);
    EXPECT_TRUE(g_sent.empty());
    Key(1);
    Tick(0.25f);
    FrameSendMessage(radar, COMPASS_MSG_FLAG_FROM_MAP, reinterpret_cast<uintptr_t>(point), 0);
    const auto sent = SentWith(30);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], 20u);
    EXPECT_FLOAT_EQ(F(sent[0][2]), 700);
    EXPECT_FLOAT_EQ(F(sent[0][3]), 800);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
}

TEST_F(CompassFrameTest, TheRadarTurnsWithTheCameraUnlessItKeepsNorthUp) {
    Layout(100, 110);
    const struct {
        float x, y;
        int   northUp;
        float ox, oy;
    } cases[] = {{1, 0, 0, 1, 0}, {0, -1, 0, 0, -1}, {3, 4, 0, 0.6f, 0.8f}, {1, 0, 1, 0, 1}, {-1, 1, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " north up " << c.northUp);
        PrSetFlag(92, c.northUp);
        LookAlong(c.x, c.y);
        Tick(0.016f);
        const CompassState s = State();
        EXPECT_NEAR(s.orientation.x, c.ox, 1e-4f);
        EXPECT_NEAR(s.orientation.y, c.oy, 1e-4f);
        const float n = std::hypot(c.x, c.y);
        EXPECT_NEAR(s.heading.x, c.x / n, 1e-4f);  // the heading always follows the camera
        EXPECT_NEAR(s.heading.y, c.y / n, 1e-4f);
    }
    // A camera looking straight down keeps the last heading.
    GmCamRigSetDirect(GmCamGetRig(), 0, Vec3{0, 0, -500}, Vec3{0, 0, 0}, kGmCamDefaultFov, false);
    Tick(0.016f);
    EXPECT_NEAR(State().heading.x, -0.70710677f, 1e-4f);
}

// A flag drag dropped on a map marker inside the disc sends the marker's
// own place, not the pointer's; dropped elsewhere in the disc, the point
// under the pointer.
TEST_F(CompassFrameTest, AFlagDroppedOnAMarkerGoesToTheMarkersPlace) {
    AddHero(1, 20);
    auto& markers = CharCliGet()->quests->markers;
    markers.resize(4);
    markers[3] = CharCliMarkerRecord{3, 1000, 500, 2, 0, 0, 0, 3, u""};
    FrameDestroy(radar);  // made again, so that its markers part reads the marker
    radar = FrameCreate(root_, 0, COMPASS_CHILD_ID, CompassFrameProc, 0, u"Compass");
    Layout(100, 110);
    Key(0);
    Tick(0.25f);
    ASSERT_EQ(State().armed, 0u);
    // The centre is (0, 0) and the radar looks along +y: the marker's radar
    // point is (0.5 + 1000 k, 10 + 0.5 + 500 k) of the side, k = 0.40625 / 4500.
    const float k = 0.40625f / 4500;
    const FrameDragRecord onMarker{(0.5f + 1000 * k) * 100 + 2, 10 + (0.5f + 500 * k) * 100 - 1, 0, nullptr, 0, 0, 0};
    FrameDispatch(radar, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&onMarker), 0);
    auto sent = SentWith(31);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FLOAT_EQ(F(sent[0][1]), 1000);
    EXPECT_FLOAT_EQ(F(sent[0][2]), 500);
    EXPECT_EQ(sent[0][3], 2u);  // the marker's plane
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
    FrameEndDrag();  // as the frame system ends the drag after a drop
    // Armed again and dropped on open ground inside the disc.
    g_sent.clear();
    Key(1);
    Tick(0.25f);
    const FrameDragRecord ground{50, 10 + 30, 0, nullptr, 0, 0, 0};
    FrameDispatch(radar, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&ground), 0);
    sent = SentWith(30);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], 20u);
    EXPECT_EQ(State().armed, COMPASS_SLOT_NONE);
}

// Through the frame's own mouse messages: a press and a release at one
// point inside the disc ping there and send one point; a press outside the
// disc or on the flag buttons draws nothing.
TEST_F(CompassFrameTest, AClickOnTheDiscPingsThroughTheFramesMouseMessages) {
    AddHero(1, 20);
    Layout(100, 110);
    const auto mouse = [&](uint32_t msg, float x, float y) {
        FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, x, y, 1, 0, 0};
        FrameDispatch(radar, msg, reinterpret_cast<uintptr_t>(&m), 0);
    };
    mouse(FRAME_MSG_MOUSE_DOWN, 60, 70);
    mouse(FRAME_MSG_MOUSE_UP, 60, 70);
    ASSERT_EQ(CompassCanvasPings(CompassGetCanvas(radar)).size(), 1u);
    Tick(0.3f);
    EXPECT_EQ(SentWith(49).size(), 1u);
    g_sent.clear();
    const float infinite = kInf;
    mouse(FRAME_MSG_MOUSE_DOWN, infinite, 70);  // the pointer held by the camera
    // On button 1's band of the ring (the buttons' square is the frame's
    // side from y = 0).
    const float bx = (0.5f - 0.42f * 0.1f) * 100, by = (0.5f - 0.42f * std::sqrt(1 - 0.01f)) * 100;
    mouse(FRAME_MSG_MOUSE_DOWN, bx, by);
    mouse(FRAME_MSG_MOUSE_UP, bx, by);
    Tick(0.3f);
    EXPECT_TRUE(SentWith(49).empty());
    EXPECT_EQ(CompassCanvasPings(CompassGetCanvas(radar)).size(), 1u);
}

}  // namespace
