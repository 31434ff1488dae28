// Every text the vendor pages ask the text service for is a text of the
// game data's English list, in the states that show other texts.
#include <fstream>
#include <set>
#include <string>
#include <unordered_map>

#include "Client/State/AcctCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/ClientStateBind.h"
#include "Shell/TextInt.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnQuantity.h"
#include "Ui/Game/Vendor/VnRewardPoints.h"
#include "Ui/Game/Vendor/VnSell.h"
#include "Ui/Game/Vendor/VnCustomize.h"
#include "Ui/Game/Vendor/VnTrade.h"
#include "Ui/Game/Vendor/VnTradeSell.h"
#include "Ui/Game/Vendor/VnUnlock.h"
#include "Ui/Game/Vendor/VnUnlockItem.h"

using namespace vntest;

namespace {

std::set<uint32_t>& Asked() {
    static std::set<uint32_t> a;
    return a;
}

// Notes every text id of a decoded text, then decodes it as the fixture does.
void* Recording(const uint16_t* encoded, FrameTextDoneProc done, uintptr_t user) {
    const TextWord* end = encoded;
    while (*end) ++end;
    std::unordered_map<uint32_t, uint64_t> keys;  // every piece, nested ones too
    TextParseCollectKeys(TextGetContext(), encoded, end + 1, &keys);
    for (const auto& [id, key] : keys) Asked().insert(id);
    return Texts::Decode(encoded, done, user);
}

class VnDataTest : public VnTest {
protected:
    void SetUp() override {
        VnTest::SetUp();
        static const FrameTextServices recording{Recording, Texts::Cancel};
        FrameSetTextServices(&recording);
        Asked().clear();
    }
    void TearDown() override {
        AcctCliGet()->features.clear();
        VnTest::TearDown();
    }
};

TEST_F(VnDataTest, EveryTextThePagesShowIsInTheGameData) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/texts-en.txt");
    ASSERT_TRUE(in) << "the game data's text list";
    std::set<uint32_t> known;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') known.insert(uint32_t(std::stoul(line.substr(0, line.find('\t')))));

