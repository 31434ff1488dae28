// The load screen stand-in is a viewport frame that clears the screen
// black once a frame, so that the screen before it (the login frame's bar,
// the pre-game scene) does not show through the back buffer, which keeps
// its last picture; with still frames on it is drawn once and then left
// alone while nothing changes.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"

namespace {

using namespace frtest;

struct Cleared {
    uint32_t flags, color;
};
std::vector<Cleared> g_cleared;

class LoadScreen : public CycleTest {};

TEST_F(LoadScreen, ClearsTheScreenBlackEachFrameAndKeepsItsRecord) {
    grtest::onClear = [](DxDevice*, const DdiCommand* cmd) {
        const auto* c = reinterpret_cast<const DdiCmdClear*>(cmd);
        g_cleared.push_back({c->flags, c->color});
    };
    const LdFrameRecord record{12, 1, 7};
    const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, LdFrameProc, reinterpret_cast<uintptr_t>(&record),
                                  u"LdFrame");
    ASSERT_NE(f, 0u);
    FrameSetRect(f, {0, 0}, FrameGetScreenSize());
    EXPECT_EQ(LdFrameGetRecord(f).mapId, 12u);
    EXPECT_EQ(LdFrameGetRecord(f).snapshot, 1u);
    EXPECT_EQ(LdFrameGetRecord(f).downloadSet, 7u);
    for (int frame = 1; frame <= 2; ++frame) {
        g_cleared.clear();
        Tick();
        ASSERT_EQ(g_cleared.size(), 1u) << "frame " << frame;
        EXPECT_EQ(g_cleared[0].flags, 3u);  // colour and depth
        EXPECT_EQ(g_cleared[0].color, 0xFF000000u);
    }
    // Message 70: the world is up, the load screen goes.
    FrameSendMessage(f, FRAME_MSG_FIRST_USER, 0, 0);
    Tick();
    EXPECT_FALSE(FrameIsValid(f) && !FrameIsDestroying(f));
    grtest::onClear = nullptr;
}

TEST_F(LoadScreen, AStillLoadScreenIsNotDrawnAgainUntilSomethingChanges) {
    FrameSetStillFrames(true);
    const LdFrameRecord record{12, 0, 0};
    const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, LdFrameProc, reinterpret_cast<uintptr_t>(&record),
                                  u"LdFrame");
    ASSERT_NE(f, 0u);
    FrameSetRect(f, {0, 0}, FrameGetScreenSize());
    // The screen settles within a few frames (the first ones draw it).
    bool settled = false;
    for (int i = 0; i < 8 && !settled; ++i) {
        const uint32_t still = FrameGetDrawCounts().still;
        Tick();
        settled = FrameGetDrawCounts().still != still;
    }
    ASSERT_TRUE(settled) << "the load screen is drawn every frame";
    const uint32_t drawn = FrameGetDrawCounts().drawn;
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, drawn);
    FrameNoteChange();
    Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, drawn + 1);
    FrameDestroy(f);
    Tick();
    FrameSetStillFrames(false);
}

}  // namespace
