// The skill card: its statistics by the skill's data, the name, tag and
// description texts and their refreshes, the two forms, the icon's dimmed
// look, and the drag of its skill that the parent may refuse.
#include "Client/State/CharCliAttrib.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrForm.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlSkCard.h"
#include "Ui/Controls/GmCtlSkStat.h"
#include "Client/Const/ConstSkill.h"

using namespace skilllisttest;

namespace {

// The answer HostProc gives to the drag question, and below it the number of times it was asked.
// Both are globals because the handler gets no pointer to the fixture.
uint32_t g_allow = 1;
uint32_t g_asked = 0;
// The card's parent. It ends every notification here, answering the drag question on the way, and
// passes all other messages down the chain.
uint32_t HostProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->frame && rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // The notification's wparam carries the address of a uint32_t; the answer goes back
        // through it, not through the return value.
        if (n->code == GM_SK_CARD_NOTIFY_MAY_DRAG) {
            ++g_asked;
            *reinterpret_cast<uint32_t*>(n->wparam) = g_allow;
        }
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// Puts the card inside a host frame instead of directly under the root, so that its notifications
// arrive at HostProc.
class GmCtlSkCardTest : public SkListTest {
protected:
    FrameId host = 0, card = 0;
    void SetUp() override {
        SkListTest::SetUp();
        g_allow = 1;
        g_asked = 0;
        host = FrameCreate(root, 0, 1, HostProc, 0, nullptr);
        FrameSetRect(host, {0, 0}, {400, 300});
        card = FrameCreate(host, 0, 2, GmCtlSkCardProc, 0, nullptr);
        // The places expected of the form further down are worked out for exactly this size, 300
        // by 145.
        FrameSetRect(card, {10, 10}, {300, 145});
        // Gives energy cost code 4 the value 10; the skills below that cost energy use this code.
        ConstSkillSetEnergyCost(4, 10);
    }
    // The description child is a view, so the text is read from the content frame inside it,
    // unlike the plain text children that Source reads.
    std::u16string Description() {
        Array<char16_t> source(16);
        CtlTextMlGetSource(CtlViewGetContent(FrameGetChild(card, GM_SK_CARD_CHILD_DESC)), &source);
        return source.count ? source.data : u"";
    }
    std::u16string Source(uint32_t child) {
        Array<char16_t> source(16);
        CtlTextGetSource(FrameGetChild(card, child), &source);
        return source.count ? source.data : u"";
    }
    // The value a statistic child shows, or "none" without the child.
    std::u16string StatValue(uint32_t child) {
        const FrameId f = FrameGetChild(card, child);
        // Tells a missing child from one that shows an empty text; FrameGetChild gives 0 for a
        // child that does not exist.
        if (!f) return u"none";
        Array<char16_t> source(16);
        CtlTextGetSource(FrameGetChild(f, GM_SK_STAT_CHILD_VALUE), &source);
        return source.count ? source.data : u"";
    }
    // Turns an expected statistic type into what StatValue returns, so that an absent child and a
    // shown value go through the same comparison.
    static std::u16string Expected(uint32_t skill, uint32_t type) {
        return type == 0xFFFFFFFFu ? u"none" : Words(GmCtlSkStatValueText(skill, type));
    }
};

TEST_F(GmCtlSkCardTest, StatisticsFollowTheSkillsData) {
    // The inputs come first, then the statistic type expected in each child, in the order 2, 3, 4,
    // 1. In the first row cost code 4 gives type 3, activation 1 gives type 5 and recharge 10
    // gives type 6. In the second, adrenaline 50 gives type 1, byte54 gives type 4 in child 1, and
    // recharge 0x7FFFFFFF shows nothing. The fourth and fifth rows differ only in flags: type 9
    // needs flag 1 besides byte52.
    struct Case {
        uint8_t  code;
        uint16_t adrenaline;
        float    activation;
        uint32_t recharge, word68;
        uint8_t  byte54, byte52;
        uint32_t flags;
        uint32_t stat2, stat3, stat4, stat1;  // 0xFFFFFFFF: absent
    } const kCases[] = {
        {4, 0, 1, 10, 0, 0, 0, 0, 3, 5, 6, 0xFFFFFFFF},
        {0, 50, 0, 0x7FFFFFFF, 0, 3, 0, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 4},
        {0, 0, 0.5f, 0, 0x20000, 0, 0, 0, 0xFFFFFFFF, 5, 0xFFFFFFFF, 7},
        {0, 0, 0, 4, 0, 0, 2, 1, 0xFFFFFFFF, 0xFFFFFFFF, 6, 9},
        {0, 0, 0, 4, 0, 0, 2, 0, 0xFFFFFFFF, 0xFFFFFFFF, 6, 0xFFFFFFFF},
        {4, 25, 0, 0, 0, 0, 0, 0, 3, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},  // both costs: energy shown, logged
    };
    uint32_t skill = 500;
    for (const Case& c : kCases) {
        SCOPED_TRACE(skill);
        SkillDef d;
        d.energyCostCode = c.code;
        d.adrenaline = c.adrenaline;
        d.activationTime = c.activation;
        d.recharge = c.recharge;
        d.values[2][0] = int32_t(c.word68);
        d.byte54 = c.byte54;
        d.byte52 = c.byte52;
        d.flags = c.flags;
        // The id goes up before use, so the cases run as skills 501 to 506 and each message names
        // a skill the card has not shown yet.
        Skill(++skill, u"Card", d);
        FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, skill, 0);
        EXPECT_EQ(StatValue(GM_SK_CARD_CHILD_STAT2), Expected(skill, c.stat2));
        EXPECT_EQ(StatValue(GM_SK_CARD_CHILD_STAT3), Expected(skill, c.stat3));
        EXPECT_EQ(StatValue(GM_SK_CARD_CHILD_STAT4), Expected(skill, c.stat4));
        EXPECT_EQ(StatValue(GM_SK_CARD_CHILD_STAT1), Expected(skill, c.stat1));
    }
    // Skill 0: no statistics, text 1 for name and description.
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, 0, 0);
    // The last case left statistic 2 on the card, so this also checks that an existing child is
    // taken away.
    for (uint32_t id : {GM_SK_CARD_CHILD_STAT1, GM_SK_CARD_CHILD_STAT2, GM_SK_CARD_CHILD_STAT3, GM_SK_CARD_CHILD_STAT4})
        EXPECT_EQ(FrameGetChild(card, id), 0u);
    EXPECT_EQ(Source(GM_SK_CARD_CHILD_NAME), Words(TextEncodeId(1)));
}

