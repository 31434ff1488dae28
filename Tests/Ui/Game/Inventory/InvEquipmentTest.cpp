// The equipment pane and the costume visibility selectors: what each slot
// shows for the own character and for a hero, the equip requests a drop on
// a slot makes (and the one it must not), the slots following the item
// client, the buttons' codes up to the Inventory window's parent, the
// visibility modes and the requests a choice sends, and the pane's texts,
// images and form in the game data.
#include <fstream>
#include <sstream>

#include "Client/State/CharCliHero.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Game/GmAgentDoll.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvEquipVisibility.h"
#include "Ui/Game/Inventory/InvEquipment.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/Inventory.h"

namespace {

TEST(InvEquipSlots, CellsAndFlagsBySlotItemStateAndHero) {
    // An item gives the filled cell whatever the slot, while an empty slot has a cell of its own.
    // With an item and state 0 the slot is dimmed; an empty slot with state 0 is not. A hero's
    // slots are fixed even when empty, except the two hands: item 9 in the secondary hand is
    // dimmed for the own character with state 0 and carries just the tip flag for a hero with
    // state 1.
    const struct {
        uint32_t slot, item, state;
        bool     hero;
        uint32_t cell, flags;
    } cases[] = {
        {EQUIP_SLOT_PRIMARY_HAND, 0, 0, false, 6, INV_SLOT_TIP_ALTERNATE},
        {EQUIP_SLOT_SECONDARY_HAND, 9, 0, false, INV_EQUIP_CELL_FILLED, INV_SLOT_TIP_ALTERNATE | INV_SLOT_DIMMED},
        {EQUIP_SLOT_SECONDARY_HAND, 9, 1, true, INV_EQUIP_CELL_FILLED, INV_SLOT_TIP_ALTERNATE},  // weapons stay free
        {EQUIP_SLOT_CHEST, 0, 0, false, 1, 0},
        {EQUIP_SLOT_CHEST, 9, 1, true, INV_EQUIP_CELL_FILLED, INV_SLOT_FIXED},
        {EQUIP_SLOT_LEGS, 0, 0, true, 3, INV_SLOT_FIXED},
        {EQUIP_SLOT_HELM, 0, 0, false, 0, 0},
        {EQUIP_SLOT_BOOTS, 0, 0, false, 5, 0},
        {EQUIP_SLOT_GLOVES, 0, 0, false, 2, 0},
        {EQUIP_SLOT_COSTUME1, 0, 0, false, 14, 0},
        {EQUIP_SLOT_COSTUME2, 0, 0, true, 9, INV_SLOT_FIXED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InvEquipSlotCell(c.slot, c.item), c.cell) << c.slot;
        const uint32_t flags = InvEquipSlotFlags(c.slot, c.item, c.state, c.hero);
        EXPECT_EQ(flags, c.flags) << c.slot << " item " << c.item << " hero " << c.hero;
        EXPECT_EQ(flags & INV_SLOT_ACCEPT_ITEMS, 0u) << "an equipment slot takes only what it can equip";
    }
}

TEST(InvVisModes, TheFirstMatchingOptionOrNone) {
    // Each part owns two bits of the word: 0x3, 0xC, 0x30 and 0xC0 for parts 0 to 3. Part 1 with
    // word 0x4 keeps 0x4 and gives mode 2; part 2 with 0xCF keeps nothing and gives mode 3. The
    // numbering differs by part: both bits set is mode 0 for parts 0 and 1 but mode 1 for parts 2
    // and 3, and no bits is mode 6 for part 0 but 3 for the rest.
    const struct {
        uint32_t part, word, mode;
    } cases[] = {
        {0, 0xFF, 0}, {0, 0x1, 2}, {0, 0x2, 5}, {0, 0x0, 6}, {0, 0xFC, 6},  // other parts' bits do not count
        {1, 0xC, 0},  {1, 0x4, 2}, {1, 0x8, 4}, {1, 0x0, 3},
        {2, 0x30, 1}, {2, 0x10, 2}, {2, 0x20, 4}, {2, 0xCF, 3},
        {3, 0xC0, 1}, {3, 0x40, 2}, {3, 0x80, 4}, {3, 0x3F, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(InvVisCurrentMode(c.part, c.word), c.mode) << c.part << " " << c.word;
    EXPECT_EQ(InvVisModeText(INV_VIS_MODE_NONE), 100298u);
    EXPECT_EQ(InvVisModeIcon(INV_VIS_MODE_NONE), INV_VIS_ICON_NONE);
    // Indexed by mode. Modes that stand for the same bits in different parts share an icon: 0 and
    // 1 for both bits, 3 and 6 for none, 4 and 5 for the upper bit alone.
    const uint32_t icons[8] = {0, 0, 1, 3, 2, 2, 3, INV_VIS_ICON_NONE};
    for (uint32_t m = 0; m < 8; ++m) EXPECT_EQ(InvVisModeIcon(m), icons[m]) << m;
}

// Broadcasts of equip requests the pane sends for the game view.
std::vector<std::vector<uint32_t>> g_equips;
// Copies the two words, item and agent, because the pointer belongs to the sender. A broadcast
// without a pointer is passed on and not read.
uint32_t EquipListenerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == INV_NOTIFY_EQUIP && w) {
        const auto* p = reinterpret_cast<const uint32_t*>(w);
        g_equips.push_back({p[0], p[1]});
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// Sets up the own character, agent 5, beside a hero with agent 40 and inventory 41, each with its
// own equipment bag, so that an item id tells whose equipment a pane shows. Agent and inventory
// ids differ on purpose of the checks: mixing them up fails a test. Requests are caught in
// g_equips by a listener frame and in g_sent, and both are cleared in SetUp because they outlive a
// test.
class InvEquipmentTest : public InvFixture {
protected:
    static constexpr uint32_t kHero = 40, kHeroInventory = 41;
    ItemCliInventory* heroInv = nullptr;
    FrameId           listener = 0;
    void SetUp() override {
        InvFixture::SetUp();
        CharCliGet()->heroes->active.push_back(CharCliHeroRecord{3, kHero, kHeroInventory, 0, 0, 0, 0, 0, 0});
        heroInv = ItemCliInvCreate(kHeroInventory, 1);
        Equipment(inv, 102);
        Equipment(heroInv, 202);
        listener = FrameCreate(root_, 0, 41, EquipListenerProc, 0, nullptr);
        // Creating the listener is not enough: it has to be registered for this code before a pane
        // broadcasts a request.
        FrameRegisterBroadcast(listener, INV_NOTIFY_EQUIP);
        g_equips.clear();
        g_sent.clear();
    }
    void TearDown() override {
        FrameDestroy(listener);
        // One test has already removed this inventory itself, so this call also runs for an id
        // that no longer exists.
        ItemCliInvRemove(kHeroInventory);
        CharCliGet()->heroes->active.clear();
        InvFixture::TearDown();
    }
    // Gives an inventory a nine-slot equipment bag. This has to come before Equipped(), which puts
    // items into on->equipment. A null result from adding the bag means success.
    static void Equipment(ItemCliInventory* to, uint32_t bagId) {
        ItemClient::CBag* e = ItemCliBagNew();
        ItemCliBagInit(e, 2, 0, bagId, 9, nullptr);
        ASSERT_EQ(ItemCliInvAddBag(to, e), nullptr);
    }
    // Creates the item, names it and places it in the equipment bag, in that order, whether or not
    // a pane is open; an open pane has to notice the placement by itself.
    static ItemClient::CItem* Equipped(ItemCliInventory* on, uint32_t item, uint32_t slot) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 2, 0, 0, 1, 0, 0, 0, &existed);
        ItemCliItemSetName(it, 0, 1, u"Gear", {});
        EXPECT_EQ(ItemCliInvPutItem(on, it, on->equipment, slot), nullptr);
        return it;
    }
    // The pane is created without an agent and is told by message whom to show, which is also how
    // a test switches an open pane to somebody else.
    FrameId Pane(uint32_t agent) {
        const FrameId p = FrameCreate(owner, 0, INVENTORY_CHILD_EQUIPMENT, InvEquipmentProc, 0, nullptr);
        FrameSendMessage(p, INV_EQUIP_MSG_AGENT, agent, 0);
        return p;
    }
    // The check is an EXPECT because a function that returns a value cannot use ASSERT; if the
    // slot is missing, the caller gets an all-zero state.
    static InvSlotState Slot(FrameId pane, uint32_t s) {
        InvSlotState st{};
        EXPECT_TRUE(InvSlotGet(FrameGetChild(pane, INV_EQUIP_CHILD_SLOT_FIRST + s), &st)) << s;
        return st;
    }
    static bool Enabled(FrameId pane, uint32_t child) { return FrameIsEnabled(FrameGetChild(pane, child)); }
};

TEST_F(InvEquipmentTest, AHeroGreysTheOwnControlsAndFixesItsArmourUntilTheOwnCharacterReturns) {
    Equipped(inv, 301, EQUIP_SLOT_CHEST);
    Equipped(heroInv, 401, EQUIP_SLOT_CHEST);
    Equipped(heroInv, 402, EQUIP_SLOT_PRIMARY_HAND);
    const FrameId pane = Pane(5);
    // Controls that concern the own character only. The two costume slots belong here as well,
    // while the armour slots stay enabled for a hero and are merely fixed.
    const uint32_t ownOnly[] = {INV_EQUIP_CHILD_SETS, INV_EQUIP_CHILD_GOLD, INV_EQUIP_CHILD_CAPE, 18, 19, 20,
                                INV_EQUIP_CHILD_SLOT_FIRST + EQUIP_SLOT_COSTUME1,
                                INV_EQUIP_CHILD_SLOT_FIRST + EQUIP_SLOT_COSTUME2};
    for (uint32_t c : ownOnly) EXPECT_TRUE(Enabled(pane, c)) << c;
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_CHEST).item, 301u);
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_CHEST).flags & INV_SLOT_FIXED, 0u);

    // The same pane is switched without being remade, so its slots, its doll and its controls all
    // have to follow this one message.
    FrameSendMessage(pane, INV_EQUIP_MSG_AGENT, kHero, 0);
    for (uint32_t c : ownOnly) EXPECT_FALSE(Enabled(pane, c)) << c;
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_CHEST).item, 401u);
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_CHEST).cellKind, INV_EQUIP_CELL_FILLED);
    EXPECT_NE(Slot(pane, EQUIP_SLOT_CHEST).flags & INV_SLOT_FIXED, 0u);
    EXPECT_NE(Slot(pane, EQUIP_SLOT_HELM).flags & INV_SLOT_FIXED, 0u) << "an empty armour slot of a hero too";
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_PRIMARY_HAND).flags & INV_SLOT_FIXED, 0u) << "a hero's weapons can be changed";
    GmAgentDollView doll{};
    ASSERT_TRUE(GmAgentDollGetView(FrameGetChild(pane, INV_EQUIP_CHILD_DOLL), &doll));
    EXPECT_EQ(doll.agent, kHero);
    InvEquipmentView v{};
    ASSERT_TRUE(InvEquipmentGetView(pane, &v));
    // The view reports the inventory id 41 and not the agent id 40, so the pane has resolved the
    // hero to its inventory.
    EXPECT_EQ(v.equipment, kHeroInventory);

    // Going back has to undo each effect of the hero: the controls, the chest item, and the fixed
    // flag on a slot that is empty for both.
    FrameSendMessage(pane, INV_EQUIP_MSG_AGENT, 5, 0);
    for (uint32_t c : ownOnly) EXPECT_TRUE(Enabled(pane, c)) << c;
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_CHEST).item, 301u);
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_HELM).flags & INV_SLOT_FIXED, 0u);
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_HELM).cellKind, 0u);
}

