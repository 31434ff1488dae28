// The selection highlight on a started frame system: which look of the art
// each state asks for, where and on which layer, that only a change of state
// rebuilds the content, and that the mouse passes through it.
#include "Ui/Controls/GmCtlSelection.h"

#include <vector>

#include "Tests/Ui/Controls/SkinHarness.h"

using namespace skintest;

namespace {

// One call of the art routine, its arguments copied by value so that a test can compare them after
// the content pass is over.
struct ArtCall {
    FrameId   frame;
    FrameRect rect;
    uint32_t  layer, first, second;
};
// The art routine is a plain function with no argument for the fixture, so its log has to be
// reachable from anywhere. It outlives each test, which is why SetUp empties it.
std::vector<ArtCall>& Calls() {
    static std::vector<ArtCall> v;
    return v;
}
void RecordArt(FrameId frame, const FrameRect& rect, uint32_t layer, uint32_t first, uint32_t second,
               HandleRecord** model) {
    Calls().push_back({frame, rect, layer, first, second});
    if (model) *model = nullptr;
}

class GmCtlSelectionTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        Calls().clear();
        GmCtlSelectionSetArt(RecordArt);
    }
    void TearDown() override {
        GmCtlSelectionSetArt(nullptr);
        SkinTest::TearDown();
    }
    FrameId Make() {
        const FrameId f = FrameCreate(root, 0, 1, GmCtlSelectionProc, 0, nullptr);
        FrameSetRect(f, FramePoint{10, 20}, FrameSize{120, 30});
        return f;
    }
    // Content passes run on the next frame; the calls they made.
    std::vector<ArtCall> Draws() {
        // Emptied before the tick, so the result holds the calls of this one frame and none left
        // from earlier. It is returned by copy, so a later clear does not touch it.
        Calls().clear();
        Tick();
        return Calls();
    }
};

TEST_F(GmCtlSelectionTest, EachStateAsksForItsLookAroundTheWholeRectangleOnLayerZero) {
    // Bit 2 is the first look flag, bit 1 the second.
    struct Case {
        bool     bit1, bit2;
        uint32_t first, second;
    } const kCases[] = {{true, false, 0, 1}, {false, true, 2, 0}, {true, true, 2, 1}, {false, false, 0, 0}};
    const FrameId f = Make();
    // Uses up the first content pass of the new frame, so that the first case counts its own call
    // alone.
    Draws();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bit1 << c.bit2);
        FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT1, c.bit1, 0);
        FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT2, c.bit2, 0);
        EXPECT_EQ(GmCtlSelectionGetState(f), (c.bit1 ? 1u : 0u) | (c.bit2 ? 2u : 0u));
        // Both messages come before a single tick, so even the step from the first row to the
        // second, which changes both bits, makes one call. The rows take the state through 1, 2, 3
        // and 0; each differs from the one before, so each has a rebuild to cause.
        const std::vector<ArtCall> calls = Draws();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].frame, f);
        EXPECT_EQ(calls[0].layer, 0u);
        EXPECT_EQ(calls[0].first, c.first);
        EXPECT_EQ(calls[0].second, c.second);
        // The rectangle is in the frame's own space with y upwards: the position 10, 20 does not
        // show in it, only the size 120 by 30.
        EXPECT_EQ(calls[0].rect.left, 0.0f);
        EXPECT_EQ(calls[0].rect.bottom, 0.0f);
        EXPECT_EQ(calls[0].rect.right, 120.0f);
        EXPECT_EQ(calls[0].rect.top, 30.0f);
    }
}

TEST_F(GmCtlSelectionTest, OnlyAChangeOfStateRebuildsTheContent) {
    const FrameId f = Make();
    FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT1, 1, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_TRUE(Draws().empty()) << "nothing changed, nothing is rebuilt";
    // The same values again: no invalidation.
    FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT1, 7, 0);
    // The 7 just sent counts as the same set bit as the earlier 1, and bit 2 was clear already, so
    // the state stays 1.
    FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT2, 0, 0);
    EXPECT_TRUE(Draws().empty());
    // A change of either bit, and back.
    FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT2, 1, 0);
    EXPECT_EQ(Draws().size(), 1u);
    FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT1, 0, 0);
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(GmCtlSelectionGetState(f), 2u);
}

TEST_F(GmCtlSelectionTest, TheMousePassesThroughAndOtherHandlersStillSeeEveryMessage) {
    const FrameId f = Make();
    EXPECT_EQ(FrameSetMouseMask(f, 0, 0), 0u);
    // A handler pushed beneath sees the state messages too.
    static std::vector<uint32_t> seen;
    // The vector is static because a lambda that becomes a plain function pointer cannot capture,
    // so it needs emptying by hand.
    seen.clear();
    const FrameId g = FrameCreate(root, 0, 2, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        // The two state messages are 70 and 71; the limit keeps lower-numbered messages out of the
        // log.
        if (r->msg >= 70) seen.push_back(r->msg);
        return FrameCallNext(r, w, l);
    }, 0, nullptr);
    FrameAddHandler(g, GmCtlSelectionProc, 0);
    FrameDispatch(g, GM_CTL_SELECTION_MSG_SET_BIT1, 1, 0);
    FrameDispatch(g, GM_CTL_SELECTION_MSG_SET_BIT2, 1, 0);
    EXPECT_EQ(seen, (std::vector<uint32_t>{70, 71}));
    FrameDestroy(f);
    EXPECT_EQ(GmCtlSelectionGetState(f), 0u);
}

TEST_F(GmCtlSelectionTest, OnlyAPassThatFillsLayerZeroDrawsTheArt) {
    const FrameId f = Make();
    FrameDispatch(f, GM_CTL_SELECTION_MSG_SET_BIT2, 1, 0);
    Draws();
    // Bit 0 stands for layer 0. 0x02 and 0x3FE lack it, however many other layers they name; 0x01
    // and 0x3FF have it.
    for (uint32_t layers : {0x02u, 0x3FEu, 0x01u, 0x3FFu}) {
        SCOPED_TRACE(layers);
        Calls().clear();
        FrameContentRecord content{};
        content.layers = layers;
        // Unlike the frame's own 120 by 30, so a right edge of 50 shows that the rectangle comes
        // from the paint record.
        content.width = 50, content.height = 8;
        content.client[2] = 50, content.client[3] = 8;
        FrameDispatch(f, FRAME_MSG_PAINT, reinterpret_cast<uintptr_t>(&content), 0);
        ASSERT_EQ(Calls().size(), (layers & 1) ? 1u : 0u);
        if (layers & 1) {
            EXPECT_EQ(Calls()[0].rect.right, 50.0f);
        }
    }
}

}  // namespace
