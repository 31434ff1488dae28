// The window registry on a started frame system with a stand-in view: the
// rows' consistency, opening, bringing to the front, rebuilding and closing
// a window, the open states stored for the next view and which windows it
// reopens, titles and hotkey labels after a change of the key table, the
// placements stored when a window moves and applied when it opens again,
// and the close-all and transient closes.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Base/rtl/Array.h"
#include "Client/Const/Const.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/PlaceholderGmWindows.h"
#include "Tests/Ui/Game/GameData.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Engine/Frame/FrForm.h"

using namespace gmwindowtest;
using namespace frtest;

namespace {

TEST(GmWindowRegistry, RowsAreConsistentWithTheStoreAndTheStartMenu) {
    std::set<std::u16string> names;
    for (uint32_t kind = 0; kind < GM_WINDOW_COUNT; ++kind) {
        const GmWindowDef& row = GmWindowGetDef(kind);
        EXPECT_NE(row.proc, nullptr) << kind;
        ASSERT_NE(row.name, nullptr) << kind;
        names.insert(row.name);
        // A remembered window keeps its open state in its placement record.
        if (row.flags & GM_WINDOW_REMEMBER) {
            EXPECT_LT(row.placementPref, PR_WINDOW_COUNT) << kind;
        }
        EXPECT_TRUE(row.placementPref < PR_WINDOW_COUNT || row.placementPref == GM_WINDOW_NO_PLACEMENT) << kind;
        if (row.startMenuSlot != GM_WINDOW_NO_SLOT) {
            // The slot the row names opens it with the row's own hotkey action.
            uint32_t n = 0, slot = GM_START_MENU_SLOTS;
            while ((slot = GmStartMenuFindSlotByAction(row.hotkeyAction, &n)) != GM_START_MENU_SLOTS &&
                   slot != row.startMenuSlot) {
            }
            EXPECT_EQ(slot, row.startMenuSlot) << kind;
        }
    }
    // The two NPC interaction windows share a name; every other name is the window's own.
    EXPECT_EQ(names.size(), GM_WINDOW_COUNT - 1u);
    EXPECT_EQ(std::u16string(GmWindowGetDef(GM_WINDOW_NPC_INTERACT).name),
              GmWindowGetDef(GM_WINDOW_VENDOR_NPC_INTERACT).name);
    // The two flags the reopening reads.
    EXPECT_TRUE(GmViewIsRemembered(GM_WINDOW_PARTY_MINIONS));
    EXPECT_TRUE(GmViewMayReopenWithoutSlot(GM_WINDOW_PARTY_MINIONS));
    EXPECT_FALSE(GmViewIsRemembered(GM_WINDOW_SELECT_MISSION));
    EXPECT_FALSE(GmViewMayReopenWithoutSlot(GM_WINDOW_INVENTORY));
}

TEST(GmWindowRegistryDeath, KindsPastTheTableAreCallerErrors) {
    // Other tests of the binary leave threads (the frame system's, the logs').
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GmWindowGetDef(GM_WINDOW_COUNT), "kind < GM_WINDOW_COUNT");
    EXPECT_DEATH(GmViewIsRemembered(GM_WINDOW_COUNT), "kind < GM_WINDOW_COUNT");
    EXPECT_DEATH(GmViewMayReopenWithoutSlot(57), "kind < GM_WINDOW_COUNT");
    EXPECT_DEATH(GmViewToggleWindow(0, 57, true, 0), "kind < GM_WINDOW_COUNT");
}

// Every title a registry window shows has its English text in the game data.
TEST(GmWindowRegistry, EveryTitleHasItsTextInTheGameData) {
    std::map<uint32_t, std::string> texts = GameDataTexts();
    ASSERT_FALSE(texts.empty()) << "the game data's text list";
    for (uint32_t kind = 0; kind < GM_WINDOW_COUNT; ++kind) {
        const GmWindowDef& row = GmWindowGetDef(kind);
        uint32_t title = row.titleTextId;
        // A placeholder window without a title of its own shows its slot's name.
        if (title == GM_WINDOW_NO_TITLE && row.startMenuSlot != GM_WINDOW_NO_SLOT)
            title = GmStartMenuSlotTextId(row.startMenuSlot);
        if (title == GM_WINDOW_NO_TITLE) continue;
        EXPECT_FALSE(texts[title].empty()) << "text id " << title << " of window kind " << kind;
    }
}

