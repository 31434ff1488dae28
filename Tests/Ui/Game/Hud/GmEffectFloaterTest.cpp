// The icon floater: its three tracks (step times made absolute, the four
// curve kinds, a single key holding), the end of the animation (held at the
// last keys, the parent told once, the tick given up), the model's placement
// (the rectangle's centre on the point, its extent scaled to the drawn size,
// relative units) and colour, and its own reference on the model.
#include <cmath>

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Frame/FrContent.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Ui/Game/Hud/GmEffectFloater.h"

namespace {

class GmEffectFloaterTest : public frtest::CycleTest {
protected:
    FrameId parent = 0;
    HGrMaterial material = nullptr;
    HGrModel model = nullptr;
    void SetUp() override {
        CycleTest::SetUp();
        parent = Box("parent", root, 0, 0, 200, 100);
        material = GrBuildColorMaterialDefault(0xFFFFFFFFu);
        const float rect[4] = {0, 0, 1, 1};
        model = GrBuildQuadModel(rect, 1, 0, material);
    }
    void TearDown() override {
        if (model) HandleClose(model);
        if (material) HandleClose(material);
        CycleTest::TearDown();
    }
    FrameId Make(const GmEffectFloaterParam& p, uint32_t style = 0) {
        const FrameId f = FrameCreate(parent, style, 1, GmEffectFloaterProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(f, {0, 0}, {200, 100});
        return f;
    }
    static void Advance(FrameId f, float seconds) {
        const FrameTimeRecord t{seconds, seconds};
        (void)f;  // every subscribed floater ticks, as the frame tick reaches them
        FrameDeliverBroadcast(FRAME_MSG_TIME_ADVANCED, reinterpret_cast<uintptr_t>(&t), 0);
    }
    static GmFloaterState State(FrameId f) {
        GmFloaterState s{};
        EXPECT_TRUE(GmEffectFloaterGetState(f, &s));
        return s;
    }
    size_t DoneNotices() const {
        size_t n = 0;
        for (const std::string& l : frtest::S().log)
            if (l.find(" 46 ") != std::string::npos && l.find("code 6") != std::string::npos) ++n;
        return n;
    }
};

const GmFloatKey kOneOpacity[] = {{0, 0, 1}};
const GmFloatKey2 kOnePosition[] = {{0, 0, 0.5f, 0.5f}};
const GmFloatKey kOneScale[] = {{0, 0, 1}};

// Steps 0, 0.2 and 0.3 put the keys at 0, 0.2 and 0.5 seconds; each curve
// shapes the way to its key. The first key's curve and step are ignored.
TEST_F(GmEffectFloaterTest, TracksReachTheirKeysAtTheSummedStepsAlongEachCurve) {
    const struct {
        uint32_t curve;
        float    atMid;  // the value halfway from 1 (at 0.2 s) to 2 (at 0.5 s)
    } cases[] = {
        {GM_FLOAT_CURVE_LINEAR, 1.5f},
        {GM_FLOAT_CURVE_EASE_IN, 1.125f},
        {GM_FLOAT_CURVE_EASE_OUT, 1.0f + std::cbrt(0.5f)},
        {0, 1.0f},
        {7, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        const GmFloatKey opacity[] = {{9, 3, 0}, {0.2f, GM_FLOAT_CURVE_LINEAR, 1}, {0.3f, c.curve, 2}};
        const GmFloatKey2 position[] = {{5, 1, 0, 10}, {0.2f, GM_FLOAT_CURVE_LINEAR, 4, 20}, {0.3f, c.curve, 8, 40}};
        const GmEffectFloaterParam p{model, {0, 0, 1, 1}, {1, 1}, opacity, 3, position, 3, kOneScale, 1};
        const FrameId f = Make(p);
        GmFloaterState s = State(f);
        EXPECT_FLOAT_EQ(s.duration, 0.5f);
        EXPECT_FLOAT_EQ(s.opacity, 0);
        EXPECT_FLOAT_EQ(s.y, 10);
        Advance(f, 0.1f);
        EXPECT_FLOAT_EQ(State(f).opacity, 0.5f);
        Advance(f, 0.1f);
        EXPECT_NEAR(State(f).opacity, 1.0f, 1e-5);
        EXPECT_NEAR(State(f).x, 4.0f, 1e-5);
        Advance(f, 0.15f);
        s = State(f);
        EXPECT_NEAR(s.opacity, c.atMid, 1e-4);
        EXPECT_NEAR(s.x, 4 + (c.atMid - 1) * 4, 1e-4);
        EXPECT_NEAR(s.y, 20 + (c.atMid - 1) * 20, 1e-4);
        Advance(f, 0.15f);
        s = State(f);
        EXPECT_FLOAT_EQ(s.opacity, 2);
        EXPECT_FLOAT_EQ(s.y, 40);
        FrameDestroy(f);
    }
}

// The animation ends when the longest track does; a tick far past it ends
// at exactly the last keys, tells the parent once and stops ticking.
TEST_F(GmEffectFloaterTest, PassingTheEndInOneTickHoldsTheLastKeysAndTellsTheParentOnce) {
    const GmFloatKey opacity[] = {{0, 0, 0}, {0.2f, GM_FLOAT_CURVE_EASE_OUT, 1}};
    const GmFloatKey scale[] = {{0, 0, 0.25f}, {0.2f, GM_FLOAT_CURVE_EASE_OUT, 4}, {0.3f, GM_FLOAT_CURVE_EASE_IN, 1}};
    const GmEffectFloaterParam p{model, {0, 0, 1, 1}, {1, 1}, opacity, 2, kOnePosition, 1, scale, 3};
    const FrameId f = Make(p);
    frtest::S().log.clear();
    Advance(f, 0.3f);
    EXPECT_TRUE(State(f).running);
    EXPECT_EQ(DoneNotices(), 0u);
    Advance(f, 7.0f);
    GmFloaterState s = State(f);
    EXPECT_FLOAT_EQ(s.time, 0.5f);
    EXPECT_FLOAT_EQ(s.opacity, 1);
    EXPECT_FLOAT_EQ(s.scale, 1);
    EXPECT_FLOAT_EQ(s.x, 0.5f);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(DoneNotices(), 1u);
    // Further frame ticks reach it no more; it stays until its parent goes.
    frtest::Tick(100);
    frtest::Tick(100);
    EXPECT_EQ(DoneNotices(), 1u);
    EXPECT_TRUE(FrameIsValid(f));
    EXPECT_FLOAT_EQ(State(f).time, 0.5f);
}

// One key per track: the values hold, and the animation ends at its first tick.
TEST_F(GmEffectFloaterTest, SingleKeysHoldForTheWholeAnimation) {
    const GmFloatKey scale[] = {{0.4f, GM_FLOAT_CURVE_LINEAR, 3}};
    const GmEffectFloaterParam p{model, {0, 0, 1, 1}, {1, 1}, kOneOpacity, 1, kOnePosition, 1, scale, 1};
    const FrameId f = Make(p);
    frtest::S().log.clear();
    EXPECT_FLOAT_EQ(State(f).duration, 0);
    EXPECT_FLOAT_EQ(State(f).scale, 3);
    Advance(f, 0.016f);
    EXPECT_FLOAT_EQ(State(f).scale, 3);
    EXPECT_EQ(DoneNotices(), 1u);
}

// The rectangle's centre lands on the point and its extent on the drawn
// size (scale x size factors), in units or, with style 0x1000, in
// fractions of the floater's own size.
TEST_F(GmEffectFloaterTest, TheModelsRectangleIsPlacedAroundThePointAtTheDrawnSize) {
    const struct {
        const char* what;
        uint32_t    style;
        float       rect[4];
        float       size[2], x, y, scale;
        float       left, bottom, right, top;  // where the rectangle's corners go
    } cases[] = {
        {"unit quad", 0, {0, 0, 1, 1}, {1, 1}, 16, 16, 32, 0, 0, 32, 32},
        {"offset cell", 0, {0.25f, 0.5f, 0.5f, 1}, {2, 1}, 10, 20, 4, 6, 18, 14, 22},
        {"relative", GM_FLOATER_STYLE_RELATIVE, {0, 0, 1, 1}, {1, 1}, 0.5f, 0.5f, 1, 0, 0, 200, 100},
        {"relative, smaller", GM_FLOATER_STYLE_RELATIVE, {0, 0, 2, 2}, {0.5f, 0.5f}, 0.5f, 0.5f, 1, 50, 25, 150, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GmFloatKey2 position[] = {{0, 0, c.x, c.y}};
        const GmFloatKey scale[] = {{0, 0, c.scale}};
        const GmEffectFloaterParam p{model, {c.rect[0], c.rect[1], c.rect[2], c.rect[3]}, {c.size[0], c.size[1]},
                                     kOneOpacity, 1, position, 1, scale, 1};
        const FrameId f = Make(p, c.style);
        float r[3][4];
        ASSERT_TRUE(GmEffectFloaterGetRows(f, 200, 100, r));
        const auto X = [&](float x, float y) { return r[0][0] * x + r[0][1] * y + r[0][3]; };
        const auto Y = [&](float x, float y) { return r[1][0] * x + r[1][1] * y + r[1][3]; };
        EXPECT_NEAR(X(c.rect[0], c.rect[1]), c.left, 1e-4);
        EXPECT_NEAR(Y(c.rect[0], c.rect[1]), c.bottom, 1e-4);
        EXPECT_NEAR(X(c.rect[2], c.rect[3]), c.right, 1e-4);
        EXPECT_NEAR(Y(c.rect[2], c.rect[3]), c.top, 1e-4);
        FrameDestroy(f);
    }
}

// Drawn on content layer 1 in white with the opacity as alpha; the
// floater holds its own reference, so the model outlives the caller's.
TEST_F(GmEffectFloaterTest, DrawsItsOwnReferenceInWhiteWithTheOpacityAsAlpha) {
    const GmFloatKey opacity[] = {{0, 0, 0.5f}};
    const GmEffectFloaterParam p{model, {0, 0, 1, 1}, {1, 1}, opacity, 1, kOnePosition, 1, kOneScale, 1};
    const FrameId f = Make(p);
    GrModel* object = GrModelFromHandle(model);
    HandleClose(model);
    model = nullptr;
    frtest::Tick();
    ASSERT_EQ(FrameContentCollectLayer(f, 1, nullptr, 0), 1);
    HandleRecord* drawn = nullptr;
    FrameContentCollectLayer(f, 1, &drawn, 1);
    EXPECT_EQ(GrModelFromHandle(drawn), object);
    EXPECT_EQ(object->parts[0]->colour, 0x80FFFFFFu);
    // A parent's fade reaches the colour too.
    FrameSetAlpha(parent, 0.5f);
    frtest::Tick();
    EXPECT_EQ(object->parts[0]->colour, 0x40FFFFFFu);
    FrameDestroy(f);
}

}  // namespace
