// The skill bar on a started frame system over the character client's bar of
// the player's character (agent 5 of player 7): the grid its size gives,
// what each slot's icon shows and how the news of the character client
// change it, what a click does on each kind of bar, the drags between slots
// and off the bar, and placing a skill from a list with its copies and
// conflicts; and the warm-up display's bars.
#include "Ui/Game/Skills/GmSkBar.h"

#include <cstring>

#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/MsCli.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Tests/Engine/Gr/GrTexTestUtil.h"
#include "Tests/Ui/Game/GameData.h"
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

// ------------------------------------------------ placement, hotkeys, hero bars, hints, art

// The icon messages each slot's icon received: {slot, message, value}.
struct IconHeard {
    uint32_t  slot, msg;
    uintptr_t value;
};
std::vector<IconHeard> g_icons;
uint32_t RecordIcon(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->frame && r->msg >= 70 && r->msg <= 87)
        g_icons.push_back({FrameGetChildId(FrameGetParent(r->frame)), r->msg, w});
    return FrameCallNext(r, w, l);
}
// The looks {variant, locked} slot 0 was given.
std::vector<std::pair<uint32_t, uint32_t>> g_looks;
uint32_t RecordLook(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->frame && r->msg == GM_SK_SLOT_MSG_SET_LOOK) g_looks.push_back({uint32_t(w), uint32_t(l)});
    return FrameCallNext(r, w, l);
}
// The game view's answer to the hero-toggle query (input action 208 held).
uint32_t g_toggleHeld = 0;
uint32_t AnswerToggle(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->frame && r->msg == 0x1000019A && w) *reinterpret_cast<uint32_t*>(w) = g_toggleHeld;
    return FrameCallNext(r, w, l);
}

// A pointer texture's colour at (10, 10), ARGB.
uint32_t TexelOf(HGrTexture t) {
    if (!t) return 0;
    GrTexturePrepareForced(GrTextureIdObject(t));
    auto* o = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(t));
    return grtex::ToArgb(o->storage[0], o->format, ImgSize{o->width, o->height})[10 * o->width + 10];
}

class GmSkBarLookTest : public GmSkBarTest {
protected:
    static constexpr uint32_t kHero = 6;
    void SetUp() override {
        GmSkBarTest::SetUp();
        g_icons.clear();
        g_looks.clear();
        g_toggleHeld = 0;
        const FrameId answer = FrameCreate(root, 0, 91, AnswerToggle, 0, nullptr);
        FrameRegisterBroadcast(answer, 0x1000019A);
        uint32_t s[8] = {404, 405, 0, 0, 0, 0, 0, 0}, c[8] = {};
        CharCliGet()->skillBars->SetBar(kHero, 8, s, c, 1);
        CharCliGet()->heroes->active.push_back(CharCliHeroRecord{3, kHero, 0, 0, 0, 0, 0, 0, 0});
    }
    void TearDown() override {
        CharCliGet()->heroes->active.clear();
        GmSkBarTest::TearDown();
    }
    FrameId OpenFor(uint32_t style, uint32_t agent) {
        bar = FrameCreate(root, style, 101, GmSkBarProc, 0, u"SkillBar");
        FrameSetRect(bar, {100, 100}, {400, 50});
        for (uint32_t i = 0; i < 8; ++i) FrameAddHandler(FrameGetChild(SlotFrame(i), 2), RecordIcon, 0);
        FrameAddHandler(SlotFrame(0), RecordLook, 0);
        FrameSendMessage(bar, GM_SK_BAR_MSG_SET_AGENT, agent, 0);
        Settle();
        return bar;
    }
    // The last value of an icon message to a slot, -1 when none came.
    static int64_t LastTo(uint32_t slot, uint32_t msg) {
        for (auto it = g_icons.rbegin(); it != g_icons.rend(); ++it)
            if (it->slot == slot && it->msg == msg) return int64_t(it->value);
        return -1;
    }
    static uint32_t CountTo(uint32_t slot, uint32_t msg) {
        uint32_t n = 0;
        for (const IconHeard& h : g_icons) n += h.slot == slot && h.msg == msg ? 1 : 0;
        return n;
    }
    static void KeyTable(std::initializer_list<std::pair<uint32_t, uint32_t>> bindings) {
        uint32_t table[FRAME_KEY_COUNT] = {};
        for (const auto& [key, action] : bindings) table[key] = action;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
    }
    // The archive image the bar's border shows (0 none).
    uint32_t BorderArt() {
        Repaint(bar);
        for (HandleRecord* m : Models(bar, 0))
            for (uint32_t file : {uint32_t(GM_SK_BAR_ART_LOCKED_HORZ), uint32_t(GM_SK_BAR_ART_UNLOCKED_HORZ),
                                  uint32_t(GM_SK_BAR_ART_LOCKED_VERT), uint32_t(GM_SK_BAR_ART_UNLOCKED_VERT)}) {
                char16_t name[4];
                FileNameFromId(file, name);
                HandleRecord* t = GrTextureCreateFromFile(name, 0x30);
                const bool    same = t && GrTextureRefFromHandle(t) == TextureOf(m);
                if (t) HandleClose(t);
                if (same) return file;
            }
        return 0;
    }
};

