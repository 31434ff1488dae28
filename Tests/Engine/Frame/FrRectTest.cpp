// Anchored placement, the layout pass and its messages, measuring, manual
// placement, trimming, the hit test of one frame and mapping.
#include <fstream>
#include <sstream>

#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

// The root is laid out before a test makes its frames, so children of the root are measured
// against a known size. Expected rectangles are written as left, bottom, right, top, with y
// growing upwards.
class FrRect : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        FrameComputeScreen(1024, 768);
        FrameRunLayout();  // the root
    }
    // A child of the root with a client area of w x h at its origin.
    FrameId Parent(float w, float h) {
        const FrameId p = Make("parent", 0, 0);
        FrameSetRect(p, {0, 0}, {w, h});
        // Laid out before it is returned, so placements made against this parent already find its
        // size. With its corner at the root's origin, a child's local and screen coordinates are
        // the same.
        FrameRunLayout();
        return p;
    }
    static std::vector<float> Outer(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        return {r.left, r.bottom, r.right, r.top};
    }
};

struct AnchorCase {
    const char* what;
    uint32_t    anchors;
    FramePlacement placement;
    float       parentW, parentH;
    std::vector<float> outer;
};

TEST_F(FrRect, PlacedRectanglesFollowTheAnchors) {
    // The anchor bits are 0x2 left, 0x4 bottom, 0x8 right and 0x10 top, followed by the left,
    // bottom, right and top values. A value on a right or top anchor is a distance inwards from
    // that edge: with 0x8, a left of 10 in a 200 wide parent gives 190. With both sides anchored
    // each edge keeps its own distance, so a right of 30 gives 170. With none, the values reach
    // outwards from the centre: 100 - 20 = 80 and 100 + 20 = 120.
    const AnchorCase cases[] = {
        {"top-right 10x10", 0, {0x8 | 0x10, 10, 10, 0, 0}, 200, 100, {190, 90, 200, 100}},
        {"left/bottom", 0, {0x2 | 0x4, 5, 6, 25, 36}, 200, 100, {5, 6, 25, 36}},
        {"stretched", 0, {0x2 | 0x8 | 0x4 | 0x10, 10, 20, 30, 40}, 200, 100, {10, 20, 170, 60}},
        {"stretched, never left of the left edge", 0, {0x2 | 0x8 | 0x4, 150, 0, 100, 10}, 200, 100, {150, 0, 150, 10}},
        {"centred", 0, {0, 20, 10, 20, 10}, 200, 100, {80, 40, 120, 60}},
        {"hangs down from the top line", 0, {0x2 | 0x10, 0, 10, 0, 10}, 200, 100, {0, 90, 0, 90}},
    };
    for (const AnchorCase& c : cases) {
        const FrameId p = Parent(c.parentW, c.parentH);
        const FrameId f = Make("f", p);
        FrameSetPlacement(f, c.placement);
        FrameRunLayout();
        std::vector<float> want = c.outer;
        EXPECT_EQ(Outer(f), want) << c.what;
        FrameDestroy(p);
    }
}

TEST_F(FrRect, ACentredFrameFollowsItsGrowingParent) {
    const FrameId p = Parent(200, 100);
    const FrameId f = Make("f", p);
    // The rectangle is given in the parent's coordinates even without anchors. The parent's centre
    // moves from 100 to 150 when it grows to 300, so the left edge goes from 80 to 130.
    FrameSetRectAnchored(f, {80, 40}, {40, 20}, 0);
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{80, 40, 120, 60}));
    FrameSetSize(p, {300, 100});
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{130, 40, 170, 60}));
}

