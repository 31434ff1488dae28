// The sex step: the card of the context's sex is selected, a click changes
// the sex and a double click also moves on, the two previews wear the
// context's appearance word of their sex and follow a profession change,
// and the step holds the preview lights exactly while it lives.
#include "Ui/Pregame/CrSex.h"

#include <gtest/gtest.h>

#include "Tests/Ui/Pregame/CrFlowHarness.h"
#include "Ui/Controls/UiCharModel.h"
#include "Ui/Pregame/CrChapter.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiChModel.h"

namespace {

class CrSexTest : public crflow::StepTest {
protected:
    CrSexTest() : StepTest("crsex") {}
    void SetUp() override {
        StepTest::SetUp();
        context->SetPve();
        ASSERT_TRUE(context->SetChapter(1));
        context->OnProfessionSet(1);
        context->SetState(2);
        host = Box("host", root, 0, 0, 1024, 768);
        RecordNotifications(host, 8);
    }
    void TearDown() override {
        if (step) FrameDestroy(step);
        StepTest::TearDown();
    }
    void Make() {
        step = FrameCreate(host, 0, 8, CrSexProc, reinterpret_cast<uintptr_t>(context.get()), u"Sex");
        ASSERT_NE(step, 0u);
        frtest::Tick();
    }
    FrameId Cards() const { return FrameGetChild(step, CR_STEP_CHILD_CARDS); }
    int32_t Selected() const {
        int32_t s = 99;
        FrameSendMessage(Cards(), UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&s));
        return s;
    }
    void Click(uint32_t index, bool twice) {
        UiCardNotifyRecord r{twice ? 1u : 0u, index};
        FrameNotifyParent(Cards(), UI_CARD_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    uint32_t Worn(uint32_t sex) const { return CrSexPreview(CrSexGet(step), sex)->appearance; }

    FrameId host = 0, step = 0;
};

TEST_F(CrSexTest, TheContextsSexIsSelectedAClickChangesItAndADoubleClickMovesOn) {
    for (uint32_t sex : {0u, 1u}) {
        SCOPED_TRACE(sex);
        context->SetSex(sex);
        Make();
        EXPECT_EQ(Selected(), int32_t(sex));
        told.clear();
        Click(1 - sex, false);
        EXPECT_EQ(context->GetSex(), 1 - sex);
        EXPECT_TRUE(told.empty());
        Click(sex, true);
        EXPECT_EQ(context->GetSex(), sex);
        EXPECT_EQ(told, (std::vector<uint32_t>{CR_STEP_NOTIFY_NEXT}));
        FrameDestroy(step);
        step = 0;
    }
}

TEST_F(CrSexTest, ThePreviewsWearEachSexsWordAndFollowTheProfession) {
    Make();
    for (uint32_t sex : {0u, 1u}) EXPECT_EQ(Worn(sex), context->GetAppearanceForSex(sex)) << sex;
    const uint32_t before[2] = {Worn(0), Worn(1)};
    context->RequestProfession(4);
    context->OnProfessionSet(4);
    for (uint32_t sex : {0u, 1u}) {
        EXPECT_EQ(Worn(sex), context->GetAppearanceForSex(sex)) << sex;
        EXPECT_NE(Worn(sex), before[sex]) << sex;  // the profession is part of the word
    }
}

TEST_F(CrSexTest, TheStepHoldsThePreviewLightsWhileItLives) {
    ASSERT_EQ(UiCharModelGetLightZone(), nullptr);
    Make();
    EXPECT_NE(UiCharModelGetLightZone(), nullptr);
    FrameDestroy(step);
    step = 0;
    EXPECT_EQ(UiCharModelGetLightZone(), nullptr);
}

}  // namespace