class GmWindow : public WindowTest {};

TEST_F(GmWindow, OpeningBuildsTheWindowFromItsRow) {
    ResetKeys();
    Bind(20, 138);  // the Attributes window's hotkey action
    const FrameId w = GmViewToggleWindow(view, GM_WINDOW_ATTRIBUTES, true, 0x55);
    ASSERT_TRUE(FrameIsValid(w));
    EXPECT_EQ(FrameGetParent(w), view);
    EXPECT_EQ(FrameGetChildId(w), 26u);
    EXPECT_EQ(FrameGetChild(view, 26), w);
    EXPECT_EQ(FrameTestStyle(w, 0xFFFF), 0x20u);
    EXPECT_TRUE(FrameHasHandler(w, AttribFrameProc));
    EXPECT_TRUE(FrameHasHandler(w, UiCtlDlgProc));
    EXPECT_EQ(GmPlaceholderWindowParameter(w), 0x55u);
    TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitle(w)), Shown(TextEncodeId(706)));
    EXPECT_EQ(Str(FrameGetTitleHotkey(w)), Shown(ConstKeyGetName(20)));
    // A window without a title and a hotkey action nobody binds; the
    // placeholder of one without a title but with a start-menu slot shows
    // the slot's name.
    const FrameId commander = GmViewToggleWindow(view, GM_WINDOW_AGENT_COMMANDER0, true, 0);
    const FrameId map = GmViewToggleWindow(view, GM_WINDOW_MAP_WINDOW, true, 0);
    TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitle(commander)), u"");
    EXPECT_EQ(Str(FrameGetTitleHotkey(commander)), u"");
    EXPECT_EQ(Str(FrameGetTitle(map)), Shown(TextEncodeId(GmStartMenuSlotTextId(9))));
    // A plain child (style 0) and one that stops the hit test below it.
    EXPECT_EQ(FrameTestStyle(GmViewToggleWindow(view, GM_WINDOW_INV_AUXILIARY, true, 0), 0xFFFF), 0u);
    EXPECT_EQ(FrameTestStyle(GmViewToggleWindow(view, GM_WINDOW_SALVAGE, true, 0), 0xFFFF), 0x30u);
}

namespace {
uint32_t BoundVoteProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }
}  // namespace

TEST_F(GmWindow, ABoundProcedureReplacesTheRowsPlaceholderForTheNextOpening) {
    const FrameProc before = GmWindowGetDef(GM_WINDOW_VOTE).proc;
    const FrameId old = GmViewToggleWindow(view, GM_WINDOW_VOTE, true, 0);
    ASSERT_TRUE(FrameIsValid(old));
    EXPECT_TRUE(FrameHasHandler(old, before));
    GmViewToggleWindow(view, GM_WINDOW_VOTE, false, 0);
    GmWindowBindProc(GM_WINDOW_VOTE, BoundVoteProc);
    const FrameId w = GmViewToggleWindow(view, GM_WINDOW_VOTE, true, 0);
    ASSERT_TRUE(FrameIsValid(w));
    EXPECT_TRUE(FrameHasHandler(w, BoundVoteProc));
    EXPECT_FALSE(FrameHasHandler(w, before));
    GmWindowBindProc(GM_WINDOW_VOTE, before);
}