// A frame placed against its parent's right, top or centre before the
// parent has its size (not laid out since its creation, or since a reset of
// all rectangles) lands where its corner says once the parent is placed,
// and follows the parent's edges afterwards.
TEST_F(FrRect, AnchoredPlacementWaitsForTheParentsSize) {
    struct Case {
        const char*        what;
        uint32_t           anchors;
        std::vector<float> grown;  // after the parent grew by 100 to the right
    };
    // Only the width grows, so the vertical anchors make no difference here: a right anchor shifts
    // the frame by the full 100, a left anchor by 0 and a centred frame by 50.
    const Case cases[] = {
        {"top-right", 0x8 | 0x10, {220, 60, 250, 80}},
        {"right-bottom", 0x8 | 0x4, {220, 60, 250, 80}},
        {"left-top", 0x2 | 0x10, {120, 60, 150, 80}},
        {"centred", 0, {170, 60, 200, 80}},
    };
    for (const Case& c : cases) {
        const FrameId p = Make("p", 0);
        FrameSetRect(p, {100, 50}, {200, 100});
        // No layout pass has run since the parent was made, so the anchored placement below cannot
        // be resolved against its size yet.
        const FrameId f = Make("f", p);
        FrameSetRectAnchored(f, {20, 10}, {30, 20}, c.anchors);
        FrameRunLayout();
        EXPECT_EQ(Outer(f), (std::vector<float>{120, 60, 150, 80})) << c.what;
        FrameSetSize(p, {300, 100});
        FrameRunLayout();
        EXPECT_EQ(Outer(f), c.grown) << c.what;
        // After a reset every rectangle reads 0 until the next pass; a
        // placement made in between is measured against the parent's real
        // size all the same.
        FrameResetAllRects();
        EXPECT_EQ(Outer(p), (std::vector<float>{0, 0, 0, 0})) << c.what;
        // Measured against the parent's 300 x 100 and not the zeros just read: 100 + 40 = 140 and
        // 50 + 30 = 80 for the lower left corner.
        FrameSetRectAnchored(f, {40, 30}, {30, 20}, c.anchors);
        FrameRunLayout();
        EXPECT_EQ(Outer(f), (std::vector<float>{140, 80, 170, 100})) << c.what;
        FrameDestroy(p);
    }
    // A size given while the corner waits keeps the anchored edges.
    const FrameId p = Make("p", 0);
    FrameSetRect(p, {100, 50}, {200, 100});
    const FrameId f = Make("f", p);
    FrameSetRectAnchored(f, {20, 10}, {30, 20}, 0x8 | 0x10);
    // The right and top edges stay at 20 + 30 = 50 and 10 + 20 = 30 inside the parent, so the new
    // size puts the left at 0 and the bottom at -10.
    FrameSetSize(f, {50, 40});
    FramePlacement pl;
    FrameGetPlacement(f, &pl);
    EXPECT_EQ(pl.anchors, 0x18u);
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{100, 40, 150, 80}));
    FrameGetPlacement(f, &pl);
    // Distances from the parent's right and top edges: 200 - 0, 100 - (-10), 200 - 50 and 100 -
    // 30. A bottom below the parent gives a distance larger than its height.
    EXPECT_EQ((std::vector<float>{pl.left, pl.bottom, pl.right, pl.top}), (std::vector<float>{200, 110, 150, 70}));
}

TEST_F(FrRect, SettersKeepTheAnchors) {
    const FrameId p = Parent(200, 100);
    const FrameId f = Make("f", p);
    FrameSetRect(f, {0, 0}, {30, 20});
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{0, 0, 30, 20}));  // the parent's bottom-left corner
    // A negative width is raised to 1 and not refused; the left edge and the height stay.
    FrameSetWidth(f, -5);
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{0, 0, 1, 20}));
    FrameSetRectAnchored(f, {20, 10}, {30, 20}, 0x8 | 0x10);
    FrameSetSize(f, {50, 40});  // right- and top-anchored: keeps those edges, grows left and down
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{0, -10, 50, 30}));
    FrameSetPos(f, {5, 5});  // keeps the size, anchors left and bottom
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{5, 5, 55, 45}));
    FramePlacement pl;
    FrameGetPlacement(f, &pl);
    EXPECT_EQ(pl.anchors, 0x6u);
    // The y value runs down from the parent's top to the frame's top: 100 - 20 = 80, and the kept
    // height of 40 puts the bottom at 40. This also switches the anchors to left and top, 0x12.
    FrameSetPosTopDown(f, {10, 20});
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{10, 40, 60, 80}));
    EXPECT_EQ(FrameGetPosTopDown(f).x, 10.0f);
    EXPECT_EQ(FrameGetPosTopDown(f).y, 20.0f);
    FramePoint pos;
    FrameSize size, parentSize;
    uint32_t anchors;
    FrameGetGeometry(f, &pos, &size, &parentSize, &anchors);
    EXPECT_EQ(pos.x, 10.0f);
    EXPECT_EQ(size.height, 40.0f);
    EXPECT_EQ(parentSize.width, 200.0f);
    EXPECT_EQ(anchors, 0x12u);
    EXPECT_DEATH(FrameGetPlacement(f, nullptr), "out != nullptr");
}

