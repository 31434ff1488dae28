// The effect monitor over the character client's buff store: items in sort
// groups (against a Python model of the order), one icon per skill with the
// level of its highest instance, the timer and its quickening blink, the
// panel's layout from its corner and its size query (also narrower than an
// icon), records from the server no item can show refused with a log, the
// morale item, an agent change rebuilding every item with its pop-in, and
// the game view's two panels.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Hud/GmEffect.h"
#include "Ui/Game/Hud/GmEffectFloater.h"
#include "Ui/Game/PlaceholderGmHelpGuideNoteSkill.h"

namespace {

using namespace attest;

constexpr uint32_t kAgent = 40;

uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

class GmEffectTest : public OverlayFixture {
protected:
    FrameId panel = 0;
    void SetUp() override {
        OverlayFixture::SetUp();
        ConstSkillReset();
        GmHelpGuidePlaceholderRecord(true);
    }
    void TearDown() override {
        if (panel && FrameIsValid(panel)) FrameDestroy(panel);
        GmHelpGuidePlaceholderRecord(false);
        CharCliBuffStoreClear();
        ConstSkillReset();
        OverlayFixture::TearDown();
    }
    static void Type(uint32_t skill, uint32_t type) {
        SkillDef d;
        d.type = type;
        ConstSkillSet(skill, d);
    }
    // A panel of the given style at {x, y} with size {w, h}, bound to the agent.
    FrameId Panel(uint32_t style = 0, float x = 0, float y = 0, float w = 300, float h = 60) {
        panel = FrameCreate(root, style, 9, GmEffectPanelProc, 0, nullptr);
        FrameSetRect(panel, {x, y}, {w, h});
        frtest::Tick();
        FrameSendMessage(panel, GM_EFFECT_MSG_SET_AGENT, kAgent, 0);
        frtest::Tick();
        return panel;
    }
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> ids;
        FrameId kids[256];
        const uint32_t n = FrameGetChildren(panel, kids, 256);
        for (uint32_t i = 0; i < n && i < 256; ++i) ids.push_back(FrameGetChildId(kids[i]));
        return ids;
    }
    FrameId Item(uint32_t id) const { return FrameGetChild(panel, id); }
    GmEffectIconState IconOf(uint32_t skill) const {
        GmEffectIconState s{};
        EXPECT_TRUE(GmEffectIconGet(Item(GM_EFFECT_ITEM_BUFF + skill), &s)) << skill;
        return s;
    }
    static void Advance(float seconds) {
        const FrameTimeRecord t{seconds, seconds};
        FrameDeliverBroadcast(FRAME_MSG_TIME_ADVANCED, reinterpret_cast<uintptr_t>(&t), 0);
    }
    static void Value(uint32_t v) {
        *ArrayAppend(&CharCliGet()->agentTags, 1) = CharCliAgentTag{kAgent, v};
        const uint32_t words[2] = {kAgent, v};
        FrameBroadcast(0x10000046u, reinterpret_cast<uintptr_t>(words), 0);
    }
    static void Morale(int32_t m) {
        CharCliMoraleSet(kAgent, m);
        const int32_t words[2] = {int32_t(kAgent), m};
        FrameBroadcast(0x10000047u, reinterpret_cast<uintptr_t>(words), 0);
    }
};

TEST(GmEffectSort, EachItemKindAndSkillTypeHasItsGroup) {
    frtest::LogCapture log;
    ConstSkillReset();
    const struct {
        uint32_t childId, type, group;
    } cases[] = {
        {1, 0, 0},   {3, 0, 1},   {2, 0, 2},   {0x1000004, 0, 3},  {0x2000003, 0, 3},
        {104, 8, 4}, {105, 4, 5}, {106, 22, 6}, {107, 5, 7},       {108, 10, 8},
        {109, 3, 9}, {110, 19, 10}, {111, 12, 11}, {112, 6, 12},   {113, 1, 13},
        {114, 29, 13}, {115, 7, 13},
    };
    for (const auto& c : cases) {
        if (c.type) {
            SkillDef d;
            d.type = c.type;
            ConstSkillSet(c.childId - 4, d);
        }
        EXPECT_EQ(GmEffectSortGroup(c.childId), c.group) << c.childId;
    }
    EXPECT_FALSE(log.Has("could not be assigned"));
    for (uint32_t type : {0u, 30u, 0xFFFFFFFFu}) {
        SkillDef d;
        d.type = type;
        ConstSkillSet(200, d);
        frtest::LogCapture bad;
        EXPECT_EQ(GmEffectSortGroup(204), 14u) << type;
        EXPECT_TRUE(bad.Has("Skill type " + std::to_string(type) + " could not be assigned to a sort group. (Skill: 200)"));
    }
    ConstSkillReset();
}

