// The collector page: the stacks that match the wanted item (same collect
// value, same marked kind) and how many still lack, the reward choice that
// shows the trade button, the request paying with the smallest stacks
// first (message 80 for whole stacks, 83 otherwise), stacks leaving the
// bags, and a collector without a wanted item.
#include "Ui/Game/Vendor/VnCollect.h"

#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnItem.h"

using namespace vntest;

namespace {

constexpr uint32_t kNpc = 300, kWanted = 30, kValue = 77, kReward = 41, kReward2 = 42;

TEST(VnCollectPay, TheSmallestStacksGiveFirstAndOnlyWhatIsStillWanted) {
    using G = VnCollectGive;
    const auto pay = VnCollectPay({{1, 0, 4}, {2, 0, 3}, {3, 0, 8}}, 10);
    ASSERT_EQ(pay.size(), 3u);
    EXPECT_EQ((std::vector<uint32_t>{pay[0].item, pay[0].amount, pay[1].item, pay[1].amount, pay[2].item, pay[2].amount}),
              (std::vector<uint32_t>{2, 3, 1, 4, 3, 3}));
    const auto whole = VnCollectPay({{1, 0, 3}, {2, 0, 4}, {3, 0, 9}}, 7);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].amount + whole[1].amount, 7u);
    EXPECT_TRUE(VnCollectPay({G{1, 0, 5}}, 0).empty());
}

class VnCollectTest : public VnTest {
protected:
    ItemClient::CBag*     bag = nullptr;
    std::vector<uint32_t> rewards{kReward, kReward2};
    VnCollectRecord       record{};
    void SetUp() override {
        VnTest::SetUp();
        ItemCliBindTextSystem();
        bag = ItemCliBagNew();
        ItemCliBagInit(bag, 1, 0, 100, 20, nullptr);
        ASSERT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
        Known(kReward, 1, 1, 0);
        Known(kReward2, 1, 1, 0);
        record = {{VN_KIND_COLLECT, kNpc, 0, 1}, 1.0f, uint32_t(rewards.size()), rewards.data(), u"Bring me claws.", 0};
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        for (uint32_t item = 1; item < 50; ++item)
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        VnTest::TearDown();
    }
    static ItemClient::CItem* Known(uint32_t item, uint32_t value, uint32_t quantity, uint32_t flags) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 2, 0, 0, 1, 0, flags, 0, &existed);
        EXPECT_NE(it, nullptr);
        ItemCliItemSetName(it, value, quantity, u"Claw", {});
        return it;
    }
    void Carried(uint32_t item, uint32_t value, uint32_t quantity, uint32_t flags = 0) {
        ASSERT_EQ(ItemCliInvPutItem(inv, Known(item, value, quantity, flags), bag, item % 20), nullptr);
    }
    FrameId Open(uint32_t wantedCount) {
        if (wantedCount) {
            Known(kWanted, kValue, wantedCount, 0);
            record.first = kWanted;
        }
        Service(&record);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    bool    TradeShown() const { return FrameIsShown(In(VN_COLLECT_CHILD_COLLECT)); }
    static std::vector<uint32_t> Request(std::vector<uint32_t> items, std::vector<uint32_t> amounts) {
        const size_t before = Sent().size();
        const uint32_t reward[1] = {kReward};
        CharCliSendMerchantTransaction(VN_KIND_COLLECT, 0, uint32_t(items.size()), items.data(),
                                       items.empty() ? nullptr : amounts.data(), 0, 1, reward, nullptr);
        std::vector<uint32_t> words = Sent().back();
        Sent().resize(before);
        return words;
    }
};

TEST_F(VnCollectTest, TenWantedFromStacksOfFourThreeAndEightGiveThreeFourAndThree) {
    Carried(1, kValue, 4);
    Carried(2, kValue, 3);
    Carried(3, kValue, 8);
    // Single items that the smallest-first payment would take first, were
    // they counted: the same value but marked (not the wanted kind), and
    // another value.
    Carried(4, kValue, 1, 0x40);
    Carried(5, kValue + 1, 1);
    ASSERT_TRUE(FrameIsValid(Open(10)));
    EXPECT_EQ(VnServiceTable(VN_KIND_COLLECT).proc, VnCollectProc);
    // The first reward is chosen and nothing lacks.
    EXPECT_EQ(VnItemGetItem(In(VN_COLLECT_CHILD_REWARD)), kReward);
    EXPECT_FALSE(FrameIsEnabled(In(VN_COLLECT_CHILD_LACKING)));
    ASSERT_TRUE(TradeShown());
    Click(In(VN_COLLECT_CHILD_COLLECT));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Request({2, 1, 3}, {3, 4, 3}));
    EXPECT_EQ(Sent()[0][0], 83u);
    // Its own failure shows the box; the request is over.
    const uint32_t failed[2] = {VN_KIND_COLLECT, 10};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_COLLECT_CHILD_ERROR));
}

TEST_F(VnCollectTest, WholeStacksGoAsMessageEightyAndALeavingStackHidesTheButton) {
    Carried(1, kValue, 3);
    Carried(2, kValue, 4);
    Open(7);
    ASSERT_TRUE(TradeShown());
    Click(In(VN_COLLECT_CHILD_COLLECT));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0][0], 80u);
    const uint32_t done[1] = {VN_KIND_COLLECT};
    FrameBroadcast(VN_NOTE_REQUEST_DONE, reinterpret_cast<uintptr_t>(done), 0);
    // A stack leaves the bags: 3 lack and the trade hides; it comes back.
    const uint32_t left[4] = {kPlayer, 2, 0, 2};
    FrameBroadcast(0x100000EEu, reinterpret_cast<uintptr_t>(left), 0);
    EXPECT_FALSE(TradeShown());
    EXPECT_TRUE(FrameIsEnabled(In(VN_COLLECT_CHILD_LACKING)));
    const uint32_t placed[4] = {kPlayer, 2, 0, 2};
    FrameBroadcast(0x100000EBu, reinterpret_cast<uintptr_t>(placed), 0);
    EXPECT_TRUE(TradeShown());
    // Stacks of another inventory or outside the carried bags do not count.
    FrameBroadcast(0x100000EEu, reinterpret_cast<uintptr_t>(left), 0);
    const uint32_t stored[4] = {kPlayer, 2, 8, 2};
    FrameBroadcast(0x100000EBu, reinterpret_cast<uintptr_t>(stored), 0);
    EXPECT_FALSE(TradeShown());
}

TEST_F(VnCollectTest, WithoutAWantedItemTheChosenRewardIsHandedOutForNothing) {
    Open(0);
    EXPECT_EQ(In(VN_COLLECT_CHILD_IMAGE), 0u);
    ASSERT_TRUE(TradeShown());
    Click(In(VN_COLLECT_CHILD_COLLECT));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Request({}, {})}));
}

TEST_F(VnCollectTest, TooFewStacksLackAndSendNothing) {
    Carried(1, kValue, 2);
    Open(5);
    EXPECT_FALSE(TradeShown());
    EXPECT_TRUE(FrameIsEnabled(In(VN_COLLECT_CHILD_LACKING)));
    Click(In(VN_COLLECT_CHILD_COLLECT));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
