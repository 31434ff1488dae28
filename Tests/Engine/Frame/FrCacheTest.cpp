// The render cache: the frame order with its sequence numbers and the
// command list of viewports and notices.
#include "Engine/Frame/FrCache.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

using Ids = std::vector<FrameId>;

Ids Order() {
    uint32_t n = 0;
    const FrameId* ids = nullptr;
    FrameGetFrameOrder(&n, &ids);
    return Ids(ids, ids + n);
}

size_t Pos(const Ids& order, FrameId f) { return size_t(std::find(order.begin(), order.end(), f) - order.begin()); }

class FrCache : public CycleTest {};

TEST_F(FrCache, SiblingsOfOneLayerKeepTheirPlacesFromRebuildToRebuild) {
    // Many overlapping siblings with children of their own: their sequence
    // numbers interleave, and each sibling shares its number with the rest.
    Ids siblings;
    for (int i = 0; i < 60; ++i) {
        const FrameId s = Box("s", 0, 10, 10, 100, 100);
        Box("c", s, 0, 0, 10, 10);
        siblings.push_back(s);
    }
    const FrameId toggle = Box("toggle", 0, 0, 0, 5, 5);
    Tick();
    for (int round = 0; round < 20; ++round) {
        FrameSetLayer(toggle, round % 2);  // invalidates the order
        const Ids order = Order();
        size_t last = 0;
        for (FrameId s : siblings) {
            const size_t p = Pos(order, s);
            ASSERT_LT(p, order.size());
            ASSERT_GE(p, last) << "round " << round;  // creation order within the layer
            last = p;
            EXPECT_EQ(FrameGetSequence(s), 1u);
        }
    }
}

TEST_F(FrCache, AHigherLayerComesAfterItsLowerSiblingsAndTheirDescendants) {
    const FrameId w = Box("w", 0, 0, 0, 500, 500);
    const FrameId top = Box("top", w, 0, 0, 10, 10);
    FrameSetLayer(top, 1);
    const FrameId low = Box("low", w, 0, 0, 10, 10);
    const FrameId lowChild = Box("lowChild", low, 0, 0, 5, 5);
    const FrameId popup = Box("popup", w, 0, 0, 5, 5, FRAME_STYLE_POPUP);
    Tick();
    const Ids order = Order();
    EXPECT_LT(Pos(order, low), Pos(order, lowChild));
    EXPECT_LT(Pos(order, lowChild), Pos(order, top));
    EXPECT_EQ(Pos(order, popup), order.size() - 1);  // popups after the tree
    EXPECT_EQ(FrameGetSequence(low), 2u);
    EXPECT_EQ(FrameGetSequence(lowChild), 3u);
    EXPECT_EQ(FrameGetSequence(top), 4u);
    // Frames out of the tree's drawing (disabled or hidden) leave the order
    // with their subtree, and come back with it.
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        if (hide) FrameShow(low, false);
        else FrameEnable(low, false);
        const Ids after = Order();
        EXPECT_EQ(Pos(after, low), after.size());
        EXPECT_EQ(Pos(after, lowChild), after.size());
        if (hide) FrameShow(low, true);
        else FrameEnable(low, true);
        const Ids back = Order();
        EXPECT_LT(Pos(back, lowChild), Pos(back, top));
    }
}

TEST_F(FrCache, FramesThatDrawThemselvesGetANoticeWithTheirViewport) {
    const FrameId view = Box("view", 0, 256, 192, 512, 384, FRAME_STYLE_CLIP_CHILDREN);
    std::vector<FrameViewportRecord> notices;
    On(view, FRAME_MSG_VIEWPORT, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        notices.push_back(*reinterpret_cast<FrameViewportRecord*>(w));
        return 0;
    });
    Tick();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FLOAT_EQ(notices[0].viewport[0], 0.25f);
    EXPECT_FLOAT_EQ(notices[0].viewport[1], 0.25f);
    EXPECT_FLOAT_EQ(notices[0].viewport[2], 0.75f);
    EXPECT_FLOAT_EQ(notices[0].viewport[3], 0.75f);
    uint32_t n = 0;
    const FrameCacheCommand* c = FrameCacheGetCommands(&n);
    // Its client viewport is set, then the notice follows.
    size_t notice = n;
    for (uint32_t i = 0; i < n; ++i)
        if (c[i].kind == FRAME_CACHE_NOTICE) notice = i;
    ASSERT_LT(notice, size_t(n));
    ASSERT_GT(notice, 0u);
    EXPECT_EQ(c[notice - 1].kind, uint32_t(FRAME_CACHE_CLIENT_VIEWPORT));
    EXPECT_EQ(FrameCacheCommandFrame(c[notice].a), view);
    FrameSetCacheNotice(view, false);
    Tick();
    EXPECT_EQ(notices.size(), 1u);
}

