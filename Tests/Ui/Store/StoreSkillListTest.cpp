// The store skill list: the groups a skill pack adds with their header and
// pair rows, the core and campaign counts, the skipped skills, and the order
// of a group once its last name arrives (against Python's sort by UTF-16
// code units), also when one name never arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <codecvt>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Const/ConstSkill.h"
#include "Client/Net/DnApi.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreSkillList.h"

using namespace frtest;

namespace {

std::vector<std::u16string> SortedNames() {
    std::ifstream                                                     in(storetest::Fixture("skill-order.txt"));
    std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> conv;
    std::vector<std::u16string>                                       names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(conv.from_bytes(line));
    return names;
}

class StoreSkillList : public storetest::StoreFrameTest {
protected:
    FrameId list = 0;
    void SetUp() override {
        StoreFrameTest::SetUp();
        ConstSkillReset();
        list = FrameCreate(root, 0, 9, StoreSkillListProc, 0, u"SkillList");
    }
    void TearDown() override {
        FrameDestroy(list);
        ConstSkillReset();
        StoreFrameTest::TearDown();
    }
    static void Skill(uint32_t id, uint32_t campaign, uint32_t profession, uint32_t flags = 0) {
        SkillDef d;
        d.campaign = uint8_t(campaign);
        d.profession = uint8_t(profession);
        d.flags = flags;
        d.nameText = 1000 + id;
        ConstSkillSet(id, d);
    }
    CStoreSkillList* Controller() {
        return StoreFrameGetSkillList(list);
    }
    static CStoreSkillList* StoreFrameGetSkillList(FrameId f) {
        CStoreSkillList* c = nullptr;
        FrameSendMessage(f, STORE_SKILL_MSG_GET_CONTROLLER, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
    StoreSkillFillRecord Fill(uint32_t item) {
        StoreSkillFillRecord r{item, 77, 77};
        FrameSendMessage(list, STORE_SKILL_MSG_FILL, reinterpret_cast<uintptr_t>(&r), 0);
        return r;
    }
    void Name(uint32_t campaign, uint32_t profession, uint32_t skill, const std::u16string& name) {
        FrameDecodedTextRecord t{StoreSkillCookie(campaign, profession, skill), name.c_str()};
        FrameDispatch(list, FRAME_MSG_TEXT_DECODED, reinterpret_cast<uintptr_t>(&t), 0);
    }
    FrameId Row(uint32_t r) { return FrameGetChild(FrameGetChild(list, STORE_SKILL_CHILD_LIST), r); }
    std::vector<uint32_t> RowSkills(uint32_t r) {
        uint32_t s[2];
        StoreSkillPairRowSkills(Row(r), s);
        return {s[0], s[1]};
    }
};

TEST_F(StoreSkillList, APackAddsItsGroupsRowsAndCounts) {
    // Campaign 0: five skills of profession 1, none of profession 2, one
    // skipped skill of profession 3 and one marked-as-hidden skill.
    for (uint32_t id : {10u, 11u, 12u, 13u, 14u}) Skill(id, 0, 1);
    Skill(20, 0, 3, 0x80000);
    Skill(21, 0, 3, 0x2000000);
    Skill(22, 0, 3);
    // Campaign 1 adds two skills of profession 1.
    Skill(30, 1, 1);
    Skill(31, 1, 1);

    StoreSkillFillRecord r = Fill(49);
    EXPECT_EQ(r.core, 0u);
    EXPECT_EQ(r.campaign, 6u);
    CStoreSkillList* c = Controller();
    ASSERT_NE(c, nullptr);
    // Seven headers; 3 pair rows for the five skills, 1 for the one left.
    EXPECT_EQ(c->Rows(), 7u + 3u + 1u);
    for (uint32_t p = 0; p <= 6; ++p) EXPECT_TRUE(c->HasHeader(p)) << p;
    // Rows: header 0 (empty), header 1, three pairs, header 2 (empty), ...
    EXPECT_FALSE(FrameIsEnabled(Row(0)));
    EXPECT_TRUE(FrameIsEnabled(Row(1)));
    EXPECT_EQ(RowSkills(2), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(RowSkills(4), (std::vector<uint32_t>{14, 0}));
    EXPECT_FALSE(FrameIsEnabled(Row(5)));
    ASSERT_EQ(c->Group(3).size(), 1u);
    EXPECT_EQ(c->Group(3)[0].skill, 22u);

    // The pack with core skills: campaign 1's groups hold core and campaign
    // skills, and every header stays enabled.
    r = Fill(27);
    EXPECT_EQ(r.core, 6u);
    EXPECT_EQ(r.campaign, 2u);
    EXPECT_EQ(c->Group(1 * STORE_SKILL_PROFESSIONS + 1).size(), 7u);
    EXPECT_TRUE(FrameIsEnabled(Row(0)));
    // An item that is no skill pack leaves the list empty.
    r = Fill(3);
    EXPECT_EQ(r.core, 0u);
    EXPECT_EQ(r.campaign, 0u);
    EXPECT_EQ(c->Rows(), 0u);
}

TEST_F(StoreSkillList, AGroupSortsByUtf16UnitsOnceItsLastNameArrivesInAnyOrder) {
    const std::vector<std::u16string> sorted = SortedNames();
    ASSERT_GE(sorted.size(), 10u);
    const uint32_t n = uint32_t(sorted.size());
    for (uint32_t i = 0; i < n; ++i) Skill(100 + i, 0, 2);
    // Skill 100 + i gets the name of a scrambled position.
    std::vector<uint32_t> nameOf(n);
    for (uint32_t i = 0; i < n; ++i) nameOf[i] = (i * 7 + 3) % n;
    for (uint32_t order : {0u, 1u}) {
        Fill(49);
        CStoreSkillList* c = Controller();
        std::vector<uint32_t> arrival(n);
        for (uint32_t i = 0; i < n; ++i) arrival[i] = order ? n - 1 - i : (i * 5) % n;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = arrival[k];
            Name(0, 2, 100 + i, sorted[nameOf[i]]);
            // Unsorted, in skill order, until the last name is in.
            if (k + 1 < n) {
                EXPECT_EQ(c->Group(2)[0].skill, 100u);
            }
        }
        const std::vector<StoreSkillEntry>& g = c->Group(2);
        ASSERT_EQ(g.size(), n);
        for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(std::u16string(g[i].name), sorted[i]) << order << " " << i;
        // The rows show the sorted pairs: header 0 (row 0), header 1 (row
        // 1), header 2 (row 2), then the pairs.
        uint32_t firstPair[2];
        StoreSkillPairRowSkills(Row(3), firstPair);
        EXPECT_EQ(firstPair[0], g[0].skill);
        EXPECT_EQ(firstPair[1], g[1].skill);
    }
}

TEST_F(StoreSkillList, ANameThatNeverArrivesLeavesItsGroupInSkillOrderAndTheOthersSorted) {
    for (uint32_t id : {40u, 41u, 42u}) Skill(id, 0, 1);
    for (uint32_t id : {50u, 51u}) Skill(id, 0, 4);
    Fill(49);
    CStoreSkillList* c = Controller();
    Name(0, 1, 42, u"Alpha");
    Name(0, 1, 40, u"Charlie");
    // Skill 41's name is missing from the string files.
    Name(0, 4, 50, u"Zulu");
    Name(0, 4, 51, u"Bravo");
    std::vector<uint32_t> one, four;
    for (const StoreSkillEntry& e : c->Group(1)) one.push_back(e.skill);
    for (const StoreSkillEntry& e : c->Group(4)) four.push_back(e.skill);
    EXPECT_EQ(one, (std::vector<uint32_t>{40, 41, 42}));
    EXPECT_EQ(four, (std::vector<uint32_t>{51, 50}));
    // The rows still show every skill; a later fill starts afresh.
    EXPECT_EQ(RowSkills(2), (std::vector<uint32_t>{40, 41}));
    EXPECT_EQ(RowSkills(3), (std::vector<uint32_t>{42, 0}));
    // A name for a skill the group does not hold changes nothing.
    Name(0, 1, 999, u"Aaa");
    EXPECT_EQ(c->Group(1)[0].skill, 40u);
}

}  // namespace

namespace {

// A pair row shows a skill's name at once and its icon from the first
// update after the icon file has arrived; a half without a skill, or whose
// skill has no icon file, shows none.
class StoreSkillIcons : public storetest::StoreFrameTest {
protected:
    FrameId row = 0;
    void SetUp() override {
        StoreFrameTest::SetUp();
        ConstSkillReset();
        DnSetFileClient(&storetest::kRecordingFileClient);
        for (uint32_t id : {11u, 12u}) {
            SkillDef d;
            d.nameText = 1000 + id;
            d.iconFile = id == 11 ? 61011 : 0;
            ConstSkillSet(id, d);
        }
        row = FrameCreate(root, 0, 9, StoreSkillPairRowProc, 0, u"Row");
        FrameSetRect(row, {0, 0}, {400, 48});
    }
    void TearDown() override {
        FrameDestroy(row);
        FrameReleaseDeadIds();
        StoreFileReleaseAll();
        DnCancelPending();
        DnSetFileClient(nullptr);
        ConstSkillReset();
        StoreFrameTest::TearDown();
    }
    size_t Icons() { return skintest::Models(row, 1).size(); }
};

TEST_F(StoreSkillIcons, AnIconShowsOnTheFirstUpdateAfterItsFileArrives) {
    StoreSkillEntry pair[2] = {};
    pair[0].skill = 11;
    pair[1].skill = 12;
    std::copy_n(u"Arrow", 6, pair[0].name);
    std::copy_n(u"Bolt", 5, pair[1].name);
    FrameSendMessage(row, STORE_SKILL_MSG_SET_PAIR, reinterpret_cast<uintptr_t>(pair), 0);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(Icons(), 0u);
    Array<char16_t> name{16};
    CtlTextGetText(FrameGetChild(row, 0), &name);
    EXPECT_EQ(std::u16string(name.data, name.count ? name.count - 1 : 0), u"Arrow");

    PutPicture(61011, 64, 0x806040);
    // The archive reads the file in the background: updates until the icon
    // shows (at most 10 s).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Icons() == 0 && std::chrono::steady_clock::now() < until) Tick();
    EXPECT_EQ(Icons(), 1u);  // skill 12 has no icon file
}

}  // namespace