TEST(GmEffectSort, TooltipAnchorsFollowThePanelsCorner) {
    const struct {
        uint32_t o, first, second;
    } cases[] = {
        {7, 10, 12}, {5, 3, 5}, {6, 12, 10}, {4, 5, 3}, {3, 10, 3}, {1, 3, 10}, {2, 12, 5}, {0, 5, 12},
    };
    for (const auto& c : cases) {
        uint32_t a = 0, b = 0;
        GmEffectTooltipAnchors(c.o, &a, &b);
        EXPECT_EQ(a, c.first) << c.o;
        EXPECT_EQ(b, c.second) << c.o;
    }
}

// The panel's order after random arrivals equals a Python model's stable
// sort of the same records by group and arrival.
TEST_F(GmEffectTest, CTEST_ItemsKeepThePythonModelsOrder) {
#ifndef VY_HUD_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    const uint32_t types[] = {8, 4, 22, 5, 10, 3, 19, 12, 6, 1, 2, 29, 30};
    for (uint32_t s = 0; s < 40; ++s) Type(300 + s, types[s % std::size(types)]);
    std::mt19937 rng(1234);
    Panel();
    const std::string dir = TestScratchMake("effectsort");
    ASSERT_FALSE(dir.empty());
    const std::string in = dir + "/records", out = dir + "/order";
    {
        std::ofstream f(in);
        uint32_t buff = 1;
        for (int i = 0; i < 60; ++i) {
            const uint32_t pick = rng() % 44;
            if (pick == 40 && !Item(GM_EFFECT_ITEM_VALUE)) {
                Value(7);
                f << "value 0 0\n";
            } else if (pick == 41 && !Item(GM_EFFECT_ITEM_MORALE)) {
                Morale(90);
                f << "morale 0 0\n";
            } else if (pick < 40) {
                const uint32_t skill = 300 + pick;
                BuffTargetAdd(kAgent, 0, skill, rng() % 200, buff++);
                f << "buff " << skill << " " << types[pick % std::size(types)] << "\n";
            }
        }
    }
    const std::string cmd = std::string(VY_HUD_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Hud/effect-sort-model '" + in + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream model(out);
    std::vector<uint32_t> want;
    for (uint32_t id; model >> id;) want.push_back(id);
    ASSERT_GT(want.size(), 10u);
    EXPECT_EQ(Order(), want);
    TestScratchRemove(dir);
#endif
}

// Two buffs of one skill: one icon whose level follows the highest key
// (less 100 from 100 on); removing that one shows the next; removing the
// last takes the icon away.
TEST_F(GmEffectTest, OneIconPerSkillShowsTheHighestInstancesLevel) {
    Type(500, 3);
    Panel();
    BuffTargetAdd(kAgent, 0, 500, 105, 1);
    BuffTargetAdd(kAgent, 0, 500, 7, 2);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{504}));
    EXPECT_EQ(IconOf(500).instances, 2u);
    EXPECT_EQ(IconOf(500).level, 5);
    BuffTargetAdd(kAgent, 0, 500, 112, 3);
    EXPECT_EQ(IconOf(500).level, 12);
    BuffTargetRemove(kAgent, 3);
    EXPECT_EQ(IconOf(500).level, 5);
    BuffTargetRemove(kAgent, 1);
    EXPECT_EQ(IconOf(500).level, 7);
    BuffTargetRemove(kAgent, 99);  // not the icon's
    EXPECT_EQ(IconOf(500).instances, 1u);
    BuffTargetRemove(kAgent, 2);
    EXPECT_EQ(Item(504), 0u);
    // Skills of type 8 are not noted for the help guide; others are.
    Type(501, 8);
    BuffTargetAdd(kAgent, 0, 501, 1, 4);
    EXPECT_EQ(GmHelpGuidePlaceholderNotes(), (std::vector<uint32_t>{500, 500, 500}));
}

