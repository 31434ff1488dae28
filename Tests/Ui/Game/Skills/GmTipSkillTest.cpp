// The skill tooltip on a started frame system: which stat rows a skill's
// record calls for, the description at the rank its mode says (with the
// hero-slot hint naming the key of action 208), its refresh on attribute,
// title and preference news, the layout of the top row and the size
// answer; and the upkeep tooltip's three lines.
#include "Ui/Game/Skills/GmTipSkill.h"

#include "Client/Const/Const.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCliAttrib.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

using namespace skilllisttest;

namespace {

constexpr uint32_t kAgent = 77, kSkill = 610;

class GmTipSkillTest : public SkListTest {
protected:
    FrameId tip = 0;
    void TearDown() override {
        ResetKeys();
        SkListTest::TearDown();
    }
    // Every key bound to itself.
    static void ResetKeys() {
        uint32_t table[FRAME_KEY_COUNT];
        for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = k;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
    }
    FrameId Open(const GmTipSkillData& data, float w = 300, float h = 120) {
        tip = FrameCreate(root, 0, 40, GmTipSkillProc, reinterpret_cast<uintptr_t>(&data), nullptr);
        FrameSetRect(tip, {100, 100}, {w, h});
        Settle();
        return tip;
    }
    std::u16string DescriptionShown() {
        Settle();
        Array<char16_t> source(16);
        CtlTextMlGetSource(FrameGetChild(tip, GM_TIP_SKILL_CHILD_DESCRIPTION), &source);
        return source.count ? source.data : u"";
    }
    // The size the procedure answers for its client: the measured size less
    // the chrome around the client.
    static FrameSize Answer(FrameId f, float w, float h) {
        FrameSize frame{}, client = ClientSize(f);
        FramePoint at{};
        FrameGetGeometry(f, &at, &frame, nullptr, nullptr);
        const FrameSize s = FrameMeasure(f, {w, h});
        return {s.width - (frame.width - client.width), s.height - (frame.height - client.height)};
    }
    // The client's width and height (the chrome takes the rest).
    static FrameSize ClientSize(FrameId f) {
        const FrameRect r = FrameGetClientRect(f);
        return {r.right - r.left, r.top - r.bottom};
    }
    std::vector<uint32_t> Children() {
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id < 16; ++id)
            if (FrameGetChild(tip, id)) ids.push_back(id);
        return ids;
    }
    // A skill with a value that reads differently at every rank.
    static void Ranked(SkillDef d = {}) {
        d.attribute = 7;
        d.values[0][0] = 2, d.values[0][1] = 32;
        d.conciseText = 700;
        d.descriptionText = 701;
        Skill(kSkill, u"Ward", d);
    }
};

