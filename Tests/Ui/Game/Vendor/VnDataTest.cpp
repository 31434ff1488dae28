// Every text the vendor pages ask the text service for is a text of the
// game data's English list, in the states that show other texts.
#include <fstream>
#include <set>
#include <string>

#include "Client/State/AcctCli.h"
#include "Shell/TextInt.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnRewardPoints.h"
#include "Ui/Game/Vendor/VnUnlock.h"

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
    Array<uint32_t> ids;
    TextParseCollectIds(TextGetContext(), encoded, end + 1, &ids);
    for (uint32_t i = 0; i < ids.count; ++i) Asked().insert(ids.data[i]);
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

    EXPECT_GT(Asked().size(), 15u);
    for (uint32_t id : Asked()) {
        if (id >= 60000 && id < 61000) continue;  // the fixture's skill names
        if (id >= 900000) continue;               // the constants' stand-in names, of no data
        EXPECT_TRUE(known.count(id)) << "a text the game data lacks: " << id;
    }
}

}  // namespace
