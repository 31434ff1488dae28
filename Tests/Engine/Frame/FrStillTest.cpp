// Still frames: a frame that would draw the picture already on the screen
// is left undrawn (no device frame at all), and every kind of change draws
// the very next frame.
#include <functional>
#include <string>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

uint32_t EndFrames() {
    uint32_t n = 0;
    for (const grtest::Executed& e : grtest::executed) n += e.opcode == DDI_END_FRAME;
    return n;
}

class FrStill : public CycleTest {
protected:
    HGrMaterial material = nullptr;
    FrameId     panel = 0;
    uint32_t    afterRender = 0;

    void SetUp() override {
        CycleTest::SetUp();
        material = GrBuildColorMaterial(0xFF20A040u, 0x3E0, 0);
        panel = Box("panel", 0, 100, 100, 200, 150);
        On(panel, FRAME_MSG_PAINT, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            if (!(reinterpret_cast<FrameContentRecord*>(w)->layers & 2)) return 0;
            Handle m = FrameModelQuad({0, 0, 200, 150}, 0, 0, 1, 1, material);
            FrameAddModels(panel, 1, &m, 1);
            HandleClose(m);  // the layer keeps its own reference
            return 0;
        });
        FrameRegisterBroadcast(panel, FRAME_MSG_AFTER_RENDER);
        On(panel, FRAME_MSG_AFTER_RENDER, [this](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
            ++afterRender;
            return 0;
        });
        FrameSetStillFrames(true);
    }
    void TearDown() override {
        FrameSetStillFrames(false);
        HandleClose(material);
        CycleTest::TearDown();
    }
    uint32_t Drawn() const { return FrameGetDrawCounts().drawn; }
    // The panel's one model, as its layer holds it.
    HandleRecord* Model() const {
        HandleRecord* m = nullptr;
        EXPECT_EQ(FrameContentCollectLayer(panel, 1, &m, 1), 1);
        return m;
    }
    // Ticks until a frame is left undrawn (the screen has settled); false
    // when it keeps drawing.
    bool Settle() {
        for (int i = 0; i < 8; ++i) {
            const uint32_t still = FrameGetDrawCounts().still;
            Tick();
            if (FrameGetDrawCounts().still != still) return true;
        }
        return false;
    }
};

TEST_F(FrStill, AnIdleScreenDrawsNoNewFramesYetItsListenersHearEveryFrame) {
    Tick();
    EXPECT_EQ(Drawn(), 1u);
    ASSERT_TRUE(Settle());
    const uint32_t drawn = Drawn(), ends = EndFrames(), heard = afterRender;
    const size_t commands = grtest::executed.size();
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(Drawn(), drawn);
    EXPECT_EQ(EndFrames(), ends);
    EXPECT_EQ(grtest::executed.size(), commands);  // the device heard nothing at all
    EXPECT_EQ(afterRender, heard + 30);
}

TEST_F(FrStill, EveryKindOfChangeDrawsTheNextFrame) {
    struct Case {
        const char*           name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the frame's content", [&] { FrameInvalidate(panel); }},
        {"a model's colour", [&] { GrModelSetAlpha(Model(), 0x80); }},
        {"a model hidden", [&] { GrModelSetVisible(Model(), 0); }},
        {"a frame moved", [&] { FrameSetRect(panel, {120, 100}, {200, 150}); }},
        {"a frame hidden", [&] { FrameShow(panel, false); }},
        {"a frame shown", [&] { FrameShow(panel, true); }},
        {"a new frame", [&] { Box("late", 0, 400, 400, 50, 50); }},
        {"the pointer moved", [] { Move(150, 150); }},
        {"a key", [] { KeyDown(65); }},
        {"the window's size", [] { WindowSized(1024, 768); }},
        {"a change told", [] { FrameNoteChange(); }},
    };
    Tick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Settle());
        const uint32_t drawn = Drawn(), ends = EndFrames();
        c.change();
        Tick();
        EXPECT_EQ(Drawn(), drawn + 1);
        EXPECT_EQ(EndFrames(), ends + 1);
    }
    // A setter given the value a model already has changes nothing.
    ASSERT_TRUE(Settle());
    const uint32_t drawn = Drawn();
    const GrModel* m = GrModelFromHandle(Model());
    GrModelSetAlpha(Model(), uint8_t(m->parts.data[0]->colour >> 24));
    GrModelSetVisible(Model(), m->parts.data[0]->visible);
    GrModelSetLayer(Model(), m->layer);
    Tick();
    EXPECT_EQ(Drawn(), drawn);
}

