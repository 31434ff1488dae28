// The colour picker on a started frame system: the grid of swatches, the
// pick told to the parent with the previous swatch unchecked, the selection
// by message, new colours keeping the swatches, the no-colour first swatch,
// and the swatches' scale smoothing.
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"
#include "Ui/Controls/GmCtlColorPick.h"

using namespace icontest;

namespace {

// Filled by HostProc and emptied in SetUp, so a test sees the picks of its own picker in the order
// they were told.
std::vector<uint32_t> g_picks;
// Stands in for the picker's parent. It ends all notifications here with 0, recording the chosen
// index when the code is the picker's, and passes other messages down the chain.
uint32_t HostProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->frame && rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code == GM_COLOR_PICK_NOTIFY_CHOSEN) g_picks.push_back(uint32_t(n->wparam));
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class GmCtlColorPickTest : public IconTest {
protected:
    FrameId host = 0;
    uint32_t colours[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The base set-up comes first because art and root are used here. The swatch sheet is put in
    // place before a picker is made.
    void SetUp() override {
        IconTest::SetUp();
        art->Put(GM_COLOR_PICK_FILE, SolidTga(128, 32, 0xFFFFFF));
        g_picks.clear();
        host = FrameCreate(root, 0, 1, HostProc, 0, nullptr);
        FrameSetRect(host, {0, 0}, {800, 600});
    }
    // Makes a picker under host, so that its notifications reach HostProc. The defaults mean no
    // swatch without colour and nothing chosen. The two ticks let layout run before rectangles are
    // read.
    FrameId Pick(uint32_t count, uint32_t rows, float w, float h, uint32_t noColour = 0, int32_t selected = -1) {
        const GmCtlColorPickParams p{colours, GM_COLOR_PICK_MODE_DYE, noColour, count, rows, selected};
        const FrameId f = FrameCreate(host, 0, 2, GmCtlColorPickProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(f, {10, 10}, {w, h});
        Tick();
        Tick();
        return f;
    }
    static bool Checked(FrameId f) { return CtlGet72(f) != 0; }
};

// The side is the smaller of width over columns and height over rows: 8 swatches in one row of 400
// x 30 could be 50 wide but get 30. Columns round up, so 7 in 2 rows make 4 columns. In the 16
// case, swatch 5 is column 1 of row 1: left 50, bottom 100. Y grows upwards, so the first row has
// the largest bottom.
TEST_F(GmCtlColorPickTest, SwatchesFillRowsFromTheTop) {
    struct Case {
        uint32_t count, rows;
        float    w, h, side;
        std::vector<float> rowY;  // by row
        uint32_t columns;
    } const kCases[] = {
        {8, 1, 400, 30, 30, {0}, 8},
        {16, 4, 200, 200, 50, {150, 100, 50, 0}, 4},
        {7, 2, 200, 100, 50, {50, 0}, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        const FrameId pick = Pick(c.count, c.rows, c.w, c.h);
        for (uint32_t i = 0; i < c.count; ++i) {
            const FrameRect r = RectOf(FrameGetChild(pick, i));
            EXPECT_EQ(r.right - r.left, c.side) << i;
            EXPECT_EQ(r.top - r.bottom, c.side);
            EXPECT_EQ(r.left, float(i % c.columns) * c.side);
            EXPECT_EQ(r.bottom, c.rowY[i / c.columns]);
        }
        FrameDestroy(pick);
    }
}

// Runs one picker through its states in order; each step relies on the selection the step before
// left behind.
TEST_F(GmCtlColorPickTest, APickTellsTheParentAndUnchecksThePreviousSwatch) {
    const FrameId pick = Pick(8, 2, 200, 100, 0, 2);
    EXPECT_EQ(GmCtlColorPickGetSelected(pick), 2);
    EXPECT_TRUE(Checked(FrameGetChild(pick, 2)));
    const FrameRect r = FrameGetOuterRect(FrameGetChild(pick, 5));
    const float px = FrameGetPixelSize();
    // The centre of the rectangle is divided by the pixel size because Click takes UI units.
    Click(0, (r.left + r.right) / 2 / px, (r.bottom + r.top) / 2 / px);
    // A single entry also shows that the initial selection of 2 was not told to the parent.
    EXPECT_EQ(g_picks, (std::vector<uint32_t>{5}));
    EXPECT_EQ(GmCtlColorPickGetSelected(pick), 5);
    EXPECT_TRUE(Checked(FrameGetChild(pick, 5)));
    EXPECT_FALSE(Checked(FrameGetChild(pick, 2)));
    int32_t out = -1;
    FrameSendMessage(pick, GM_COLOR_PICK_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&out), 0);
    EXPECT_EQ(out, 5);
    // Message 71 activates a swatch: the parent hears it too.
    FrameSendMessage(pick, GM_COLOR_PICK_MSG_SELECT, 7, 0);
    EXPECT_EQ(g_picks, (std::vector<uint32_t>{5, 7}));
    EXPECT_TRUE(Checked(FrameGetChild(pick, 7)));
    EXPECT_FALSE(Checked(FrameGetChild(pick, 5)));
    // Valid indexes are 0 to 7, so 8 is the first one refused. The death happens in a child
    // process, and here swatch 7 is still chosen for the checks that follow.
    EXPECT_DEATH(FrameSendMessage(pick, GM_COLOR_PICK_MSG_SELECT, 8, 0), "");
    // New colours keep the swatch frames and move the selection.
    const FrameId first = FrameGetChild(pick, 0);
    // Starting at the ninth of the sixteen colours leaves exactly eight, one for each swatch
    // already made. The 3 is the new selection.
    const GmCtlColorPickColours fresh{colours + 8, 3};
    FrameSendMessage(pick, GM_COLOR_PICK_MSG_SET_COLOURS, reinterpret_cast<uintptr_t>(&fresh), 0);
    EXPECT_EQ(FrameGetChild(pick, 0), first);
    EXPECT_EQ(GmCtlColorPickGetSelected(pick), 3);
    EXPECT_TRUE(Checked(FrameGetChild(pick, 3)));
    EXPECT_FALSE(Checked(FrameGetChild(pick, 7)));
}

// The no-colour argument is 1 here, and just index 0 reports it. All four swatches rest at scale
// 0.85.
TEST_F(GmCtlColorPickTest, OnlyTheFirstSwatchCanShowNoColour) {
    const FrameId pick = Pick(4, 1, 200, 50, 1);
    for (uint32_t i = 0; i < 4; ++i) {
        GmColorSwatchState s{};
        ASSERT_TRUE(GmCtlColorSwatchGet(FrameGetChild(pick, i), &s));
        EXPECT_EQ(s.noColour, i == 0 ? 1u : 0u);
        EXPECT_EQ(s.scale.current, 0.85f);
    }
    GmColorSwatchState cells[4]{};
    for (uint32_t i = 0; i < 4; ++i) GmCtlColorSwatchGet(FrameGetChild(pick, i), &cells[i]);
    EXPECT_NE(cells[0].cell, cells[1].cell) << "each swatch has a cell of its own";
}

// Needs no frame system: the smoothing works on the scale record and a time step alone. Growth
// must never step back or pass 1.0, at sixty updates a second.
TEST(GmColorSwatch, TheScaleApproachesItsTargetWithoutOvershoot) {
    GmColorSwatchScale s{0.85f, 1.0f, 0};
    float last = s.current;
    uint32_t at99 = 0;
    for (uint32_t i = 1; i <= 60; ++i) {
        GmColorSwatchSmooth(&s, 0.075f, 1.0f / 60);
        EXPECT_LE(s.current, 1.0f) << i;
        EXPECT_GE(s.current, last) << i;
        last = s.current;
        // Keeps the first update past 0.99; zero means it has not happened yet.
        if (!at99 && s.current > 0.99f) at99 = i;
    }
    // Without this check a scale that never got there would leave 0 and pass the upper bound
    // below.
    EXPECT_GT(at99, 0u);
    EXPECT_LE(at99, 10u) << "past 0.99 by the tenth update";
    // And back down to the resting size.
    s.target = 0.85f;
    for (uint32_t i = 0; i < 60; ++i) GmColorSwatchSmooth(&s, 0.075f, 1.0f / 60);
    EXPECT_NEAR(s.current, 0.85f, 1e-4f);
}

// The pointer is moved but nothing is clicked, so the growth comes from highlighting alone. A
// neighbour is read too, to show that it stays at the resting size.
TEST_F(GmCtlColorPickTest, TheHoveredSwatchGrowsAsFramesPass) {
    const FrameId pick = Pick(4, 1, 200, 50);
    const FrameId second = FrameGetChild(pick, 1);
    const FrameRect r = FrameGetOuterRect(second);
    const float px = FrameGetPixelSize();
    Move((r.left + r.right) / 2 / px, (r.bottom + r.top) / 2 / px);
    for (int i = 0; i < 30; ++i) Tick();
    GmColorSwatchState hovered{}, other{};
    ASSERT_TRUE(GmCtlColorSwatchGet(second, &hovered));
    ASSERT_TRUE(GmCtlColorSwatchGet(FrameGetChild(pick, 2), &other));
    EXPECT_TRUE(hovered.highlighted);
    EXPECT_GT(hovered.scale.current, 0.99f);
    EXPECT_FALSE(other.highlighted);
    EXPECT_NEAR(other.scale.current, 0.85f, 1e-4f);
}

}  // namespace
