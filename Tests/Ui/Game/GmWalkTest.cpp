// Walking by keys and axes: what the held keys ask of the character client
// (move kind and direction against the heading), the key that takes over
// when its opposite is released, double taps, the turn-around, the turn
// ramp, the walking camera requests, the analog axes, and a random key
// sequence that never starts a double-tap timer of a slot other than 1 or 2.
#include <random>

#include "Tests/Ui/Game/GmWalkFixture.h"

namespace {

using GmWalkKeys = GmWalkFixture;

// Held keys against the move request they cause: its movement kind and its
// direction's angle from the heading (the camera looks along +x).
TEST_F(GmWalkKeys, HeldKeysGiveTheMoveKindAndDirection) {
    struct Case {
        const char*           what;
        std::vector<uint32_t> keys;
        uint32_t              kind;
        float                 degrees;
    };
    const float offForward = std::atan2(1.0f, 2.0f) * 180.0f / 3.14159265f;  // about 26.6
    const Case cases[] = {
        {"forward", {173}, 1, 0},
        {"backward", {172}, 4, 180},
        {"sideways plus", {146}, 8, -90},
        {"sideways minus", {145}, 7, 90},
        {"forward and sideways plus", {173, 146}, 3, -offForward},
        {"forward and sideways minus", {173, 145}, 2, offForward},
        {"backward and sideways plus", {172, 146}, 6, -135},
        {"backward and sideways minus", {172, 145}, 5, 135},
        {"autorun", {183}, 1, 0},
        {"forward then backward: backward wins", {173, 172}, 4, 180},
        {"sideways minus then plus: plus wins", {145, 146}, 8, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GmWalkSetPlayer(7);
        g_heldKeys.clear();
        g_sent.clear();
        for (uint32_t k : c.keys) Press(k);
        Frame(16);
        const auto moves = Moves();
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].type, c.kind);
        EXPECT_NEAR(std::hypot(moves[0].dx, moves[0].dy), GM_WALK_DISTANCE, 0.01f);
        EXPECT_NEAR(std::remainder(Degrees(moves[0].dx, moves[0].dy) - c.degrees, 360.0f), 0, 0.01f);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_WALK), 1);
        for (uint32_t k : c.keys) Release(k);
        GmWalkStopAutorun();
        Frame(16);
        EXPECT_EQ(GmWalkGetState().lastTarget.plane, 0u) << "released keys stop the character";
    }
}

// Releasing a key gives the opposite one back while that one is still held.
TEST_F(GmWalkKeys, ReleasingAKeyGivesBackTheOppositeOneStillHeld) {
    struct Case {
        uint32_t held, pressed;
        uint32_t kindWhilePressed, kindAfterRelease;
    };
    const Case cases[] = {
        {145, 146, 8, 7},
        {146, 145, 7, 8},
        {173, 172, 4, 1},
        {172, 173, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        GmWalkSetPlayer(7);
        g_heldKeys.clear();
        Press(c.held);
        Frame(16);
        Press(c.pressed);
        g_sent.clear();
        Frame(16);
        ASSERT_FALSE(Moves().empty());
        EXPECT_EQ(Moves().back().type, c.kindWhilePressed);
        Release(c.pressed);
        g_sent.clear();
        Frame(16);
        ASSERT_FALSE(Moves().empty());
        EXPECT_EQ(Moves().back().type, c.kindAfterRelease);
        Release(c.held);
        Frame(16);
    }
    // The turn keys hand over the same way.
    Press(163);
    Press(162);
    EXPECT_EQ(GmWalkGetState().turnPlus, 1);
    Release(162);
    EXPECT_EQ(GmWalkGetState().turnMinus, 1);
    Release(163);
    Press(162);
    Release(162);
    EXPECT_EQ(GmWalkGetState().turnMinus, 0) << "163 is not held";
}

TEST_F(GmWalkKeys, DoubleTapOfForwardTogglesAutorunWithinItsWindow) {
    GmWalkSetDoubleTap(true);
    Press(173);
    Release(173);
    Frame(100);
    Press(173);  // second press within 0.2 s
    Release(173);
    EXPECT_EQ(GmWalkGetState().autorun, 1);
    Frame(50);
    g_sent.clear();
    Frame(16);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_WALK), 1) << "autorun walks on without a key";
    Press(173);  // a third press within the window: forward, autorun off
    EXPECT_EQ(GmWalkGetState().autorun, 0);
    EXPECT_EQ(GmWalkGetState().forward, 1);
    Release(173);
    // Past the window the next press is a first press again.
    Frame(250);
    Press(173);
    Release(173);
    Frame(250);
    Press(173);
    EXPECT_EQ(GmWalkGetState().autorun, 0);
    EXPECT_EQ(GmWalkGetState().forward, 1);
    // Without double tap two quick presses only walk.
    Release(173);
    GmWalkSetDoubleTap(false);
    EXPECT_TRUE(g_timers.empty()) << "clearing double tap drops the pending slots";
    Press(173);
    Release(173);
    Press(173);
    EXPECT_EQ(GmWalkGetState().autorun, 0);
}