TEST_F(FrStill, AFrameThatDrawsItselfIsDrawnEveryFrameUntilItSaysWhenItChanges) {
    const FrameId view = Box("view", 0, 256, 192, 512, 384, FRAME_STYLE_CLIP_CHILDREN);
    uint32_t notices = 0;
    On(view, FRAME_MSG_VIEWPORT, [&](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        ++notices;
        return 0;
    });
    EXPECT_FALSE(Settle());
    FrameSetStillNotice(view, true);
    ASSERT_TRUE(Settle());
    const uint32_t seen = notices, drawn = Drawn();
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(notices, seen);
    EXPECT_EQ(Drawn(), drawn);
    FrameNoteChange();  // its picture moved
    Tick();
    EXPECT_EQ(notices, seen + 1);
    EXPECT_EQ(Drawn(), drawn + 1);
}

TEST_F(FrStill, DrawingBeforeTheUiDrawsEveryFrame) {
    // A listener of message 67 that draws (as the world does) opens the
    // device's frame: the frame is drawn to its end.
    FrameRegisterBroadcast(panel, FRAME_MSG_BEFORE_RENDER);
    On(panel, FRAME_MSG_BEFORE_RENDER, [this](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        GrDeviceClear(gr, 2, 0);
        return 0;
    });
    EXPECT_FALSE(Settle());
}

TEST_F(FrStill, TheCaretBlinkAndFiveUndrawnSecondsDrawAgain) {
    ASSERT_TRUE(Settle());
    // Five seconds of frames left undrawn end with a drawn one.
    const uint32_t drawn = Drawn();
    for (int i = 0; i < 49; ++i) Tick(100);
    EXPECT_EQ(Drawn(), drawn);
    Tick(100);
    EXPECT_EQ(Drawn(), drawn + 1);
    // A focused frame's caret turns every half second, and each turn is
    // drawn, only where the caret's frame lies: ten frames of 0.3 s draw
    // five times, none of them whole.
    FrameSetFocus(panel);
    ASSERT_TRUE(Settle());
    const FrameDrawCounts focused = FrameGetDrawCounts();
    for (int i = 0; i < 10; ++i) Tick(300);
    EXPECT_EQ(Drawn(), focused.drawn + 5);
    EXPECT_EQ(FrameGetDrawCounts().partial, focused.partial + 5);
    // Frames drawn only in part do not put off the whole one: after five
    // seconds with nothing else changed the next frame is drawn whole.
    const FrameDrawCounts blinking = FrameGetDrawCounts();
    for (int i = 0; i < 17; ++i) Tick(300);
    const FrameDrawCounts later = FrameGetDrawCounts();
    EXPECT_GE(later.drawn - later.partial, blinking.drawn - blinking.partial + 1);
    // A turn of the caret together with any other change draws the frame
    // whole.
    const FrameDrawCounts both = FrameGetDrawCounts();
    FrameSetRect(panel, {0, 100}, {210, 150});
    Tick(600);  // the caret turns in this frame too
    EXPECT_EQ(FrameGetDrawCounts().drawn, both.drawn + 1);
    EXPECT_EQ(FrameGetDrawCounts().partial, both.partial) << "a change beside the caret drew only the caret";
}

TEST_F(FrStill, WithStillFramesOffEveryFrameIsDrawn) {
    FrameSetStillFrames(false);
    const uint32_t drawn = Drawn();
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(Drawn(), drawn + 5);
}

}  // namespace
