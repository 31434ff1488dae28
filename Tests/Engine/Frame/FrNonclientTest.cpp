// Nonclient parts: moving by the caption, resizing by edges and corners,
// the close button, the parts messages and cursors, and the titles.
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrCursor.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

// A 200 x 150 window at (100, 100): a caption 20 high along the top with a
// close button in its right 10 units, 5-unit edges and corners.
class FrNonclient : public CycleTest {
protected:
    FrameId win = 0;
    std::vector<FrameNonclientPartsRecord> parts;
    void SetUp() override {
        CycleTest::SetUp();
        win = Box("win", 0, 100, 100, 200, 150);
        // The next handler runs first, so its hit or miss is already in the result: a miss (0) is
        // left alone and a hit is refined to a part. The point is relative to the window, with y
        // growing upwards: a press at (150, 240) arrives as (50, 140), between 130 and 145, and
        // gives the caption.
        On(win, FRAME_MSG_HIT_OUTER, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            FrameCallNext(r, w, l);
            auto* h = reinterpret_cast<FrameHitRecord*>(w);
            if (*h->result == 0) return 0;
            const bool L = h->x < 5, R = h->x >= h->width - 5, B = h->y < 5, T = h->y >= h->height - 5;
            uint32_t code = 1;
            // The close box leaves out the outer 5 units, so it covers x from 185 to 195 and y
            // from 130 to 145. Corners are tested before edges because a corner point satisfies
            // two edge tests as well.
            if (h->y >= h->height - 20 && h->x >= h->width - 15 && !T && !R) code = FRAME_PART_CLOSE;
            else if (T && L) code = FRAME_PART_TOP_LEFT;
            else if (T && R) code = FRAME_PART_TOP_RIGHT;
            else if (B && R) code = FRAME_PART_BOTTOM_RIGHT;
            else if (B && L) code = FRAME_PART_BOTTOM_LEFT;
            else if (T) code = FRAME_PART_TOP;
            else if (R) code = FRAME_PART_RIGHT;
            else if (B) code = FRAME_PART_BOTTOM;
            else if (L) code = FRAME_PART_LEFT;
            else if (h->y >= h->height - 20) code = FRAME_PART_CAPTION;
            *h->result = code;
            return 0;
        });
        On(win, FRAME_MSG_NONCLIENT_PARTS, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            parts.push_back(*reinterpret_cast<FrameNonclientPartsRecord*>(w));
            return 0;
        });
        // Settles the new window and drops its creation messages, so that a test's log starts with
        // its own actions.
        Tick();
        TakeLog();
    }
    std::vector<float> Outer() {
        const FrameRect r = FrameGetOuterRect(win);
        return {r.left, r.bottom, r.right, r.top};
    }
    // Press at a point, move through the others, release at the last one.
    void Drag(std::initializer_list<FramePoint> path, uint32_t button = 0) {
        // The path must hold at least one point. The held-button mask goes along with the press
        // and the moves, and the release carries 0.
        const FramePoint* p = path.begin();
        Move(p->x, p->y);
        Down(button, p->x, p->y, 1u << button);
        for (++p; p != path.end(); ++p) {
            Move(p->x, p->y, 1u << button);
            Tick();
        }
        const FramePoint last = *(path.end() - 1);
        Up(button, last.x, last.y, 0);
        Tick();
    }
};

TEST_F(FrNonclient, ACaptionDragMovesOnlyPastTheThresholdAndFollowsFromThePressPoint) {
    Drag({{150, 240}, {152, 241}, {153, 240}});  // 3 units: never starts
    EXPECT_EQ(Outer(), (std::vector<float>{100, 100, 300, 250}));
    EXPECT_TRUE(Only(TakeLog(), {56, 57}).empty());

    bool movingSeen = false;
    // The state is read inside the handler because the moving bit must already be set when the
    // message arrives; after the release it must be clear again.
    On(win, FRAME_MSG_MOVE_BEGIN, [&](FrameMsgRecord* r, uintptr_t, uintptr_t) -> uint32_t {
        movingSeen = (FrameGetState(r->frame) & FRAME_STATE_MOVING) != 0;
        return 0;
    });
    Drag({{150, 240}, {154, 243}, {180, 200}});  // 5 units, then on
    EXPECT_TRUE(movingSeen);
    // The threshold costs nothing: counted from (154, 243), where the move began, the shift would
    // be (26, -43).
    EXPECT_EQ(Outer(), (std::vector<float>{130, 60, 330, 210}));  // moved by (30, -40) from the press
    EXPECT_EQ(FrameGetState(win) & FRAME_STATE_MOVING, 0u);
    EXPECT_EQ(Only(TakeLog(), {57}), (Log{"win 57"}));
}

