// Content layers: repainting only what is dirty, the layers' models,
// opacity and fades, the caret blink, and the batches the render cache
// makes of the layers.
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

// What the engine holds of a content model: its alpha, its visibility and
// where its drawing transform puts the frame-local origin.
const GrModel* Gm(const HandleObject* o) { return static_cast<const GrModel*>(o); }
int  Alpha(const HandleObject* o) { return int(Gm(o)->parts.data[0]->colour >> 24); }
int  Visible(const HandleObject* o) { return Gm(o)->parts.data[0]->visible; }
FramePoint Origin(const HandleObject* o) {
    const GrCombiner& c = Gm(o)->combiner;
    const GrTransMatrix& t = c.slotMatrices.data[c.boneSlot.data[0]];
    return {t.m[0][3], t.m[1][3]};
}

class FrContent : public CycleTest {
protected:
    // Per frame: the layers it fills when asked (one new model each) and the
    // masks it was asked for.
    std::map<FrameId, std::vector<uint32_t>> asked;
    std::map<FrameId, std::vector<const HandleObject*>> added;  // the models' objects
    HGrMaterial material = nullptr;
    Handle NewModel() { return FrameModelQuad({0, 0, 4, 4}, 0, 0, 1, 1, material); }
    void Fill(FrameId f, std::vector<uint32_t> layers) {
        On(f, FRAME_MSG_PAINT, [this, f, layers](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            auto* r = reinterpret_cast<FrameContentRecord*>(w);
            asked[f].push_back(r->layers);
            for (uint32_t layer : layers) {
                if (!(r->layers & (1u << layer))) continue;
                Handle m = NewModel();
                FrameAddModels(f, 1, &m, layer);
                added[f].push_back(m->object);
                HandleClose(m);  // the layer keeps its own reference
            }
            return 0;
        });
    }
    void SetUp() override {
        CycleTest::SetUp();
        material = GrBuildColorMaterial(0xFFFF0000u, 0x3E0, 0);
    }
    void TearDown() override {
        HandleClose(material);
        CycleTest::TearDown();
    }
};

TEST_F(FrContent, OnlyDirtyLayersAreRepaintedOncePerPass) {
    const FrameId f = Box("f", 0, 10, 10, 100, 100);
    Fill(f, {1, 4});
    Tick();
    Tick();
    FrameInvalidateLayers(f, 0x2);
    FrameInvalidateLayers(f, 0x2);
    Tick();
    EXPECT_EQ(asked[f], (std::vector<uint32_t>{0xFFFFFFFFu, 0x2}));
    // A move re-applies the transforms to the models without repainting.
    EXPECT_FLOAT_EQ(Origin(added[f][1]).x, 10);  // layer 4, never repainted
    FrameSetPos(f, {20.4f, 10});
    Tick();
    EXPECT_EQ(asked[f].size(), 2u);
    EXPECT_FLOAT_EQ(Origin(added[f][1]).x, 20);  // on the pixel grid
    EXPECT_FLOAT_EQ(Origin(added[f].back()).x, 20);  // layer 1, repainted once
    // A new size repaints everything.
    FrameSetSize(f, {50, 50});
    Tick();
    EXPECT_EQ(asked[f].back(), 0xFFFFFFFFu);
}

TEST_F(FrContent, LayersOwnTheirModelsUntilRepaintedOrDestroyed) {
    const FrameId f = Box("f", 0, 10, 10, 100, 100);
    Fill(f, {0, 7});
    const uint32_t before = HandleLiveCount();
    Tick();
    EXPECT_EQ(HandleLiveCount(), before + 2);
    FrameInvalidate(f);
    Tick();
    EXPECT_EQ(HandleLiveCount(), before + 2);  // the old ones were released
    FrameDestroy(f);
    EXPECT_EQ(HandleLiveCount(), before);
}