TEST_F(InvEquipmentTest, ADropOnASlotEquipsTheShownAgentUnlessTheItemIsAlreadyThere) {
    Equipped(heroInv, 401, EQUIP_SLOT_HELM);
    Item(21, 2, 1);
    const FrameId pane = Pane(kHero);
    const FrameId helm = FrameGetChild(pane, INV_EQUIP_CHILD_SLOT_FIRST + EQUIP_SLOT_HELM);
    // Item 401 already lies in this slot, so equipping it again would be a pointless request.
    FrameNotifyParent(helm, INV_SLOT_NOTIFY_EQUIP, 401, 0);
    EXPECT_TRUE(g_equips.empty()) << "the item already shown in the slot";
    FrameNotifyParent(helm, INV_SLOT_NOTIFY_EQUIP, 21, 0);
    // The request names the hero that the pane shows, 40, and not the own character, 5.
    EXPECT_EQ(g_equips, (std::vector<std::vector<uint32_t>>{{21, kHero}}));
    // The bag panes ask whom to equip before they equip.
    uint32_t asked = 5;
    // asked starts as the own agent 5, so the 40 can only have been written by the pane.
    FrameBroadcast(INV_NOTIFY_EQUIP_AGENT, reinterpret_cast<uintptr_t>(&asked), 0);
    EXPECT_EQ(asked, kHero);
}