TEST_F(FrRect, MessagesOnlyForRealChanges) {
    const FrameId p = Parent(200, 100);
    const FrameId f = Make("f", p);
    FrameSetRect(f, {10, 10}, {50, 50});
    TakeLog();
    FrameRunLayout();
    // A first placement sends both messages, 51 before 48. The steps below separate them: a forced
    // layout alone sends 51, and a move without a new size sends 48.
    EXPECT_EQ(Only(TakeLog()), (Log{"f 51", "f 48"}));
    FrameSetRect(f, {10.05f, 10}, {50, 50});  // less than 0.1 unit
    FrameRunLayout();
    EXPECT_EQ(Only(TakeLog()), Log{});
    FrameInvalidateLayout(f);
    FrameRunLayout();
    EXPECT_EQ(Only(TakeLog()), (Log{"f 51"}));
    FrameSetRect(f, {20, 10}, {50, 50});  // moved, same size
    FrameRunLayout();
    EXPECT_EQ(Only(TakeLog()), (Log{"f 48"}));
}

TEST_F(FrRect, AChildOfAnUnplacedParentIsPlacedInTheSamePassOnceTheParentIs) {
    const FrameId p = Make("p", 0);
    const FrameId c = Make("c", p);
    FrameSetRect(c, {1, 2}, {3, 4});
    // The child comes up in the queue before its parent.
    FrameSetRect(p, {100, 100}, {50, 50});
    // Both frames are waiting for layout here. The log must show the parent finished before the
    // child, because the child's place, 100 + 1 and 100 + 2, depends on it.
    TakeLog();
    FrameRunLayout();
    EXPECT_EQ(Only(TakeLog()), (Log{"p 51", "p 48", "c 51", "c 48"}));
    EXPECT_EQ(Outer(c), (std::vector<float>{101, 102, 104, 106}));
}

TEST_F(FrRect, PopupsStayOnTheScreen) {
    FrameComputeScreen(800, 1600);
    // The root still has the rectangle of the old screen size; the reset and the pass give it the
    // new one before the popups are placed.
    FrameResetAllRects();
    FrameRunLayout();
    const FrameId a = Make("a", 0, 0, FRAME_STYLE_POPUP), b = Make("b", 0, 0, FRAME_STYLE_POPUP);
    FrameSetRect(a, {-50, 10}, {300, 20});
    FrameSetRect(b, {600, 10}, {300, 20});
    FrameRunLayout();
    // Popups are shifted and keep their size: the first moves right from -50 to 0, and the second,
    // which would end at 900, moves left by 100.
    EXPECT_EQ(Outer(a), (std::vector<float>{0, 10, 300, 30}));
    EXPECT_EQ(Outer(b), (std::vector<float>{500, 10, 800, 30}));
}

