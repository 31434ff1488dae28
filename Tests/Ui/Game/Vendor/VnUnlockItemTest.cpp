// The item unlock page: the offer grouped by profession with the weapon
// upgrades apart, items the item client cannot show left out, the chosen
// upgrade's price by the category that pays it, the one unlock request and
// its notices, a replaced item keeping its place and selection, and the
// item-type buttons asking for their offer.
#include "Ui/Game/Vendor/VnUnlockItem.h"

#include <algorithm>

#include "Client/State/AcctCli.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnRewardPoints.h"
#include "Ui/Game/Vendor/VnUnlock.h"

using namespace vntest;

namespace {

constexpr uint32_t kNpc = 300;
// Upgrades: {item, target item type, profession, unlock value (0 unlocked)}.
struct Upgrade {
    uint32_t item, target, profession, unlock;
};
const Upgrade kUpgrades[] = {
    {21, 0, 3, 700},    // an armour upgrade of profession 3
    {22, 27, 3, 900},   // a weapon upgrade of profession 3: the weapon group
    {23, 0, 11, 400},   // an armour upgrade of no profession: group 0
    {24, 2, 0, 0},      // a weapon upgrade already unlocked
    {25, 0, 3, 800},    // another of profession 3
    {26, 0, 3, 650},    // its replacement
    {27, 44, 3, 300},   // fits a type no unlock pays for
};
constexpr uint32_t kNotUpgrade = 30, kUnknown = 31;

struct ItemOffer {
    uint32_t        kind, count;
    const uint32_t* items;
};

class VnUnlockItemTest : public VnTest {
protected:
    void SetUp() override {
        VnTest::SetUp();
        ItemCliBindTextSystem();
        for (const Upgrade& u : kUpgrades) Make(u.item, 8, u.target, u.profession, u.unlock);
        Make(kNotUpgrade, 2, 0, 3, 100);
        CharCliProfessionSet(CharCliGetControlledAgent(), 3, 0, 0);
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        for (uint32_t id = 21; id <= kNotUpgrade; ++id)
            if (ItemClient::CItem* it = ItemCliFindItem(id)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        AcctCliGet()->features.clear();
        VnTest::TearDown();
    }
    static void Make(uint32_t item, uint32_t type, uint32_t target, uint32_t profession, uint32_t unlock) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, type, 0, 0, 1, 0, 0, 0, &existed);
        ASSERT_NE(it, nullptr);
        std::vector<uint32_t> mods{(603u << 20) | (target << 8)};
        if (unlock) mods.push_back((614u << 20) | unlock);
        ItemCliItemSetName(it, 0, 1, u"Upgrade", mods);
        it->profession = uint8_t(profession);
    }
    FrameId Open() {
        const VendorRecord r{VN_KIND_UNLOCK_ITEM, kNpc, 0, 1};
        Service(&r);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    FrameId Groups() const { return CtlViewGetContent(In(VN_UNLOCK_ITEM_CHILD_GROUPS)); }
    FrameId Group(uint32_t id) const { return FrameGetChild(Groups(), id); }
    FrameId GroupList(uint32_t id) const { return FrameGetChild(Group(id), VN_GROUP_CHILD_LIST); }
    bool UnlockShown() const { return FrameIsShown(In(VN_UNLOCK_CHILD_UNLOCK)); }
    void OfferItems(std::vector<uint32_t> items, uint32_t kind = VN_KIND_UNLOCK_ITEM) {
        const ItemOffer o{kind, uint32_t(items.size()), items.data()};
        FrameBroadcast(VN_NOTE_ITEM_OFFER, reinterpret_cast<uintptr_t>(&o), 0);
        Settle();
    }
    // The child ids of a list's items, in order.
    static std::vector<uint32_t> Ids(FrameId list) {
        std::vector<uint32_t> ids;
        FrameId item = 0;
        uint32_t id = 0;
        CtlFrameListEnumRec e{CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id};
        for (FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM, reinterpret_cast<uintptr_t>(&e), 0); item;) {
            ids.push_back(id);
            e = {CTL_FRAMELIST_ENUM_NEXT, id, &item, &id};
            item = 0;
            FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM, reinterpret_cast<uintptr_t>(&e), 0);
        }
        return ids;
    }
    // The player clicks a row of a group (the row asks its list for the
    // selection as a click does).
    void Choose(uint32_t group, uint32_t item) {
        FrameNotifyParent(FrameGetChild(GroupList(group), item), CTL_FRAMELIST_ITEM_SELECT, 0, 0);
        Settle();
    }
    uint32_t Detail() const { return VnItemGetItem(In(VN_UNLOCK_ITEM_CHILD_DETAIL)); }
    static void Points(int32_t p) {
        Stat(VN_STAT_REWARD_POINTS, p);
        FrameBroadcast(0x10000066u, VN_STAT_REWARD_POINTS, 0);
    }
    static std::vector<uint32_t> Transaction(uint32_t item) {
        const size_t before = Sent().size();
        const uint32_t items[1] = {item}, one[1] = {1};
        CharCliSendMerchantTransaction(VN_KIND_UNLOCK_ITEM, 0, 0, nullptr, nullptr, 0, 1, items, one);
        std::vector<uint32_t> words = Sent().back();
        Sent().resize(before);
        return words;
    }
};