// A timed buff starts the timer; a renewal with less time left than the
// running timer leaves it; the icon blinks faster towards the end and
// stays dim once it is over.
TEST_F(GmEffectTest, TimedIconsBlinkFasterTowardsTheirEndAndRenewalsWithLessTimeDoNotRestart) {
    Type(600, 4);
    Panel();
    BuffTargetAddTimed(kAgent, 600, 1, 9, Bits(10.0f));
    GmEffectIconState s = IconOf(600);
    EXPECT_TRUE(s.ticking);
    EXPECT_FLOAT_EQ(s.end, 10);
    EXPECT_FLOAT_EQ(s.nextBlink, 8);  // 10 - clamp(2, 2, 4)
    const FrameId icon = Item(604);
    Advance(3.0f);
    BuffTargetExtendTimed(kAgent, 1, 9, Bits(5.0f));  // 7 s are left: no restart
    s = IconOf(600);
    EXPECT_FLOAT_EQ(s.elapsed, 3);
    EXPECT_FLOAT_EQ(s.end, 10);
    Advance(4.9f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(icon), 1.0f);
    std::vector<float> gaps;
    float last = IconOf(600).nextBlink, alpha = 1.0f;
    for (int i = 0; i < 200 && IconOf(600).ticking; ++i) {
        Advance(0.01f);
        const float now = FrameGetAlpha(icon);
        if (now != alpha && IconOf(600).ticking) {
            gaps.push_back(IconOf(600).nextBlink - last);
            last = IconOf(600).nextBlink;
            alpha = now;
        }
    }
    ASSERT_GE(gaps.size(), 4u);
    EXPECT_NEAR(gaps[0], 0.25f, 1e-3);  // (10 - 8) x 0.125
    for (size_t i = 1; i < gaps.size(); ++i) EXPECT_LE(gaps[i], gaps[i - 1] + 1e-5) << i;
    EXPECT_GE(gaps.back(), 0.0625f - 1e-5);
    for (int i = 0; i < 500 && IconOf(600).ticking; ++i) Advance(0.05f);
    EXPECT_FALSE(IconOf(600).ticking);
    EXPECT_FLOAT_EQ(FrameGetAlpha(icon), 0.25f);
    // A longer renewal restarts it.
    BuffTargetExtendTimed(kAgent, 1, 9, Bits(30.0f));
    s = IconOf(600);
    EXPECT_TRUE(s.ticking);
    EXPECT_FLOAT_EQ(s.total, 30);
    EXPECT_FLOAT_EQ(FrameGetAlpha(icon), 1.0f);
}

// A panel in the lower right quarter fills from its bottom right corner
// leftwards, then upwards; one in the upper left from its top left
// rightwards, then downwards; a tall one runs its lines downwards.
TEST_F(GmEffectTest, ItemsGrowFromThePanelsCornerNearestTheScreenEdge) {
    for (uint32_t s = 700; s < 705; ++s) Type(s, 3);
    const FrameSize screen = FrameGetScreenSize();
    const struct {
        const char* what;
        float       x, y, w, h;
        uint32_t    orientation;
        FramePoint  first, second, third;  // relative to the panel
    } cases[] = {
        {"lower right", screen.width - 100, 0, 100, 100, GM_EFFECT_ORIENT_RIGHT, {50, 0}, {0, 0}, {50, 50}},
        {"upper left", 0, screen.height - 100, 100, 100, GM_EFFECT_ORIENT_UP, {0, 50}, {50, 50}, {0, 0}},
        {"tall, lower left", 0, 0, 60, 130, GM_EFFECT_ORIENT_TALL, {0, 0}, {0, 50}, {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Panel(0, c.x, c.y, c.w, c.h);
        FrameSendMessage(panel, GM_EFFECT_MSG_SET_ICON_SIZE, reinterpret_cast<uintptr_t>(std::data({50.0f})), 0);
        for (uint32_t s = 700; s < 703; ++s) BuffTargetAdd(kAgent, 0, s, 1, s);
        frtest::Tick();
        EXPECT_EQ(GmEffectPanelOrientation(panel), c.orientation);
        const FrameRect p = FrameGetOuterRect(panel);
        const FramePoint want[3] = {c.first, c.second, c.third};
        for (uint32_t i = 0; i < 3; ++i) {
            const FrameRect r = FrameGetOuterRect(Item(704 + i));
            EXPECT_FLOAT_EQ(r.left - p.left, want[i].x) << i;
            EXPECT_FLOAT_EQ(r.bottom - p.bottom, want[i].y) << i;
        }
        FrameDestroy(panel);
        CharCliBuffStoreClear();
    }
}

// The size query: whole lines of items, one line when only one fits, and
// one item per line however narrow the panel (no division by zero items
// per line); with style 0x1000 the panel takes what it is offered.
TEST_F(GmEffectTest, TheSizeQueryCountsWholeLinesAndAtLeastOneItemPerLine) {
    for (uint32_t s = 800; s < 805; ++s) Type(s, 3);
    Panel();
    for (uint32_t s = 800; s < 805; ++s) BuffTargetAdd(kAgent, 0, s, 1, s);
    const struct {
        float w, h, wantW, wantH;
    } cases[] = {
        {300, 52, 260, 52},   // one line of five
        {110, 110, 104, 156},  // two a line: three lines
        {0.5f, 0.5f, 1, 1},     // narrower than an icon of 1 unit: one a line, one line
        {20, 400, 20, 100},     // tall: 20 a line, one line across
    };
    for (const auto& c : cases) {
        const FrameSize s = FrameMeasure(panel, {c.w, c.h});
        EXPECT_TRUE(std::isfinite(s.width) && std::isfinite(s.height)) << c.w;
        EXPECT_FLOAT_EQ(s.width, c.wantW) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(s.height, c.wantH) << c.w << "x" << c.h;
    }
    FrameDestroy(panel);
    Panel(GM_EFFECT_STYLE_FILL);
    const FrameSize all = FrameMeasure(panel, {123, 45});
    EXPECT_FLOAT_EQ(all.width, 123);
    EXPECT_FLOAT_EQ(all.height, 45);
}

// What the server fills and no item can show is refused with a log line:
// a buff of skill 0, a maintained buff whose id leaves the item ids.
TEST_F(GmEffectTest, BuffRecordsNoItemCanShowAreRefusedWithALogLine) {
    Type(900, 3);
    Panel();
    frtest::LogCapture log;
    BuffTargetAdd(kAgent, 0, 0, 1, 1);
    EXPECT_TRUE(log.Has("names skill 0, which no icon can show; refused"));
    EXPECT_TRUE(Order().empty());
    FrameDestroy(panel);
    Panel(GM_EFFECT_STYLE_MAINTAINED);
    BuffSourceAdd(7, kAgent, 900, 1, 0x1000000);
    BuffSourceAdd(7, kAgent, 0, 1, 5);
    EXPECT_TRUE(log.Has("maintained buff 16777216 of agent 40 (skill 900) has no item id or skill; refused"));
    EXPECT_TRUE(log.Has("maintained buff 5 of agent 40 (skill 0) has no item id or skill; refused"));
    EXPECT_TRUE(Order().empty());
    BuffSourceAdd(7, kAgent, 900, 1, 6);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{0x100000A}));
    BuffSourceRemove(kAgent, 6);
    EXPECT_TRUE(Order().empty());
}

