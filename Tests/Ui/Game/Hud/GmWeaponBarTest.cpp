// The weapon bar over the item and character clients: the grid a size
// gives, the key glyphs, a change asked for and then confirmed or refused
// (one at a time), the active set's key dropping a carried bundle, cycling
// past hidden sets, slots following their preference flags, the slots'
// growing and shrinking and their scaled hit square, a weapon dropped on an
// inactive slot, and an active set the server names that is no set.
#include "Client/State/ItemCli.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Game/GameData.h"
#include "Ui/Game/Hud/GmWeaponBar.h"

namespace {

TEST(GmWeaponBarGrid, TheAreasShapeChoosesColumnsAndTheSlotSize) {
    const struct {
        float    w, h;
        uint32_t columns, rows;
        float    size;
    } cases[] = {
        {400, 100, 4, 1, 100},             // 4:1, one row, as high as the area
        {100, 400, 1, 4, 100},             // 1:4, one column
        {650, 150, 4, 1, 150},             // wider still: the height bounds it
        {300, 100, 4, 1, 300 / 3.25f},     // 3:1 is nearer one row: the width bounds it
        {100, 100, 2, 2, 100 / 1.75f},     // square, 2 x 2
        {62.5f, 100, 1, 4, 100 / 3.25f},   // 0.625: as near one column as two: the smaller wins
        {300, 0, 4, 1, 0},                 // no height: one row, no size
    };
    for (const auto& c : cases) {
        const GmWeaponBarGrid g = GmWeaponBarGridFor(c.w, c.h);
        EXPECT_EQ(g.columns, c.columns) << c.w << "x" << c.h;
        EXPECT_EQ(g.rows, c.rows) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(g.size, c.size) << c.w << "x" << c.h;
    }
}

TEST(GmWeaponBarGrid, KeyCodesBecomeGlyphsAndUnboundKeysShowGlyph24) {
    const struct {
        uint32_t key, glyph;
    } cases[] = {{49, 0}, {57, 8}, {48, 9}, {95, 9}, {96, 0}, {104, 8}, {32, 10}, {43, 21},
                 {44, 24}, {65, 24}, {0, 24}, {117, 24}};
    for (const auto& c : cases) EXPECT_EQ(GmWeaponSlotGlyph(c.key), c.glyph) << c.key;
}

class GmWeaponBarTest : public CharCliStores {
protected:
    prtest::ScratchArchive archive;
    CharCliAgentState* me = nullptr;
    ItemCliInventory*  inv = nullptr;
    FrameId            bar = 0;
    void SetUp() override {
        CharCliStores::SetUp();
        PrResetForTest();
        PrLoad();
        me = AddControlled(5);
        ASSERT_NE(me, nullptr);
        CharCliGet()->players.Grow(7)->agent = 5;
        MsCliTestSetPlayerNumber(7);
        ItemCliGet();
        inv = ItemCliInvCreate(5, 0);
        for (uint32_t set = 0; set < 4; ++set) PrSetFlag(GM_WEAPON_PREF_FIRST + set, 1);
        CharCliSetItemTypeQuery([](uint32_t item) -> uint32_t { return item >= 70 && item < 80 ? 6 : 1; });
    }
    void TearDown() override {
        if (bar && FrameIsValid(bar)) FrameDestroy(bar);
        CharCliSetItemTypeQuery(nullptr);
        ItemCliInvRemove(5);
        MsCliTestSetPlayerNumber(0);
        PrResetForTest();
        CharCliStores::TearDown();
    }
    FrameId Bar() {
        bar = FrameCreate(root_, 0, GM_WEAPON_BAR_CHILD_ID, GmWeaponBarProc, 0, nullptr);
        return bar;
    }
    FrameId Slot(uint32_t set) const { return FrameGetChild(bar, GM_WEAPON_SLOT_CHILD + set); }
    GmWeaponBarState State() const {
        GmWeaponBarState s{};
        EXPECT_TRUE(GmWeaponBarGet(bar, &s));
        return s;
    }
    GmWeaponSlotState SlotState(uint32_t set) const {
        GmWeaponSlotState s{};
        EXPECT_TRUE(GmWeaponSlotGet(Slot(set), &s)) << set;
        return s;
    }
    std::vector<uint32_t> Changes() const {
        std::vector<uint32_t> sets;
        for (const auto& w : g_sent)
            if (!w.empty() && w[0] == 56) sets.push_back(w[1]);
        return sets;
    }
    void Confirm(uint32_t set) { ItemCliInvSetActiveWeaponSet(inv, set); }
    static void Advance(float seconds) {
        const FrameTimeRecord t{seconds, seconds};
        FrameDeliverBroadcast(FRAME_MSG_TIME_ADVANCED, reinterpret_cast<uintptr_t>(&t), 0);
    }
};

// One change at a time: a second selection while one is pending is
// ignored; the confirmation makes the set active; a refusal puts the
// slots back on the active set.
TEST_F(GmWeaponBarTest, AChangeWaitsForItsAnswerAndARefusalRestoresTheSlots) {
    Bar();
    g_sent.clear();
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 2, 0);
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 3, 0);
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(State().pending, 2);
    EXPECT_TRUE(SlotState(2).active);
    EXPECT_FALSE(SlotState(0).active);
    Confirm(2);
    EXPECT_EQ(State().active, 2u);
    EXPECT_EQ(State().pending, -1);
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 1, 0);
    EXPECT_TRUE(SlotState(1).active);
    EXPECT_FALSE(SlotState(2).active);
    FrameBroadcast(0x100000E7u, 0, 0);
    EXPECT_EQ(State().pending, -1);
    EXPECT_EQ(State().active, 2u);
    EXPECT_TRUE(SlotState(2).active);
    EXPECT_FALSE(SlotState(1).active);
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{2, 1}));
}

