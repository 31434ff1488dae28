// Layout nodes: docking, placing beside a reference, measuring, popups and
// nodes whose child does not exist.
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrLayout.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

class FrLayout : public FrameTest {
protected:
    FrameId parent = 0;
    void SetUp() override {
        FrameTest::SetUp();
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
        FrameRunLayout();
        parent = Make("parent", 0);
        FrameSetRect(parent, {100, 100}, {200, 100});
    }
    void TearDown() override {
        FrameFontsReset();
        FrameTest::TearDown();
    }
    // A child that measures as w x h.
    FrameId Child(uint32_t id, float w, float h, uint32_t style = 0) {
        const FrameId c = Make("c" + std::to_string(id), parent, 0, style, id);
        On(c, FRAME_MSG_SIZE_QUERY, [w, h](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
            auto* q = reinterpret_cast<FrameSizeQuery*>(wp);
            q->answer[0] = std::min(w, q->availWidth);
            q->answer[1] = std::min(h, q->availHeight);
            return 0;
        });
        return c;
    }
    // {left, bottom, width, height} inside the parent's client area.
    std::vector<float> In(FrameId c) {
        const FrameRect r = FrameGetOuterRect(c), p = FrameGetClientRect(parent);
        return {r.left - p.left, r.bottom - p.bottom, r.right - r.left, r.top - r.bottom};
    }
};

TEST_F(FrLayout, DockedNodesTakeTheirMeasuredSizeAtTheirEdge) {
    struct Case {
        const char* what;
        uint32_t    flags;
        float       w, h;
        std::vector<float> in;
    };
    const Case cases[] = {
        {"high x, centred in y", 0xA00, 30, 40, {170, 30, 30, 40}},
        {"as tall as the client area", 0xA00, 30, 500, {170, 0, 30, 100}},
        {"low x", 0x900, 30, 40, {0, 30, 30, 40}},
        {"not docked: the first node is", 0x200, 30, 40, {170, 30, 30, 40}},
        {"high y, centred in x", 0xC00, 30, 40, {85, 60, 30, 40}},
    };
    for (const Case& c : cases) {
        FrameDestroyChildren(parent);
        const FrameId child = Child(0, c.w, c.h);
        FrameAddLayoutNode(parent, 0, c.flags, 0xFFFFFFFFu);
        FrameRunLayout();
        EXPECT_EQ(In(child), c.in) << c.what;
        EXPECT_TRUE(FrameTestStyle(child, FRAME_STYLE_QUEUE_PARENT | FRAME_STYLE_PLACE_PARENT)) << c.what;
        // Nodes are only added: a fresh parent for the next case.
        FrameDestroy(parent);
        parent = Make("parent", 0);
        FrameSetRect(parent, {100, 100}, {200, 100});
    }
}

TEST_F(FrLayout, NodesBesideAReferenceAndMissingChildren) {
    const FrameId a = Child(1, 50, 20);
    const FrameId b = Child(2, 30, 10);
    const FrameId c = Child(3, 40, 10);
    FrameAddLayoutNode(parent, 1, 0x900 | 0x40, 0xFFFFFFFFu);  // docked at the low corner
    FrameAddLayoutNode(parent, 2, 0x2, 1);                      // after it along x
    FrameAddLayoutNode(parent, 9, 0x800 | 0x200 | 0x400, 0xFFFFFFFFu);  // no such child
    FrameAddLayoutNode(parent, 3, 0x8 | 0x200, 9);              // below the missing one, right-aligned
    FrameRunLayout();
    EXPECT_EQ(In(a), (std::vector<float>{0, 0, 50, 20}));
    EXPECT_EQ(In(b), (std::vector<float>{50, 0, 30, 10}));  // the reference's low y cell: row low
    // The missing child recorded an empty rectangle at the high corner.
    EXPECT_EQ(In(c), (std::vector<float>{160, 90, 40, 10}));
}

TEST_F(FrLayout, MeasuringAddsTheCellsOfEachRow) {
    // Font style 0 gives the spacing: the default font at 14.
    const FrameId a = Child(1, 50, 20);
    const FrameId b = Child(2, 30, 20);
    (void)a;
    (void)b;
    FrameAddLayoutNode(parent, 1, 0x800, 0xFFFFFFFFu);         // the middle cell
    FrameAddLayoutNode(parent, 2, 0x800 | 0x200, 0xFFFFFFFFu);  // the high column, middle row
    const FrameSize m = FrameMeasure(parent, {400, 300});
    EXPECT_EQ(m.width, 50 + 2 * 30 + 14);
    EXPECT_EQ(m.height, 20);
    // The frame takes that size when nothing else gives one.
    const FrameId holder = Make("holder", 0);
    FrameId inner = Make("inner", holder, 0, 0, 7);
    On(inner, FRAME_MSG_SIZE_QUERY, [](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wp);
        q->answer[0] = 33;
        q->answer[1] = 44;
        return 0;
    });
    FrameAddLayoutNode(holder, 7, 0x800, 0xFFFFFFFFu);
    FrameRunLayout();
    const FrameRect r = FrameGetOuterRect(holder);
    EXPECT_EQ(r.right - r.left, 33);
    EXPECT_EQ(r.top - r.bottom, 44);
}

TEST_F(FrLayout, PopupsAreIgnoredWhenMeasuringAndNotClampedWhenPlaced) {
    const FrameId a = Child(1, 50, 20);
    const FrameId pop = Child(2, 30, 20, FRAME_STYLE_POPUP);
    const FrameId plain = Child(3, 30, 20);
    FrameAddLayoutNode(parent, 1, 0x900, 0xFFFFFFFFu);
    FrameAddLayoutNode(parent, 2, 0x4, 1);  // before a along x: left of the client area
    FrameAddLayoutNode(parent, 3, 0x4, 1);
    FrameRunLayout();
    EXPECT_EQ(In(a), (std::vector<float>{0, 40, 50, 20}));
    EXPECT_EQ(In(pop)[0], -1);   // 1 x 1, not clamped
    EXPECT_EQ(In(pop)[2], 1);
    EXPECT_EQ(In(plain)[0], 0);  // clamped into the client area
    // Measuring skips the popup: only a and plain count.
    const FrameSize m = FrameLayoutNodesMeasure(parent, {200, 100});
    EXPECT_EQ(m.height, 20);
}

}  // namespace