TEST_F(GmWindow, OpeningAnOpenWindowBringsItForwardOrRebuildsItWithANewParameter) {
    const FrameId first = GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 7);
    const FrameId other = GmViewToggleWindow(view, GM_WINDOW_FRIENDS, true, 0);
    ASSERT_TRUE(first && other);
    // Parameter 0: the same window, in front of the other one again.
    EXPECT_EQ(GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 0), first);
    EXPECT_EQ(GmPlaceholderWindowParameter(first), 7u);
    Tick();
    uint32_t count = 0;
    const FrameId* order = nullptr;
    FrameGetFrameOrder(&count, &order);
    int32_t at[2] = {-1, -1};
    for (uint32_t i = 0; i < count; ++i) {
        if (order[i] == first) at[0] = int32_t(i);
        if (order[i] == other) at[1] = int32_t(i);
    }
    EXPECT_GT(at[0], at[1]) << "drawn after (in front of) the window opened later";
    // Another parameter: a new window with it, the old one gone.
    const FrameId rebuilt = GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 9);
    EXPECT_NE(rebuilt, first);
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_EQ(GmPlaceholderWindowParameter(rebuilt), 9u);
    EXPECT_EQ(FrameGetChild(view, 57), rebuilt);
    // Closing, and toggling by kind.
    EXPECT_EQ(GmViewToggleWindow(view, GM_WINDOW_QUEST, false, 0), 0u);
    EXPECT_FALSE(FrameIsValid(rebuilt));
    EXPECT_EQ(GmViewToggleWindow(view, GM_WINDOW_QUEST, false, 0), 0u);
    const FrameId toggled = GmViewToggleWindowKind(view, GM_WINDOW_QUEST);
    EXPECT_EQ(FrameGetChild(view, 57), toggled);
    EXPECT_EQ(GmViewToggleWindowKind(view, GM_WINDOW_QUEST), 0u);
    EXPECT_EQ(FrameGetChild(view, 57), 0u);
}

TEST_F(GmWindow, TheOpenStateOfRememberedWindowsDecidesWhatTheNextViewReopens) {
    struct Case {
        uint32_t kind;
        bool     open;          // left open when the view went
        bool     slotUsable;    // the start-menu slot of the row, when it has one
        bool     reopened;
    };
    const Case cases[] = {
        {GM_WINDOW_ATTRIBUTES, true, true, true},
        {GM_WINDOW_ATTRIBUTES, false, true, false},
        {GM_WINDOW_ATTRIBUTES, true, false, false},  // its slot is not usable here
        {GM_WINDOW_PARTY_MINIONS, true, true, true},  // no slot, but flags 3
        {GM_WINDOW_AGENT_COMMANDER0, true, true, false},  // no slot and flags 1
        {GM_WINDOW_SELECT_MISSION, true, true, false},    // not remembered
        {GM_WINDOW_INVENTORY, true, true, true},
    };
    for (const Case& c : cases) {
        PrResetForTest();
        PrLoad();
        MsCliPlaceholderSetChapter5Map(0);
        const GmWindowDef& row = GmWindowGetDef(c.kind);
        GmViewToggleWindow(view, c.kind, true, 0);
        if (!c.open) GmViewToggleWindow(view, c.kind, false, 0);
        if (row.flags & GM_WINDOW_REMEMBER) {
            EXPECT_EQ(PrGetWindowVisible(row.placementPref), c.open ? 1u : 0u);
        }
        FrameDestroy(view);
        // The Attributes slot is not usable in a chapter-5 explorable area.
        if (row.startMenuSlot != GM_WINDOW_NO_SLOT && !c.slotUsable) {
            MsCliTestSetInstanceType(1);
            MsCliPlaceholderSetChapter5Map(1);
            ASSERT_FALSE(GmStartMenuIsSlotUsable(row.startMenuSlot));
        }
        view = NewView();
        GmViewReopenWindows(view);
        EXPECT_EQ(FrameGetChild(view, GmWindowChildId(c.kind)) != 0, c.reopened) << "kind " << c.kind;
        // Nothing else is reopened.
        for (uint32_t k = 0; k < GM_WINDOW_COUNT; ++k) {
            if (k == c.kind) continue;
            EXPECT_EQ(FrameGetChild(view, GmWindowChildId(k)), 0u) << "kind " << k;
        }
        FrameDestroy(view);
        MsCliPlaceholderSetChapter5Map(0);
        MsCliTestSetInstanceType(0);
        view = NewView();
    }
}

TEST_F(GmWindow, AChangedKeyTableRelabelsEveryOpenWindowAndKeepsALabelWithoutAKey) {
    ResetKeys();
    Bind(20, 139);  // Inventory
    Bind(21, 142);  // Quest
    const FrameId inv = GmViewToggleWindow(view, GM_WINDOW_INVENTORY, true, 0);
    const FrameId quest = GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 0);
    TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitleHotkey(inv)), Shown(ConstKeyGetName(20)));
    // The inventory moves to key 30; the quest log's key is unbound.
    ResetKeys();
    Bind(30, 139);
    GmViewRefreshWindowTitles(view);
    TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitleHotkey(inv)), Shown(ConstKeyGetName(30)));
    EXPECT_EQ(Str(FrameGetTitleHotkey(quest)), Shown(ConstKeyGetName(21)));
    EXPECT_EQ(Str(FrameGetTitle(quest)), Shown(TextEncodeId(1116)));
}