// The card's own forms place each child by its id: the icon at the top
// left, the name beside it, the tag line and the statistics below the
// name, the description filling the rest; the tag moves the statistics and
// the description down.
TEST_F(GmCtlSkCardTest, TheFormPlacesEveryChildInItsPlace) {
    // Cost, activation, recharge and byte54 are all set so that all four statistic children exist
    // and can be measured.
    SkillDef d;
    d.energyCostCode = 4;
    d.activationTime = 1;
    d.recharge = 10;
    d.byte54 = 3;
    Skill(600, u"Card", d);
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, 600, 0);
    struct Place {
        uint32_t child;
        float    x, y, w, h;  // from the card's top left, y down
    };
    // The numbers leave a margin of 4: the name ends at 50 + 246 = 296 of 300, the description at
    // 48 + 93 = 141 of 145. The statistics are 50 wide and 54 apart.
    const std::vector<Place> plain{{GM_SK_CARD_CHILD_ICON, 4, 4, 40, 40},     {GM_SK_CARD_CHILD_NAME, 50, 4, 246, 18},
                                   {GM_SK_CARD_CHILD_STAT2, 50, 24, 50, 16},  {GM_SK_CARD_CHILD_STAT3, 104, 24, 50, 16},
                                   {GM_SK_CARD_CHILD_STAT4, 158, 24, 50, 16}, {GM_SK_CARD_CHILD_STAT1, 212, 24, 50, 16},
                                   {GM_SK_CARD_CHILD_DESC, 4, 48, 292, 93}};
    // The tag line moves the statistics down by 16, from 24 to 40. The description starts 12 lower
    // and loses 12 in height, 93 to 81, so its lower edge stays at 141.
    const std::vector<Place> tagged{{GM_SK_CARD_CHILD_ICON, 4, 4, 40, 40},     {GM_SK_CARD_CHILD_NAME, 50, 4, 246, 18},
                                    {GM_SK_CARD_CHILD_TAG, 50, 22, 246, 16},   {GM_SK_CARD_CHILD_STAT2, 50, 40, 50, 16},
                                    {GM_SK_CARD_CHILD_STAT1, 212, 40, 50, 16}, {GM_SK_CARD_CHILD_DESC, 4, 60, 292, 81}};
    // The plain layout has to come first, because the flag set for the second round stays on the
    // card.
    for (const auto* places : {&plain, &tagged}) {
        if (places == &tagged) FrameSendMessage(card, GM_SK_CARD_MSG_SET_FLAGS, GM_SKLIST_ENTRY_FLAG_TAG903, 0);
        Tick();
        for (const Place& p : *places) {
            SCOPED_TRACE(testing::Message() << (places == &tagged ? "tagged" : "plain") << " child " << p.child);
            const FrameId f = FrameGetChild(card, p.child);
            ASSERT_NE(f, 0u);
            FramePoint at{};
            FrameSize  size{};
            FrameGetGeometry(f, &at, &size, nullptr, nullptr);
            EXPECT_FLOAT_EQ(at.x, p.x);
            // Frame positions count upwards from the parent's bottom while the table counts down
            // from the top. The icon at 4 with height 40 is therefore expected at 145 - 4 - 40 =
            // 101.
            EXPECT_FLOAT_EQ(at.y, 145 - p.y - p.h);
            EXPECT_FLOAT_EQ(size.width, p.w);
            EXPECT_FLOAT_EQ(size.height, p.h);
        }
    }
}