// The turn-around (its key, or a double tap of backward): a short move
// against the camera's direction, the heading turned with it, and the
// walking camera held for 500 ms after it.
TEST_F(GmWalkKeys, TurnAroundStepsBackAndHoldsTheWalkingCamera) {
    struct Case {
        const char* what;
        bool        doubleTap;
    };
    for (const Case& c : {Case{"the turn-around key", false}, Case{"a double tap of backward", true}}) {
        SCOPED_TRACE(c.what);
        GmWalkClear();
        GmWalkSetPlayer(7);
        GmWalkSetDoubleTap(c.doubleTap);
        LookAlong(0, 1);
        if (c.doubleTap) {
            Press(172);
            Release(172);
            Frame(16);
            Press(172);
            Release(172);
        } else {
            Press(177);
            Release(177);
        }
        g_sent.clear();
        Frame(16);
        const auto moves = Moves();
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_NEAR(moves[0].dx, 0, 1e-4f);
        EXPECT_NEAR(moves[0].dy, -GM_WALK_TURN_AROUND_DISTANCE, 1e-4f);
        EXPECT_NEAR(Heading().y, -1, 1e-5f);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_WALK), 1);
        Frame(400);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_WALK), 1) << "held within 500 ms";
        Frame(120);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_WALK), 0) << "lowered after 500 ms";
    }
}

// Turning while walking ramps up: 0.425, 0.565 and 0.752 of the full 120
// degrees per second below 0.5, 0.75 and 1 second, full speed from 1 second;
// turning on the spot is at full speed at once.
TEST_F(GmWalkKeys, TurningWhileWalkingReachesFullSpeedAfterOneSecond) {
    Press(173);
    Press(162);
    struct Sample {
        uint32_t atMs;
        float    factor;
    };
    const Sample samples[] = {{100, 0.425f}, {600, 0.565f}, {850, 0.752f}, {1100, 1.0f}, {1500, 1.0f}};
    uint32_t elapsed = 0;
    for (const Sample& s : samples) {
        while (elapsed + 50 < s.atMs) {
            Frame(50);
            elapsed += 50;
        }
        const float before = std::atan2(Heading().y, Heading().x);
        Frame(50);
        elapsed += 50;
        const float after = std::atan2(Heading().y, Heading().x);
        float turned = after - before;
        if (turned < -3.14159265f) turned += 2 * 3.14159265f;
        EXPECT_NEAR(turned / 0.05f, s.factor * GM_WALK_TURN_SPEED, 1e-3f) << "at " << s.atMs << " ms";
    }
    Release(173);
    Frame(50);
    Release(162);
    Frame(50);
    EXPECT_EQ(GmWalkGetState().turnRampTime, 0.0f);
}

