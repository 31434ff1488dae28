// The layout object through the frame system: the placements of random node
// trees against Tools/Refs/Engine/Controls/ctl-layout-model's expectations, the behaviours the
// dialogs rely on, and sizes that are not numbers, infinite or negative.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;
using Ui::CCtlLayout;
using Ui::CLayout;

namespace {

// A dialog frame 600 by 400 with child frames that answer the size query
// with a fixed size (and count how often they are asked).
class CtlLayoutTest : public FrameTest {
protected:
    FrameId dlg = 0;
    // Bound to dlg in SetUp and reused for a whole test. A test that builds several trees has to
    // call Clear between them, or the new nodes join the old ones.
    CCtlLayout layout;
    // Child frames by the id the layout looks them up with. Placed reads it with at(), so asking
    // for an id that was not made throws instead of adding an entry.
    std::map<uint32_t, FrameId> kids;
    std::map<uint32_t, int> asked;
    void SetUp() override {
        FrameTest::SetUp();
        dlg = Make("dlg", root);
        FrameSetRect(dlg, {0, 0}, {600, 400});
        CtlLayoutSetFrame(&layout, dlg);
    }
    void TearDown() override {
        // The nodes go before the base class tears the frame system down, while the dialog the
        // layout is bound to still exists.
        layout.Clear();
        FrameTest::TearDown();
    }
    FrameId Kid(uint32_t id, float w, float h, bool enabled = true) {
        const FrameId f = Make("kid" + std::to_string(id), dlg, 0, 0, id);
        Answer(f, id, w, h);
        // Parked where no layout puts anything, to see what was left alone.
        FrameSetRect(f, {-777, -777}, {1, 1});
        if (!enabled) FrameEnable(f, false);
        kids[id] = f;
        return f;
    }
    void Answer(FrameId f, uint32_t id, float w, float h) {
        // The id and the sizes are captured by value because the handler outlives this call. The
        // count goes to the fixture's map, which lives as long as the test.
        On(f, FRAME_MSG_SIZE_QUERY, [this, id, w, h](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
            ++asked[id];
            auto* q = reinterpret_cast<FrameSizeQuery*>(wp);
            q->answer[0] = w;
            q->answer[1] = h;
            return 0;
        });
    }
    // {x, y, width, height} of a child relative to the dialog.
    std::vector<float> Placed(uint32_t id) {
        // The y axis points up, so the second value is the bottom edge: a child 20 high at the top
        // of the 400 high dialog reads as y 380.
        FramePlacement p;
        FrameGetPlacement(kids.at(id), &p);
        return {p.left, p.bottom, p.right - p.left, p.top - p.bottom};
    }
    // Exact comparison works here because -777, -776 and 1 are whole numbers that a float holds
    // without rounding.
    bool Unplaced(uint32_t id) { return Placed(id) == std::vector<float>{-777, -777, 1, 1}; }
};

// ---------------------------------------------------------------- model cases

struct Case {
    // The whole "case" line with its index, rectangle and measuring limits. The build lines are
    // replayed in file order, and the expect lines are checked once the layout has been applied.
    std::string              head;
    std::vector<std::string> build;
    std::vector<std::string> expect;
};

// Sorts the lines by their first word. A "case" line has to come before the others, since they are
// appended to cases.back(), which needs an element.
std::vector<Case> ReadCases() {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Controls/layout-cases.txt");
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A line without a space, such as "end", gives npos, and substr then takes the whole line.
        const std::string word = line.substr(0, line.find(' '));
        if (word == "case") cases.push_back({line, {}, {}});
        else if (word == "measure" || word == "place" || word == "unplaced" || word == "rest")
            cases.back().expect.push_back(line);
        else cases.back().build.push_back(line);
    }
    return cases;
}

// Any word other than "max" and "min" gives mode 2, the exact size.
uint32_t ModeOf(const std::string& m) { return m == "max" ? 0 : m == "min" ? 1 : 2; }