TEST_F(GmWindow, AMovedWindowsPlacementIsStoredAndComesBackWhenItOpensAgain) {
    struct Case {
        uint32_t childId;
        uint32_t pref;  // PR_WINDOW_COUNT: nothing stored
    };
    const Case cases[] = {
        {GmWindowChildId(GM_WINDOW_ATTRIBUTES), 54},
        {GmWindowChildId(GM_WINDOW_TEMPLT_LOAD_SKILL), 85},
        {GmWindowChildId(GM_WINDOW_VENDOR), GM_WINDOW_VENDOR_PLACEMENT},
        {GM_WINDOW_PARTY_CHILD, GM_WINDOW_PARTY_PLACEMENT},
        {GmWindowChildId(GM_WINDOW_FEAT_BOARD), PR_WINDOW_COUNT},
        {GmWindowChildId(GM_WINDOW_VOTE), PR_WINDOW_COUNT},
        {13, PR_WINDOW_COUNT},
    };
    for (const Case& c : cases) {
        PrResetForTest();
        PrLoad();
        PrWindowRecord before[PR_WINDOW_COUNT];
        for (uint32_t i = 0; i < PR_WINDOW_COUNT; ++i) PrGetWindow(i, &before[i]);
        const FrameId w = c.childId >= GM_WINDOW_CHILD_BASE && c.childId < GmWindowChildId(GM_WINDOW_COUNT)
                              ? GmViewToggleWindow(view, c.childId - GM_WINDOW_CHILD_BASE, true, 0)
                              : FrameCreate(view, 0x20, c.childId, nullptr, 0, nullptr);
        ASSERT_TRUE(FrameIsValid(w));
        FrameSetPlacement(w, FramePlacement{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, 120, 0, 0, 80});
        Tick();
        GmViewWindowMoved(view, w);
        for (uint32_t i = 0; i < PR_WINDOW_COUNT; ++i) {
            PrWindowRecord now;
            PrGetWindow(i, &now);
            if (i != c.pref) {
                EXPECT_TRUE(PrWindowRecordEqual(&now, &before[i])) << "child " << c.childId << " record " << i;
                continue;
            }
            PrFramePlacement p;
            PrWindowToPlacement(&now, &p);
            EXPECT_EQ(p.flags, uint32_t(FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP)) << c.childId;
            EXPECT_EQ(p.number[0], 120) << c.childId;
            EXPECT_EQ(p.number[3], 80) << c.childId;
        }
        FrameDestroy(w);
    }
    // The stored placement is the Attributes window's next time it opens.
    PrResetForTest();
    PrLoad();
    FrameId w = GmViewToggleWindow(view, GM_WINDOW_ATTRIBUTES, true, 0);
    FrameSetPlacement(w, FramePlacement{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, 140, 0, 0, 60});
    Tick();
    GmViewWindowMoved(view, w);
    GmViewToggleWindow(view, GM_WINDOW_ATTRIBUTES, false, 0);
    FrameDestroy(view);
    view = NewView();
    w = GmViewToggleWindow(view, GM_WINDOW_ATTRIBUTES, true, 0);
    Tick();
    FramePlacement p{};
    FrameGetPlacement(w, &p);
    EXPECT_EQ(p.anchors, uint32_t(FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP));
    EXPECT_EQ(p.left, 140);
    EXPECT_EQ(p.top, 60);
    // A window of another parent is none of the view's.
    const FrameId stranger = FrameCreate(root, 0x20, GmWindowChildId(GM_WINDOW_QUEST), nullptr, 0, nullptr);
    PrWindowRecord quest;
    PrGetWindow(79, &quest);
    FrameSetPlacement(stranger, FramePlacement{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, 10, 0, 0, 10});
    GmViewWindowMoved(view, stranger);
    PrWindowRecord now;
    PrGetWindow(79, &now);
    EXPECT_TRUE(PrWindowRecordEqual(&now, &quest));
}