TEST_F(InvEquipmentTest, SlotsFollowTheItemClientAndDimAnItemNotInEffect) {
    const FrameId pane = Pane(5);
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_SECONDARY_HAND).item, 0u);
    ItemClient::CItem* shield = Equipped(inv, 302, EQUIP_SLOT_SECONDARY_HAND);
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_SECONDARY_HAND).item, 302u) << "placed after the pane was made";
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_SECONDARY_HAND).flags & INV_SLOT_DIMMED, 0u);
    // Beside a two-handed weapon the off-hand item is not in effect.
    shield->clientFlags &= ~ITEMCLI_CF_PLACED;
    // Changing the flag by hand tells nobody; this notice is what makes the pane read the item
    // again.
    ItemCliItemNotifyChanged(shield);
    EXPECT_NE(Slot(pane, EQUIP_SLOT_SECONDARY_HAND).flags & INV_SLOT_DIMMED, 0u);
    // A hero that left takes its inventory with it; showing it is empty.
    FrameSendMessage(pane, INV_EQUIP_MSG_AGENT, kHero, 0);
    ItemCliInvRemove(kHeroInventory);
    // The notice names the own shield, not an item of the hero, but it makes the pane refresh. The
    // pane has to look the hero's inventory up again at this point, because a pointer kept from
    // before would refer to a removed one.
    FrameBroadcast(ITEMCLI_NOTE_ITEM_CHANGED, reinterpret_cast<uintptr_t>(&shield->id), 0);
    EXPECT_EQ(Slot(pane, EQUIP_SLOT_SECONDARY_HAND).item, 0u);
}

