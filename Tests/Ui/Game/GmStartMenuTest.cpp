// The start menu: which slots are listed and usable by the mission state,
// the key lookup over slots that share an action, the list the bar opens
// (order, separators, where it opens), choosing by click and by press-drag-
// release with its 4-unit threshold, a disabled slot leaving the list open,
// and the free-standing icons: placed, kept in their preference, restored
// by the next view, moved, removed by a drop on the bar and no longer
// restored, their click carrying out the slot's command.
#include <gtest/gtest.h>

#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Tests/Ui/Game/ContentShown.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/GmStartMenu.h"
#include "Ui/Game/GmStartMenuBase.h"
#include "Ui/Game/GmStartMenuIcon.h"
#include "Ui/Game/GmWindow.h"

using namespace gmwindowtest;
using namespace frtest;

namespace {

// Mission state of a case: instance type, observing, in a party.
struct World {
    uint32_t type;
    bool     observing, party;
};
void Apply(const World& w) {
    MsCliTestSetInstanceType(w.type);
    MsCliPlaceholderSetObserving(w.observing ? 1 : 0);
    PyCliTestSetParty(w.party ? 7 : 0, {}, 0);
}
void ResetWorld() {
    MsCliPlaceholderSetObserving(0);
    GameInputPlaceholderReset();
    PyCliReset();
    MsCliTestSetInstanceType(0);
}

TEST(GmStartMenuSlots, ShownAndUsableFollowTheMissionState) {
    struct Case {
        World    world;
        uint32_t slot;
        bool     shown, usable;
    };
    const Case cases[] = {
        {{0, true, false}, 11, true, true},     // observing: the leave question is listed
        {{0, true, false}, 10, false, false},   // and the observer selection is not
        {{0, false, false}, 10, true, true},    // in an outpost it is
        {{1, false, false}, 10, true, false},   // listed but disabled outside an outpost
        {{1, false, false}, 13, true, true},    // explorable: the party command
        {{1, false, false}, 14, false, false},  // and no party search
        {{0, false, false}, 14, true, false},   // outpost: party search needs a party
        {{0, false, true}, 14, true, true},
        {{0, false, false}, 13, false, false},
        {{0, true, false}, 7, true, false},     // the inventory while observing
        {{0, false, false}, 16, true, false},   // the score chart without scores
    };
    for (const Case& c : cases) {
        Apply(c.world);
        EXPECT_EQ(GmStartMenuIsSlotShown(c.slot), c.shown ? 1u : 0u) << "slot " << c.slot << " type " << c.world.type;
        EXPECT_EQ(GmStartMenuIsSlotUsable(c.slot), c.usable ? 1u : 0u) << "slot " << c.slot << " type " << c.world.type;
    }
    // Slot 2's name on chapter-5 maps.
    EXPECT_EQ(GmStartMenuSlotTextId(2), 35893u);
    MsCliPlaceholderSetChapter5Map(1);
    EXPECT_EQ(GmStartMenuSlotTextId(2), 78943u);
    ResetWorld();
}

TEST(GmStartMenuSlots, ActionsSharedBySlotsAreFoundInOrder) {
    uint32_t n = 0;
    EXPECT_EQ(GmStartMenuFindSlotByAction(194, &n), 10u);
    EXPECT_EQ(GmStartMenuFindSlotByAction(194, &n), 11u);
    EXPECT_EQ(GmStartMenuFindSlotByAction(194, &n), GM_START_MENU_NO_SLOT);
    EXPECT_EQ(n, 2u);
    n = 0;
    EXPECT_EQ(GmStartMenuFindSlotByAction(303, &n), GM_START_MENU_NO_SLOT);
    EXPECT_EQ(n, 0u);
}

TEST(GmStartMenuSlotsDeath, SlotsPastTheTableAreCallerErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GmStartMenuIsSlotShown(17), "");
    EXPECT_DEATH(GmStartMenuSlotPref(17), "");
}