// Where the bar sits picks its variant: a taller than wide bar is vertical,
// on the left (1) while its centre is not right of the screen's, else on
// the right (2); a wide one horizontal, below (0) while its centre is not
// above the screen's, else above (3). The slots hear each change once, and
// the border shows the variant's art for the bar's locked state.
TEST_F(GmSkBarLookTest, ThePlacementPicksTheVariantAndItsBorderArt) {
    for (uint32_t file : {uint32_t(GM_SK_BAR_ART_LOCKED_HORZ), uint32_t(GM_SK_BAR_ART_UNLOCKED_HORZ),
                          uint32_t(GM_SK_BAR_ART_LOCKED_VERT), uint32_t(GM_SK_BAR_ART_UNLOCKED_VERT)})
        art->Put(file, SolidTga(64, 64, file));
    const struct {
        const char*   what;
        FrameMoveInfo at;  // {x, y, width, height, screen width, screen height}
        uint32_t      variant;
    } cases[] = {
        {"wide, low", {312, 20, 400, 50, 1024, 768}, 0},
        {"wide, centre at the middle", {312, 359, 400, 50, 1024, 768}, 0},
        {"wide, high", {312, 600, 400, 50, 1024, 768}, 3},
        {"tall, left", {10, 200, 50, 400, 1024, 768}, 1},
        {"tall, centre at the middle", {487, 200, 50, 400, 1024, 768}, 1},
        {"tall, right", {900, 200, 50, 400, 1024, 768}, 2},
        {"square counts as wide", {900, 600, 100, 100, 1024, 768}, 3},
    };
    for (uint32_t instance : {1u, 0u}) {
        MsCliTestSetInstanceType(instance);
        const uint32_t locked = instance == 0 ? 1 : 0;
        OpenFor(GM_SK_BAR_STYLE_BORDER, kAgent);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            g_looks.clear();
            FrameDispatch(bar, FRAME_MSG_MOVED, reinterpret_cast<uintptr_t>(&c.at), 0);
            FrameDispatch(bar, FRAME_MSG_MOVED, reinterpret_cast<uintptr_t>(&c.at), 0);
            if (!g_looks.empty()) {
                EXPECT_EQ(g_looks.size(), 1u) << "once per change";
                EXPECT_EQ(g_looks.back(), (std::pair<uint32_t, uint32_t>{c.variant, locked}));
            }
            const bool vertical = c.variant == 1 || c.variant == 2;
            const uint32_t want = vertical ? (locked ? GM_SK_BAR_ART_UNLOCKED_VERT : GM_SK_BAR_ART_LOCKED_VERT)
                                           : (locked ? GM_SK_BAR_ART_UNLOCKED_HORZ : GM_SK_BAR_ART_LOCKED_HORZ);
            EXPECT_EQ(BorderArt(), want);
        }
        FrameDestroy(bar);
    }
    OpenFor(0, kAgent);
    EXPECT_EQ(BorderArt(), 0u) << "no border without style 0x8000";
}

// A usable bar of the controlled character labels each slot with the first
// key bound to its skill action (164 + slot), 117 when none is; the labels
// follow a new key table; a bar that is not usable, or another agent's,
// shows none.
TEST_F(GmSkBarLookTest, TheHotkeyLabelIsTheFirstKeyOfTheSlotsAction) {
    KeyTable({{30, 164}, {12, 165}, {40, 165}, {50, 171}});
    OpenFor(GM_SK_BAR_STYLE_USABLE, kAgent);
    const int64_t expected[8] = {30, 12, 117, 117, 117, 117, 117, 50};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(LastTo(i, GM_SK_IMAGE_MSG_KEY), expected[i]) << i;
    KeyTable({{7, 166}});  // the frame system tells the frames of the new table
    EXPECT_EQ(LastTo(0, GM_SK_IMAGE_MSG_KEY), 117);
    EXPECT_EQ(LastTo(2, GM_SK_IMAGE_MSG_KEY), 7);
    FrameDestroy(bar);
    for (const auto& [style, agent] : {std::pair{0u, kAgent}, std::pair{uint32_t(GM_SK_BAR_STYLE_USABLE), kHero}}) {
        SCOPED_TRACE(agent);
        g_icons.clear();
        OpenFor(style, agent);
        EXPECT_EQ(LastTo(2, GM_SK_IMAGE_MSG_KEY), 117);
        FrameDestroy(bar);
    }
}