TEST_F(CtlLayoutTest, RandomTreesPlaceWhatTheModelPlaces) {
    const std::vector<Case> cases = ReadCases();
    // A file that cannot be opened yields no cases, and the loop would then pass without checking
    // anything. The count of placements at the end guards the "place" lines in the same way.
    ASSERT_GE(cases.size(), 50u);
    size_t placed = 0;
    for (const Case& c : cases) {
        std::istringstream hs(c.head);
        std::string word;
        int index;
        float right, top, mw, mh;
        hs >> word >> index >> right >> top >> mw >> mh;
        SCOPED_TRACE("case " + std::to_string(index));
        // Each case starts from no nodes and no children, but keeps the dialog and the layout's
        // binding to it. Clearing kids makes a stale id throw in Placed.
        layout.Clear();
        FrameDestroyChildren(dlg);
        kids.clear();
        for (const std::string& line : c.build) {
            std::istringstream ls(line);
            ls >> word;
            if (word == "child") {
                uint32_t id, enabled;
                float w, h;
                ls >> id >> w >> h >> enabled;
                Kid(id, w, h, enabled != 0);
            } else if (word == "row" || word == "col" || word == "frame") {
                // Only "frame" lines carry an id and an include value. The zeros stand for rows
                // and columns, which reach SetIncludeDisabled below as false.
                uint32_t id = 0, include = 0;
                std::string flags, mode;
                float w, h;
                FrameRect m;
                if (word == "frame") ls >> id;
                ls >> flags >> mode >> w >> h >> m.left >> m.bottom >> m.right >> m.top;
                // Base 0 lets the file write flags in hexadecimal with 0x or in decimal.
                const uint32_t f = uint32_t(std::stoul(flags, nullptr, 0));
                if (word == "frame") {
                    ls >> include;
                    layout.AddFrameSized(id, f, {w, h}, ModeOf(mode));
                } else if (word == "row") {
                    layout.BeginRowFlags(f);
                } else {
                    layout.BeginColumnFlags(f);
                }
                // The node just added is the last one, whichever of the three calls made it, so
                // margins and the include setting can share the code below.
                CLayout::SizeNode* n = layout.GetNode(layout.GetCount() - 1);
                // Frames already got size and mode from AddFrameSized. Rows and columns are begun
                // without a size and take it here.
                if (word != "frame") n->SetSize({w, h}, ModeOf(mode));
                n->SetMargins(m);
                n->SetIncludeDisabled(include != 0);
            } else if (word == "gap") {
                std::string flags;
                float length;
                ls >> length >> flags;
                layout.AddGapFlags(length, uint32_t(std::stoul(flags, nullptr, 0)));
            } else if (word == "end") {
                layout.EndGroup();
            } else {
                FAIL() << "unknown line " << line;
            }
        }
        // Measure takes its own limits from the case line, separate from the rectangle. Apply then
        // changes rest in place to what the root left over, which the "rest" lines check.
        const FrameSize measured = layout.Measure({mw, mh});
        FrameRect rest{0, 0, right, top};
        layout.Apply(&rest);
        for (const std::string& line : c.expect) {
            std::istringstream es(line);
            es >> word;
            if (word == "measure") {
                float w, h;
                es >> w >> h;
                EXPECT_NEAR(measured.width, w, 1e-4);
                EXPECT_NEAR(measured.height, h, 1e-4);
            } else if (word == "place") {
                uint32_t id;
                // Same order as Placed returns: x, y, width, height.
                std::vector<float> want(4);
                es >> id >> want[0] >> want[1] >> want[2] >> want[3];
                const std::vector<float> got = Placed(id);
                for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "child " << id << " word " << i;
                ++placed;
            } else if (word == "unplaced") {
                uint32_t id;
                es >> id;
                EXPECT_TRUE(Unplaced(id)) << "child " << id;
            } else {
                // Only a "rest" line can get here, because ReadCases puts no more than four kinds
                // of line into expect and the other three are handled above.
                float l, b, r, t;
                es >> l >> b >> r >> t;
                EXPECT_NEAR(rest.left, l, 1e-4);
                EXPECT_NEAR(rest.bottom, b, 1e-4);
                EXPECT_NEAR(rest.right, r, 1e-4);
                EXPECT_NEAR(rest.top, t, 1e-4);
            }
        }
    }
    EXPECT_GE(placed, 300u);
}