// Holding a turn key while the character stands turns it at 120 degrees a
// second of the agent clock, at any frame length: the heading walking keeps
// and the agent itself both come round (the agent starts a frame later), and
// on release both stop together. Each heading the turn sets schedules a
// facing update; that update waits for the turn and must not stop it.
TEST_F(GmWalkKeys, HoldingATurnKeyTurnsTheStandingCharacterAtFullSpeed) {
    struct Case {
        const char* what;
        uint32_t    action, frameMs;
        float       degrees;  // in one second
    };
    const Case cases[] = {
        {"turn plus, 50 frames a second", 162, 20, 120},
        {"turn minus, 50 frames a second", 163, 20, -120},
        {"turn plus, 125 frames a second", 162, 8, 120},
        {"turn minus, 20 frames a second", 163, 50, -120},
    };
    const auto agentDegrees = [] {
        float x = 0, y = 0;
        AgGetAgentFacing(5, &x, &y);
        return Degrees(x, y);
    };
    const auto headingDegrees = [] { return Degrees(Heading().x, Heading().y); };
    const auto apart = [](float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float frame = 120.0f * float(c.frameMs) / 1000.0f;  // a frame's turn
        const float heading0 = headingDegrees(), agent0 = agentDegrees();
        Press(c.action);
        for (uint32_t ms = 0; ms < 1000; ms += c.frameMs) Frame(c.frameMs);
        EXPECT_LT(apart(headingDegrees(), heading0 + c.degrees), 1.0f) << "the heading";
        EXPECT_LT(apart(agentDegrees(), agent0 + c.degrees), frame + 1.0f) << "the agent";
        Release(c.action);
        Frame(c.frameMs);
        const float released = headingDegrees();
        for (uint32_t ms = 0; ms < 600; ms += c.frameMs) Frame(c.frameMs);
        EXPECT_LT(apart(headingDegrees(), released), 0.01f) << "the heading turned on after release";
        EXPECT_LT(apart(agentDegrees(), released), frame + 1.0f) << "the agent left the heading after release";
        EXPECT_FLOAT_EQ(me_->turnRate, 0.0f);
    }
}

// Pressing a walking key starts walking along the camera; the free look
// keeps the character's heading.
TEST_F(GmWalkKeys, WalkingStartsAlongTheCamera) {
    LookAlong(0, -1);
    Press(173);
    Frame(16);
    EXPECT_NEAR(Heading().x, 0, 1e-5f);
    EXPECT_NEAR(Heading().y, -1, 1e-5f);
    ASSERT_EQ(Moves().size(), 1u);
    EXPECT_NEAR(Moves()[0].dy, -GM_WALK_DISTANCE, 0.01f);
    Release(173);
    Frame(16);
    GmCamSetFreeLook(true);
    LookAlong(1, 0);
    Press(173);
    Frame(16);
    EXPECT_NEAR(Heading().y, -1, 1e-5f) << "free look leaves the heading";
    GmCamSetFreeLook(false);
}

// The analog axes steer relative to the camera; their return to zero
// stops the character with the heading along the camera.
TEST_F(GmWalkKeys, SteeringAxesWalkRelativeToTheCamera) {
    LookAlong(1, 0);
    const float right[2] = {1, 0};
    GmWalkSetSteer(right);
    g_sent.clear();
    Frame(16);
    ASSERT_EQ(Moves().size(), 1u);
    // Axis (1, 0) is to the right of the camera's direction: -90 degrees.
    EXPECT_NEAR(Degrees(Moves()[0].dx, Moves()[0].dy), -90, 0.01f);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_STEER), 1);
    // Within 15 ms of a send nothing more goes out.
    g_sent.clear();
    const float ahead[2] = {0, 1};
    GmWalkSetSteer(ahead);
    Frame(10);
    EXPECT_TRUE(Moves().empty());
    Frame(10);
    ASSERT_EQ(Moves().size(), 1u);
    EXPECT_NEAR(Degrees(Moves()[0].dx, Moves()[0].dy), 0, 0.01f);
    const float zero[2] = {0, 0};
    GmWalkSetSteer(zero);
    Frame(16);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_STEER), 0);
    EXPECT_FALSE(GmWalkGetState().steering);
    EXPECT_NEAR(Heading().x, 1, 1e-5f);
}

TEST_F(GmWalkKeys, SuspendingStopsAutorunAndSendsNothingUntilAKeyIsPressed) {
    Press(183);
    Frame(16);
    GmWalkSuspend();
    EXPECT_EQ(GmWalkGetState().autorun, 0);
    Press(163);  // a handled press resumes
    EXPECT_EQ(GmWalkGetState().mode & GM_WALK_MODE_SUSPENDED, 0u);
    GmWalkSuspend();
    Press(173);
    GmWalkSuspend();
    g_sent.clear();
    Frame(16);
    Frame(16);
    EXPECT_TRUE(Moves().empty()) << "nothing is sent while suspended";
    bool handled = true;
    GmWalkActionDown(150, &handled);
    EXPECT_FALSE(handled) << "not a walking action";
    EXPECT_NE(GmWalkGetState().mode & GM_WALK_MODE_SUSPENDED, 0u) << "an action walking does not handle leaves it suspended";
}