// Pressing the active set's key while carrying a bundle drops the bundle
// and asks for no change; without one it does nothing.
TEST_F(GmWeaponBarTest, TheActiveSetsKeyDropsACarriedBundle) {
    Bar();
    g_sent.clear();
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 0, 0);
    EXPECT_TRUE(g_sent.empty());
    Send(R(111).U(5).U(0).U(71));
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 0, 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 52u);
    EXPECT_TRUE(Changes().empty());
}

// With only sets 1 and 3 shown, cycling forward from 1 goes to 3 and back
// to 1, and backward likewise; a hidden set's key does nothing.
TEST_F(GmWeaponBarTest, CyclingSkipsHiddenSetsBothWays) {
    PrSetFlag(GM_WEAPON_PREF_FIRST + 0, 0);
    PrSetFlag(GM_WEAPON_PREF_FIRST + 2, 0);
    Confirm(1);
    Bar();
    EXPECT_EQ(Slot(0), 0u);
    EXPECT_NE(Slot(1), 0u);
    g_sent.clear();
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 2, 0);
    EXPECT_TRUE(Changes().empty());
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_CYCLE, 1, 0);
    Confirm(3);
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_CYCLE, 1, 0);
    Confirm(1);
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_CYCLE, 0, 0);
    Confirm(3);
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{3, 1, 3}));
    // Alone, the active set is selected again: no change.
    PrSetFlag(GM_WEAPON_PREF_FIRST + 1, 0);
    EXPECT_EQ(Slot(1), 0u);
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_CYCLE, 1, 0);
    EXPECT_EQ(Changes().size(), 3u);
    PrSetFlag(GM_WEAPON_PREF_FIRST + 0, 1);
    EXPECT_NE(Slot(0), 0u);
}

// The active set the server names is its word: one that is no set is
// refused with a log line and changes nothing.
TEST_F(GmWeaponBarTest, AnActiveSetBeyondTheFourIsRefusedWithALogLine) {
    Bar();
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 1, 0);
    const uint32_t words[2] = {5, 4};
    FrameBroadcast(0x100000E6u, reinterpret_cast<uintptr_t>(words), 0);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), "GmWeaponBar: the server made weapon set 4 active, which is no set (0..3); refused");
    EXPECT_EQ(State().pending, 1);
    EXPECT_EQ(State().active, 0u);
}