TEST_F(FrRect, InsetsMakeTheClientRectangleAndClipChildrenClips) {
    const FrameId w = Make("w", 0, 0, FRAME_STYLE_CLIP_CHILDREN);
    // The four insets are left, bottom, right and top, taken off the outer rectangle: 100 + 2, 100
    // + 3, 150 - 4 and 140 - 5 give the client rectangle checked below.
    On(w, FRAME_MSG_INSETS_QUERY, [](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
        float* in = reinterpret_cast<float*>(wp);
        in[0] = 2, in[1] = 3, in[2] = 4, in[3] = 5;
        return 0;
    });
    FrameSetRect(w, {100, 100}, {50, 40});
    const FrameId c = Make("c", w);
    FrameSetRect(c, {40, 0}, {20, 10});  // sticks out on the right
    const FrameId gone = Make("gone", w);
    FrameSetRect(gone, {200, 0}, {10, 10});  // wholly outside the clip
    FrameRunLayout();
    const FrameRect a = FrameGetClientRect(w);
    EXPECT_EQ((std::vector<float>{a.left, a.bottom, a.right, a.top}), (std::vector<float>{102, 103, 146, 135}));
    EXPECT_EQ(Outer(c), (std::vector<float>{142, 103, 162, 113}));
    const FrameRect clip = FrameGetClipRect(c);
    EXPECT_EQ(clip.right, 146.0f);  // the parent's client rectangle
    // A child that is partly visible is not marked as clipped. One wholly outside is, and that
    // also makes it count as disabled in the tree.
    EXPECT_FALSE(FrameGetState(c) & FRAME_STATE_CLIPPED);
    EXPECT_TRUE(FrameGetState(gone) & FRAME_STATE_CLIPPED);
    EXPECT_FALSE(FrameIsEnabledInTree(gone));
    // Hit test: inside the outer rectangle and the parent's clip only.
    EXPECT_EQ(FrameHitTest(c, {143, 104}), 1u);
    EXPECT_EQ(FrameHitTest(c, {150, 104}), 0u);  // outside the clip
    EXPECT_EQ(FrameHitTest(w, {150, 120}), 0u);  // right and top are exclusive
    // This point lies in the insets, beyond the client rectangle's 146 and 135, but still hits
    // because the frame's own test uses its outer rectangle.
    EXPECT_EQ(FrameHitTest(w, {149, 139}), 1u);
}

TEST_F(FrRect, ScrollOffsetMovesChildrenAndStartsClipping) {
    const FrameId w = Parent(100, 100);
    const FrameId c = Make("c", w);
    FrameSetRect(c, {10, 10}, {10, 10});
    FrameRunLayout();
    // The offset is rounded to whole units, -4 and 6, so the child goes from (10, 10) to (6, 16).
    // Setting (-4, 6) afterwards therefore changes nothing and sends no message.
    FrameSetScrollOffset(w, {-4.4f, 5.6f});
    FrameRunLayout();
    EXPECT_EQ(Outer(c), (std::vector<float>{6, 16, 16, 26}));
    EXPECT_TRUE(FrameGetState(w) & FRAME_STATE_SCROLLED);
    TakeLog();
    FrameSetScrollOffset(w, {-4, 6});  // the same offset
    FrameRunLayout();
    EXPECT_EQ(Only(TakeLog()), Log{});
}

TEST_F(FrRect, MeasureAsksMessage52WithinTheInsets) {
    const FrameId f = Make("f", 0);
    float asked[2] = {0, 0};
    On(f, FRAME_MSG_INSETS_QUERY, [](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
        float* in = reinterpret_cast<float*>(wp);
        in[0] = in[2] = 5;
        return 0;
    });
    On(f, FRAME_MSG_SIZE_QUERY, [&](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wp);
        asked[0] = q->availWidth;
        asked[1] = q->availHeight;
        q->answer[0] = 30;
        q->answer[1] = 10;
        return 0;
    });
    FrameSetMinSize(f, {200, 0});
    // The insets are taken off before the frame is asked and added back to its answer: 200 - 10 =
    // 190 goes in, and 30 + 10 = 40 comes out. The minimum raises the width offered but not the
    // width returned; the layout pass applies it to the final rectangle. A height of 0 means no
    // bound.
    FrameSize s = FrameMeasure(f, {100, 0});
    EXPECT_EQ(asked[0], 190.0f);       // raised to the minimum, less the insets
    EXPECT_EQ(asked[1], 100000.0f);    // unbounded
    EXPECT_EQ(s.width, 40.0f);
    EXPECT_EQ(s.height, 10.0f);
    // A frame with no size of its own takes the measured one.
    FrameRunLayout();
    EXPECT_EQ(FrameGetOuterRect(f).right - FrameGetOuterRect(f).left, 200.0f);  // the minimum wins
    EXPECT_EQ(FrameGetOuterRect(f).top - FrameGetOuterRect(f).bottom, 10.0f);
}