// A click on a hero's bar: with the toggle held (the game view's answer)
// the slot's skill is toggled for the hero (message 28) and nothing else;
// without it, the usable bar has the hero use the skill on the target; an
// empty slot asks nothing.
TEST_F(GmSkBarLookTest, AClickOnAHerosBarTogglesOrUsesTheSkill) {
    const struct {
        const char* what;
        uint32_t    toggle, slot;
        Words       toggles, uses;
    } cases[] = {
        {"toggle held", 1, 1, {{kHero, 1}}, {}},
        {"toggle not held", 0, 1, {}, {{kHero, 405, 0, 0}}},
        {"toggle held on an empty slot", 1, 3, {}, {}},
    };
    OpenFor(GM_SK_BAR_STYLE_USABLE, kHero);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_toggleHeld = c.toggle;
        g_sent.clear();
        Press(c.slot);
        EXPECT_EQ(Sent(28), c.toggles);
        EXPECT_EQ(Sent(32), c.uses);
        EXPECT_FALSE(FrameIsDragging());
    }
    FrameDestroy(bar);
    OpenFor(GM_SK_BAR_STYLE_USABLE, kAgent);  // the player's own bar never asks
    g_toggleHeld = 1;
    g_sent.clear();
    Press(1);
    EXPECT_TRUE(Sent(28).empty());
}

// A hint for slot n (target n + 6) flashes that slot's icon on the
// controlled character's bar only.
TEST_F(GmSkBarLookTest, AHintFlashesItsSlotOnThePlayersBar) {
    OpenFor(GM_SK_BAR_STYLE_USABLE, kAgent);
    g_icons.clear();
    FrameBroadcast(0x10000199, 2 + 6, 0);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(CountTo(i, GM_SK_IMAGE_MSG_CAPTURE), i == 2 ? 1u : 0u) << i;
    FrameBroadcast(0x10000199, 5, 0);  // below the slots' targets
    FrameBroadcast(0x10000199, 14, 0);  // past them
    EXPECT_EQ(g_icons.size(), 1u);
    FrameDestroy(bar);
    OpenFor(GM_SK_BAR_STYLE_USABLE, kHero);
    g_icons.clear();
    FrameBroadcast(0x10000199, 1 + 6, 0);
    EXPECT_EQ(CountTo(1, GM_SK_IMAGE_MSG_CAPTURE), 0u) << "a hero's bar";
}

// During a slot's own drag the pointer shows the accepting image while a
// target takes the skill, else the refusing one with its overlay on top.
TEST_F(GmSkBarLookTest, TheDragPointerSaysWhetherTheTargetTakesTheSkill) {
    const uint32_t kAccept = 0x20C020, kRefuse = 0xC0C0C0;
    art->Put(GM_SK_BAR_CURSOR_ACCEPT, SolidTga(32, 32, kAccept));
    art->Put(GM_SK_BAR_CURSOR_REFUSE, SolidTga(32, 32, kRefuse));
    art->Put(GM_SK_BAR_CURSOR_REFUSE_OVERLAY, SolidTga(32, 32, 0xC02020));
    OpenFor(0, kAgent);
    const GmSkDragBlock block{401, kAgent, 0};
    auto moved = [&](uintptr_t answer) {
        FrameDragRecord d{0, 0, GM_SK_DRAG_TYPE, &block, answer, 0, 0};
        FrameDispatch(SlotFrame(0), FRAME_MSG_DRAG_MOVE, reinterpret_cast<uintptr_t>(&d), 0);
        return FrameOwnCursorTexture(SlotFrame(0));
    };
    HGrTexture accepting = moved(GM_SK_DROP_ACCEPT);
    ASSERT_NE(accepting, nullptr);
    EXPECT_EQ(TexelOf(accepting), 0xFF000000u | kAccept);
    HGrTexture refusing = moved(0);
    ASSERT_NE(refusing, nullptr);
    EXPECT_EQ(TexelOf(refusing), 0xFFC02020u) << "the overlay over the refusing image";
    EXPECT_EQ(TexelOf(moved(GM_SK_DROP_REMOVE)), 0xFF000000u | kAccept);
    const GmSkDragBlock other{401, kAgent, 0};
    FrameDragRecord foreign{0, 0, GM_SK_DRAG_TYPE + 1, &other, 0, 0, 0};
    FrameDispatch(SlotFrame(0), FRAME_MSG_DRAG_MOVE, reinterpret_cast<uintptr_t>(&foreign), 0);
    EXPECT_EQ(TexelOf(FrameOwnCursorTexture(SlotFrame(0))), 0xFF000000u | kAccept) << "another drag kind";
    Ended(0, block, 0);
    EXPECT_EQ(FrameOwnCursorTexture(SlotFrame(0)), nullptr) << "the pointer is reset when the drag ends";
    EXPECT_EQ(TexelOf(moved(GM_SK_DROP_ACCEPT)), 0xFF000000u | kAccept) << "the next drag sets it again";
    Ended(0, block, 0);
}

// The bar's border art and pointer images are in the game data.
TEST(GmSkBarData, TheBordersAndPointersAreInTheGameData) {
    const std::set<uint32_t> images = GameDataImageIds();
    for (uint32_t id = GM_SK_BAR_ART_LOCKED_HORZ; id <= GM_SK_BAR_CURSOR_REFUSE_OVERLAY; ++id)
        EXPECT_TRUE(images.count(id)) << id;
    EXPECT_TRUE(GameDataTexts().count(745)) << "the bar's title";
}

}  // namespace