// Morale 90 shows -10% with the second icon; 100 removes the item; the
// value item sits after it; a skill of an unknown type goes to the end.
TEST_F(GmEffectTest, MoraleShowsItsOffsetAndGoesAt100) {
    Type(950, 3);
    Type(951, 31);
    Panel();
    BuffTargetAdd(kAgent, 0, 951, 1, 1);
    BuffTargetAdd(kAgent, 0, 950, 1, 2);
    Morale(90);
    Value(3);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 2, 954, 955}));
    Array<char16_t> text;
    CtlTextGetText(FrameGetChild(Item(3), 2), &text);
    EXPECT_EQ(std::u16string(text.data), u"-10%");
    Morale(110);
    CtlTextGetText(FrameGetChild(Item(3), 2), &text);
    EXPECT_EQ(std::u16string(text.data), u"+10%");
    Morale(100);
    EXPECT_EQ(Item(3), 0u);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 954, 955}));
}

// An agent change destroys every item and builds them again from the
// lists, each popping in through a floater over its image.
TEST_F(GmEffectTest, AnAgentChangeRebuildsEveryItemWithItsPopIn) {
    Type(960, 3);
    Type(961, 8);
    Panel();
    BuffTargetAdd(kAgent, 0, 960, 1, 1);
    BuffTargetAdd(kAgent + 1, 0, 961, 1, 2);
    Morale(80);
    FrameSendMessage(panel, GM_EFFECT_MSG_SET_AGENT, kAgent + 1, 0);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{965}));
    FrameSendMessage(panel, GM_EFFECT_MSG_SET_AGENT, kAgent, 0);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 964}));
    const FrameId icon = Item(964);
    const FrameId floater = FrameGetChild(icon, 1);
    ASSERT_NE(floater, 0u);
    EXPECT_TRUE(FrameHasHandler(floater, GmEffectFloaterProc));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(icon, 0)));
    for (int i = 0; i < 10; ++i) Advance(0.1f);
    EXPECT_EQ(FrameGetChild(icon, 1), 0u);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(icon, 0)));
}

