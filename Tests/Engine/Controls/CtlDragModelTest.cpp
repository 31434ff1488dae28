// The drag model frame attached to the pointer: it shows its own duplicate
// of the model (none until one is given, none again after a null one), in
// content layer 4, never takes the mouse, ends every message itself and
// lets the model go exactly once when it is destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDragModel.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Controls/ColourQuadModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

class DragModel : public CycleTest {
protected:
    Handle Model(uint32_t argb) { return ColourQuadModel(argb); }
    static std::vector<HandleRecord*> Layer(FrameId f, uint32_t layer) {
        const IFrame::CFrame* c = IFrame::FrameFromId(f);
        if (layer >= c->content.layers.size()) return {};
        return c->content.layers[layer];
    }
    void Repaint(FrameId f) {
        FrameInvalidate(f);
        Tick();
    }
};

TEST_F(DragModel, ShowsItsOwnDuplicateUntilANullHandleTakesItAway) {
    const Handle a = Model(0xFFFF0000u), b = Model(0xFF00FF00u);
    const uint32_t before = HandleLiveCount();
    const FrameId f = FrameAttachCursorFrame(0, CtlDragModelProc, reinterpret_cast<uintptr_t>(&a), 32, 32, 16, 16);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(HandleLiveCount(), before + 1);  // its duplicate
    Repaint(f);
    std::vector<HandleRecord*> shown = Layer(f, CTL_DRAG_MODEL_LAYER);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(GrModelFromHandle(shown[0]), GrModelFromHandle(a));
    // Another model replaces it; a null handle leaves nothing.
    FrameSendMessage(f, CTL_DRAG_MODEL_SET, reinterpret_cast<uintptr_t>(&b), 0);
    Repaint(f);
    shown = Layer(f, CTL_DRAG_MODEL_LAYER);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(GrModelFromHandle(shown[0]), GrModelFromHandle(b));
    const Handle none = nullptr;
    FrameSendMessage(f, CTL_DRAG_MODEL_SET, reinterpret_cast<uintptr_t>(&none), 0);
    Repaint(f);
    EXPECT_TRUE(Layer(f, CTL_DRAG_MODEL_LAYER).empty());
    FrameSendMessage(f, CTL_DRAG_MODEL_SET, reinterpret_cast<uintptr_t>(&a), 0);
    FrameDetachCursorFrame();
    Tick();
    // The frame let its duplicate go once: the caller's handles still work.
    EXPECT_EQ(HandleLiveCount(), before);
    EXPECT_NE(GrModelFromHandle(a), nullptr);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(DragModel, CreatedWithoutAModelItDrawsNothingAndTakesNoMouse) {
    const Handle none = nullptr;
    for (const Handle* param : {static_cast<const Handle*>(nullptr), &none}) {
        SCOPED_TRACE(param == nullptr);
        const FrameId f = FrameCreate(root, 0, 5, CtlDragModelProc, reinterpret_cast<uintptr_t>(param), nullptr);
        FrameSetRect(f, {10, 10}, {32, 32});
        Repaint(f);
        EXPECT_TRUE(Layer(f, CTL_DRAG_MODEL_LAYER).empty());
        EXPECT_EQ(FrameSetMouseMask(f, 0, 0), 0u);
        // Over the frame the pointer finds the frame beneath.
        Move(20, 20);
        Tick();
        EXPECT_NE(FrameGetMouseFrame(), f);
        FrameDestroy(f);
    }
}

}  // namespace
