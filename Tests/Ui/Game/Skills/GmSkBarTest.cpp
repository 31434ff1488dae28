// The skill bar on a started frame system over the character client's bar of
// the player's character (agent 5 of player 7): the grid its size gives,
// what each slot's icon shows and how the news of the character client
// change it, what a click does on each kind of bar, the drags between slots
// and off the bar, and placing a skill from a list with its copies and
// conflicts; and the warm-up display's bars.
#include "Ui/Game/Skills/GmSkBar.h"

#include <cstring>

#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/MsCli.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/GmCtlSkProgress.h"

using namespace skilllisttest;

namespace {

constexpr uint32_t kAgent = 5;
std::vector<std::vector<uint32_t>> g_sent;
void Capture(const uint32_t* words, uint32_t count) { g_sent.emplace_back(words, words + count); }
std::vector<std::pair<uint32_t, uint32_t>> g_heard;  // broadcasts {code, first word}
uint32_t Listener(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->frame && r->msg >= 0x1000018A && r->msg <= 0x1000019A && w)
        g_heard.push_back({r->msg, *reinterpret_cast<const uint32_t*>(w)});
    return FrameCallNext(r, w, l);
}

class GmSkBarTest : public SkListTest {
protected:
    FrameId bar = 0;
    void SetUp() override {
        SkListTest::SetUp();
        CharCliGet()->players.Grow(7)->agent = kAgent;
        MsCliTestSetPlayerNumber(7);
        MsCliTestSetInstanceType(1);
        CharCliSetSender(Capture);
        for (uint32_t s = 401; s <= 409; ++s) Skill(s, u"S");
        SetBar({401, 402, 403, 0, 0, 0, 0, 408});
        g_sent.clear();
        g_heard.clear();
        const FrameId listener = FrameCreate(root, 0, 90, Listener, 0, nullptr);
        for (uint32_t code : {0x1000018Cu, 0x1000018Bu, 0x1000019Au}) FrameRegisterBroadcast(listener, code);
    }
    void TearDown() override {
        CharCliSetSender(nullptr);
        MsCliTestSetPlayerNumber(0);
        MsCliTestSetInstanceType(0);
        SkListTest::TearDown();
    }
    static void SetBar(const std::vector<uint32_t>& skills, const std::vector<uint32_t>& copies = {}) {
        uint32_t s[8] = {}, c[8] = {};
        for (size_t i = 0; i < 8; ++i) {
            s[i] = i < skills.size() ? skills[i] : 0;
            c[i] = i < copies.size() ? copies[i] : 0;
        }
        CharCliGet()->skillBars->SetBar(kAgent, 8, s, c, 1);
    }
    FrameId Open(uint32_t style, float w = 400, float h = 50) {
        bar = FrameCreate(root, style, 101, GmSkBarProc, 0, u"SkillBar");
        FrameSetRect(bar, {100, 100}, {w, h});
        FrameSendMessage(bar, GM_SK_BAR_MSG_SET_AGENT, kAgent, 0);
        Settle();
        return bar;
    }
    FrameId SlotFrame(uint32_t i) const { return FrameGetChild(bar, i); }
    GmSkImageInfo Icon(uint32_t i) const {
        GmSkImageInfo info{};
        EXPECT_TRUE(GmCtlSkImageGetInfo(FrameGetChild(SlotFrame(i), 2), &info));
        return info;
    }
    std::vector<uint32_t> Shown() const {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < 8; ++i) v.push_back(Icon(i).skill);
        return v;
    }
    static std::vector<std::vector<uint32_t>> Sent(uint32_t code) {
        std::vector<std::vector<uint32_t>> out;
        for (const auto& w : g_sent)
            if (w[0] == code) out.emplace_back(w.begin() + 1, w.end());
        return out;
    }
    void Press(uint32_t slot, uint32_t button = FRAME_BUTTON_LEFT) {
        FrameMouseRecord m{button, 0, 10, 10, 1, 1, 0};
        FrameDispatch(SlotFrame(slot), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    }
    // A drag of a skill over a slot: the answer of its drop query.
    int32_t Query(uint32_t slot, const GmSkDragBlock& block) {
        int32_t answer = -1;
        FrameDragRecord d{0, 0, GM_SK_DRAG_TYPE, &block, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(SlotFrame(slot), FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        return answer;
    }
    void DropOn(uint32_t slot, const GmSkDragBlock& block) {
        int32_t answer = 0;
        FrameDragRecord d{0, 0, GM_SK_DRAG_TYPE, &block, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(SlotFrame(slot), FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    }
    void Ended(uint32_t slot, const GmSkDragBlock& block, uintptr_t result) {
        FrameDragRecord d{0, 0, GM_SK_DRAG_TYPE, &block, result, 0, 0};
        FrameDispatch(SlotFrame(slot), FRAME_MSG_DRAG_END, reinterpret_cast<uintptr_t>(&d), 0);
    }
    using Words = std::vector<std::vector<uint32_t>>;
};

// The columns are the first of 1, 2, 4 and 8 whose aspect comes closest to
// the room's; one row of eight for style 0x10000 or no height; slot 0 at
// the top left.
TEST_F(GmSkBarTest, TheGridFollowsTheRoomsAspect) {
    struct Case {
        uint32_t style;
        float    w, h;
        uint32_t columns, rows;
        float    cell;
    };
    const Case cases[] = {
        {0, 400, 50, 8, 1, 50},    {0, 400, 60, 8, 1, 50},  {0, 100, 100, 2, 4, 25}, {0, 200, 100, 4, 2, 50},
        {0, 40, 320, 1, 8, 40},    {GM_SK_BAR_STYLE_ONE_ROW, 100, 100, 8, 1, 12.5f},
        {GM_SK_BAR_STYLE_ONE_ROW, 400, 30, 8, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Open(c.style, c.w, c.h);
        const FrameSize s = FrameMeasure(bar, {c.w, c.h});
        EXPECT_FLOAT_EQ(s.width, float(c.columns) * c.cell);
        EXPECT_FLOAT_EQ(s.height, float(c.rows) * c.cell);
        for (uint32_t i = 0; i < 8; ++i) {
            const FrameRect r = RectOf(SlotFrame(i));
            EXPECT_FLOAT_EQ(r.left, float(i % c.columns) * c.cell) << i;
            EXPECT_FLOAT_EQ(r.top, c.h - float(i / c.columns) * c.cell) << i;
            EXPECT_FLOAT_EQ(r.right - r.left, c.cell) << i;
        }
        FrameSize one{};
        FrameSendMessage(bar, GM_SK_BAR_MSG_SLOT_SIZE, reinterpret_cast<uintptr_t>(&one), 0);
        EXPECT_FLOAT_EQ(one.width, c.cell);
        FrameDestroy(bar);
    }
}

// Each slot shows its skill for the bar's agent; a usable bar lights its
// slots in explorable instances only; the bar's news re-reads the slots.
TEST_F(GmSkBarTest, SlotsShowTheBarAndFollowItsNews) {
    Open(GM_SK_BAR_STYLE_USABLE);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{401, 402, 403, 0, 0, 0, 0, 408}));
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Icon(i).agent, kAgent) << i;
        EXPECT_EQ(Icon(i).highlight, i < 3 || i == 7 ? 1u : 0u) << i;
    }
    SetBar({409, 402});
    FrameBroadcast(0x1000005E, kAgent + 1, 0);  // another agent's bar
    EXPECT_EQ(Shown()[0], 401u);
    FrameBroadcast(0x1000005E, kAgent, 0);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{409, 402, 0, 0, 0, 0, 0, 0}));
    FrameDestroy(bar);
    MsCliTestSetInstanceType(0);
    Open(GM_SK_BAR_STYLE_USABLE);
    EXPECT_EQ(Icon(0).highlight, 0u) << "an outpost";
}