TEST_F(InvEquipmentTest, TheSetButtonReachesTheInventoryWindowsParentAsTheSetWindowToggle) {
    // The fixture does not load the preferences, so this test does it before creating the full
    // Inventory window and resets them after the window is gone.
    PrResetForTest();
    PrLoad();
    const FrameId w = FrameCreate(owner, 0, 35, InventoryProc, 0, nullptr);
    const FrameId pane = FrameGetChild(w, INVENTORY_CHILD_EQUIPMENT);
    InvEquipmentView v{};
    ASSERT_TRUE(InvEquipmentGetView(pane, &v)) << "the Inventory window's child 7 is the equipment pane";
    // No agent message was sent here: the Inventory window itself gives its pane the own
    // character.
    EXPECT_EQ(v.agent, 5u);
    g_heard.clear();
    Press(FrameGetChild(pane, INV_EQUIP_CHILD_SETS));
    // The press travels from the button through the pane to the Inventory window, and owner hears
    // it as coming from child 35. g_heard was cleared just before, so nothing from the window's
    // creation is counted.
    EXPECT_EQ(Codes(35), std::vector<uint32_t>{INVENTORY_NOTIFY_TOGGLE_EQUIP_SET});
    EXPECT_FALSE(FrameIsValid(FrameGetChild(pane, INV_EQUIP_CHILD_PVP))) << "only a PvP-only character has it";
    FrameDestroy(w);
    PrResetForTest();
}

TEST_F(InvEquipmentTest, WithoutAGuildHallTheCapeSlotIsEmptyAndItsSelectorOffAfterAGuildRefresh) {
    const FrameId pane = Pane(5);
    InvSlotState cape{};
    ASSERT_TRUE(InvSlotGet(FrameGetChild(pane, INV_EQUIP_CHILD_CAPE), &cape));
    EXPECT_EQ(cape.cellKind, INV_EQUIP_CELL_CAPE_NONE);
    EXPECT_EQ(cape.item, 0u);
    // Showing the own character enables the cape selector; the guild
    // client's next word decides again.
    EXPECT_TRUE(Enabled(pane, INV_EQUIP_CHILD_VIS_FIRST));
    FrameBroadcast(INV_EQUIP_NOTE_GUILD_B, 0, 0);
    EXPECT_FALSE(Enabled(pane, INV_EQUIP_CHILD_VIS_FIRST));
    // The guild's word concerns the cape alone, so the helm selector next to it stays enabled.
    EXPECT_TRUE(Enabled(pane, INV_EQUIP_CHILD_VIS_FIRST + 1));
}

