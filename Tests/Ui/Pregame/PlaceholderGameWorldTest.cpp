// The load screen and the game view stand-ins draw no picture and no world:
// each is a viewport frame that clears the screen black once a frame, so
// that the screen before them (the login frame's bar, the pre-game scene)
// does not show through the back buffer, which keeps its last picture.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Ui/Pregame/PlaceholderGameWorld.h"

namespace {

using namespace frtest;

struct Cleared {
    uint32_t flags, color;
};
std::vector<Cleared> g_cleared;

class GameWorldViews : public CycleTest {};

TEST_F(GameWorldViews, TheLoadScreenAndTheGameViewClearTheScreenBlackEachFrame) {
    grtest::onClear = [](DxDevice*, const DdiCommand* cmd) {
        const auto* c = reinterpret_cast<const DdiCmdClear*>(cmd);
        g_cleared.push_back({c->flags, c->color});
    };
    const LdFrameRecord record{12, 0, 0};
    const struct {
        const char* name;
        FrameProc   proc;
        uintptr_t   param;
    } views[] = {{"load screen", LdFrameProc, reinterpret_cast<uintptr_t>(&record)}, {"game view", GmViewProc, 0}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, v.proc, v.param, u"View");
        ASSERT_NE(f, 0u);
        FrameSetRect(f, {0, 0}, FrameGetScreenSize());
        for (int frame = 1; frame <= 2; ++frame) {
            g_cleared.clear();
            Tick();
            ASSERT_EQ(g_cleared.size(), 1u) << "frame " << frame;
            EXPECT_EQ(g_cleared[0].flags, 3u);  // colour and depth
            EXPECT_EQ(g_cleared[0].color, 0xFF000000u);
        }
        FrameDestroy(f);
        Tick();
    }
    grtest::onClear = nullptr;
}

}  // namespace