TEST_F(FrContent, AModelsOwnRowsComeBeforeThePlacementAndGoWithTheModel) {
    const FrameId f = Box("f", 0, 10, 20, 100, 100);
    // Painted with rows that swap x and y and move by (3, 5), or without.
    bool withRows = true;
    std::vector<Handle> painted;
    On(f, FRAME_MSG_PAINT, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        if (!(reinterpret_cast<FrameContentRecord*>(w)->layers & 1)) return 0;
        Handle m = NewModel();
        FrameAddModels(f, 1, &m, 0);
        static const float kRows[3][4] = {{0, 1, 0, 3}, {1, 0, 0, 5}, {0, 0, 1, 0}};
        if (withRows) FrameSetModelTransform(f, m, kRows);
        painted.push_back(m);
        return 0;
    });
    const auto matrix = [&](size_t i) {
        const GrCombiner& c = Gm(painted[i]->object)->combiner;
        return c.slotMatrices.data[c.boneSlot.data[0]];
    };
    Tick();
    ASSERT_EQ(painted.size(), 1u);
    GrTransMatrix t = matrix(0);
    // The frame's move (10, 20) after the rows: x' = y + 3 + 10, y' = x + 5 + 20.
    EXPECT_FLOAT_EQ(t.m[0][0], 0);
    EXPECT_FLOAT_EQ(t.m[0][1], 1);
    EXPECT_FLOAT_EQ(t.m[1][0], 1);
    EXPECT_FLOAT_EQ(t.m[0][3], 13);
    EXPECT_FLOAT_EQ(t.m[1][3], 25);
    // A move places the model again through its rows.
    FrameSetPos(f, {40, 60});
    Tick();
    t = matrix(0);
    EXPECT_FLOAT_EQ(t.m[0][1], 1);
    EXPECT_FLOAT_EQ(t.m[0][3], 43);
    EXPECT_FLOAT_EQ(t.m[1][3], 65);
    // Repainted without rows: the new model has the plain placement, even
    // where it took the old one's place.
    withRows = false;
    for (Handle m : painted) HandleClose(m);
    painted.clear();
    FrameInvalidate(f);
    Tick();
    ASSERT_EQ(painted.size(), 1u);
    t = matrix(0);
    EXPECT_FLOAT_EQ(t.m[0][0], 1);
    EXPECT_FLOAT_EQ(t.m[0][1], 0);
    EXPECT_FLOAT_EQ(t.m[0][3], 40);
    EXPECT_FLOAT_EQ(t.m[1][3], 60);
    EXPECT_TRUE(IFrame::FrameFromId(f)->content.ownTransforms.empty());
    // Only a model of the frame's layers takes rows.
    Handle stray = NewModel();
    static const float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    EXPECT_DEATH(FrameSetModelTransform(f, stray, kIdentity), "held != nullptr");
    HandleClose(stray);
    for (Handle m : painted) HandleClose(m);
}

TEST_F(FrContent, AddingOutsideThePaintedLayersIsFatal) {
    const FrameId f = Box("f", 0, 10, 10, 100, 100);
    Tick();
    On(f, FRAME_MSG_PAINT, [this, f](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        Handle m = NewModel();
        FrameAddModels(f, 1, &m, 3);
        return 0;
    });
    FrameInvalidateLayers(f, 0x2);
    EXPECT_DEATH(Tick(), "paintMask");
    Handle m = NewModel();
    EXPECT_DEATH(FrameAddModels(f, 1, &m, 1), "paintMask");  // outside any paint
    EXPECT_DEATH(FrameInvalidateLayers(f, 0), "mask != 0");
    HandleClose(m);
}

TEST_F(FrContent, ATransparentFrameLeavesTheTreeAndComesBackPaintedAnew) {
    const FrameId w = Box("w", 0, 10, 10, 100, 100);
    const FrameId c = Box("c", w, 0, 0, 50, 50);
    Fill(w, {0});
    Fill(c, {4});
    Tick();
    EXPECT_EQ(Alpha(added[c][0]), 255);  // fully opaque
    FrameSetAlpha(w, 0.5f);
    EXPECT_EQ(Alpha(added[c][0]), 128);  // the product reaches the child
    const uint32_t live = HandleLiveCount();
    FrameSetAlpha(w, 0);
    EXPECT_TRUE(FrameGetState(w) & FRAME_STATE_TRANSPARENT);
    EXPECT_FALSE(FrameIsEnabledInTree(c));
    Tick();
    EXPECT_EQ(HandleLiveCount(), live - 2);  // both subtrees' models released
    FrameSetAlpha(w, 1);
    Tick();
    EXPECT_EQ(asked[w].size(), 2u);
    EXPECT_EQ(asked[c].size(), 2u);
    // A popup's child takes the popup's opacity, not that of its parent.
    const FrameId pop = Box("pop", w, 0, 0, 20, 20, FRAME_STYLE_POPUP);
    const FrameId inPop = Box("inPop", pop, 0, 0, 10, 10);
    Fill(inPop, {2});
    FrameSetAlpha(w, 0.2f);
    FrameSetAlpha(pop, 0.6f);
    Tick();
    EXPECT_EQ(Alpha(added[inPop].back()), 153);
}