TEST_F(GmWindow, CloseAllLeavesTheTradeWindowAndTellsTheChatTransientCloseOnlyTheNpcWindows) {
    std::vector<uint32_t> chatMessages;
    FrameDestroy(FrameGetChild(view, 12));  // a recorder in place of the view's chat window
    const FrameId chatWindow = Make("chat", view, 0, 0, 12);
    On(chatWindow, 70, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        chatMessages.push_back(70);
        return FrameCallNext(r, w, l);
    });
    const uint32_t kinds[] = {GM_WINDOW_INVENTORY, GM_WINDOW_DLG_TRADE, GM_WINDOW_NPC_INTERACT,
                              GM_WINDOW_VENDOR_NPC_INTERACT, GM_WINDOW_QUEST, GM_WINDOW_VOTE};
    for (uint32_t k : kinds) GmViewToggleWindow(view, k, true, 0);
    GmViewCloseTransient(view);
    for (uint32_t k : kinds) {
        const bool transient = k == GM_WINDOW_NPC_INTERACT || k == GM_WINDOW_VENDOR_NPC_INTERACT;
        EXPECT_EQ(FrameGetChild(view, GmWindowChildId(k)) != 0, !transient) << k;
    }
    EXPECT_TRUE(chatMessages.empty());
    for (uint32_t k : kinds) GmViewToggleWindow(view, k, true, 0);
    GmViewCloseAllWindows(view);
    for (uint32_t k : kinds) EXPECT_EQ(FrameGetChild(view, GmWindowChildId(k)) != 0, k == GM_WINDOW_DLG_TRADE) << k;
    EXPECT_EQ(chatMessages, std::vector<uint32_t>{70});
    EXPECT_TRUE(FrameIsValid(chatWindow));
}

}  // namespace

namespace {

// Windows reopened while the cinematic or the full-screen map lock is on
// start disabled and become usable when the lock ends; a window the lock
// does not cover stays usable.
TEST_F(GmWindow, WindowsReopenedUnderAHudLockAreDisabledUntilTheLockEnds) {
    for (uint32_t lock : {uint32_t(GM_VIEW_LOCK_CINEMATIC), uint32_t(GM_VIEW_LOCK_WORLD_MAP)}) {
        for (uint32_t kind : {GM_WINDOW_INVENTORY, GM_WINDOW_QUEST}) {
            GmViewToggleWindow(view, kind, true, 0);
        }
        FrameDestroy(view);
        view = NewView();
        GmViewSetHudLock(view, lock, true);
        GmViewReopenWindows(view);
        const FrameId inv = FrameGetChild(view, GmWindowChildId(GM_WINDOW_INVENTORY));
        const FrameId quest = FrameGetChild(view, GmWindowChildId(GM_WINDOW_QUEST));
        ASSERT_TRUE(inv && quest) << lock;
        EXPECT_FALSE(FrameIsEnabled(inv)) << lock;
        EXPECT_FALSE(FrameIsEnabled(quest)) << lock;
        // One opened by hand meanwhile starts disabled as well.
        const FrameId friends = GmViewToggleWindow(view, GM_WINDOW_FRIENDS, true, 0);
        EXPECT_FALSE(FrameIsEnabled(friends)) << lock;
        GmViewSetHudLock(view, lock, false);
        EXPECT_TRUE(FrameIsEnabled(inv)) << lock;
        EXPECT_TRUE(FrameIsEnabled(quest)) << lock;
        EXPECT_TRUE(FrameIsEnabled(friends)) << lock;
        GmViewToggleWindow(view, GM_WINDOW_FRIENDS, false, 0);
    }
    // A window unavailable for two reasons is usable only when both end.
    GmViewSetHudLock(view, GM_VIEW_LOCK_CINEMATIC, true);
    GmViewSetHudLock(view, GM_VIEW_LOCK_WORLD_MAP, true);
    const FrameId inv = GmViewToggleWindow(view, GM_WINDOW_INVENTORY, true, 0);
    GmViewSetHudLock(view, GM_VIEW_LOCK_CINEMATIC, false);
    EXPECT_FALSE(FrameIsEnabled(inv));
    GmViewSetHudLock(view, GM_VIEW_LOCK_WORLD_MAP, false);
    EXPECT_TRUE(FrameIsEnabled(inv));
}

}  // namespace