// The chosen slot grows from 0.75 to 1 at 2 a second, the old one shrinks;
// each stops ticking at its target. The hit square follows the scale.
TEST_F(GmWeaponBarTest, SlotsGrowAndShrinkAndHitWithinTheirScaledSquare) {
    Bar();
    FrameSetRect(bar, {0, 0}, {400, 100});
    FrameSendMessage(bar, GM_WEAPON_BAR_MSG_SELECT, 1, 0);
    EXPECT_FLOAT_EQ(SlotState(0).scale, 1.0f);
    EXPECT_FLOAT_EQ(SlotState(1).scale, 0.75f);
    Advance(0.0625f);
    EXPECT_FLOAT_EQ(SlotState(0).scale, 0.875f);
    EXPECT_FLOAT_EQ(SlotState(1).scale, 0.875f);
    Advance(1.0f);
    EXPECT_FLOAT_EQ(SlotState(0).scale, 0.75f);
    EXPECT_FLOAT_EQ(SlotState(1).scale, 1.0f);
    EXPECT_FALSE(SlotState(0).animating);
    EXPECT_FALSE(SlotState(1).animating);
    // A slot of 52 units (size factor 1): at 0.75 the square is 39 wide,
    // 6.5 in from each side.
    const FrameId slot = Slot(0);
    FrameSetRect(slot, {0, 0}, {52, 52});
    FrameUpdateLayout(bar);
    const struct {
        float x, y;
        bool  inside;
    } points[] = {{6.5f, 20, false}, {6.6f, 20, true},  {45.4f, 20, true}, {45.5f, 20, false},
                  {26, 6.6f, true},  {26, 45.6f, false}, {3, 3, false}};
    for (const auto& p : points) {
        uint32_t result = 7;
        FrameHitRecord h{p.x, p.y, 52, 52, &result};
        FrameDispatch(slot, FRAME_MSG_HIT_CLIENT, reinterpret_cast<uintptr_t>(&h), 0);
        EXPECT_EQ(result != 0, p.inside) << p.x << "," << p.y;
    }
}

TEST_F(GmWeaponBarTest, ASlotShowsTheKeyBoundToItsSet) {
    uint32_t table[FRAME_KEY_COUNT] = {};
    table[50] = 130;  // key "2" selects set 1
    FrameSetKeyTable(FRAME_KEY_COUNT, table);
    Bar();
    EXPECT_EQ(SlotState(1).glyph, 1u);
    EXPECT_EQ(SlotState(0).glyph, 24u);
    table[50] = 0;
    table[33] = 129;  // F2 selects set 0
    FrameSetKeyTable(FRAME_KEY_COUNT, table);
    FrameDeliverBroadcast(FRAME_MSG_KEY_TABLE, 0, 0);
    EXPECT_EQ(SlotState(0).glyph, 11u);
    EXPECT_EQ(SlotState(1).glyph, 24u);
}

// A weapon may be dropped on a slot: on an inactive one it selects that
// set and, the slot being active at once, asks to equip the weapon; other
// items are refused.
TEST_F(GmWeaponBarTest, AWeaponDroppedOnAnInactiveSlotSelectsItsSetAndAsksToEquipIt) {
    bool existed = false;
    ItemCliItemSetName(ItemCliItemSetInfo(21, 0, 1, 0, 0, 0, 0, 0, 0, &existed), 0, 1, u"sword", {});  // a weapon
    ItemCliItemSetName(ItemCliItemSetInfo(22, 0, 8, 0, 0, 0, 0, 0, 0, &existed), 0, 1, u"bag", {});    // not equippable
    ItemCliItemSetInfo(23, 0, 1, 0, 0, 0, 0, 0, 0, &existed);  // known, not yet whole
    Bar();
    const FrameId listener = FrameCreate(root_, 0, 77, Listen, 0, nullptr);
    FrameRegisterBroadcast(listener, 0x1000019Cu);
    g_sent.clear();
    g_notes.clear();
    std::vector<uint32_t> equip;
    DeepGuard deep([&](uint32_t code, uintptr_t w) {
        if (code == 0x19C && w) equip.assign(reinterpret_cast<const uint32_t*>(w), reinterpret_cast<const uint32_t*>(w) + 2);
    });
    for (uint32_t item : {22u, 23u, 99u, 21u}) {
        int32_t         answer = 0;
        FrameDragRecord d{0, 0, 5, &item, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(Slot(2), FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        EXPECT_EQ(answer, item == 21 ? 6 : 0) << item;
        FrameDispatch(Slot(2), FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    }
    EXPECT_EQ(Changes(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(equip, (std::vector<uint32_t>{21, 5}));
}

TEST(GmWeaponBarData, TheBarsTextAndArtAreInTheGameData) {
    EXPECT_TRUE(GameDataTexts().count(GM_WEAPON_BAR_TITLE));
    const auto images = GameDataImageIds();
    for (uint32_t id : {uint32_t(GM_WEAPON_SLOT_FILE), uint32_t(GM_WEAPON_GLYPH_FILE)}) EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