// Whatever keys are pressed and released, and however the time runs, every
// double-tap timer belongs to slot 1 or 2 (a slot above 6 is fatal in the
// timer), and a pending slot always has its timer.
TEST_F(GmWalkKeys, NoKeySequenceStartsATimerOfAnotherSlot) {
    std::mt19937 rng(98);
    const uint32_t actions[] = {145, 146, 162, 163, 172, 173, 177, 183, 150};
    for (int round = 0; round < 2; ++round) {
        GmWalkSetDoubleTap(round == 0);
        for (int i = 0; i < 4000; ++i) {
            const uint32_t a = actions[rng() % std::size(actions)];
            bool handled;
            switch (rng() % 6) {
            case 0: GmWalkActionUp(a, &handled); break;
            case 1: Frame(uint32_t(rng() % 300)); break;
            case 2: GmWalkSetDoubleTap(rng() % 4 != 0); break;
            default: GmWalkActionDown(a, &handled); break;
            }
            for (uint32_t slot : {GM_WALK_SLOT_FORWARD, GM_WALK_SLOT_BACKWARD}) {
                const bool timed = std::any_of(g_timers.begin(), g_timers.end(),
                                               [&](const PendingTimer& t) { return t.user == slot; });
                ASSERT_EQ(GmWalkGetState().pending[slot], timed) << "slot " << slot << " step " << i;
            }
        }
    }
    ASSERT_FALSE(g_timerUsers.empty());
    for (uint32_t user : g_timerUsers) EXPECT_TRUE(user == GM_WALK_SLOT_FORWARD || user == GM_WALK_SLOT_BACKWARD) << user;
}

TEST_F(GmWalkKeys, ResetLowersTheCameraRequestsWalkingRaised) {
    Press(173);
    Frame(16);
    const float axes[2] = {0, 1};
    Release(173);
    GmWalkSetSteer(axes);
    Frame(16);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_STEER), 1);
    GmCamSetRequest(GM_CAM_REQUEST_WALK, 1);  // raised by someone else: left alone
    GmWalkReset();
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_STEER), 0);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_WALK), 1);
    EXPECT_FALSE(GmWalkGetState().steering);
    GmCamSetRequest(GM_CAM_REQUEST_WALK, 0);
}

// Without a player number, or with one whose agent is gone, nothing moves.
TEST_F(GmWalkKeys, NoAgentNoRequests) {
    GmWalkSetPlayer(0);
    Press(173);
    Frame(16);
    GmWalkSetPlayer(9);
    Press(173);
    Frame(16);
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_WALK), 0);
}

// Releasing the keys stops the character where it stands: its place goes to
// the server once; a stop asked again before it moved sends nothing more.
TEST_F(GmWalkKeys, AStopSendsTheCharactersPlaceOnce) {
    Press(173);
    for (int i = 0; i < 10; ++i) Frame(50);
    Release(173);
    g_sent.clear();
    Frame(16);
    ASSERT_EQ(Count(68), 1u);
    const PathPoint at = AgGetAgentPosition(5);
    const auto stop = *std::find_if(g_sent.begin(), g_sent.end(), [](const auto& w) { return w[0] == 68; });
    EXPECT_EQ(stop, (std::vector<uint32_t>{68, B(at.x), B(at.y), at.plane}));
    EXPECT_GT(at.x, 10.0f) << "the character walked before it stopped";
    g_sent.clear();
    CharCliStopMoving();  // not moved since
    EXPECT_EQ(Count(68), 0u);
}

// A new game view starts walking afresh: the turn the last view sent does
// not keep the first turn of the next one from reaching the character.
TEST_F(GmWalkKeys, ANewViewSendsItsFirstTurnAgain) {
    Press(173);
    Press(162);
    Frame(16);
    ASSERT_FLOAT_EQ(me_->turnRate, 0.425f);
    GmWalkClear();  // the view goes; the next map's character starts still
    me_->turnRate = 0;
    GmWalkSetPlayer(7);
    Press(173);
    Press(162);
    Frame(16);
    EXPECT_FLOAT_EQ(me_->turnRate, 0.425f);
}

}  // namespace