namespace {

// A restart: the account preferences the login server keeps (the window
// records among them) come back in a fresh store, and the next view reopens
// the window where the user left it.
TEST_F(GmWindow, OpenStateAndPlacementComeBackThroughTheAccountPreferences) {
    FrameId w = GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 0);
    FrameSetPlacement(w, FramePlacement{FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_BOTTOM, 0, 70, 90, 0});
    Tick();
    GmViewWindowMoved(view, w);
    Array<uint8_t> blob(256);
    PrEncodeBlob(PR_GROUP_ACCOUNT, &blob);
    FrameDestroy(view);
    PrResetForTest();
    PrLoad();
    view = NewView();
    GmViewReopenWindows(view);
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_QUEST)), 0u) << "a fresh store knows no open window";
    PrApplyAccountBlob(blob.count, blob.data);
    FrameDestroy(view);
    view = NewView();
    GmViewReopenWindows(view);
    w = FrameGetChild(view, GmWindowChildId(GM_WINDOW_QUEST));
    ASSERT_NE(w, 0u);
    Tick();
    FramePlacement p{};
    FrameGetPlacement(w, &p);
    EXPECT_EQ(p.anchors, uint32_t(FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_BOTTOM));
    EXPECT_EQ(p.bottom, 70);
    EXPECT_EQ(p.right, 90);
}

}  // namespace

namespace {

// The customisation page's question is answered with the panes given and
// then every registry window that has a stored placement, in kind order.
TEST_F(GmWindow, TheCustomisationAnswerListsThePanesAndThenTheRegistryWindows) {
    const uint32_t panes[] = {12, 13}, paneFlags[] = {0, 0}, panePrefs[] = {4, 7};
    GmViewWindowList list{};
    GmViewDescribeWindowList(view, 2, panes, paneFlags, panePrefs, &list);
    EXPECT_EQ(list.container, view);
    EXPECT_EQ(list.firstOverlayId, GM_VIEW_CUSTOMIZE_OVERLAY_FIRST);
    std::vector<uint32_t> ids(list.childIds, list.childIds + list.count);
    std::vector<uint32_t> prefs(list.windowIndices, list.windowIndices + list.count);
    std::vector<uint32_t> wantIds = {12, 13}, wantPrefs = {4, 7};
    for (uint32_t kind = 0; kind < GM_WINDOW_COUNT; ++kind) {
        if (GmWindowGetDef(kind).placementPref == GM_WINDOW_NO_PLACEMENT) continue;
        wantIds.push_back(GmWindowChildId(kind));
        wantPrefs.push_back(GmWindowGetDef(kind).placementPref);
    }
    EXPECT_EQ(ids, wantIds);
    EXPECT_EQ(prefs, wantPrefs);
    for (uint32_t i = 0; i < list.count; ++i) EXPECT_EQ(list.flags[i], 0u);
    // The overlays' ids lie past every child id of the view.
    EXPECT_GE(list.firstOverlayId + list.count, list.firstOverlayId);
    EXPECT_GE(list.firstOverlayId, uint32_t(GM_VIEW_OVERLAY_PARTY + GM_VIEW_OVERLAY_SPAN));
}

}  // namespace

namespace {

// A game view created while a cinematic is pending reopens its remembered
// windows disabled (the cinematic lock); when the cinematic ends they are
// usable.
TEST_F(GmWindow, WindowsReopenedByAViewCreatedUnderAPendingCinematicWaitForItsEnd) {
    GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 0);
    FrameDestroy(view);
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, GM_VIEW_CREATE_CINEMATIC_PENDING, u"GmView");
    const FrameId quest = FrameGetChild(view, GmWindowChildId(GM_WINDOW_QUEST));
    ASSERT_NE(quest, 0u) << "reopened at creation";
    EXPECT_FALSE(FrameIsEnabled(quest));
    FrameBroadcast(FRAME_MSG_UI_NOTIFY + 0x75, 0, 0);  // the cinematic starts
    EXPECT_FALSE(FrameIsEnabled(quest));
    FrameBroadcast(FRAME_MSG_UI_NOTIFY + 0x79, 0, 0);  // and ends
    EXPECT_TRUE(FrameIsEnabled(quest));
}

}  // namespace