TEST_F(GmCtlSkCardTest, TextsFollowTheAgentTheFlagsAndTheirNotices) {
    SkillDef d;
    d.attribute = 7;
    d.values[0][0] = 2, d.values[0][1] = 17;  // worded differently at each rank
    Skill(600, u"Ward", d);
    // Without a difference between the two ranks, the check after the broadcast would pass even if
    // the card never reworded its text.
    ASSERT_NE(Words(GmSkGetDescriptionAtRank(600, 0)), Words(GmSkGetDescriptionAtRank(600, 9)));
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, 600, 0);
    EXPECT_EQ(Source(GM_SK_CARD_CHILD_NAME), Words(TextEncodeId(60600)));
    EXPECT_EQ(Description(), Words(GmSkGetDescription(600))) << "no agent: the plain description";
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_AGENT, 77, 0);
    // Agent 77 has no attributes stored yet, and the card words the description for rank 0.
    EXPECT_EQ(Description(), Words(GmSkGetDescriptionAtRank(600, 0)));
    ASSERT_EQ(CharCliGet()->attribs->AddSet(77, 0, 0), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetOne(77, 7, 9, 9), nullptr);
    // The agent and the attribute that changed; both match the card, which shows agent 77 and a
    // skill of attribute 7. The handlers get the address of this array.
    const uint32_t notice[2] = {77, 7};
    FrameBroadcast(GM_SK_CARD_NOTIFY_ATTRIBUTE, reinterpret_cast<uintptr_t>(notice), 0);
    EXPECT_EQ(Description(), Words(GmSkGetDescriptionAtRank(600, 9))) << "worded for the new rank";
    // The tag child exists even while no tag is shown and is merely disabled, so this one id
    // serves for the rest of the test.
    const FrameId tag = FrameGetChild(card, GM_SK_CARD_CHILD_TAG);
    EXPECT_FALSE(FrameIsEnabled(tag));
    EXPECT_EQ(FrameFormGetDesignSize(card).width, 300);
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_FLAGS, GM_SKLIST_ENTRY_FLAG_TAG904, 0);
    EXPECT_TRUE(FrameIsEnabled(tag));
    EXPECT_EQ(Source(GM_SK_CARD_CHILD_TAG), Words(TextEncodeId(904)));
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_FLAGS, GM_SKLIST_ENTRY_FLAG_TAG904 | GM_SKLIST_ENTRY_FLAG_TAG903, 0);
    EXPECT_EQ(Source(GM_SK_CARD_CHILD_TAG), Words(TextEncodeId(903))) << "903 wins";
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_FLAGS, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(tag));
    GmSkCardState s{};
    ASSERT_TRUE(GmCtlSkCardGet(card, &s));
    EXPECT_EQ(s.skill, 600u);
    EXPECT_EQ(s.agent, 77u);
    // Drops the set stored for agent 77, so that its rank cannot carry over into another test.
    CharCliAttribStoreClear();
}