// ---------------------------------------------------------------- behaviours

TEST_F(CtlLayoutTest, AnEmptyLayoutPlacesNothingAndNeedsNothing) {
    Kid(1, 10, 10);
    FrameRect r{1, 2, 300, 200};
    layout.Apply(&r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 200);
    EXPECT_TRUE(Unplaced(1));
    const FrameSize s = layout.Measure({50, 50});
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
}

// The option dialogs' shape: a root column from the top, rows of a label
// with an exact width and a control that fills, gaps between them.
TEST_F(CtlLayoutTest, AColumnOfRowsStacksFromTheTopAndFillsTheWidth) {
    for (uint32_t id = 1; id <= 4; ++id) Kid(id, 40, 20);
    layout.BeginColumn(3, 0, true);
    for (uint32_t row = 0; row < 2; ++row) {
        layout.BeginRow(3, 0, true);
        // Mode 2 fixes only the width here. The height of 0 leaves that side to the child's
        // answer, which is why the label is still placed 20 high.
        layout.AddFrame(1 + 2 * row, 0, 0, true)->SetSize({100, 0}, 2);
        layout.AddFrame(2 + 2 * row, 3, 0, true);
        layout.EndGroup();
        layout.AddGap(5, 0, 0);
    }
    layout.EndGroup();
    FrameRect r{0, 0, 600, 400};
    layout.Apply(&r);
    // Going down from 400, the first row takes 20 and sits at 380, the gap takes 5 and leaves 375,
    // and the second row sits at 355. The control fills 600 - 100 = 500.
    EXPECT_EQ(Placed(1), (std::vector<float>{0, 380, 100, 20}));
    EXPECT_EQ(Placed(2), (std::vector<float>{100, 380, 500, 20}));
    EXPECT_EQ(Placed(3), (std::vector<float>{0, 355, 100, 20}));
    EXPECT_EQ(Placed(4), (std::vector<float>{100, 355, 500, 20}));
    // The column consumed its measured height from the top: two rows and two gaps.
    EXPECT_EQ(r.top, 400 - 50);
    const FrameSize s = layout.Measure({0, 0});  // 0 by 0: unbounded
    // The width is the label's exact 100 plus the control's answer of 40. The height is 20 + 5 +
    // 20 + 5, so the gap after the last row counts too.
    EXPECT_EQ(s.width, 140);
    EXPECT_EQ(s.height, 50);
    // A root column aligned left is only as wide as it measures, and so are
    // the rows that fill it.
    layout.GetNode(0)->flags = CCtlLayout::AlignFlags(0, 0, true);
    // Apply has cut 50 off the top of r, so the rectangle is set anew before the second run.
    r = {0, 0, 600, 400};
    layout.Apply(&r);
    // The column is now 140 wide, and the label's 100 leaves 40 for the filling control.
    EXPECT_EQ(Placed(2), (std::vector<float>{100, 380, 40, 20}));
}