// A layer holds any number of models, and all of them are drawn: a grid of
// 150 cells in one layer, three more in another.
TEST_F(FrCache, EveryModelOfALayerIsDrawnHoweverManyItHolds) {
    const FrameId grid = Box("grid", 0, 0, 0, 600, 400);
    HGrMaterial m = GrBuildColorMaterial(0xFF406080u, 0x3E0, 0);
    On(grid, FRAME_MSG_PAINT, [m](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c->layers & 1u)
            for (int i = 0; i < 150; ++i)
                FrameAddImage(r->frame, {float(i % 15) * 40, float(i / 15) * 40, float(i % 15) * 40 + 40,
                                         float(i / 15) * 40 + 40}, m, {1, 1}, {0, 0}, 0, nullptr);
        if (c->layers & (1u << 2))
            for (int i = 0; i < 3; ++i)
                FrameAddImage(r->frame, {float(i) * 10, 0, float(i) * 10 + 5, 5}, m, {1, 1}, {0, 0}, 2, nullptr);
        return 0;
    });
    FrameInvalidateLayers(grid, 0xFFFFFFFFu);
    Tick();
    uint32_t n = 0, drawn = 0, models = 0;
    const FrameCacheCommand* c = FrameCacheGetCommands(&n);
    for (uint32_t i = 0; i < n; ++i)
        if (c[i].kind == FRAME_CACHE_DRAW) drawn += c[i].b;
    FrameCacheGetModels(&models);
    EXPECT_EQ(drawn, 153u);
    EXPECT_EQ(models, 153u);
    HandleClose(m);
}

TEST_F(FrCache, AFrameWhollyOffScreenAddsNoCommands) {
    const FrameId pop = Box("pop", 0, 0, 0, 50, 50, FRAME_STYLE_POPUP | FRAME_STYLE_CLIP_CHILDREN);
    const FrameId off = Box("off", pop, 2000, 2000, 10, 10, FRAME_STYLE_CLIP_CHILDREN);
    Tick();
    uint32_t n = 0;
    const FrameCacheCommand* c = FrameCacheGetCommands(&n);
    bool popNoticed = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (c[i].kind == FRAME_CACHE_DRAW) continue;
        EXPECT_NE(FrameCacheCommandFrame(c[i].a), off);
        popNoticed = popNoticed || (c[i].kind == FRAME_CACHE_NOTICE && FrameCacheCommandFrame(c[i].a) == pop);
    }
    EXPECT_TRUE(popNoticed);
}

TEST_F(FrCache, HitTestsFollowTheOrderAndTheInputSwitch) {
    const FrameId under = Box("under", 0, 100, 100, 100, 100);
    const FrameId over = Box("over", 0, 100, 100, 100, 100);
    Tick();
    Move(150, 150);
    EXPECT_EQ(FrameGetMouseFrame(), over);  // later in the order: on top
    FrameSetInputExempt(under, false);
    FrameEnableInput(false);  // `over` leaves the order, `under` stays
    Tick();
    EXPECT_EQ(FrameGetMouseFrame(), under);
    FrameEnableInput(true);
    Tick();
    EXPECT_EQ(FrameGetMouseFrame(), over);
    // A hidden frame on top is not hit: the pointer reaches the one below.
    FrameShow(over, false);
    Move(151, 151);
    Tick();
    EXPECT_EQ(FrameGetMouseFrame(), under);
}

}  // namespace