TEST_F(VnUnlockItemTest, TheOfferIsGroupedByProfessionAndTheWeaponUpgradesApart) {
    ASSERT_TRUE(FrameIsValid(Open()));
    OfferItems({21, 22, 23, kNotUpgrade, kUnknown, 24, 25});
    EXPECT_EQ(Ids(Groups()), (std::vector<uint32_t>{3, VN_UNLOCK_ITEM_GROUP_WEAPONS, 0}));
    EXPECT_EQ(Ids(GroupList(3)), (std::vector<uint32_t>{21, 25}));
    EXPECT_EQ(Ids(GroupList(VN_UNLOCK_ITEM_GROUP_WEAPONS)), (std::vector<uint32_t>{22, 24}));
    EXPECT_EQ(Ids(GroupList(0)), (std::vector<uint32_t>{23}));
    // The weapon group has no header; the player's profession and profession
    // 0 start open.
    EXPECT_FALSE(FrameGetChild(Group(VN_UNLOCK_ITEM_GROUP_WEAPONS), VN_GROUP_CHILD_HEADER));
    EXPECT_TRUE(FrameIsEnabled(GroupList(3)) && FrameIsEnabled(GroupList(0)));
    // The next offer replaces this one; another kind's is not the page's.
    OfferItems({23});
    EXPECT_EQ(Ids(Groups()), (std::vector<uint32_t>{0}));
    OfferItems({21}, 16);
    EXPECT_EQ(Ids(Groups()), (std::vector<uint32_t>{0}));
}

TEST_F(VnUnlockItemTest, TheChosenUpgradeIsPricedByItsUnlockValueOrItsFreeUnlock) {
    Open();
    OfferItems({21, 22, 24, 27});
    struct Case {
        const char*           what;
        uint32_t              group, item;
        int32_t               points;
        std::vector<uint32_t> free;  // account features with a free unlock
        uint32_t              kind;
        bool                  priced, shown;
    };
    const Case cases[] = {
        {"armour upgrade at its price", 3, 21, 700, {}, VN_UNLOCK_KIND_ARMOR, true, true},
        {"armour upgrade one point short", 3, 21, 699, {}, VN_UNLOCK_KIND_ARMOR, true, false},
        {"armour upgrade paid by a free armour unlock", 3, 21, 0, {5}, VN_UNLOCK_KIND_ARMOR, true, true},
        {"armour upgrade paid by a free unlock of any upgrade", 3, 21, 0, {36}, VN_UNLOCK_KIND_ARMOR, true, true},
        {"armour upgrade, only a weapon unlock", 3, 21, 0, {4}, VN_UNLOCK_KIND_ARMOR, true, false},
        {"weapon upgrade paid by a free weapon unlock", 11, 22, 0, {4}, VN_UNLOCK_KIND_UPGRADE, true, true},
        {"an unlocked upgrade is never offered", 11, 24, 100000, {4, 5, 36}, VN_UNLOCK_KIND_UPGRADE, false, false},
        {"a type no unlock pays for", 11, 27, 100000, {4, 5, 36}, VN_UNLOCK_KIND_NONE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& f = AcctCliGet()->features;
        f.clear();
        for (uint32_t id : c.free) f.push_back({id, 1, 0});
        std::sort(f.begin(), f.end(), [](const AcctCliFeature& a, const AcctCliFeature& b) { return a.id < b.id; });
        FrameBroadcast(ACCTCLI_NOTE_FEATURE, 0, 0);
        Points(c.points);
        Choose(c.group, c.item);
        EXPECT_EQ(VnUnlockItemKind(c.item), c.kind);
        EXPECT_EQ(Detail(), c.item);
        EXPECT_EQ(FrameIsEnabled(In(VN_UNLOCK_ITEM_CHILD_PRICE)), c.priced);
        EXPECT_EQ(UnlockShown(), c.shown);
    }
}

TEST_F(VnUnlockItemTest, OneUnlockIsSentAndItsNoticesEndIt) {
    Open();
    OfferItems({21});
    Points(700);
    Choose(3, 21);
    ASSERT_TRUE(UnlockShown());
    character->stateFlags |= CHARCLI_STATE_DEAD;
    Click(In(VN_UNLOCK_CHILD_UNLOCK));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(UnlockShown());
    character->stateFlags &= ~CHARCLI_STATE_DEAD;
    Click(In(VN_UNLOCK_CHILD_UNLOCK));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Transaction(21)}));
    EXPECT_FALSE(UnlockShown());
    const uint32_t otherFailed[2] = {16, 3};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(otherFailed), 0);
    EXPECT_TRUE(Boxes().empty());
    const uint32_t failed[2] = {15, 5};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_UNLOCK_CHILD_ERROR));
    EXPECT_EQ(Boxes()[0].text, Encoded(TextEncodeId(1085)));
    EXPECT_TRUE(UnlockShown());
    Click(In(VN_UNLOCK_CHILD_UNLOCK));
    const uint32_t done[1] = {15};
    FrameBroadcast(VN_NOTE_REQUEST_DONE, reinterpret_cast<uintptr_t>(done), 0);
    EXPECT_TRUE(UnlockShown());
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(VnUnlockItemTest, AReplacedItemKeepsItsPlaceAndItsSelection) {
    Open();
    OfferItems({21, 25, 23});
    Choose(3, 25);
    const uint32_t replaced[3] = {15, 25, 26};
    FrameBroadcast(VN_NOTE_ITEM_REPLACED, reinterpret_cast<uintptr_t>(replaced), 0);
    Settle();
    EXPECT_EQ(Ids(GroupList(3)), (std::vector<uint32_t>{21, 26}));
    EXPECT_EQ(FrameSendMessage(Group(3), VN_GROUP_MSG_GET_SELECTED, 0, 0), 26u);
    EXPECT_EQ(Detail(), 26u);
    // The first item replaced stays first; a replacement by nothing removes it.
    const uint32_t first[3] = {15, 21, 25};
    FrameBroadcast(VN_NOTE_ITEM_REPLACED, reinterpret_cast<uintptr_t>(first), 0);
    const uint32_t gone[3] = {15, 23, 0};
    FrameBroadcast(VN_NOTE_ITEM_REPLACED, reinterpret_cast<uintptr_t>(gone), 0);
    Settle();
    EXPECT_EQ(Ids(GroupList(3)), (std::vector<uint32_t>{25, 26}));
    EXPECT_TRUE(Ids(GroupList(0)).empty());
}