TEST_F(FrNonclient, CornerAndEdgeResizesKeepTheOppositeEdgesAndTheLimits) {
    struct Case {
        const char* what;
        FramePoint  from, to;
        FrameSize   minSize, maxSize;
        std::vector<float> outer;
    };
    // A zero minimum still leaves a floor of 10, and a zero maximum leaves growth free. In the
    // second case the left edge would reach 398 but stops at 300 - 10 = 290; with a minimum width
    // of 60 it stops at 240. The top-right drag asks for 302 x 202 and is cut to 250 x 180.
    const Case cases[] = {
        {"bottom-left up and right", {102, 102}, {152, 142}, {0, 0}, {0, 0}, {150, 140, 300, 250}},
        {"bottom-left past the 10 limit", {102, 102}, {400, 400}, {0, 0}, {0, 0}, {290, 240, 300, 250}},
        {"bottom-left past the minimum", {102, 102}, {400, 400}, {60, 50}, {0, 0}, {240, 200, 300, 250}},
        {"top-right out, up to the maximum", {298, 248}, {400, 300}, {0, 0}, {250, 180}, {100, 100, 350, 280}},
        {"right edge", {298, 150}, {318, 170}, {0, 0}, {0, 0}, {100, 100, 320, 250}},
        {"top edge", {200, 248}, {220, 228}, {0, 0}, {0, 0}, {100, 100, 300, 230}},
    };
    for (const Case& c : cases) {
        // The cases share one window, so each sets the rectangle and both limits anew; emptying
        // the log after the tick keeps this layout's messages out of the check below.
        FrameSetRect(win, {100, 100}, {200, 150});
        FrameSetMinSize(win, c.minSize);
        FrameSetMaxSize(win, c.maxSize);
        Tick();
        TakeLog();
        Drag({c.from, c.to});
        EXPECT_EQ(Outer(), c.outer) << c.what;
        EXPECT_EQ(Only(TakeLog(), {58, 59}), (Log{"win 58", "win 59"})) << c.what;
    }
}

TEST_F(FrNonclient, TheCloseButtonClosesOnlyWhenReleasedOverIt) {
    Drag({{292, 235}, {200, 200}});
    EXPECT_TRUE(FrameIsValid(win));
    EXPECT_EQ(parts.back().active, 0u);
    // Leaving the close box does not cancel the press: coming back before the release still
    // closes.
    Drag({{292, 235}, {200, 200}, {293, 236}});
    EXPECT_FALSE(FrameIsValid(win));
}

TEST_F(FrNonclient, OtherButtonsStartNothing) {
    Drag({{150, 240}, {200, 150}}, 2);
    EXPECT_EQ(Outer(), (std::vector<float>{100, 100, 300, 250}));
    EXPECT_TRUE(Only(TakeLog(), {56, 57, 58, 59}).empty());
}

TEST_F(FrNonclient, PartChangesAreReportedWithTheirCursors) {
    Move(298, 150);  // the right edge
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.back().hover, uint32_t(FRAME_PART_RIGHT));
    // The mask has one bit for the part left and one for the part entered, here from none (0) to
    // the right edge (9).
    EXPECT_EQ(parts.back().changed, (1u << 9) | 1u);
    EXPECT_EQ(FrameCursorGetInfo().systemIndex, 2u);
    uint32_t active, hover;
    FrameGetNonclientParts(win, &active, &hover);
    EXPECT_EQ(hover, 9u);
    Move(102, 102);
    EXPECT_EQ(FrameCursorGetInfo().systemIndex, 4u);
    Down(0, 102, 102, 1);
    EXPECT_EQ(parts.back().active, uint32_t(FRAME_PART_BOTTOM_LEFT));
    Up(0, 102, 102, 0);
    // Counted after the release, so that the one extra record comes from the pointer leaving.
    const size_t n = parts.size();
    Move(500, 500);  // leaves the window: parts cleared
    EXPECT_EQ(parts.size(), n + 1);
    EXPECT_EQ(parts.back().hover, 0u);
    FrameGetNonclientParts(win, &active, &hover);
    EXPECT_EQ(hover, 0u);
}

TEST_F(FrNonclient, TitlesAreDecodedAndDecodedAgainForANewFontSet) {
    TextStub::Bind();
    const uint16_t title[] = {'T', 'i', 't', 'l', 'e', 0};
    const uint16_t key[] = {'F', '1', 0};
    FrameSetTitle(win, title);
    FrameSetTitleHotkey(win, key);
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"");
    TextStub::CompleteAll();
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"Title");
    EXPECT_EQ(std::u16string(FrameGetTitleHotkey(win)), u"F1");
    // A new font set drops the decoded title and starts its decode again, so the title reads empty
    // until that completes.
    FrameSetFontSet(0, 1);
    EXPECT_EQ(TextStub::Live(), 1u);  // the title only
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"");
    TextStub::CompleteAll();
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"Title");
    // A destroyed frame's decodes are cancelled.
    FrameSetTitle(win, title);
    // The title set just above is still being decoded, so the destruction has a live decode to
    // cancel.
    FrameDestroy(win);
    EXPECT_EQ(TextStub::Live(), 0u);
    TextStub::CompleteAll(true);
    TextStub::Unbind();
}

}  // namespace