TEST_F(CtlLayoutTest, AMissingOrDisabledFrameTakesNoSpaceUnlessDisabledOnesAreIncluded) {
    Kid(1, 30, 10);
    Kid(2, 30, 10, false);
    Kid(3, 30, 10);
    layout.BeginColumn(0, 0, true);
    layout.AddFrame(1, 0, 0, true);
    // Kept so that the same node can be switched to include its disabled frame later, without
    // building the tree again.
    CLayout::SizeNode* disabled = layout.AddFrame(2, 0, 0, true);
    disabled->SetMargins({4, 4, 4, 4});
    layout.AddFrame(9, 0, 0, true);  // no such child
    layout.AddFrame(3, 0, 0, true);
    layout.EndGroup();
    FrameRect r{0, 0, 600, 400};
    layout.Apply(&r);
    EXPECT_TRUE(Unplaced(2));
    // Children 1 and 3 stack directly, 400 - 10 - 10 = 380. Neither the disabled frame's margins
    // nor the missing child leave a hole.
    EXPECT_EQ(Placed(3), (std::vector<float>{0, 380, 30, 10}));
    EXPECT_EQ(layout.Measure({0, 0}).height, 20);
    disabled->SetIncludeDisabled(true);
    r = {0, 0, 600, 400};
    layout.Apply(&r);
    // Child 1 ends at 390. The upper margin of 4 and the height of 10 put child 2 at 376, the
    // lower margin ends at 372, and child 3 therefore sits at 362.
    EXPECT_EQ(Placed(2), (std::vector<float>{4, 376, 30, 10}));
    EXPECT_EQ(Placed(3), (std::vector<float>{0, 362, 30, 10}));
    EXPECT_EQ(layout.Measure({0, 0}).height, 38);
}

TEST_F(CtlLayoutTest, ConsumingAndCentringAlongAndAcrossTheGroup) {
    for (uint32_t id = 1; id <= 6; ++id) Kid(id, 50, 20);
    layout.BeginColumn(3, 3, false);
    layout.AddFrame(1, 0, 2, true);  // bottom up
    layout.AddFrame(2, 0, 2, true);
    layout.AddFrame(3, 1, 1, true);  // centred both ways: consumes nothing
    layout.BeginRow(3, 0, true);
    layout.AddFrame(4, 0, 0, true);
    layout.AddFrame(5, 3, 0, true);  // fill with consume: the rest collapses
    layout.AddFrame(6, 2, 0, true);
    layout.EndGroup();
    layout.EndGroup();
    FrameRect r{0, 0, 600, 400};
    layout.Apply(&r);
    EXPECT_EQ(Placed(1), (std::vector<float>{0, 0, 50, 20}));
    EXPECT_EQ(Placed(2), (std::vector<float>{0, 20, 50, 20}));
    // Children 1 and 2 leave y from 40 to 400 with its middle at 220, so a height of 20 starts at
    // 210. Across, 300 - 25 = 275.
    EXPECT_EQ(Placed(3), (std::vector<float>{275, 210, 50, 20}));  // centred in what 1 and 2 left
    EXPECT_EQ(Placed(4), (std::vector<float>{0, 380, 50, 20}));
    // It fills from 50 to 600. The row's remaining space then collapses to the middle of that
    // span, (50 + 600) / 2 = 325, which the next check uses.
    EXPECT_EQ(Placed(5), (std::vector<float>{50, 380, 550, 20}));
    // Nothing is left of the row for the last frame: it hangs off the
    // collapsed middle line at its measured width.
    EXPECT_EQ(Placed(6), (std::vector<float>{325 - 50, 380, 50, 20}));
    EXPECT_EQ(r.top, 400);  // a root that fills consumes nothing
}

TEST_F(CtlLayoutTest, AnExactlySizedNodeIsNeverMeasured) {
    Kid(1, 50, 20);
    layout.BeginColumn(0, 0, true);
    // Both sides are non-zero in mode 2, so there is nothing left to ask the child. With a 0 on
    // one side, as in the option dialogs' labels, that side would still come from its answer.
    layout.AddFrame(1, 0, 0, true)->SetSize({70, 30}, 2);
    layout.EndGroup();
    FrameRect r{0, 0, 600, 400};
    layout.Apply(&r);
    EXPECT_EQ(layout.Measure({0, 0}).width, 70);
    EXPECT_EQ(Placed(1), (std::vector<float>{0, 370, 70, 30}));
    // Read after both Apply and Measure, so neither of them may have sent the size query.
    EXPECT_EQ(asked[1], 0);
}

