// Shadows without render targets (no graphics device): every shadow is a
// blob sized from the model, faded by the camera distance and the
// "ShadowQuality" choice, by its own fade and by the view's state; the sun's
// elevation and the detail level are kept within their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Support/TestScratch.h"

namespace {

// Most of these tests drive shadow handles directly: AvShadowDraw gets a camera distance and a
// time step by hand, and the outcome is read back through AvShadowGetInfo and the map overlay it
// names. The last test goes through CharViewUpdateShadow and a placed camera instead. The fixture
// opens the preferences' archive first, loads the preferences, then starts the views. The detail
// level, the preferences and the log list outlive a single test, so SetUp and TearDown reset them.
std::vector<std::string> g_logged;
// Keeps just the lines that contain "shadow" in lower case, so other messages do not disturb the
// counts. The text is narrowed unit by unit, which suits plain ASCII.
void Sink(int32_t, const char16_t* text) {
    const std::u16string t(text);
    if (t.find(u"shadow") != std::u16string::npos) g_logged.push_back(std::string(t.begin(), t.end()));
}

// The preferences' store, opened before the test's event context exists.
struct PrefsArchive {
    TestScratch scratch{"shadow"};
    HArchive    archive = nullptr;
    // A failed open leaves the archive null and sets no default. The fixture's SetUp checks for
    // that, since a constructor cannot use a fatal assertion.
    PrefsArchive() {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        if (archive) FileSetDefaultArchive(archive);
    }
    // The default is cleared before the handle is closed, so it does not name a closed archive.
    ~PrefsArchive() {
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
};

class ShadowTest : public agtest::AgWorldFixture {
protected:
    // Members are built in this order and destroyed in reverse, so the archive also outlives the
    // context.
    PrefsArchive  prefs_;
    AvTestContext context_;
    ShadowTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        ASSERT_NE(prefs_.archive, nullptr);
        PrResetForTest();
        PrLoad();
        AvInit();
        // Cleared after AvInit, so messages from the start-up do not count towards a test's
        // expected number.
        g_logged.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        AvShutdown();
        // Some tests change the detail level; it is put back here for whichever test runs next,
        // after the sink is gone.
        AvShadowSetQuality(3);
        PrResetForTest();
        AgWorldFixture::TearDown();
    }
    static HModel Describe(const std::string& text) {
        return ModelCreateFromDescription(text.data(), uint32_t(text.size()));
    }
    static AvShadowInfo Info(HShadow h) {
        AvShadowInfo i{};
        AvShadowGetInfo(h, &i);
        return i;
    }
};

// The radius follows from the second number of the bounds: 30 * 0.75 = 22.5, doubled to 45 at
// scale 2. For 400 the product would be 300, and the cap holds it at 150.
TEST_F(ShadowTest, WithoutRenderTargetsEveryShadowIsABlobSizedFromItsModel) {
    ASSERT_FALSE(AvShadowHasRenderTargets());
    struct Case {
        const char* bounds;
        float       scale, radius;
    } cases[] = {
        {"bounds 1 30 100 0\n", 1.0f, 22.5f},  // 0.75 of the radius
        {"bounds 1 30 100 0\n", 2.0f, 45.0f},  // at its scale
        {"bounds 1 400 100 0\n", 1.0f, 150.0f},  // capped
    };
    for (const Case& c : cases) {
        HModel m = Describe(c.bounds);
        ModelSetScale(m, c.scale);
        HShadow h = AvShadowCreate(m, Vec3{100, 100, 0}, 0);
        EXPECT_EQ(Info(h).slotClass, -1);
        // Starts at 1 so that the 0 expected below must have been written by the draw call.
        int drawn = 1;
        AvShadowDraw(h, m, Vec3{100, 100, 0}, 0, 0.016f, 0.016f, 500.0f, &drawn);
        EXPECT_EQ(drawn, 0);  // a blob does not draw the model
        const Handle o = Info(h).overlay;
        ASSERT_NE(o, nullptr);
        EXPECT_FLOAT_EQ(MapOverlayFromHandle(o)->radius, c.radius) << c.bounds << " " << c.scale;
        EXPECT_TRUE(MapOverlayFromHandle(o)->flags & MAP_OVERLAY_ROUND);
        HandleClose(h);
        ModelClose(m);
    }
}

TEST_F(ShadowTest, TheShadowFadesWithTheCameraDistanceByTheShadowChoice) {
    HModel  m = Describe("bounds 1 30 100 0\n");
    HShadow h = AvShadowCreate(m, Vec3{0, 0, 0}, 0);
    int     drawn = 0;
    AvShadowDraw(h, m, Vec3{0, 0, 0}, 0, 0.016f, 0.016f, 100.0f, &drawn);
    // At distance 100 the strength is 1, so this colour is the base that the cases scale.
    const uint32_t full = Info(h).colour;
    // Under choice 4 the strength falls from 1 at 1000 to 0 at 2500; under choices 0 and 2 it
    // reaches 0 at 1500 already. At 1250 that gives 1250 / 1500 = 0.83 for choice 4 and 250 / 500
    // = 0.5 for choice 2.
    struct Case {
        int32_t choice;
        float   distance, strength;
    } cases[] = {
        {4, 1250, (2500.0f - 1250) / 1500}, {2, 1250, (1500.0f - 1250) / 500}, {4, 900, 1},
        {2, 1000, 1},                       {0, 1400, (1500.0f - 1400) / 500}, {4, 2400, 100.0f / 1500},
    };
    for (const Case& c : cases) {
        PrSetChoice(4, c.choice);
        AvShadowDraw(h, m, Vec3{0, 0, 0}, 0, 0.016f, 0.016f, c.distance, &drawn);
        const uint32_t got = Info(h).colour;
        // Compares the three low bytes one by one, leaving the top byte out; a difference of one
        // step is allowed for rounding.
        for (int shift = 0; shift < 24; shift += 8) {
            const float want = float((full >> shift) & 255) * c.strength;
            EXPECT_NEAR(float((got >> shift) & 255), want, 1.0f) << c.choice << " " << c.distance;
        }
    }
    // Beyond the far distance (or faded to nothing) the overlay is hidden.
    PrSetChoice(4, 2);
    AvShadowDraw(h, m, Vec3{0, 0, 0}, 0, 0.016f, 0.016f, 1600.0f, &drawn);
    EXPECT_TRUE(MapOverlayFromHandle(Info(h).overlay)->flags & MAP_OVERLAY_HIDDEN);
    // Coming close again must clear the hidden flag on the same overlay, without a new shadow.
    AvShadowDraw(h, m, Vec3{0, 0, 0}, 0, 0.016f, 0.016f, 100.0f, &drawn);
    EXPECT_FALSE(MapOverlayFromHandle(Info(h).overlay)->flags & MAP_OVERLAY_HIDDEN);
    HandleClose(h);
    ModelClose(m);
}

// Shadows of one light at strengths of their own, drawn in turns, each
// again at its last strength or at another's: every draw gives the colour
// a new shadow gets at that distance.
TEST_F(ShadowTest, EachDrawTintsTheShadowForItsOwnDistance) {
    HModel  m = Describe("bounds 1 30 100 0\n");
    HShadow a = AvShadowCreate(m, Vec3{0, 0, 0}, 0), b = AvShadowCreate(m, Vec3{50, 0, 0}, 0);
    // A new shadow has no earlier tint to reuse, so its colour is the reference for a draw at that
    // distance. It is closed again before the colour is returned.
    auto fresh = [&](float distance) {
        HShadow n = AvShadowCreate(m, Vec3{0, 50, 0}, 0);
        int     drawn = 0;
        AvShadowDraw(n, m, Vec3{0, 50, 0}, 0, 0.016f, 0.016f, distance, &drawn);
        const uint32_t c = Info(n).colour;
        HandleClose(n);
        return c;
    };
    PrSetChoice(4, 4);
    // Under choice 4, 1200 gives a strength of 1300 / 1500 = 0.87 and 1800 gives 700 / 1500 =
    // 0.47. The steps switch shadow, distance or both, and also repeat one exactly, so a colour
    // kept from an earlier draw would show.
    struct Step {
        bool  first;
        float distance;
    } steps[] = {{true, 1200},  {false, 1800}, {true, 1200}, {false, 1800}, {true, 1800}, {false, 1200},
                 {false, 1200}, {true, 2400},  {true, 900},  {true, 900},  {false, 2400}, {true, 1200}};
    for (const Step& st : steps) {
        HShadow h = st.first ? a : b;
        int     drawn = 0;
        AvShadowDraw(h, m, Vec3{0, 0, 0}, 0, 0.016f, 0.016f, st.distance, &drawn);
        const uint32_t got = Info(h).colour;
        EXPECT_EQ(got, fresh(st.distance)) << (st.first ? "first" : "second") << " at " << st.distance;
        // The overlay shows the shadow's colour.
        EXPECT_EQ(MapOverlayFromHandle(Info(h).overlay)->colour, got) << st.distance;
    }
    // Without this, the comparisons above would also pass if distance had no effect at all.
    EXPECT_NE(fresh(1200), fresh(1800));
    HandleClose(a);
    HandleClose(b);
    ModelClose(m);
}

TEST_F(ShadowTest, AFadeOutRunsOverItsSecondsAndNoneShowsTheShadowAtOnce) {
    HModel  m = Describe("bounds 1 30 100 0\n");
    HShadow h = AvShadowCreate(m, Vec3{0, 0, 0}, 0);
    AvShadowFadeOut(h, 5.0f);
    int drawn = 0;
    // Ten steps of 0.25 s are 2.5 of the 5 seconds, hence a fade of 0.5. The twenty steps that
    // follow bring the sum to 7.5 s, past the end, where the fade must stop at exactly 0 and its
    // rate become 0.
    for (int i = 0; i < 10; ++i) AvShadowDraw(h, m, Vec3{0, 0, 0}, 0, 0.25f, 0.25f, 100.0f, &drawn);
    EXPECT_NEAR(Info(h).fade, 0.5f, 1e-4);
    for (int i = 0; i < 20; ++i) AvShadowDraw(h, m, Vec3{0, 0, 0}, 0, 0.25f, 0.25f, 100.0f, &drawn);
    EXPECT_EQ(Info(h).fade, 0.0f);
    EXPECT_EQ(Info(h).fadeRate, 0.0f);
    EXPECT_TRUE(MapOverlayFromHandle(Info(h).overlay)->flags & MAP_OVERLAY_HIDDEN);  // stays faded
    // Takes effect without a draw in between: the fade is read as 1 straight after the call.
    AvShadowFadeOut(h, 0.0f);
    EXPECT_EQ(Info(h).fade, 1.0f);
    HandleClose(h);
    ModelClose(m);
}

TEST_F(ShadowTest, TheSunIsKeptBetweenFortyAndEightyFiveDegreesAndTheDetailAtFour) {
    const float kDegree = 3.14159265f / 180.0f;
    struct Case {
        float sun, kept;
    } cases[] = {{20, 40}, {60, 60}, {89, 85}, {-10, 40}};
    for (const Case& c : cases) {
        // The views are shut down and started again for each case because the angle is set in the
        // map's environment and has to be in place before AvInit.
        AvShutdown();
        MapGetInstalled()->environment->defaultArea.set.sunAngle = c.sun * kDegree;
        AvInit();
        EXPECT_NEAR(AvShadowSunElevation(), c.kept * kDegree, 1e-5) << c.sun;
    }
    // A detail level from the preferences above 4 is taken as 4, with a log.
    AvShadowSetQuality(9);
    EXPECT_EQ(AvShadowGetQuality(), 4u);
    // The count of one also shows that the sun angles adjusted above logged nothing about shadows.
    EXPECT_EQ(g_logged.size(), 1u);
    AvShadowSetQuality(2);
    EXPECT_EQ(AvShadowGetQuality(), 2u);
    EXPECT_EQ(g_logged.size(), 1u);
    // The preferences' side sets the same level, within the same range.
    AvPrefsSetShadowQuality(0, 12);
    EXPECT_EQ(AvPrefsGetShadowQuality(0), 4u);
    EXPECT_EQ(AvShadowGetQuality(), 4u);
    EXPECT_EQ(g_logged.size(), 2u);
    AvPrefsSetShadowQuality(0, 1);
    EXPECT_EQ(AvShadowGetQuality(), 1u);
}

TEST_F(ShadowTest, ACharacterHasAShadowWithinTheShadowChoicesDistance) {
    agtest::AddCharacterAgent(1, 0, 0);
    CharView* v = CharViewCreate({1, AV_TYPE_CHAR, 0, 3, 0});
    ASSERT_NE(v, nullptr);
    HModel m = Describe("bounds 1 30 100 0\n");
    AgentViewSetModel(v, m);
    ModelClose(m);
    // No frame is drawn in this test, so the flag is set by hand before the update is called
    // directly.
    v->flags |= AVF_DRAWN;
    struct Case {
        int32_t  choice;
        float    distance;
        uint32_t stateFlags;
        bool     has;
    } cases[] = {
        {4, 1600, 0, true}, {2, 1600, 0, false}, {2, 1400, 0, true}, {4, 2600, 0, false}, {4, 100, 0x1000, false},
    };
    // One view runs through all the cases, so their order matters: the shadow is made, dropped at
    // 1600 under choice 2, made again at 1400 and dropped at 2600. The last case starts without
    // one and shows that the state flag prevents a new shadow even at distance 100.
    for (const Case& c : cases) {
        PrSetChoice(4, c.choice);
        v->charCopy.stateFlags = c.stateFlags;
        // The camera is moved along x alone, so its distance from the view is exactly the case's
        // number.
        AvSetCamera(Vec3{v->position.x + c.distance, v->position.y, v->position.z}, v->position);
        int advanced = 0;
        CharViewUpdateShadow(v, 0, 0.016f, &advanced);
        EXPECT_EQ(v->shadow != nullptr, c.has) << c.choice << " " << c.distance;
        EXPECT_EQ(advanced, 0);  // a blob leaves the model to the view
    }
    // A culled view lets its shadow go.
    v->charCopy.stateFlags = 0;
    AvSetCamera(Vec3{v->position.x + 100, v->position.y, v->position.z}, v->position);
    int advanced = 0;
    // The shadow has to exist again first, otherwise the null after the culled update would prove
    // nothing. Choice 4 is still set from the last case.
    CharViewUpdateShadow(v, 0, 0.016f, &advanced);
    ASSERT_NE(v->shadow, nullptr);
    CharViewUpdateShadow(v, 1, 0.016f, &advanced);
    EXPECT_EQ(v->shadow, nullptr);
}

}  // namespace