    Skill(102, u"Normal", Def(3));
    Skill(103, u"Elite", Def(3, 0x4));
    const auto settle = [&] {
        Settle();
        Texts::Settle();
    };
    // The skill trainer, with a skill selected.
    Trainer trainer(300, 1, {102, 0});
    Service(&trainer.r);
    Select(FrameGetChild(Page(0), VN_LEARN_CHILD_LIST), 102);
    settle();
    // The skill unlock page, with free unlocks of two kinds, then priced by
    // points, then failing.
    AcctCliGet()->features = {{2, 1, 0}, {4, 1, 0}, {5, 1, 0}, {36, 1, 0}, {45, 2, 0}};
    const VendorRecord unlock{VN_KIND_UNLOCK_SKILL, 301, 0, 1};
    Service(&unlock);
    const FrameId page = Page(0);
    const uint32_t rest[2] = {102, 103};
    const struct {
        uint32_t kind, newCount;
        const uint32_t* fresh;
        uint32_t count;
        const uint32_t* skills;
    } offer{VN_KIND_UNLOCK_SKILL, 0, nullptr, 2, rest};
    FrameBroadcast(VN_NOTE_SKILL_OFFER, reinterpret_cast<uintptr_t>(&offer), 0);
    for (uint32_t skill : {102u, 103u}) {
        Select(FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_LIST), skill);
        settle();
    }
    AcctCliGet()->features.clear();
    FrameBroadcast(ACCTCLI_NOTE_FEATURE, 0, 0);
    Stat(VN_STAT_REWARD_POINTS, 5000);
    FrameBroadcast(0x10000066u, VN_STAT_REWARD_POINTS, 0);
    settle();
    Click(FrameGetChild(page, VN_UNLOCK_CHILD_UNLOCK));
    const uint32_t failed[2] = {VN_KIND_UNLOCK_SKILL, 3};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    settle();

    // The item unlock page with a locked and an unlocked upgrade chosen, and
    // the tooltips of its item-type buttons.
    ItemCliBindTextSystem();
    for (const auto& [item, unlock] : {std::pair<uint32_t, uint32_t>{41, 500}, {42, 0}}) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 8, 0, 0, 1, 0, 0, 0, &existed);
        std::vector<uint32_t> mods{603u << 20};  // an armour upgrade
        if (unlock) mods.push_back((614u << 20) | unlock);
        ItemCliItemSetName(it, 0, 1, u"Upgrade", mods);
        it->profession = 0;
    }
    const VendorRecord items{VN_KIND_UNLOCK_ITEM, 302, 0, 1};
    Service(&items);
    const FrameId itemPage = Page(0);
    const uint32_t offered[2] = {41, 42};
    const struct {
        uint32_t kind, count;
        const uint32_t* items;
    } itemOffer{VN_KIND_UNLOCK_ITEM, 2, offered};
    FrameBroadcast(VN_NOTE_ITEM_OFFER, reinterpret_cast<uintptr_t>(&itemOffer), 0);
    settle();
    const FrameId group = FrameGetChild(CtlViewGetContent(FrameGetChild(itemPage, VN_UNLOCK_ITEM_CHILD_GROUPS)), 0);
    for (uint32_t item : {41u, 42u}) {
        FrameNotifyParent(FrameGetChild(FrameGetChild(group, VN_GROUP_CHILD_LIST), item), CTL_FRAMELIST_ITEM_SELECT,
                          0, 0);
        settle();
    }
    for (uint32_t type : kVnUnlockItemTypes)
        if (const TextWord* tip = VnUnlockTypeTooltip(type)) Recording(tip, [](uintptr_t, const char16_t*) {}, 0);
    // The trader buy page with its profession buttons, goods with and
    // without a preview price, a quote shown and a failure.
    const VnTradeRecord trade{{VN_KIND_TRADE_BUY, 303, 0, 1}, VN_TRADE_FILTER_PROFESSIONS, 1};
    Service(&trade);
    const FrameId tradePage = Page(0);
    const uint32_t goods[2] = {41, 42}, prices[2] = {100, 0};
    const struct {
        uint32_t kind, count;
        const uint32_t *items, *prices;
    } previews{VN_KIND_TRADE_BUY, 2, goods, prices};
    FrameBroadcast(VN_NOTE_PREVIEWS, reinterpret_cast<uintptr_t>(&previews), 0);
    settle();
    Click(FrameGetChild(tradePage, VN_TRADE_BUY_CHILD_QUOTE));
    const uint32_t quote[2] = {41, 120};
    FrameBroadcast(VN_NOTE_QUOTE, reinterpret_cast<uintptr_t>(quote), 0);
    settle();
    const uint32_t tradeFailed[2] = {VN_KIND_TRADE_BUY, 10};
    Click(FrameGetChild(tradePage, VN_TRADE_BUY_CHILD_BUY));
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(tradeFailed), 0);
    settle();
    // The trader sell page (with nothing to sell).
    const VnTradeRecord sell{{VN_KIND_TRADE_SELL, 305, 0, 1}, 14, 10};
    Service(&sell);
    settle();
    // The customisation page (with nothing to customise).
    const VendorRecord customize{VN_KIND_CUSTOMIZE, 306, 50, 1};
    Service(&customize);
    settle();
    // The alternative help text.
    const VnTradeRecord dyes{{VN_KIND_TRADE_BUY, 304, 0, 1}, VN_TRADE_FILTER_ALT_HELP, 1};
    Service(&dyes);
    settle();
    FrameDestroyChildren(root);
    for (uint32_t item : {41u, 42u})
        if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
    ItemCliSetTextHooks(nullptr);

    EXPECT_GT(Asked().size(), 15u);
    for (uint32_t id : Asked()) {
        // The fixture's skills: their names, and descriptions of no text (0).
        if (id == 0 || (id >= 60000 && id < 61000)) continue;
        if (id >= 900000) continue;               // the constants' stand-in names, of no data
        EXPECT_TRUE(known.count(id)) << "a text the game data lacks: " << id;
    }
}

// A text the pages fill with a number must show it, and a label shown with
// no argument must not ask for one: the game data's English text of each
// holds the number placeholder exactly when its caller passes a number.
TEST(VnDataTexts, CountsShowTheirNumberAndLabelsAskForNone) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/texts-en.txt");
    ASSERT_TRUE(in) << "the game data's text list";
    std::unordered_map<uint32_t, std::string> texts;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.find('\t') != std::string::npos)
            texts[uint32_t(std::stoul(line.substr(0, line.find('\t'))))] = line.substr(line.find('\t') + 1);
    const struct {
        const char* what;
        uint32_t    id;
        bool        number;
    } cases[] = {
        {"the sell row's stack count", VN_SELL_TEXT_QUANTITY, true},
        {"the trader sell row's batch count", VN_TRADE_TEXT_BATCHES, true},
        {"the quantity entry's label", VN_QUANTITY_TEXT_LABEL, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(texts.count(c.id)) << c.what << ": text " << c.id << " is not in the data";
        EXPECT_EQ(texts[c.id].find("%num1%") != std::string::npos, c.number)
            << c.what << ": text " << c.id << " reads \"" << texts[c.id] << "\"";
    }
}

}  // namespace
