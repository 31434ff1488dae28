// The shy text on a started frame system: it fades out while the pointer is
// over its target sibling (or anything inside it) and back in when it
// leaves; moving inside the target starts no fade; a target changed under
// the pointer fades at once; without a target nothing fades.
#include <gtest/gtest.h>

#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlTextShy.h"

using namespace skintest;

namespace {

class TextShy : public SkinTest {
protected:
    FrameId owner = 0, target = 0, inner = 0, other = 0, shy = 0;
    void SetUp() override {
        SkinTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
        target = Placed("target", 5, 100, 100, 200, 200);
        inner = Box("inner", target, 20, 20, 50, 50);
        other = Placed("other", 6, 500, 100, 100, 100);
        shy = FrameCreate(owner, 0, 1, UiCtlTextShyProc, 0, nullptr);
        FrameSetRect(shy, {400, 400}, {100, 30});
        Move(700, 550);
        Settle();
    }
    FrameId Placed(const char* name, uint32_t childId, float x, float y, float w, float h) {
        const FrameId f = Make(name, owner, 0, 0, childId);
        FrameSetRect(f, {x, y}, {w, h});
        return f;
    }
    void Settle() {
        for (int i = 0; i < 40; ++i) Tick(20);
    }
    float Alpha() const { return FrameGetAlpha(shy); }
};

TEST_F(TextShy, ItFadesOverItsTargetAndBackWhenThePointerLeaves) {
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    Move(150, 150);  // over the target: nothing yet, no target set
    Settle();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    Move(700, 550);
    Settle();
    FrameSendMessage(shy, UI_TEXT_SHY_SET_TARGET, 5, 0);
    Move(150, 150);
    Settle();
    EXPECT_FLOAT_EQ(Alpha(), UI_TEXT_SHY_FAINT);
    Move(130, 130);  // into a frame inside the target: no fade starts again
    Tick(20);
    EXPECT_FLOAT_EQ(Alpha(), UI_TEXT_SHY_FAINT);
    Move(700, 550);
    Tick(20);
    EXPECT_LT(Alpha(), 0.5f);  // fading in over 0.6 s
    Settle();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
}

TEST_F(TextShy, ATargetChangedUnderThePointerFadesAtOnce) {
    FrameSendMessage(shy, UI_TEXT_SHY_SET_TARGET, 6, 0);
    Move(150, 150);  // over frame 5, not the target
    Settle();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    FrameSendMessage(shy, UI_TEXT_SHY_SET_TARGET, 5, 0);
    Settle();
    EXPECT_FLOAT_EQ(Alpha(), UI_TEXT_SHY_FAINT);
    FrameSendMessage(shy, UI_TEXT_SHY_SET_TARGET, UI_TEXT_SHY_NO_TARGET, 0);
    Settle();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
}

}  // namespace