TEST_F(CtlLayoutTest, AGapInAColumnOnlyCutsVertically) {
    Kid(1, 50, 20);
    layout.BeginColumn(0, 0, true);
    layout.AddGap(12, 0, 0);  // left and top, but a column only stacks vertically
    layout.AddFrame(1, 0, 0, true);
    layout.EndGroup();
    FrameRect r{0, 0, 600, 400};
    layout.Apply(&r);
    // The gap and the child come off the top, 400 - 12 - 20 = 368, while x stays 0 although the
    // gap's flags also name the left side.
    EXPECT_EQ(Placed(1), (std::vector<float>{0, 368, 50, 20}));
}

TEST_F(CtlLayoutTest, SizeModesAndUnboundedMaximum) {
    CLayout::SizeNode* n;
    layout.BeginColumn(0, 0, true);
    n = layout.AddFrame(1, 0, 0, true);
    EXPECT_EQ(n->width, 100000);
    n->SetIncludeDisabled(true);
    // In the maximum mode a 0 means no limit and is stored as 100000. In the minimum mode further
    // down, a 0 stays 0.
    n->SetSize({0, 0}, 0);
    EXPECT_EQ(n->width, 100000);
    EXPECT_EQ(n->height, 100000);
    // The include bit shares the mode word with the size mode, and SetSize has to keep it when it
    // changes the latter.
    EXPECT_EQ(n->mode, CLayout::MODE_MAXIMUM | CLayout::MODE_INCLUDE_DISABLED);
    n->SetSize({5, 0}, 1);
    EXPECT_EQ(n->height, 0);
    EXPECT_EQ(n->mode, CLayout::MODE_MINIMUM | CLayout::MODE_INCLUDE_DISABLED);
    layout.EndGroup();
    // A node whose margins leave no room measures as the room it was given.
    Kid(1, 50, 20);
    // The margins need 30 + 30 = 60 of the 40 available. The result is held at 40, neither growing
    // to 60 nor turning negative inside.
    n->SetMargins({30, 0, 30, 0});
    EXPECT_EQ(layout.Measure({40, 100}).width, 40);
}

TEST_F(CtlLayoutTest, AlignmentCodesMakeTheFlagsTheDialogsUse) {
    struct Row {
        uint32_t h, v;
        bool     consume;
        uint32_t flags;
    };
    // Left, top and both consume bits make 0x004 + 0x010 + 0x080 + 0x100 = 0x194. A centred axis
    // gets no consume bit, so centring both ways gives 0x002 with or without consume.
    const Row rows[] = {
        {0, 0, false, 0x014}, {1, 1, false, 0x002}, {2, 2, false, 0x009}, {3, 3, false, 0x060},
        {0, 0, true, 0x194},  {1, 0, true, 0x112},  {0, 1, true, 0x086},  {1, 1, true, 0x002},
        {3, 2, true, 0x1a1},
    };
    for (const Row& r : rows) EXPECT_EQ(CCtlLayout::AlignFlags(r.h, r.v, r.consume), r.flags) << r.h << r.v << r.consume;
    EXPECT_EQ(layout.FilterGapFlags(0x194), 0x194u);
    // A side stays only with the consume bit of its own axis. 0x114 lacks 0x080 and loses left
    // (0x004); 0x094 lacks 0x100 and loses top (0x010).
    EXPECT_EQ(layout.FilterGapFlags(0x114), 0x110u);
    EXPECT_EQ(layout.FilterGapFlags(0x094), 0x084u);
}

// ---------------------------------------------------------------- bad values

