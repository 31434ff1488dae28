// The status dot row of an agent: the status icon for codes 1..3 and none
// for 0, a code from the server without an icon shows none and is logged,
// a status for another agent hides the icon; the condition icons by their
// state flags when those changed; icons right-aligned in child order and
// the size of the shown ones.
#include "Engine/Controls/CtlImageList.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Hud/GmAgentStatusDot.h"

namespace {

using namespace attest;

class GmAgentStatusDotTest : public OverlayFixture {
protected:
    FrameId row = 0;
    void SetUp() override {
        OverlayFixture::SetUp();
        row = FrameCreate(root, 0x100, 5, GmAgentStatusDotProc, 0, nullptr);
        FrameSendMessage(row, GM_STATUS_DOT_SET_AGENT, 5, 0);  // no view: nothing shown
    }
    void TearDown() override {
        FrameDestroy(row);
        OverlayFixture::TearDown();
    }
    bool Shown(uint32_t child) const { return FrameIsEnabled(FrameGetChild(row, child)); }
    static void Status(uint32_t agent, uint32_t code) {
        const uint32_t words[2] = {agent, code};
        FrameBroadcast(0x1000000Au, reinterpret_cast<uintptr_t>(words), 0);
    }
    static void State(uint32_t agent, uint32_t flags, uint32_t changed) {
        const uint32_t words[3] = {agent, flags, changed};
        FrameBroadcast(0x10000009u, reinterpret_cast<uintptr_t>(words), 0);
    }
    uint32_t Cell(uint32_t child) const {
        uint32_t cell = 0;
        HFrameImageList list = nullptr;
        CtlImageListGetImage(FrameGetChild(row, child), &list, &cell);
        if (list) HandleClose(list);
        return cell;
    }
};

TEST_F(GmAgentStatusDotTest, AStatusCodeWithoutAnIconShowsNoneAndIsLogged) {
    const struct {
        const char* what;
        uint32_t    agent, code;
        bool        shown;
        bool        logged;
    } cases[] = {
        {"code 1", 5, 1, true, false},   {"code 3", 5, 3, true, false}, {"code 0", 5, 0, false, false},
        {"code 2", 5, 2, true, false},   {"code 4", 5, 4, false, true}, {"code 2 again", 5, 2, true, false},
        {"code 0xFFFFFFFF", 5, 0xFFFFFFFFu, false, true}, {"code 1 again", 5, 1, true, false},
        {"another agent's status", 6, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frtest::LogCapture log;
        Status(c.agent, c.code);
        EXPECT_EQ(Shown(GM_STATUS_DOT_CHILD_STATUS), c.shown);
        if (c.shown) {
            EXPECT_EQ(Cell(GM_STATUS_DOT_CHILD_STATUS), c.code - 1);
        }
        EXPECT_EQ(log.Has("which has no icon"), c.logged);
    }
}

TEST_F(GmAgentStatusDotTest, ConditionIconsFollowTheirStateFlagsWhenTheyChanged) {
    State(5, 0x80 | 0x800, 0x8882);
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_TRUE(Shown(3));
    EXPECT_FALSE(Shown(4));
    State(5, 0x2 | 0x8000, 0x10);  // none of the icons' flags changed: nothing happens
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(4));
    State(6, 0x8000, 0x8000);  // another agent
    EXPECT_FALSE(Shown(4));
    State(5, 0x2 | 0x8000, 0x8000);
    EXPECT_FALSE(Shown(1));
    EXPECT_TRUE(Shown(2));
    EXPECT_TRUE(Shown(4));
    for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(Cell(i), i - 1) << i;
}

// The shown icons line up from the right edge in child order; the row asks
// for one icon's width per shown icon.
TEST_F(GmAgentStatusDotTest, ShownIconsLineUpFromTheRightEdge) {
    Status(5, 2);
    State(5, 0x2 | 0x8000, 0x8882);
    const FrameSize size = FrameMeasure(row, {0, 0});
    EXPECT_FLOAT_EQ(size.width, 48);
    EXPECT_FLOAT_EQ(size.height, 16);
    FrameSetRect(row, {0, 0}, {100, 20});
    frtest::Tick();
    const FrameRect r = FrameGetOuterRect(row);
    const float expected[] = {84, 68, 52};  // children 0, 2, 4 from the right
    const uint32_t shown[] = {0, 2, 4};
    for (size_t i = 0; i < 3; ++i) {
        const FrameRect c = FrameGetOuterRect(FrameGetChild(row, shown[i]));
        EXPECT_FLOAT_EQ(c.left - r.left, expected[i]) << shown[i];
        EXPECT_FLOAT_EQ(c.right - c.left, 16) << shown[i];
        EXPECT_FLOAT_EQ(c.bottom - r.bottom, 2) << shown[i];
    }
}

TEST(GmAgentStatusDotData, BothIconSheetsAreInTheGameData) {
    const std::set<uint32_t> images = GameDataImageIds();
    for (uint32_t id : {uint32_t(GM_STATUS_DOT_CONDITION_FILE), uint32_t(GM_STATUS_DOT_STATUS_FILE)})
        EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