TEST_F(FrRect, PlaceAndTrim) {
    const FrameId f = Make("f", 0);
    On(f, FRAME_MSG_SIZE_QUERY, [](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wp);
        q->answer[0] = 30;
        q->answer[1] = 10;
        return 0;
    });
    FrameRect q{0, 0, 100, 50};
    FramePlaceRequest request{0, 0, 0, 0, 0, 0, 0};
    // These flags are not the anchor bits: 0x4 is the left side here and 0x1 is a vertical choice.
    // The frame's own 30 x 10 goes into the top right corner at (70, 40), and 0x80 takes its width
    // off the free rectangle, leaving 0 to 70 for the next frame.
    EXPECT_EQ(FramePlace(f, 0x8 | 0x10 | 0x80, &q, &request), 30.0f);
    EXPECT_EQ(request.outX, 70.0f);
    EXPECT_EQ(request.outY, 40.0f);
    EXPECT_EQ((std::vector<float>{q.left, q.bottom, q.right, q.top}), (std::vector<float>{0, 0, 70, 50}));
    FrameRunLayout();
    EXPECT_EQ(Outer(f), (std::vector<float>{70, 40, 100, 50}));
    FrameRect q2{0, 0, 100, 50};
    FrameSize extent{5, 5};
    // The request brings its own size, 60 x 20, which is used in place of the frame's answer of 30
    // x 10.
    FramePlaceRequest wide{0x1 | 0x20, 60, 20, 0, 0, 0, 0};
    FramePlaceMeasure(f, 0x4 | 0x1 | 0x80, &q2, &wide, &extent);
    // The extent is carried from call to call: 5 + 60 = 65 in width, and the larger of 5 and 20 in
    // height.
    EXPECT_EQ(extent.width, 65.0f);   // consumed width adds up
    EXPECT_EQ(extent.height, 20.0f);  // the larger of the two
    EXPECT_EQ(q2.left, 60.0f);
    FrameRect t{0, 0, 100, 50};
    // Trimming 80 from a height of 50 stops at an empty rectangle, so the edges never cross. The
    // accumulating form reports what was really removed: 70 of the width, but 50 of the height.
    FrameRectTrim(0x10, &t, 80);
    EXPECT_EQ(t.top, t.bottom);
    FrameRect u{0, 0, 100, 50};
    FrameSize removed{0, 0};
    FrameRectTrimAccum(0x4 | 0x1, &u, 70, &removed);
    EXPECT_EQ(removed.width, 70.0f);
    EXPECT_EQ(removed.height, 50.0f);
    // The accepted mask 0x1D leaves out 0x2, the centred choice, which names no edge to trim from.
    EXPECT_DEATH(FrameRectTrim(0x2, &t, 1), "flags & 0x1Du");
    FrameRect c{0, 0, 100, 50};
    EXPECT_DEATH(FramePlace(f, 0x2 | 0x1 | 0x80, &c, nullptr), "");  // a centred width cannot be consumed
    EXPECT_DEATH(FramePlace(f, 0x1, &c, nullptr), "No horizontal placement flags were specified.");
    EXPECT_DEATH(FramePlace(f, 0x4, &c, nullptr), "No vertical placement flags were specified.");
}