TEST_F(GmTipSkillTest, EachCostAndTimeOfTheRecordGetsItsStatRow) {
    ConstSkillSetEnergyCost(4, 10);
    struct Case {
        const char*           what;
        void                  (*set)(SkillDef&);
        std::vector<uint32_t> children;
    };
    const Case cases[] = {
        {"no costs and no times", [](SkillDef&) {}, {11, 12}},
        {"adrenaline", [](SkillDef& d) { d.adrenaline = 4; }, {1, 11, 12}},
        {"an energy cost code of a cost", [](SkillDef& d) { d.energyCostCode = 4; }, {3, 11, 12}},
        {"an energy cost code costing nothing", [](SkillDef& d) { d.energyCostCode = 5; }, {11, 12}},
        {"the cost byte after the code", [](SkillDef& d) { d.byte54 = 2; }, {4, 11, 12}},
        {"the first cost byte with flag 0x1", [](SkillDef& d) { d.byte52 = 3, d.flags = 0x1; }, {9, 11, 12}},
        {"the first cost byte without flag 0x1", [](SkillDef& d) { d.byte52 = 3; }, {11, 12}},
        {"a recharge", [](SkillDef& d) { d.recharge = 8; }, {6, 11, 12}},
        {"a recharge that never ends", [](SkillDef& d) { d.recharge = CONST_SKILL_RECHARGE_NONE; }, {11, 12}},
        {"an activation", [](SkillDef& d) { d.activationTime = 0.25f; }, {5, 11, 12}},
        {"an upkeep", [](SkillDef& d) { d.values[2][0] = 0x20000; }, {7, 11, 12}},
        {"a code past the cost table", [](SkillDef& d) { d.energyCostCode = 40; }, {11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillDef d;
        c.set(d);
        Skill(kSkill, u"Ward", d);
        Open({kSkill, 0, GM_TIP_SKILL_MODE_RANGE, 0, 0});
        EXPECT_EQ(Children(), c.children);
        FrameDestroy(tip);
    }
}

TEST_F(GmTipSkillTest, TheDescriptionIsAtTheRankItsModeSays) {
    Ranked();
    ASSERT_EQ(CharCliGet()->attribs->AddSet(kAgent, 0, 0), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kAgent, 7, 9, 9), nullptr);
    struct Case {
        uint32_t        mode, rank;
        const uint16_t* want;
    };
    const Case cases[] = {
        {GM_TIP_SKILL_MODE_AGENT_RANK, 0, GmSkGetDescriptionAtRank(kSkill, 9)},
        {GM_TIP_SKILL_MODE_RANGE, 0, GmSkGetDescription(kSkill)},
        {GM_TIP_SKILL_MODE_RANK, 4, GmSkGetDescriptionAtRank(kSkill, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::u16string want = Words(c.want);
        Open({kSkill, 0, c.mode, kAgent, c.rank});
        EXPECT_EQ(DescriptionShown(), want);
        FrameDestroy(tip);
    }
}

// The hint names the first key bound to action 208, or the action itself
// when no key is.
TEST_F(GmTipSkillTest, AHeroSlotsHintNamesTheKeyThatTogglesIt) {
    Ranked();
    uint32_t table[FRAME_KEY_COUNT], none[FRAME_KEY_COUNT];
    for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = none[k] = k;
    table[33] = 208;
    table[50] = 208;
    struct Case {
        uint32_t hint, text;
        bool     bound;
        uint32_t key;
    };
    const Case cases[] = {{GM_TIP_SKILL_HINT_HERO_ENABLED, 54515, true, 33},
                          {GM_TIP_SKILL_HINT_HERO_DISABLED, 56680, true, 33},
                          {GM_TIP_SKILL_HINT_HERO_ENABLED, 54515, false, 208}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FrameSetKeyTable(FRAME_KEY_COUNT, c.bound ? table : none);
        const std::u16string want =
            Words(TextConcatIdArgs(TextConcatId(GmSkGetDescription(kSkill), 7), c.text, TEXT_PARAM_SEG1,
                                   ConstKeyGetName(c.key), TEXT_PARAM_END));
        Open({kSkill, c.hint, GM_TIP_SKILL_MODE_RANGE, 0, 0});
        EXPECT_EQ(DescriptionShown(), want);
        FrameDestroy(tip);
    }
}

// The description follows the agent's attribute, the title track and the
// concise preference while it shows; news of another agent or attribute
// changes nothing.
TEST_F(GmTipSkillTest, TheDescriptionFollowsAttributeTitleAndConciseNews) {
    Ranked();
    ASSERT_EQ(CharCliGet()->attribs->AddSet(kAgent, 0, 0), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kAgent, 7, 3, 3), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kAgent, 8, 3, 3), nullptr);
    Open({kSkill, 0, GM_TIP_SKILL_MODE_AGENT_RANK, kAgent, 0});
    EXPECT_EQ(DescriptionShown(), Words(GmSkGetDescriptionAtRank(kSkill, 3)));
    CharCliAttribGet(kAgent, 7)->rank = 11;
    struct Note {
        uint32_t                  agent;
        const CharCliAttribEntry* entry;
    };
    const Note other{kAgent, CharCliAttribGet(kAgent, 8)}, stranger{kAgent + 1, CharCliAttribGet(kAgent, 7)},
        own{kAgent, CharCliAttribGet(kAgent, 7)};
    FrameBroadcast(0x10000030, reinterpret_cast<uintptr_t>(&other), 0);
    FrameBroadcast(0x10000030, reinterpret_cast<uintptr_t>(&stranger), 0);
    EXPECT_EQ(DescriptionShown(), Words(GmSkGetDescriptionAtRank(kSkill, 3)));
    FrameBroadcast(0x10000030, reinterpret_cast<uintptr_t>(&own), 0);
    EXPECT_EQ(DescriptionShown(), Words(GmSkGetDescriptionAtRank(kSkill, 11)));
    // Concise descriptions switched on rewrite it at once.
    const std::u16string full = DescriptionShown();
    Prefs()[1000 + GM_SK_PREF_FLAG_CONCISE] = 1;
    const uint32_t unrelated[2] = {49, 1}, concise[2] = {GM_SK_PREF_FLAG_CONCISE, 1};
    FrameBroadcast(0x1000013E, reinterpret_cast<uintptr_t>(unrelated), 0);
    EXPECT_EQ(DescriptionShown(), full);
    FrameBroadcast(0x1000013E, reinterpret_cast<uintptr_t>(concise), 0);
    EXPECT_EQ(DescriptionShown(), Words(GmSkGetDescriptionAtRank(kSkill, 11)));
    EXPECT_NE(DescriptionShown(), full);
}

// The stat rows stand right-aligned in the order 6, 5, 1, 3, 9, 4, 7, each
// at least 35 wide and raised 4 above the top; the name takes the rest of
// the row; the description fills the width 5 below the row.
TEST_F(GmTipSkillTest, TheTopRowHoldsTheNameAndTheStatsRightAligned) {
    SkillDef d;
    d.adrenaline = 4, d.recharge = 8, d.activationTime = 1, d.byte54 = 2;
    Skill(kSkill, u"Ward", d);
    Open({kSkill, 0, GM_TIP_SKILL_MODE_RANGE, 0, 0}, 320, 140);
    const float w = ClientSize(tip).width, h = ClientSize(tip).height;
    float right = w, top = 0;
    for (uint32_t kind : {6u, 5u, 1u, 4u}) {
        SCOPED_TRACE(kind);
        const FrameRect r = RectOf(FrameGetChild(tip, kind));
        EXPECT_FLOAT_EQ(r.right, right);
        EXPECT_GE(r.right - r.left, 35.0f);
        EXPECT_FLOAT_EQ(r.top, h + 4);
        top = std::max(top, r.top - r.bottom - 4);
        right = r.left;
    }
    const FrameRect name = RectOf(FrameGetChild(tip, GM_TIP_SKILL_CHILD_NAME));
    EXPECT_FLOAT_EQ(name.left, 0);
    EXPECT_FLOAT_EQ(name.right, right);
    EXPECT_FLOAT_EQ(name.top, h);
    top = std::max(top, name.top - name.bottom);
    const FrameRect desc = RectOf(FrameGetChild(tip, GM_TIP_SKILL_CHILD_DESCRIPTION));
    EXPECT_FLOAT_EQ(desc.left, 0);
    EXPECT_FLOAT_EQ(desc.right, w);
    EXPECT_FLOAT_EQ(desc.bottom, 0);
    EXPECT_FLOAT_EQ(desc.top, h - top - 5);
}

// A narrow tooltip takes the description's width at 200; the height is the
// top row, the description at that width and the gap of 5.
TEST_F(GmTipSkillTest, ANarrowTooltipWidensToTheDescriptionAt200) {
    Ranked();
    Texts::Name(701, std::u16string(120, u'w'));  // a long description
    Open({kSkill, 0, GM_TIP_SKILL_MODE_RANGE, 0, 0});
    const FrameId desc = FrameGetChild(tip, GM_TIP_SKILL_CHILD_DESCRIPTION);
    const FrameId name = FrameGetChild(tip, GM_TIP_SKILL_CHILD_NAME);
    const FrameSize nameSize = FrameMeasure(name, {1000, 1000});
    ASSERT_LT(nameSize.width + 2, 200);
    const float wide = FrameMeasure(desc, {200, 1000}).width;
    const FrameSize s = Answer(tip, 1000, 1000);
    EXPECT_FLOAT_EQ(s.width, std::max(nameSize.width + 2, wide));
    EXPECT_FLOAT_EQ(s.height, nameSize.height + FrameMeasure(desc, {s.width, 1000}).height + 5);
}

// The upkeep tooltip: the skill's name, "someone" (text 704) for a target
// the views do not show as a character, and the fixed hint (text 1114).
TEST_F(GmTipSkillTest, TheUpkeepTooltipStacksNameTargetAndHint) {
    Skill(kSkill, u"Ward");
    const GmUpkeepTipData data{3, kSkill, 4321};
    const FrameId f = FrameCreate(root, 0, 41, GmUpkeepTipProc, reinterpret_cast<uintptr_t>(&data), nullptr);
    FrameSetRect(f, {0, 0}, {300, 90});
    Settle();
    const std::u16string want[3] = {Words(TextEncodeId(ConstSkillGet(kSkill)->nameText)), Words(TextEncodeId(704)),
                                    Words(TextEncodeId(1114))};
    float top = ClientSize(f).height, widest = 0, heights = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FrameId line = FrameGetChild(f, i);
        ASSERT_NE(line, 0u);
        Array<char16_t> source(16);
        CtlTextGetSource(line, &source);
        EXPECT_EQ(source.count ? std::u16string(source.data) : u"", want[i]);
        const FrameRect r = RectOf(line);
        EXPECT_FLOAT_EQ(r.top, top);
        EXPECT_FLOAT_EQ(r.left, 0);
        top = r.bottom;
        widest = std::max(widest, r.right - r.left);
        heights += r.top - r.bottom;
    }
    const FrameSize s = Answer(f, 300, 90);
    EXPECT_FLOAT_EQ(s.width, widest);
    EXPECT_FLOAT_EQ(s.height, heights);
}

}  // namespace