TEST_F(FrContent, FadesResumeFromTheCurrentOpacityAndMayDestroyTheFrame) {
    const FrameId f = Box("f", 0, 10, 10, 100, 100);
    FrameSetAlpha(f, 0.5f);
    FrameFade(f, 0, 1, 2, 0);
    for (int i = 0; i < 4; ++i) Tick(250);
    EXPECT_NEAR(FrameGetAlpha(f), 1.0f, 1e-3f);  // half the way was done: one second
    const FrameId g = Box("g", 0, 10, 10, 100, 100);
    FrameFade(g, 1, 0, 0.5f, 1 | 4);
    Tick(250);
    Tick(250);
    EXPECT_TRUE(FrameIsValid(g));  // the fade ended in this pass ...
    Tick(250);
    EXPECT_FALSE(FrameIsValid(g));  // ... and the frame goes in the next
    const FrameId h = Box("h", 0, 10, 10, 100, 100);
    FrameFade(h, 0, 1, 0, 2);  // gets the focus when it ends
    Tick();
    EXPECT_EQ(FrameGetFocus(), h);
    EXPECT_DEATH(FrameFade(h, 0, 2, 1, 0), "end <= 1");
    EXPECT_DEATH(FrameFade(h, 0, 1, -1, 0), "seconds >= 0");
}

TEST_F(FrContent, ASelfInvalidatingPaintIsLoggedAndPaintedAgain) {
    const FrameId f = Box("f", 0, 10, 10, 100, 100);
    int paints = 0;
    On(f, FRAME_MSG_PAINT, [&](FrameMsgRecord* r, uintptr_t, uintptr_t) -> uint32_t {
        if (++paints == 1) FrameInvalidateLayers(r->frame, 0x4);
        return 0;
    });
    LogCapture log;
    Tick();
    EXPECT_EQ(paints, 2);
    EXPECT_TRUE(LogCapture::Has("Frame: Cyclical model invalidation detected (layers:4)"));
}

TEST_F(FrContent, TheCaretLayerOfTheFocusBlinks) {
    const FrameId edit = Box("edit", 0, 10, 10, 100, 20);
    Fill(edit, {7});
    Tick();
    const HandleObject* caret = added[edit][0];
    EXPECT_EQ(Visible(caret), 0);  // not focused: hidden
    FrameSetFocus(edit);
    EXPECT_EQ(Visible(caret), 1);
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i) {
        Tick(300);
        seen.push_back(Visible(caret));
    }
    // The clock passes 0.5 s every second tick of 0.3 s (smoothed): on,
    // off, off, on, ... restarting "on" at a focus change.
    EXPECT_NE(std::count(seen.begin(), seen.end(), 0), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), 1), 0);
    FrameSetFocus(0);
    EXPECT_EQ(Visible(caret), 0);
    FrameSetFocus(edit);
    EXPECT_EQ(Visible(caret), 1);
}

TEST_F(FrContent, FramesOfOneSequenceShareDrawCommandsByLayerPosition) {
    const FrameId a = Box("a", 0, 10, 10, 100, 100);
    const FrameId b = Box("b", 0, 200, 10, 100, 100);
    Fill(a, {0, 2});
    Fill(b, {1, 3});
    Tick();
    uint32_t n = 0;
    const FrameCacheCommand* c = FrameCacheGetCommands(&n);
    std::vector<uint32_t> draws;
    for (uint32_t i = 0; i < n; ++i)
        if (c[i].kind == FRAME_CACHE_DRAW) draws.push_back(c[i].b);
    // Slot 0 holds a's layer 0 and b's layer 1, slot 1 a's layer 2 and b's 3.
    EXPECT_EQ(draws, (std::vector<uint32_t>{2, 2}));
    const uint32_t drawn = GrPerfCounters[8];  // models handed to the engine
    Tick();
    EXPECT_EQ(GrPerfCounters[8], drawn + 4 + 1);  // replayed unchanged, then the pointer's quad
}

}  // namespace