TEST_F(FrRect, MappingAndSnapping) {
    const FrameId a = Parent(100, 100);
    const FrameId b = Make("b", a);
    FrameSetRect(b, {10, 20}, {30, 30});
    FrameRunLayout();
    // Frame 0 stands for the root's space, so the point gains the frame's corner: (1 + 10, 2 +
    // 20). Mapping from 0 back to the frame takes it off again.
    const FramePoint p = FrameMapPoint(b, {1, 2}, 0);
    EXPECT_EQ(p.x, 11.0f);
    EXPECT_EQ(p.y, 22.0f);
    const FramePoint back = FrameMapPoint(0, p, b);
    EXPECT_EQ(back.x, 1.0f);
    EXPECT_DEATH(FrameMapPoint(b, p, b), "from != to");
    // Normalized coordinates have 0 in the middle and 1 at the right or top edge, so a 30 x 30
    // frame gives 15 and 30.
    const FramePoint n = FrameNormalizedToLocal(b, {0, 1});
    EXPECT_EQ(n.x, 15.0f);
    EXPECT_EQ(n.y, 30.0f);
    // One pixel is now about 1.1111 units. 1.7 units are 1.53 pixels and snap to 2 pixels, which
    // is 2.2222.
    FrameComputeScreen(800, 600);  // P = 1/0.9
    EXPECT_NEAR(FrameSnapToPixel(1.0f), 1.1111f, 1e-4f);
    EXPECT_NEAR(FrameSnapToPixel(1.1112f), 1.1111f, 1e-4f);  // within a hundredth of a pixel
    EXPECT_NEAR(FrameSnapPoint({1.7f, 0.5f}).x, 2.2222f, 1e-4f);
    FrameComputeScreen(1024, 768);
}

// The committed cases of Tools/Refs/Engine/Frame/frame-anchor-model: random trees under two
// screen sizes, placed by the layout pass.
TEST_F(FrRect, RectanglesEqualTheAnchorModel) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Frame/anchor-cases.txt");
    // Stops the test at once, since an unreadable file would give no lines to compare.
    ASSERT_TRUE(in.good());
    std::string line;
    // Indexed by the frame's position within its case, so a parent's line must come before its
    // children's.
    std::vector<FrameId> ids;
    // Two width and height pairs: phase 0 reads entries 0 and 1, phase 1 reads entries 2 and 3.
    uint32_t sizes[4] = {};
    int phase = -1, cases = 0, checked = 0;
    std::string caseName;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "case") {
            s >> caseName >> sizes[0] >> sizes[1] >> sizes[2] >> sizes[3];
            ids.clear();
            phase = -1;
        } else if (kind == "frame") {
            int i, parent;
            uint32_t anchors, popup;
            float l, b, r, t, minw, minh;
            s >> i >> parent >> anchors >> l >> b >> r >> t >> popup >> minw >> minh;
            const FrameId f = Make("f", parent < 0 ? 0 : ids[size_t(parent)], 0, popup ? uint32_t(FRAME_STYLE_POPUP) : 0u);
            FrameSetPlacement(f, {anchors, l, b, r, t});
            if (minw || minh) FrameSetMinSize(f, {minw, minh});
            ids.push_back(f);
        } else if (kind == "expect") {
            int ph, i;
            float r[4];
            s >> ph >> i >> r[0] >> r[1] >> r[2] >> r[3];
            // The layout runs once per phase, at the first expectation that names it; the -1 set
            // for each new case makes phase 0 count as a change. All frames of the case must be
            // listed before that.
            if (ph != phase) {
                phase = ph;
                FrameComputeScreen(sizes[2 * ph], sizes[2 * ph + 1]);
                FrameResetAllRects();
                FrameRunLayout();
            }
            const FrameRect got = FrameGetOuterRect(ids[size_t(i)]);
            EXPECT_NEAR(got.left, r[0], 1e-3f) << "case " << caseName << " phase " << ph << " frame " << i;
            EXPECT_NEAR(got.bottom, r[1], 1e-3f) << "case " << caseName << " phase " << ph << " frame " << i;
            EXPECT_NEAR(got.right, r[2], 1e-3f) << "case " << caseName << " phase " << ph << " frame " << i;
            EXPECT_NEAR(got.top, r[3], 1e-3f) << "case " << caseName << " phase " << ph << " frame " << i;
            ++checked;
        } else if (kind == "end") {
            // Destroying a child of the root takes its subtree along, so the validity check comes
            // first: later ids in the list may already be dead.
            for (FrameId f : ids)
                if (FrameIsValid(f) && FrameGetParent(f) == root) FrameDestroy(f);
            FrameReleaseDeadIds();
            ++cases;
        }
    }
    // Guards against passing on a cut-off or misread file, where few or no rectangles would have
    // been compared.
    EXPECT_EQ(cases, 80);
    EXPECT_GT(checked, 500);
    FrameComputeScreen(1024, 768);
}

}  // namespace