TEST_F(GmCtlSkCardTest, TheParentMayRefuseTheDrag) {
    Skill(700, u"Bolt");
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, 700, 0);
    Settle();
    const FrameRect r = FrameGetOuterRect(card);
    // The outer rectangle is divided by the pixel size to get the units the pointer calls take. An
    // offset of 24 from the left and top edges is the icon's centre, 4 + 40 / 2; it is subtracted
    // from the top because y runs upwards.
    const float px = FrameGetPixelSize();
    // On the icon (which lets the pointer through to the card); the
    // description's view covers most of the rest.
    const float x = r.left / px + 24, y = r.top / px - 24;
    g_allow = 0;
    Down(0, x, y, 1);
    // The press alone puts the question, and the refusal keeps the drag from starting.
    EXPECT_EQ(g_asked, 1u);
    EXPECT_FALSE(FrameIsDragging());
    Up(0, x, y, 0);
    g_allow = 1;
    Down(0, x, y, 1);
    EXPECT_TRUE(FrameIsDragging());
    Up(0, x, y, 0);
    // Without a skill nothing is asked.
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, 0, 0);
    Down(0, x, y, 1);
    // Still the two questions from the presses made while skill 700 was set.
    EXPECT_EQ(g_asked, 2u);
    Up(0, x, y, 0);
}

TEST(GmSkListMenuItem, CellsFollowKindIconAndVisibility) {
    // Kinds 1 and 2 use list 0, kind 3 list 2, kinds 4 and 5 list 1. For the last two, icon 0 has
    // a cell of its own, 17 or 16, and visibility changes the cell: icon 14 shown gives 1, icon 3
    // hidden gives 6.
    struct Case {
        uint32_t kind, icon;
        bool     shown;
        uint32_t list, cell;
    } const kCases[] = {
        {1, 0, true, 0, 2}, {2, 0, true, 0, 1}, {1, 0, false, 0, 0}, {3, 0, true, 2, 0},
        {4, 0, true, 1, 17}, {5, 0, true, 1, 16}, {4, 14, true, 1, 1}, {5, 16, true, 1, 32},
        {4, 3, false, 1, 6}, {4, 2, false, 1, 11},
    };
    for (const Case& c : kCases) {
        // Neither 9 nor 99 is expected in any row, so an output left unwritten fails the
        // comparison.
        uint32_t list = 9, cell = 99;
        GmSkListMenuItemCell(c.kind, c.icon, c.shown, &list, &cell);
        EXPECT_EQ(list, c.list) << c.kind << " " << c.icon;
        EXPECT_EQ(cell, c.cell) << c.kind << " " << c.icon;
    }
    uint32_t list = 0, cell = 0;
    // Icons out of range end the process instead of giving a cell. Shown items accept 16 but not
    // 17; for hidden ones 2 and 3 work and 5 does not.
    EXPECT_DEATH(GmSkListMenuItemCell(4, 17, true, &list, &cell), "");
    EXPECT_DEATH(GmSkListMenuItemCell(4, 5, false, &list, &cell), "");
}

}  // namespace