TEST(GmStartMenuSlots, EveryTextAndPictureIsInTheGameData) {
    std::map<uint32_t, std::string> texts = GameDataTexts();
    std::set<uint32_t> images = GameDataImageIds();
    for (uint32_t slot = 0; slot < GM_START_MENU_SLOTS; ++slot)
        EXPECT_FALSE(texts[GmStartMenuSlotTextId(slot)].empty()) << "slot " << slot;
    for (uint32_t id : {749u, 842u, 78943u}) EXPECT_FALSE(texts[id].empty()) << id;
    for (uint32_t id : {143778u, 143780u, 143781u, 8957u, 89820u, 9075u, 134684u})
        EXPECT_TRUE(images.count(id)) << id;
}

class GmStartMenu : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ResetWorld();
        ResetKeys();
        PlaceBar();
    }
    // Where the view's form puts the bar: the bottom left.
    // The test's data has no form for the view: the HUD panes that the form
    // would size fill the view and would take every click.
    void PlaceBar() {
        const FrameRect all = FrameGetOuterRect(view);
        std::vector<FrameId> filling;
        for (FrameId c = FrameEnumChild(view, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(view, FRAME_REL_NEXT, c)) {
            const FrameRect r = FrameGetOuterRect(c);
            const uint32_t id = FrameGetChildId(c);
            if (id == GM_START_MENU_BAR_CHILD ||
                (id >= GM_START_MENU_ICON_CHILD_FIRST && id < GM_START_MENU_ICON_CHILD_FIRST + GM_START_MENU_SLOTS))
                continue;
            if (r.left <= all.left && r.right >= all.right && r.bottom <= all.bottom && r.top >= all.top)
                filling.push_back(c);
        }
        for (FrameId c : filling) FrameDestroy(c);
        if (const FrameId bar = Bar()) FrameSetRect(bar, {8, 8}, {120, 32});
        Settle();
    }
    void TearDown() override {
        ResetWorld();
        WindowTest::TearDown();
    }
    FrameId Bar() const { return FrameGetChild(view, GM_START_MENU_BAR_CHILD); }
    static FramePoint Centre(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
    }
    void Settle() {
        TextStub::CompleteAll();
        Tick();
        Tick();
    }
    void PressBar() {
        const FramePoint c = Centre(Bar());
        Move(c.x, c.y);
        Down(0, c.x, c.y, 1);
        Settle();
    }
    std::vector<uint32_t> Listed(FrameId list) const {
        std::vector<uint32_t> ids;
        for (FrameId c = FrameEnumChild(list, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(list, FRAME_REL_NEXT, c))
            ids.push_back(FrameGetChildId(c));
        return ids;
    }
    bool Open(uint32_t kind) const { return FrameGetChild(view, GmWindowChildId(kind)) != 0; }
};

TEST_F(GmStartMenu, TheListShowsTheShownSlotsInItsOrderAndOpensTowardsTheScreensMiddle) {
    Settle();
    ASSERT_NE(Bar(), 0u);
    PressBar();
    Up(0, Centre(Bar()).x, Centre(Bar()).y, 0);
    Tick();
    const FrameId list = GmStartMenuGetList(Bar());
    ASSERT_NE(list, 0u);
    // Outpost, not observing: no 11 (observing), 13 (explorable); separators -16, -17, -18.
    const uint32_t s = uint32_t(-16);
    EXPECT_EQ(Listed(list), (std::vector<uint32_t>{3, 12, 6, s, 16, 14, 5, 4, s - 1, 10, 9, 8, s - 2, 15, 2, 0, 7, 1}));
    // The bar stands at the bottom left (the form): the list opens above it, left-aligned.
    const FrameRect bar = FrameGetOuterRect(Bar()), l = FrameGetOuterRect(list);
    EXPECT_GT(l.top, bar.top);
    EXPECT_NEAR(l.bottom, bar.top - 15, 1.0f);
    EXPECT_NEAR(l.left, bar.left, 1.0f);
    EXPECT_GE(l.right - l.left, 180.0f);
    // A bar in the right half of the screen opens it right-aligned.
    PressBar();  // closes
    Up(0, Centre(Bar()).x, Centre(Bar()).y, 0);
    EXPECT_EQ(GmStartMenuGetList(Bar()), 0u);
    FrameSetPlacement(Bar(), FramePlacement{FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_BOTTOM, 8, 8, 92, 29});
    Settle();
    EXPECT_FALSE(GmStartMenuBarIsLeft(Bar()));
    PressBar();
    Up(0, Centre(Bar()).x, Centre(Bar()).y, 0);
    Settle();
    const FrameRect r = FrameGetOuterRect(GmStartMenuGetList(Bar())), b2 = FrameGetOuterRect(Bar());
    EXPECT_NEAR(r.right, b2.right, 1.0f);
}

// The list's backing is shown whether or not the list has the keyboard
// focus: it was drawn on the caret layer, which the frame system shows only
// for the focused frame's blinking caret, so that the list lay bare over
// the windows under it (the chat window showed between its entries).
TEST_F(GmStartMenu, TheOpenListShowsItsBackingWithoutTheFocus) {
    Settle();
    PressBar();
    Up(0, Centre(Bar()).x, Centre(Bar()).y, 0);
    Settle();
    const FrameId list = GmStartMenuGetList(Bar());
    ASSERT_NE(list, 0u);
    ASSERT_FALSE(FrameHasFocus(list));
    const gmcontent::Shown shown = gmcontent::ContentShown(list);
    EXPECT_TRUE(shown.hidden.empty()) << "hidden models on content layer " << shown.hidden[0];
    EXPECT_GE(shown.models, 1u) << "the list has no backing";
}

TEST_F(GmStartMenu, APressDragAndReleaseOverAnEntryChoosesItAndAShortMoveDoesNot) {
    Settle();
    PressBar();
    FrameId list = GmStartMenuGetList(Bar());
    ASSERT_NE(list, 0u);
    Settle();
    const FramePoint inv = Centre(FrameGetChild(list, 7));  // Inventory's entry
    const FramePoint bar = Centre(Bar());
    // A move of less than 4 units and a release leave the list open.
    Move(bar.x + 2, bar.y + 1, 1);
    Up(0, bar.x + 2, bar.y + 1, 0);
    Tick();
    EXPECT_EQ(GmStartMenuGetList(Bar()), list);
    EXPECT_FALSE(Open(GM_WINDOW_INVENTORY));
    // Pressed again it closes; pressed once more it opens and a drag onto
    // the entry highlights it, the release chooses it.
    PressBar();
    Up(0, bar.x, bar.y, 0);
    PressBar();
    list = GmStartMenuGetList(Bar());
    ASSERT_NE(list, 0u);
    Settle();
    Move(inv.x, inv.y, 1);
    Tick();
    EXPECT_EQ(GmStartMenuGetHighlight(list), 7u);
    Up(0, inv.x, inv.y, 0);
    Settle();
    EXPECT_TRUE(Open(GM_WINDOW_INVENTORY));
    EXPECT_EQ(GmStartMenuGetList(Bar()), 0u);
    EXPECT_FALSE(FrameIsValid(list));
}

TEST_F(GmStartMenu, AClickOnADisabledEntryKeepsTheListAndAnEnabledOneRunsItsCommand) {
    MsCliTestSetInstanceType(1);  // ObserveSelect's slot is listed but disabled here
    FrameDestroy(view);
    view = NewView();
    PlaceBar();
    GmStartMenuToggle(Bar());
    const FrameId list = GmStartMenuGetList(Bar());
    ASSERT_NE(list, 0u);
    Settle();
    const FramePoint observe = Centre(FrameGetChild(list, 10));
    Move(observe.x, observe.y);
    Down(0, observe.x, observe.y, 1);
    Up(0, observe.x, observe.y, 0);
    Settle();
    EXPECT_EQ(GmStartMenuGetList(Bar()), list);
    EXPECT_FALSE(Open(GM_WINDOW_OBSERVE_SELECT));
    const FramePoint quest = Centre(FrameGetChild(list, 15));
    Move(quest.x, quest.y);
    Down(0, quest.x, quest.y, 1);
    Up(0, quest.x, quest.y, 0);
    Settle();
    EXPECT_TRUE(Open(GM_WINDOW_QUEST));
    EXPECT_EQ(GmStartMenuGetList(Bar()), 0u);
}

TEST_F(GmStartMenu, PlacedIconsAreKeptMovedAndRemovedThroughTheirPreferences) {
    Settle();
    const uint32_t slot = 15, child = GM_START_MENU_ICON_CHILD_FIRST + slot;
    // A fresh installation has no icons standing.
    EXPECT_EQ(GmStartMenuIsIconPlaced(slot), 0u);
    EXPECT_EQ(FrameGetChild(view, child), 0u);
    // Near the top right corner: anchored to the right and the top.
    const FrameSize screen = GmViewGetSize().width ? FrameSize{GmViewGetSize().width, GmViewGetSize().height}
                                                    : FrameSize{1024, 768};
    FrameId icon = GmStartMenuPlaceIcon(slot, view, child, {screen.width - 40, screen.height - 10});
    ASSERT_NE(icon, 0u);
    Settle();
    PrWindowRecord r;
    PrGetWindow(GmStartMenuSlotPref(slot), &r);
    EXPECT_EQ(r.flags, GM_START_MENU_PREF_STORED | 0x10u | 0x20u);
    EXPECT_EQ(GmStartMenuIsIconPlaced(slot), 1u);
    const FrameRect placed = FrameGetOuterRect(icon);
    EXPECT_NEAR(placed.right - placed.left, 24, 0.5f);
    EXPECT_EQ(GmStartMenuIconSheetRefs(), 1u);
    // The next view restores it at the same place; its click opens the quest log.
    FrameDestroy(view);
    EXPECT_EQ(GmStartMenuIconSheetRefs(), 0u);
    view = NewView();
    PlaceBar();
    icon = FrameGetChild(view, child);
    ASSERT_NE(icon, 0u);
    const FrameRect again = FrameGetOuterRect(icon);
    EXPECT_NEAR(again.left, placed.left, 0.5f);
    EXPECT_NEAR(again.top, placed.top, 0.5f);
    const FramePoint c = Centre(icon);
    Move(c.x, c.y);
    Down(0, c.x, c.y, 1);
    Up(0, c.x, c.y, 0);
    Settle();
    EXPECT_TRUE(Open(GM_WINDOW_QUEST));
    // Dragged by less than 8 units nothing moves; dragged onto the bar it is removed.
    Move(c.x, c.y);
    Down(0, c.x, c.y, 1);
    Move(c.x + 5, c.y, 1);
    Tick();
    EXPECT_FALSE(FrameIsDragging());
    const FramePoint bar = Centre(Bar());
    Move(bar.x, bar.y, 1);
    Tick();
    EXPECT_TRUE(FrameIsDragging());
    Move(bar.x + 1, bar.y, 1);
    Tick();
    Up(0, bar.x + 1, bar.y, 0);
    Settle();
    EXPECT_EQ(FrameGetChild(view, child), 0u);
    PrGetWindow(GmStartMenuSlotPref(slot), &r);
    EXPECT_EQ(r.flags, 3u);
    FrameDestroy(view);
    view = NewView();
    PlaceBar();
    EXPECT_EQ(FrameGetChild(view, child), 0u);
}

TEST_F(GmStartMenu, AnEntryDraggedOntoTheViewBecomesAnIconWhereItWasDropped) {
    Settle();
    GmStartMenuToggle(Bar());
    const FrameId list = GmStartMenuGetList(Bar());
    ASSERT_NE(list, 0u);
    Settle();
    const FramePoint e = Centre(FrameGetChild(list, 9));  // the map window's entry
    Move(e.x, e.y);
    Down(0, e.x, e.y, 1);
    Move(e.x + 2, e.y + 2, 1);
    Tick();
    EXPECT_FALSE(FrameIsDragging());  // under 4 units
    const FramePoint to{500, 400};
    Move(to.x, to.y, 1);
    Tick();
    EXPECT_TRUE(FrameIsDragging());
    Move(to.x + 1, to.y, 1);
    Tick();
    Up(0, to.x + 1, to.y, 0);
    Settle();
    const FrameId icon = FrameGetChild(view, GM_START_MENU_ICON_CHILD_FIRST + 9);
    ASSERT_NE(icon, 0u);
    const FramePoint c = Centre(icon);
    EXPECT_NEAR(c.x, to.x + 1, 1.0f);
    EXPECT_NEAR(c.y, to.y, 1.0f);
    EXPECT_EQ(GmStartMenuGetList(Bar()), 0u);
    EXPECT_EQ(GmStartMenuIsIconPlaced(9), 1u);
}

}  // namespace