// The outpost bar dims while the skills window shows an agent.
TEST_F(GmSkBarTest, TheOutpostBarDimsWhileTheSkillsWindowIsOpen) {
    Open(GM_SK_BAR_STYLE_OUTPOST);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back().first, 0x1000018Bu) << "the slots ask whether the window is open";
    EXPECT_EQ(Icon(0).dimmed, 0u);
    FrameBroadcast(0x1000018A, kAgent, 0);
    EXPECT_NE(Icon(0).dimmed, 0u);
    EXPECT_NE(FrameGetChild(SlotFrame(0), 0), 0u) << "the dark cover";
    FrameBroadcast(0x1000018A, 0, 0);
    EXPECT_EQ(Icon(0).dimmed, 0u);
    EXPECT_EQ(FrameGetChild(SlotFrame(0), 0), 0u);
    FrameDestroy(bar);
    Open(GM_SK_BAR_STYLE_USABLE);
    FrameBroadcast(0x1000018A, kAgent, 0);
    EXPECT_EQ(Icon(0).dimmed, 0u) << "only the outpost bar dims";
}

// A click on the outpost bar opens the skills window for its agent; on a
// bar that is not usable it starts the skill's drag; the right button does
// nothing.
TEST_F(GmSkBarTest, AClickOpensTheSkillsWindowOrStartsADrag) {
    Open(GM_SK_BAR_STYLE_OUTPOST);
    g_heard.clear();
    Press(1, FRAME_BUTTON_RIGHT);
    EXPECT_TRUE(g_heard.empty());
    Press(1);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0], (std::pair<uint32_t, uint32_t>{0x1000018C, kAgent}));
    FrameDestroy(bar);
    MsCliTestSetInstanceType(0);
    Open(0);
    Press(3);  // an empty slot
    EXPECT_FALSE(FrameIsDragging());
    Press(1);
    EXPECT_TRUE(FrameIsDragging());
    FrameEndDrag();
}