TEST_F(VnUnlockItemTest, ATypeButtonEmptiesTheOfferAndAsksForItsType) {
    Open();
    EXPECT_NE(CtlGet72(In(VN_UNLOCK_ITEM_CHILD_FIRST_TYPE)), 0u) << "the type-0 button starts checked";
    OfferItems({21});
    Choose(3, 21);
    // Child 9 + 1 is the type 27 button.
    Click(In(VN_UNLOCK_ITEM_CHILD_FIRST_TYPE + 1));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{65, 0x0F000000u | 27}}));
    EXPECT_TRUE(Ids(Groups()).empty());
    EXPECT_FALSE(FrameIsEnabled(In(VN_UNLOCK_ITEM_CHILD_DETAIL)));
    EXPECT_FALSE(FrameIsEnabled(In(VN_UNLOCK_ITEM_CHILD_PRICE)));
    EXPECT_FALSE(UnlockShown());
}

TEST_F(VnUnlockItemTest, TheOfferKeeps60UnitsDroppingTheSummaryThenTheDetail) {
    AcctCliGet()->features = {{5, 2, 0}};  // a free armour unlock: the summary has a line
    const VendorRecord r{VN_KIND_UNLOCK_ITEM, kNpc, 0, 1};
    const FrameId page = FrameCreate(root, 0, 41, VnUnlockItemProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    ASSERT_TRUE(FrameIsValid(page));
    const FrameId summary = FrameGetChild(page, VN_UNLOCK_CHILD_SUMMARY);
    const FrameId detail = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_DETAIL);
    const FrameId groups = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_GROUPS);
    const auto layout = [&](float height) {
        FrameEnable(detail, true);  // as a chosen upgrade leaves it
        FrameSetRect(page, {0, 0}, {500, height});
        FrameInvalidateLayout(page);
        Settle();
        const FrameRect g = FrameGetOuterRect(groups);
        return g.top - g.bottom;
    };
    // Tall: everything placed, the offer above the detail and the summary.
    EXPECT_GE(layout(1200), 60.f);
    EXPECT_TRUE(FrameIsEnabled(summary));
    EXPECT_TRUE(FrameIsEnabled(detail));
    EXPECT_LE(FrameGetOuterRect(detail).top, FrameGetOuterRect(groups).bottom);
    // Shorter pages give up the summary first, then the detail; the offer
    // never falls below 60 units while something can still give way.
    for (float h = 1200; h >= 40; h -= 10) {
        const float rest = layout(h);
        if (!FrameIsEnabled(detail)) {
            EXPECT_FALSE(FrameIsEnabled(summary)) << h << ": the summary goes before the detail";
        } else {
            EXPECT_GE(rest, 60.f) << h;
        }
    }
    EXPECT_FALSE(FrameIsEnabled(detail)) << "a 40-unit page has no room for the detail";
    EXPECT_FALSE(FrameIsEnabled(summary));
    FrameDestroy(page);
}

}  // namespace
