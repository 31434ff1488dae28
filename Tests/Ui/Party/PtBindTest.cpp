// The game view's redirect notice once the party library is bound: each
// offer makes child 90 "DlgRedirect" afresh with the notice's procedure;
// without the binding no notice is made.
#include <gtest/gtest.h>

#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Game/GmViewParty.h"
#include "Ui/Party/PtBind.h"
#include "Ui/Party/PtRedirect.h"

namespace {

uint32_t ViewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (GmViewPartyMessage(rec, w, l, &result)) return result;
    return FrameCallNext(rec, w, l);
}

class PtBindTest : public hudtest::HudTest {
protected:
    void TearDown() override {
        GmViewSetRedirectProc(nullptr);
        HudTest::TearDown();
    }
};

TEST_F(PtBindTest, EachRedirectOfferMakesTheNoticeAfreshOnceBound) {
    const FrameId view = FrameCreate(root, 0, 6, ViewProc, 0, nullptr);
    FrameSetRect(view, {0, 0}, {1024, 768});
    GmViewPartySubscribe(view, true);
    FrameBroadcast(GM_VIEW_NOTE_REDIRECT, 0, 0);
    EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_REDIRECT), 0u);  // not bound yet

    PtBindGameWindows();
    FrameBroadcast(GM_VIEW_NOTE_REDIRECT, 0, 0);
    const FrameId first = FrameGetChild(view, GM_VIEW_CHILD_REDIRECT);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(FrameHasHandler(first, PtRedirectProc));
    EXPECT_NE(FrameGetChild(first, PT_REDIRECT_CHILD_BUTTON), 0u);
    FrameBroadcast(GM_VIEW_NOTE_REDIRECT, 0, 0);
    const FrameId second = FrameGetChild(view, GM_VIEW_CHILD_REDIRECT);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_FALSE(FrameIsValid(first));
    GmViewPartySubscribe(view, false);
    FrameDestroy(view);
}

}  // namespace