// A skill of the same agent may be dropped on another slot of the bar; from
// a list only in an outpost; never on its own skill or another agent's bar.
TEST_F(GmSkBarTest, DropsAreAcceptedFromTheSameAgentAndSwapOrPlace) {
    MsCliTestSetInstanceType(0);
    Open(0);
    struct Case {
        const char*   what;
        GmSkDragBlock block;
        uint32_t      instance;
        int32_t       answer;
    };
    const Case cases[] = {
        {"another slot's skill", {401, kAgent, 0}, 0, GM_SK_DROP_ACCEPT},
        {"the slot's own skill", {402, kAgent, 0}, 0, 0},
        {"another agent's skill", {401, kAgent + 1, 0}, 0, 0},
        {"from a list in an outpost", {409, kAgent, GM_SK_DRAG_SLOT_LIST}, 0, GM_SK_DROP_ACCEPT},
        {"from a list in an explorable instance", {409, kAgent, GM_SK_DRAG_SLOT_LIST}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MsCliTestSetInstanceType(c.instance);
        EXPECT_EQ(Query(1, c.block), c.answer);
    }
    MsCliTestSetInstanceType(0);
    g_sent.clear();
    DropOn(1, {401, kAgent, 0});  // slot 0's skill onto slot 1: a swap
    EXPECT_EQ(Sent(100), (Words{{kAgent, 401, 0, 402, 0}}));
    g_sent.clear();
    DropOn(1, {403, kAgent, 0});  // slot 0 no longer holds 403: nothing
    EXPECT_TRUE(g_sent.empty());
    // Dragged off the bar onto the world of an outpost: the slot is cleared.
    Ended(7, {408, kAgent, 7}, GM_SK_DROP_REMOVE);
    Ended(2, {403, kAgent, 2}, GM_SK_DROP_ACCEPT);
    EXPECT_EQ(Sent(98), (Words{{kAgent, 7, 0, 0}}));
}

// Placing a skill from a list: the owned copies decide whether it moves or
// joins; conflicting slots are cleared first; a skill the player lacks is
// not placed.
TEST_F(GmSkBarTest, PlacingASkillTakesAFreeCopyOrMovesItAndClearsConflicts) {
    MsCliTestSetInstanceType(0);
    SkillDef onePerBar;
    onePerBar.flags = 0x4;
    Skill(420, u"E", onePerBar);
    Skill(421, u"F", onePerBar);
    SetBar({401, 402, 420, 0, 0, 0, 0, 408});
    CharCliGet()->unlocks->AddSkill(401, 1);
    CharCliGet()->unlocks->AddSkill(409, 2);
    CharCliGet()->unlocks->AddSkill(421, 1);
    Open(0);
    struct Case {
        const char* what;
        uint32_t    slot, skill;
        Words       sets;  // the slot requests sent {agent, slot, skill, copy}
    };
    const Case cases[] = {
        {"a skill the player lacks", 3, 405, {}},
        {"the only copy moves", 4, 401, {{kAgent, 0, 0, 0}, {kAgent, 4, 401, 0}}},
        {"a second copy joins", 5, 409, {{kAgent, 5, 409, 0}}},
        {"one per bar clears the other", 6, 421, {{kAgent, 2, 0, 0}, {kAgent, 6, 421, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sent.clear();
        DropOn(c.slot, {c.skill, kAgent, GM_SK_DRAG_SLOT_LIST});
        EXPECT_EQ(Sent(98), c.sets);
    }
}

TEST(GmSkConflicts, TheSlotsAPlacedSkillClearsAreTheTablesRules) {
    ConstSkillReset();
    auto def = [](uint32_t id, uint32_t flags, uint8_t title = 48) {
        SkillDef d;
        d.flags = flags;
        d.titleTrack = title;
        ConstSkillSet(id, d);
        return id;
    };
    const uint32_t plain = def(1, 0), repeatable = def(2, 0x10), elite = def(3, 0x4), elite2 = def(4, 0x4),
                   pve = def(5, 0x80000), pve2 = def(6, 0x80000), pve3 = def(7, 0x80000), pve4 = def(8, 0x80000),
                   five = def(9, 0, 5), six = def(10, 0, 6);
    struct Case {
        const char* what;
        uint32_t    skill, slot;
        uint32_t    bar[8];
        uint32_t    mask;
    };
    const Case cases[] = {
        {"the same skill again", plain, 0, {0, plain, 0, 0, 0, 0, 0, plain}, 0x82},
        {"a repeatable skill", repeatable, 0, {0, repeatable, 0, 0, 0, 0, 0, 0}, 0},
        {"the target slot itself", plain, 1, {0, plain, 0, 0, 0, 0, 0, 0}, 0},
        {"another one per bar", elite, 0, {0, 0, elite2, 0, 0, 0, 0, plain}, 0x4},
        {"the third other of flag 0x80000, from slot 7 down", pve, 0, {0, pve2, pve3, 0, pve4, 0, 0, 0}, 0x2},
        {"two others of flag 0x80000 stay", pve, 0, {0, pve2, 0, 0, pve4, 0, 0, 0}, 0},
        {"title tracks 5 and 6", five, 0, {0, 0, six, five + 100, 0, 0, 0, 0}, 0x4},
        {"title tracks 6 and 5", six, 3, {five, 0, 0, 0, 0, 0, 0, 0}, 0x1},
    };
    for (const Case& c : cases) EXPECT_EQ(ConstSkillGetConflicts(c.skill, c.slot, c.bar), c.mask) << c.what;
    ConstSkillReset();
}

// The warm-up display: a bar for an activation of 1.5 s or more of the
// player's character, told the skill and its time; the next one gets the
// next id; the end of the activation leaves it fading out.
TEST_F(GmSkBarTest, TheWarmupShowsLongActivationsOfThePlayersCharacter) {
    const FrameId warmup = FrameCreate(root, 0, 104, GmSkWarmupProc, 0, u"SkillWarmup");
    FrameSetRect(warmup, {0, 0}, {400, 32});
    auto start = [](uint32_t agent, uint32_t skill, float seconds) {
        uint32_t words[4] = {agent, skill, 0, 0};
        std::memcpy(&words[2], &seconds, 4);
        FrameBroadcast(0x10000027, reinterpret_cast<uintptr_t>(words), 0);
    };
    start(kAgent, 401, 1.0f);       // short
    start(kAgent + 1, 401, 3.0f);   // someone else
    EXPECT_EQ(FrameGetChildren(warmup, nullptr, 0), 0u);
    start(kAgent, 402, 2.0f);
    const FrameId first = FrameGetChild(warmup, 0x1000001);
    ASSERT_NE(first, 0u);
    uint32_t shown = 0;
    FrameSendMessage(first, GM_SK_PROGRESS_MSG_GET, reinterpret_cast<uintptr_t>(&shown), 0);
    EXPECT_EQ(shown, 402u);
    FrameBroadcast(0x10000024, kAgent, 402);  // completed: the id moves on
    start(kAgent, 403, 2.0f);
    EXPECT_NE(FrameGetChild(warmup, 0x1000003), 0u);
    EXPECT_NE(FrameGetChild(warmup, 0x1000001), 0u) << "still fading out";
    const FrameSize s = FrameMeasure(warmup, {400, 100});
    EXPECT_FLOAT_EQ(s.height, 32);
    EXPECT_FLOAT_EQ(FrameMeasure(warmup, {100, 100}).height, 20) << "never below 20";
}

}  // namespace