namespace {

// What the content of the sizing tests' window asks for (0, 0: nothing).
float g_asked[2] = {0, 0};
uint32_t AskingProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = g_asked[0];
        q->answer[1] = g_asked[1];
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// A window opens at the size its content asks for, with its chrome, centred
// on its row of the view's dialog form, and only a window that asks for none
// takes the row's size; a row without a size lets the window follow its
// content, and a size the user gave the window and the store kept wins.
TEST_F(GmWindow, AWindowOpensAtTheSizeItsContentAsksAndOnlyOtherwiseAtItsRowsSize) {
    struct Case {
        const char* what;
        uint32_t    kind;
        float       rowW, rowH;
        float       askW, askH;
        bool        stored;     // a stored placement 300 wide and 200 high
        float       wantW, wantH;  // the outer size without the chrome's insets; 0: the row's
    };
    const Case cases[] = {
        {"content asks", GM_WINDOW_SCORE_CHART, 320, 240, 440, 420, false, 440, 420},
        {"content asks nothing", GM_WINDOW_SCORE_CHART, 320, 240, 0, 0, false, 0, 0},
        {"row without a size", GM_WINDOW_SCORE_CHART, 0, 0, 440, 420, false, 440, 420},
        {"stored size", GM_WINDOW_SCORE_CHART, 320, 240, 440, 420, true, 0, 0},
        {"no placement record", GM_WINDOW_VOTE, 320, 240, 200, 100, false, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameFormsReset();
        PrResetForTest();
        PrLoad();
        const uint32_t child = GmWindowChildId(c.kind);
        const FrameFormControl row{child, 352, 264, uint32_t(c.rowW), uint32_t(c.rowH), 0, 0, 0};
        FrameRegisterForm(view, u"GmView-Dialog", 1024, 768, 1, &row);
        const uint32_t pref = GmWindowGetDef(c.kind).placementPref;
        if (c.stored) {
            // 100 to 400 from the left, 50 to 250 from the top.
            const PrFramePlacement placed{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, {100, 250, 400, 50}};
            PrWindowRecord record;
            PrWindowFromPlacement(pref, &placed, &record);
            PrSetWindow(pref, &record);
        }
        g_asked[0] = c.askW;
        g_asked[1] = c.askH;
        const FrameProc before = GmWindowGetDef(c.kind).proc;
        GmWindowBindProc(c.kind, AskingProc);
        const FrameId w = GmViewToggleWindow(view, c.kind, true, 0);
        GmWindowBindProc(c.kind, before);
        ASSERT_TRUE(FrameIsValid(w));
        Tick();
        const FrameRect in = FrameGetInsets(w), r = FrameGetOuterRect(w), v = FrameGetClientRect(view);
        const float width = r.right - r.left, height = r.top - r.bottom;
        if (c.stored) {
            EXPECT_EQ(width, 300);
            EXPECT_EQ(height, 200);
        } else if (c.wantW == 0) {
            EXPECT_EQ(width, c.rowW);
            EXPECT_EQ(height, c.rowH);
        } else {
            EXPECT_EQ(width, c.wantW + in.left + in.right);
            EXPECT_EQ(height, c.wantH + in.bottom + in.top);
            // Centred where the row centres a window: the middle of its
            // rectangle (the view's centre for the sized row).
            EXPECT_NEAR((r.left + r.right) / 2, v.left + 352 + c.rowW / 2, 1.0f);
            EXPECT_NEAR((r.bottom + r.top) / 2, v.top - 264 - c.rowH / 2, 1.0f);
        }
        if (c.rowW == 0) {
            // Without a row size the window follows what its content asks.
            g_asked[0] = 500;
            FrameInvalidateLayout(w);
            Tick();
            const FrameRect after = FrameGetOuterRect(w);
            EXPECT_EQ(after.right - after.left, 500 + in.left + in.right);
        }
        GmViewToggleWindow(view, c.kind, false, 0);
    }
    FrameFormsReset();
}

}  // namespace
