// The service records as the character client builds them from the game
// server's messages reach the pages whole: the NPC of message 197, the
// goods of messages 132 and 198 (the merchant lists items 2..n of the
// collected list) and the new-interaction flag of the first record only.
#include <gtest/gtest.h>

#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Vendor/VnBuy.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnUnlock.h"

namespace {

constexpr AgentId kPlayerAgent = 5, kNpc = 40;

uint32_t VendorView(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (GmViewVendorMessage(r, w, l, &result)) return result;
    return FrameCallNext(r, w, l);
}

class VnRecordTest : public CharCliStores {
protected:
    prtest::ScratchArchive archive;  // the forms and texts the pages ask for
    FrameId                view = 0;
    void SetUp() override {
        CharCliStores::SetUp();
        PrResetForTest();
        PrLoad();  // the window's stored placement
        ASSERT_NE(AddControlled(kPlayerAgent), nullptr);
        ItemCliInvCreate(kPlayerAgent, 0);
        view = FrameCreate(root_, 0, 6, VendorView, 0, u"GmView");
        GmViewVendorSubscribe(view, true);
    }
    void TearDown() override {
        FrameDestroyChildren(root_);
        ItemCliInvRemove(kPlayerAgent);
        PrResetForTest();
        CharCliStores::TearDown();
    }
    FrameId Page(uint32_t id) const {
        const FrameId pages = FrameGetChild(FrameGetChild(view, GmWindowChildId(GM_WINDOW_VENDOR)), VN_CHILD_PAGES);
        uintptr_t page = 0;
        if (pages) FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, id, reinterpret_cast<uintptr_t>(&page));
        return FrameId(page);
    }
};

TEST_F(VnRecordTest, TheMerchantsGoodsFromTheServerBecomeItsList) {
    Send(R(197).U(kNpc));
    Send(R(132).L({100, 21, 22}, 16));
    Send(R(198).U(VN_KIND_BUY).S(u"Wares", 122));
    // A second merchant record of the same interaction adds a page.
    Send(R(132).L({100, 23}, 16));
    Send(R(198).U(VN_KIND_BUY).S(u"More", 122));
    const FrameId window = FrameGetChild(view, GmWindowChildId(GM_WINDOW_VENDOR));
    ASSERT_TRUE(FrameIsValid(window));
    EXPECT_EQ(VnFrameGetPageCount(window), 2u);
    const FrameId list = CtlViewGetContent(FrameGetChild(Page(0), VN_BUY_CHILD_LIST));
    ASSERT_TRUE(FrameIsValid(list));
    EXPECT_TRUE(FrameIsValid(CtlFrameListGetItem(list, 21)));
    EXPECT_TRUE(FrameIsValid(CtlFrameListGetItem(list, 22)));
    EXPECT_FALSE(FrameIsValid(CtlFrameListGetItem(list, 100)));
    const FrameId second = CtlViewGetContent(FrameGetChild(Page(1), VN_BUY_CHILD_LIST));
    EXPECT_TRUE(FrameIsValid(CtlFrameListGetItem(second, 23)));
    // The next NPC starts a new window.
    Send(R(197).U(kNpc + 1));
    Send(R(132).L({100, 24}, 16));
    Send(R(198).U(VN_KIND_BUY).S(u"Other", 122));
    EXPECT_FALSE(FrameIsValid(window));
    EXPECT_EQ(VnFrameGetPageCount(FrameGetChild(view, GmWindowChildId(GM_WINDOW_VENDOR))), 1u);
}

// The skill unlock offer of message 226: the skills of list A (132) are the
// freshly unlocked ones, those of list B (250) the rest.
TEST_F(VnRecordTest, TheSkillUnlockOfferFromTheServerFillsItsList) {
    Send(R(197).U(kNpc));
    Send(R(196).U(VN_KIND_UNLOCK_SKILL).U(0));
    const FrameId list = FrameGetChild(Page(0), VN_UNLOCK_SKILL_CHILD_LIST);
    ASSERT_TRUE(FrameIsValid(list));
    Send(R(132).L({31}, 16));
    Send(R(250).L({32, 33}, 16));
    Send(R(226).U(VN_KIND_UNLOCK_SKILL));
    for (uint32_t skill : {31u, 32u, 33u}) {
        uint32_t held = 0;
        FrameSendMessage(list, GM_SKLIST_MSG_COUNT_SKILL, skill, reinterpret_cast<uintptr_t>(&held));
        EXPECT_EQ(held, 1u) << skill;
    }
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT_SKILL, 31, 0);
    GmSkListEntryRecord sel{0, 0};
    FrameSendMessage(list, GM_SKLIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&sel), 0);
    EXPECT_EQ(sel.skill, 31u);
    EXPECT_EQ(sel.value, uint32_t(VN_UNLOCK_ROW_NEW));
}

}  // namespace