// The counter buff (skill 1912) shows the counter item first; its pair
// {count, remaining} and the map's counted goal decide whether it is
// complete, its tooltip and its bar.
TEST_F(GmEffectTest, TheCounterItemFollowsItsPairAndTheMapsGoal) {
    constexpr uint32_t kMap = 30;
    MsCliTestSetMap(kMap);
    Type(970, 3);
    Panel();
    BuffTargetAdd(kAgent, 0, 970, 1, 1);
    BuffTargetAdd(kAgent, 0, GM_EFFECT_COUNTER_SKILL, 1, 2);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{1, 974}));
    CharCliQuestStore& quests = *CharCliGet()->quests;
    const auto Bit = [](CharCliBits& bits, uint32_t n, bool on) {
        if (bits.size() <= n / 32) bits.resize(n / 32 + 1);
        bits[n / 32] = on ? bits[n / 32] | (1u << (n % 32)) : bits[n / 32] & ~(1u << (n % 32));
    };
    const struct {
        const char* what;
        uint32_t    flags, mapType, kind;
        bool        bitA, bitB;
        uint32_t    count, remaining;
        bool        complete, bar;
        uint32_t    tip;
    } cases[] = {
        {"counted, none left", MISSION_FLAG_COUNTED, 0, 0, false, false, 4, 0, true, true, 64879},
        {"counted, some left", MISSION_FLAG_COUNTED, 0, 0, false, false, 4, 3, false, true, 64880},
        {"a map type without a goal", 0, 1, 0, true, true, 0, 0, true, false, 64878},
        {"kind 2, progress 3", 0, 5, 2, true, true, 2, 1, false, true, 64876},
        {"kind 2, progress 2", 0, 5, 2, true, false, 2, 1, true, true, 64875},
        {"kind 0, both bits", 0, 6, 0, true, true, 1, 0, false, true, 64877},
        {"kind 0, one bit", 0, 6, 0, false, true, 1, 0, true, true, 64875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MissionDef def{};
        def.flags = c.flags;
        def.mapType = c.mapType;
        def.kind = c.kind;
        ConstMissionPlaceholderSet(kMap, def);
        Bit(quests.missions[2], kMap, c.bitA);
        Bit(quests.missions[3], kMap, c.bitB);
        CharCliGet()->dialogs->words253[0] = c.count;
        CharCliGet()->dialogs->words253[1] = c.remaining;
        const uint32_t words[2] = {c.count, c.remaining};
        FrameBroadcast(0x1000006Cu, reinterpret_cast<uintptr_t>(words), 0);
        GmEffectCounterState s{};
        ASSERT_TRUE(GmEffectCounterGet(Item(GM_EFFECT_ITEM_COUNTER), &s));
        EXPECT_EQ(s.complete, c.complete);
        EXPECT_EQ(s.barShown, c.bar);
        EXPECT_EQ(s.tooltipText, c.tip);
    }
    // A kind word without a goal is the data's fault: logged, no goal.
    frtest::LogCapture log;
    MissionDef odd{};
    odd.mapType = 5;
    odd.kind = 9;
    ConstMissionPlaceholderSet(kMap, odd);
    FrameBroadcast(0x10000153u, 0, 0);
    GmEffectCounterState s{};
    ASSERT_TRUE(GmEffectCounterGet(Item(GM_EFFECT_ITEM_COUNTER), &s));
    EXPECT_TRUE(s.complete);
    EXPECT_TRUE(log.Has("map 30 has kind word 9, which has no counted goal"));
    ConstMissionPlaceholderReset();
    MsCliTestSetMap(0);
}

TEST_F(GmEffectTest, TheViewMakesBothPanelsForTheControlledAgent) {
    const FrameId effects = FrameGetChild(view, GM_EFFECT_CHILD_ID);
    const FrameId upkeep = FrameGetChild(view, GM_EFFECT_UPKEEP_CHILD_ID);
    ASSERT_NE(effects, 0u);
    ASSERT_NE(upkeep, 0u);
    EXPECT_TRUE(FrameHasHandler(effects, GmEffectPanelProc));
    EXPECT_TRUE(FrameTestStyle(upkeep, GM_EFFECT_STYLE_MAINTAINED));
    EXPECT_FALSE(FrameTestStyle(effects, GM_EFFECT_STYLE_MAINTAINED));
}

TEST(GmEffectData, ThePanelsTextsAndImagesAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {737u, 748u, 4u, 50498u, 50499u, 50500u, 50501u, 50502u, 50503u, 64875u, 64876u, 64877u,
                        64878u, 64879u, 64880u})
        EXPECT_TRUE(texts.count(id)) << id;
    const auto images = GameDataImageIds();
    for (uint32_t id : {uint32_t(GM_EFFECT_VALUE_ICON_FILE), uint32_t(GM_EFFECT_MORALE_DOWN_FILE),
                        uint32_t(GM_EFFECT_MORALE_UP_FILE), uint32_t(GM_EFFECT_COUNTER_FILE)})
        EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
