// The creation step bar: which step shows its label and which are checked,
// the row centred whatever the label's length, the scene camera for every
// step and for going back after the appearance steps, and a click that
// jumps straight to a step.
#include "Ui/Pregame/CrState.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Frame/FrContent.h"
#include "Tests/Ui/Pregame/CrFlowHarness.h"

namespace {

class CrStateTest : public crflow::StepTest {
protected:
    CrStateTest() : StepTest("crstate") {}
    void SetUp() override {
        StepTest::SetUp();
        host = Box("host", root, 0, 0, 1024, 768);
        context->SetPve();  // state 0
        bar = FrameCreate(host, 0, 2, CrStateProc, reinterpret_cast<uintptr_t>(context.get()), u"State");
        ASSERT_NE(bar, 0u);
        FrameSetRect(bar, {0, 700}, {1024, 64});
        frtest::TextStub::CompleteAll();
        frtest::Tick();
    }
    void TearDown() override {
        if (bar) FrameDestroy(bar);
        StepTest::TearDown();
    }
    FrameId Step(uint32_t p) const { return FrameGetChild(bar, p); }
    bool    LabelOn(uint32_t p) const { return FrameIsEnabled(FrameGetChild(Step(p), CR_STEP_CHILD_LABEL)); }
    // The models a step's content put on `layer` (0 when none).
    int32_t Models(uint32_t p, uint32_t layer) const {
        const int32_t n = FrameContentCollectLayer(Step(p), layer, nullptr, 0);
        return n < 0 ? 0 : n;
    }

    FrameId host = 0, bar = 0;
};

TEST_F(CrStateTest, OnlyTheCurrentStepIsARibbonWithItsLabelAndThePassedStepsAreChecked) {
    for (uint32_t state = 0; state < CR_STATE_STEPS; ++state) {
        SCOPED_TRACE(state);
        context->SetState(state);
        frtest::Tick();
        for (uint32_t p = 0; p < CR_STATE_STEPS; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(LabelOn(p), p == state);
            // The ribbon or the icon on layer 0, the check over the icon on
            // layer 1 for a step already passed.
            EXPECT_EQ(Models(p, 0), 1);
            EXPECT_EQ(Models(p, 1), p < state ? 1 : 0);
        }
    }
}

TEST_F(CrStateTest, TheRowIsCentredAndOnlyTheCurrentStepIsWiderThanItsIcon) {
    for (uint32_t state = 0; state < CR_STATE_STEPS; ++state) {
        SCOPED_TRACE(state);
        context->SetState(state);
        frtest::Tick();
        const FrameRect b = FrameGetOuterRect(bar);
        float           left = 0, right = 0, sum = 0;
        for (uint32_t p = 0; p < CR_STATE_STEPS; ++p) {
            const FrameRect r = FrameGetOuterRect(Step(p));
            if (p == 0) left = r.left;
            else EXPECT_FLOAT_EQ(r.left, right);  // side by side, left to right
            right = r.right;
            const float width = r.right - r.left;
            sum += width;
            if (p == state) EXPECT_GT(width, 32.0f);
            else EXPECT_FLOAT_EQ(width, 32.0f);
            EXPECT_FLOAT_EQ(r.top - r.bottom, 32.0f);
        }
        EXPECT_NEAR(left - b.left, b.right - right, 0.01f);
        EXPECT_NEAR(left - b.left, ((b.right - b.left) - sum) / 2, 0.01f);
    }
}

TEST_F(CrStateTest, TheSceneCameraFollowsTheStepAndStaysOnTheFigureOnceAnAppearanceStepWasSeen) {
    EXPECT_EQ(TakeCameras(), (std::vector<uint32_t>{CR_CAMERA_SCENE}));  // at creation, in state 0
    struct Case {
        uint32_t state, camera;
    };
    const Case road[] = {
        {1, CR_CAMERA_SCENE}, {2, CR_CAMERA_SCENE},  {3, CR_CAMERA_FACE}, {4, CR_CAMERA_BODY},
        {5, CR_CAMERA_FIGURE}, {0, CR_CAMERA_FIGURE}, {2, CR_CAMERA_FIGURE}, {4, CR_CAMERA_BODY},
    };
    for (const Case& c : road) {
        SCOPED_TRACE(c.state);
        context->SetState(c.state);
        EXPECT_EQ(TakeCameras(), (std::vector<uint32_t>{c.camera}));
    }
    // A profession change tells the bar again; a new bar starts on the scene.
    context->OnProfessionSet(2);
    EXPECT_EQ(TakeCameras(), (std::vector<uint32_t>{CR_CAMERA_BODY}));
    FrameDestroy(bar);
    context->SetState(1);
    EXPECT_TRUE(TakeCameras().empty());
    bar = FrameCreate(host, 0, 2, CrStateProc, reinterpret_cast<uintptr_t>(context.get()), u"State");
    EXPECT_EQ(TakeCameras(), (std::vector<uint32_t>{CR_CAMERA_SCENE}));
}

TEST_F(CrStateTest, ALeftClickOnAStepJumpsStraightToItAndOtherButtonsDoNot) {
    context->SetState(1);
    frtest::Tick();
    TakeCameras();
    std::vector<uint32_t> states;
    frtest::On(host, CR_MSG_STATE_CHANGED, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        states.push_back(context->GetState());
        return FrameCallNext(r, w, l);
    });
    FrameRegisterBroadcast(host, CR_MSG_STATE_CHANGED);
    const auto clickStep = [&](uint32_t p, uint32_t button) {
        const FrameRect r = FrameGetOuterRect(Step(p));
        frtest::Click(button, (r.left + r.right) / 2, (r.bottom + r.top) / 2);
        frtest::Tick();
    };
    clickStep(5, FRAME_BUTTON_RIGHT);
    EXPECT_EQ(context->GetState(), 1u);
    clickStep(5, FRAME_BUTTON_LEFT);
    EXPECT_EQ(states, (std::vector<uint32_t>{5}));  // no step between was visited
    EXPECT_TRUE(LabelOn(5));
    EXPECT_FALSE(LabelOn(1));
    clickStep(0, FRAME_BUTTON_LEFT);
    EXPECT_EQ(states, (std::vector<uint32_t>{5, 0}));
    const std::vector<uint32_t> cameras = TakeCameras();
    ASSERT_FALSE(cameras.empty());
    EXPECT_EQ(cameras.back(), CR_CAMERA_FIGURE);  // back from the name step
}

}  // namespace