bool Finite(const std::vector<float>& v) {
    // Rejects NaN as well as both infinities; an empty vector counts as finite.
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// A frame's answer to the size query that is not a number, infinite or
// negative (a size read from a broken form or text) never reaches
// FrameSetRect: it is laid out as 0 and logged.
TEST_F(CtlLayoutTest, InvalidMeasuredSizesAreLaidOutAsZeroAndLogged) {
    const float nan = std::nanf(""), inf = INFINITY;
    const float answers[][2] = {{nan, 20}, {inf, 20}, {-5, 20}, {30, nan}, {30, -inf}};
    for (const auto& a : answers) {
        layout.Clear();
        FrameDestroyChildren(dlg);
        kids.clear();
        Kid(1, a[0], a[1]);
        Kid(2, 30, 20);
        layout.BeginRow(0, 0, true);
        layout.AddFrame(1, 0, 0, true);
        layout.AddFrame(2, 0, 0, true);
        layout.EndGroup();
        // Made anew for each answer, so every bad value has to write its own log line.
        LogCapture log;
        FrameRect r{0, 0, 600, 400};
        layout.Apply(&r);
        const FrameSize s = layout.Measure({0, 0});
        SCOPED_TRACE(std::to_string(a[0]) + " x " + std::to_string(a[1]));
        EXPECT_TRUE(Finite(Placed(1)));
        EXPECT_TRUE(Finite(Placed(2)));
        EXPECT_TRUE(std::isfinite(s.width) && std::isfinite(s.height));
        EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.right));
        // Each side is judged alone: {30, nan} keeps its width of 30 and loses only the height,
        // while the first three answers give a width of 0.
        const float w1 = std::isfinite(a[0]) && a[0] > 0 ? a[0] : 0;
        EXPECT_EQ(Placed(2)[0], w1);  // the second frame follows what the first took
        EXPECT_TRUE(log.Has("Layout: child 1 of frame"));
    }
}

TEST_F(CtlLayoutTest, InvalidSizesMarginsAndGapsFromOutsideAreRefused) {
    const float nan = std::nanf("");
    Kid(1, 30, 20);
    LogCapture log;
    layout.BeginColumn(0, 0, true);
    layout.AddGap(nan, 0, 0);
    CLayout::SizeNode* n = layout.AddFrame(1, 0, 0, true);
    layout.EndGroup();
    // A refused call changes nothing at all. The valid height of 10 is dropped along with the bad
    // width, so the child is later placed at its own height of 20.
    n->SetSize({nan, 10}, 2);
    n->SetSize({-4, 10}, 1);
    n->SetSize({INFINITY, 10}, 2);
    // One negative side refuses all four margins, so left stays 0 although 1 was passed for it.
    n->SetMargins({1, -1, 1, 1});
    n->SetMargins({nan, 0, 0, 0});
    EXPECT_EQ(n->width, 100000);  // still what AddFrame gave it
    EXPECT_EQ(n->margins.left, 0);
    FrameRect r{0, 0, 600, 400};
    layout.Apply(&r);
    EXPECT_EQ(Placed(1), (std::vector<float>{0, 380, 30, 20}));
    EXPECT_TRUE(log.Has("Layout: gap length"));
    EXPECT_TRUE(log.Has("Layout: size"));
    EXPECT_TRUE(log.Has("Layout: margins"));
    // A rectangle that is not finite places nothing.
    FrameRect bad{0, 0, nan, 400};
    // The child keeps its place from the Apply before, which is how the last check sees that
    // nothing was moved.
    layout.Apply(&bad);
    EXPECT_TRUE(log.Has("Layout: rectangle"));
    EXPECT_EQ(Placed(1), (std::vector<float>{0, 380, 30, 20}));
}

// Unbounded frames and sums near the unbounded size stay finite.
TEST_F(CtlLayoutTest, HugeAnswersAreClampedToTheUnboundedSize) {
    // Each answer is a valid float, but their sum of 6e38 exceeds the largest one, about 3.4e38,
    // and would be infinite without the clamp.
    Kid(1, 3e38f, 3e38f);
    Kid(2, 3e38f, 3e38f);
    layout.BeginRow(0, 0, true);
    layout.AddFrame(1, 0, 0, true)->SetSize({50000, 0}, 1);
    layout.AddFrame(2, 0, 0, true)->SetSize({50000, 0}, 1);
    layout.EndGroup();
    const FrameSize s = layout.Measure({0, 0});
    EXPECT_EQ(s.width, 100000);
    EXPECT_EQ(s.height, 100000);
    FrameRect r{0, 0, 600, 400};
    layout.Apply(&r);
    EXPECT_TRUE(Finite(Placed(1)));
    EXPECT_TRUE(Finite(Placed(2)));
    EXPECT_LE(Placed(1)[2], 100000);
}

}  // namespace