TEST_F(InvEquipmentTest, AVisibilityChoiceSendsThePartsBitsOnlyWhenTheModeChanges) {
    // Set before the pane is made, so that the selectors start from it: the helm's bits are 0xFF &
    // 0xC = 0xC, which is mode 0.
    CharCliGet()->dialogs->equipVisibility = 0xFF;  // everything shown
    const FrameId pane = Pane(5);
    const FrameId helm = FrameGetChild(pane, INV_EQUIP_CHILD_VIS_FIRST + 1);
    EXPECT_EQ(InvVisibilityStatusMode(helm), 0u);
    const FrameId menu = FrameGetChild(helm, 0);
    FrameNotifyParent(menu, UI_DROPMENU_CHOSEN, 0, 0);
    EXPECT_TRUE(g_sent.empty()) << "the mode already current";
    FrameNotifyParent(menu, UI_DROPMENU_CHOSEN, 4, 0);  // helm in combat areas only
    // The request carries a mask and a value. Mode 4 of the helm is 0x8 within the mask 0xC, so
    // the bits of the other parts are not touched.
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{93, 0xC, 0x8}}));
    // The character client's answer moves the selector; another part's
    // change leaves it.
    const uint32_t other[2] = {0x30, 0x8F};
    // The first word is the mask of what changed and the second the new visibility word. The mask
    // 0x30 is costume 1's, and 0x8F & 0x30 = 0 hides it; the helm's bits in 0x8F are still 0xC.
    FrameBroadcast(INV_VIS_NOTE_CHANGED, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_EQ(InvVisibilityStatusMode(helm), 0u);
    const uint32_t changed[2] = {0xC, 0xB8};
    // Now the mask is the helm's, and 0xB8 & 0xC = 0x8 gives mode 4.
    FrameBroadcast(INV_VIS_NOTE_CHANGED, reinterpret_cast<uintptr_t>(changed), 0);
    EXPECT_EQ(InvVisibilityStatusMode(helm), 4u);
    const FrameId costume = FrameGetChild(pane, INV_EQUIP_CHILD_VIS_FIRST + 2);
    // The last word, 0xB8, has both costume bits set and would give mode 1, but its mask did not
    // cover them, so the selector keeps the 3 from the change before.
    EXPECT_EQ(InvVisibilityStatusMode(costume), 3u) << "the first change hid costume 1";
}

TEST(InvEquipmentData, ThePanesTextsImagesAndFormAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {INV_EQUIP_TEXT_SETS, INV_EQUIP_TEXT_SAVE_LOAD_TIP, INV_EQUIP_TEXT_PVP, INV_EQUIP_TEXT_CAPE,
                        INV_EQUIP_TEXT_CAPE_NONE})
        EXPECT_TRUE(texts.count(id)) << id;
    // The mode of no option shows "no text", which the data never holds.
    for (uint32_t m = 0; m < INV_VIS_MODE_NONE; ++m) EXPECT_TRUE(texts.count(InvVisModeText(m))) << "mode " << m;
    EXPECT_EQ(InvVisModeText(INV_VIS_MODE_NONE), uint32_t(TEXT_ID_NONE));
    for (uint32_t p = 0; p < INV_VIS_PART_COUNT; ++p) {
        ASSERT_TRUE(texts.count(InvVisPartTitle(p))) << "part " << p;
        EXPECT_NE(texts.at(InvVisPartTitle(p)).find("%str1%"), std::string::npos) << "the mode goes into the title";
    }
    const auto images = GameDataImageIds();
    for (uint32_t id : {INV_EQUIP_FILE_OWN, INV_EQUIP_FILE_HERO, INV_VIS_FILE_ICONS, INV_VIS_FILE_TWO_CELLS,
                        INV_VIS_FILE_ONE_CELL})
        EXPECT_TRUE(images.count(id)) << id;
    std::ifstream forms(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    all << forms.rdbuf();
    const std::string f = all.str();
    const size_t at = f.find("\"Inventory-Equipment\"");
    ASSERT_NE(at, std::string::npos);
    // Cuts this one form out of the file, so that a name found in another form does not count. The
    // end is recognised by the file's exact indentation; if it is not found, the piece runs to the
    // end of the file.
    const std::string form = f.substr(at, f.find("]\n    }", at) - at);
    for (uint32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
        std::string name;
        // Narrowing each char16_t to a char is enough only while the slot names are plain ASCII.
        for (const char16_t* c = InvEquipSlotName(s); *c; ++c) name += char(*c);
        EXPECT_NE(form.find("\"" + name + "\""), std::string::npos) << name;
    }
    for (const char* n : {"Background", "ConfigEquipSets", "Doll", "Gold", "Cape", "VisCape", "VisHelm", "VisCostume1",
                          "VisCostume2", "SaveLoad", "PvpItem"})
        EXPECT_NE(form.find(std::string("\"") + n + "\""), std::string::npos) << n;
}

}  // namespace
