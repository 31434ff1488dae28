// The game view's input actions on a started frame system with the game
// view: which actions the view binds (the player's only when not
// observing), the fixed order in which a press is offered (developer keys,
// the cinematic gate, the start menu, the full-screen map) before the
// action switch, what the switch does to windows, children and the held
// view flags, and the flags every caller gives the default interaction.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Client/State/CtChat.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/Const/Const.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewInput.h"
#include "Ui/Game/GmWalk.h"
#include "Client/State/ItemCli.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Inventory/Inventory.h"
#include "Ui/Game/GmStartMenuBase.h"
#include "Ui/Game/GmStartMenu.h"
#include "Client/State/CharCliScore.h"
#include "Client/State/PyCli.h"
#include "Ui/Game/GmViewDev.h"
#include "Ui/Game/PlaceholderGmWindows.h"

using namespace gmwindowtest;
using namespace frtest;

namespace {

// The codes of the presses the view received.
std::vector<uint32_t>& Received() {
    static std::vector<uint32_t> v;
    return v;
}

// Records the codes of the presses the view gets, which its procedure then
// handles.
uint32_t RecordPresses(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_KEY_DOWN) Received().push_back(reinterpret_cast<const FrameKeyRecord*>(w)->code);
    return FrameCallNext(rec, w, l);
}

// Key 20 of the key table carries the action under test.
constexpr uint32_t kKey = 20;

class GmInput : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        FrameDestroy(view);
        // The agent world and the character client the actions ask.
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        PropSetSlot(CHARCLI_SLOT, CharCliCreate());
        MsCliPlaceholderSetObserving(0);
        MsCliPlaceholderSetInstanceFlag8(0);
        CiCliTestSetRunning(0);
        GameInputPlaceholderReset();
        PyCliReset();
        GmPlaceholderWindowRecord(true);
        Received().clear();
        ResetKeys();
        MakeView();
    }
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        GmPlaceholderWindowRecord(false);
        MsCliPlaceholderSetObserving(0);
        MsCliPlaceholderSetInstanceFlag8(0);
        CiCliTestSetRunning(0);
        GameInputPlaceholderReset();
        PyCliReset();
        CtChatEditSetRecentName(nullptr);
        CharCliDestroy(PropGetSlot(CHARCLI_SLOT));
        PropSetSlot(CHARCLI_SLOT, nullptr);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        MsCliTestSetInstanceType(2);
        WindowTest::TearDown();
    }
    void MakeView() {
        view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
        ASSERT_TRUE(FrameIsValid(view));
        FrameAddHandler(view, RecordPresses, 0);
        Tick();
    }
    void NewViewObserving(bool observing) {
        FrameDestroy(view);
        MsCliPlaceholderSetObserving(observing ? 1 : 0);
        MakeView();
    }
    // Presses and releases the key bound to `action` through the event system.
    void Press(uint32_t action, uint32_t mods = 0) {
        Bind(kKey, action);
        KeyDown(kKey, mods);
        Tick();
    }
    void Release(uint32_t action, uint32_t mods = 0) {
        Bind(kKey, action);
        KeyUp(kKey, mods);
        Tick();
    }
    void Tap(uint32_t action, uint32_t mods = 0) {
        Press(action, mods);
        Release(action, mods);
    }
    bool Open(uint32_t kind) const { return FrameGetChild(view, GmWindowChildId(kind)) != 0; }
    // A child of the view that records the user messages it gets.
    FrameId Recorder(uint32_t childId, std::vector<std::pair<uint32_t, uintptr_t>>* got) {
        // A child the view made with that id (the chat window, the radar)
        // gives way.
        if (const FrameId own = FrameGetChild(view, childId)) FrameDestroy(own);
        const FrameId f = Make("child" + std::to_string(childId), view, 0, 0, childId);
        for (uint32_t msg = 70; msg <= 75; ++msg)
            On(f, msg, [got, msg](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
                got->push_back({msg, w});
                if (msg == 72 && l) *reinterpret_cast<uint32_t*>(l) = 0;  // the chat's reply word
                return FrameCallNext(r, w, l);
            });
        return f;
    }
};

TEST_F(GmInput, WindowHotkeysOpenAndCloseTheirWindows) {
    struct Case {
        uint32_t action, kind;
    };
    const Case cases[] = {
        {138, GM_WINDOW_ATTRIBUTES},    {139, GM_WINDOW_INVENTORY},   {142, GM_WINDOW_QUEST},
        {143, GM_WINDOW_DECK_BUILDER},  {182, GM_WINDOW_MAP_WINDOW},  {184, GM_WINDOW_INV_AGGREGATE},
        {185, GM_WINDOW_FRIENDS},       {186, GM_WINDOW_GUILD},       {189, GM_WINDOW_SCORE_CHART},
        {228, GM_WINDOW_HELP_GUIDE},    {253, GM_WINDOW_PARTY_MINIONS}, {194, GM_WINDOW_OBSERVE_SELECT},
    };
    // In an outpost (ObserveSelect's slot), with a score entry (the score
    // chart's).
    MsCliTestSetInstanceType(0);
    const uint32_t score[3] = {1, 2, 3};
    ASSERT_EQ(CharCliScoreReset(1, 0x2, 3, score), nullptr);
    for (const Case& c : cases) {
        Tap(c.action);
        EXPECT_TRUE(Open(c.kind)) << "action " << c.action;
        Tap(c.action);
        EXPECT_FALSE(Open(c.kind)) << "action " << c.action;
    }
    CharCliScoreClear();
    // PartySearch only in an outpost, and only in a party (its start-menu
    // slot's rule).
    MsCliTestSetInstanceType(1);
    Tap(191);
    EXPECT_FALSE(Open(GM_WINDOW_PARTY_SEARCH));
    MsCliTestSetInstanceType(0);
    Tap(191);
    EXPECT_FALSE(Open(GM_WINDOW_PARTY_SEARCH));
    PyCliTestSetParty(5, {}, 0);
    Tap(191);
    EXPECT_TRUE(Open(GM_WINDOW_PARTY_SEARCH));
}

TEST_F(GmInput, PlayerActionsAreNotBoundWhileObserving) {
    struct Case {
        uint32_t action;
        bool     playerOnly;
    };
    const Case cases[] = {{164, true}, {139, true}, {253, true}, {175, true}, {301, true}, {129, true},
                          {185, false}, {133, false}, {228, false}, {140, false}, {303, false},
                          {194, false}};  // last: observing, it opens a question that takes the keys
    for (bool observing : {false, true}) {
        NewViewObserving(observing);
        for (const Case& c : cases) {
            Received().clear();
            Tap(c.action);
            const bool bound = !(observing && c.playerOnly);
            EXPECT_EQ(Received(), bound ? std::vector<uint32_t>{c.action} : std::vector<uint32_t>{})
                << "action " << c.action << (observing ? " observing" : "");
        }
    }
    // Observing, 139 reaches no window either.
    EXPECT_FALSE(Open(GM_WINDOW_INVENTORY));
}

TEST_F(GmInput, APressIsOfferedInTheFixedOrderBeforeTheSwitch) {
    // The developer keys first, with instance flag 8: a developer key with
    // modifier flags 6 is theirs (key 70 turns the free-fly camera on), any
    // other press goes on to the switch.
    MsCliPlaceholderSetInstanceFlag8(1);
    FrameBroadcast(GM_VIEW_NOTE_INSTANCE_FLAGS, 0, 0);
    Tap(70, GM_VIEW_DEV_MODIFIERS);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_FREE_FLY), 1);
    Tap(70, GM_VIEW_DEV_MODIFIERS);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_FREE_FLY), 0);
    Tap(139);
    EXPECT_TRUE(Open(GM_WINDOW_INVENTORY));
    Tap(139);
    MsCliPlaceholderSetInstanceFlag8(0);
    // While a cinematic runs every press is consumed.
    CiCliTestSetRunning(1);
    Tap(139);
    EXPECT_FALSE(Open(GM_WINDOW_INVENTORY));
    CiCliTestSetRunning(0);
    // An action whose only start-menu slot is not usable does nothing (the
    // inventory's slot in a chapter-5 explorable area); of two slots one
    // usable lets it through (194: slot 10 in an outpost, slot 11 while
    // observing), none usable consumes it (194 in an explorable area).
    MsCliTestSetInstanceType(1);
    MsCliPlaceholderSetChapter5Map(1);
    Tap(139);
    EXPECT_FALSE(Open(GM_WINDOW_INVENTORY));
    MsCliPlaceholderSetChapter5Map(0);
    Tap(194);
    EXPECT_FALSE(Open(GM_WINDOW_OBSERVE_SELECT));
    MsCliTestSetInstanceType(0);
    Tap(194);
    EXPECT_TRUE(Open(GM_WINDOW_OBSERVE_SELECT));
    Tap(194);
    EXPECT_FALSE(Open(GM_WINDOW_OBSERVE_SELECT));
    MsCliPlaceholderSetObserving(1);
    Tap(194);
    EXPECT_NE(FrameGetChild(view, 87), 0u) << "the leave-observing question";
    MsCliPlaceholderSetObserving(0);
    // While the full-screen map is fully shown every other press is consumed.
    const FrameId map = FrameCreate(view, 0, 133, nullptr, 0, nullptr);
    FrameSetUserData(map, 2);
    Tap(139);
    EXPECT_FALSE(Open(GM_WINDOW_INVENTORY));
    FrameSetUserData(map, 1);  // closing: the press goes on
    Tap(139);
    EXPECT_TRUE(Open(GM_WINDOW_INVENTORY));
}

TEST_F(GmInput, HeldActionsSwitchTheViewFlagsUntilTheirRelease) {
    struct Case {
        uint32_t action;
        uint32_t pref89, pref90;
        uint32_t heldFlags, releasedFlags;  // of 0x4000 | 0x8000 | 0x10000
    };
    const uint32_t A = GM_VIEW_FLAG_MARK_A, B = GM_VIEW_FLAG_MARK_B, F = GM_VIEW_FLAG_FREE_LOOK;
    const Case cases[] = {
        {137, 1, 0, 0, A},      // mark mode A off while held when preference 89 is on
        {137, 0, 0, A, 0},
        {148, 0, 1, 0, B},
        {148, 0, 0, B, 0},
        {304, 0, 0, A | B, 0},
        {304, 1, 0, A | B, A},
        {304, 0, 1, A | B, B},
        {208, 0, 0, F, 0},
    };
    for (const Case& c : cases) {
        PrSetFlag(89, c.pref89);
        PrSetFlag(90, c.pref90);
        FrameDestroy(view);
        MakeView();
        Press(c.action);
        EXPECT_EQ(GmViewGetFlags() & (A | B | F), c.heldFlags) << "action " << c.action;
        Release(c.action);
        EXPECT_EQ(GmViewGetFlags() & (A | B | F), c.releasedFlags) << "action " << c.action;
    }
}

TEST_F(GmInput, ActionsReachTheChildrenTheyCommand) {
    std::vector<std::pair<uint32_t, uintptr_t>> chat, radar, weapons;
    Recorder(12, &chat);
    Recorder(13, &radar);
    Recorder(113, &weapons);
    using Got = std::vector<std::pair<uint32_t, uintptr_t>>;
    Tap(129), Tap(132), Tap(134), Tap(134, GM_ACTION_MOD_REVERSE);
    EXPECT_EQ(weapons, (Got{{70, 0}, {70, 3}, {71, 1}, {71, 0}}));
    Tap(214), Tap(217), Tap(258), Tap(261), Tap(219);
    EXPECT_EQ(radar, (Got{{74, 0}, {74, 3}, {74, 4}, {74, 7}, {75, 0}}));
    Tap(136);
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0].first, 74u);
    EXPECT_EQ(chat[1].first, 71u);
    chat.clear();
    // The chat answers the reply request with 0: then it is told 70.
    Tap(161);
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0].first, 72u);
    EXPECT_EQ(chat[1].first, 70u);
    chat.clear();
    CtChatEditSetRecentName(u"Mira Vale");
    Tap(190);
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[1].first, 75u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(chat[1].second)), u"Mira Vale");
    chat.clear();
    // The start menu bar when it exists.
    const FrameId bar = FrameGetChild(view, GM_START_MENU_BAR_CHILD);
    ASSERT_NE(bar, 0u);
    Tap(303);
    EXPECT_NE(GmStartMenuGetList(bar), 0u);
    Tap(303);
    EXPECT_EQ(GmStartMenuGetList(bar), 0u);
    // Close-all (133, and 302 without a target) leaves the trade window.
    for (uint32_t action : {133u, 302u}) {
        GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 0);
        GmViewToggleWindow(view, GM_WINDOW_DLG_TRADE, true, 0);
        chat.clear();
        Tap(action);
        EXPECT_FALSE(Open(GM_WINDOW_QUEST)) << action;
        EXPECT_TRUE(Open(GM_WINDOW_DLG_TRADE)) << action;
        EXPECT_EQ(chat, (Got{{70, 0}})) << action;
    }
}

TEST_F(GmInput, BagActionsOpenTheInventoryOnceAndNotOnChapterFiveMaps) {
    // An inventory whose bag 2 is formed by a bag item; bag 0 has none.
    PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
    ItemCliInventory* inv = ItemCliInvCreate(5, 0);
    bool existed = false;
    ItemClient::CItem* bagItem = ItemCliItemSetInfo(31, 1, 3, 0, 0, 1, 0, 0, 0, &existed);
    ItemCliItemSetName(bagItem, 0, 1, u"Bag", {});
    ItemClient::CBag* bag = ItemCliBagNew();
    ItemCliBagInit(bag, 1, 2, 102, 5, bagItem);
    ASSERT_EQ(ItemCliInvAttachProvidedBag(inv, bag, 2), nullptr);
    const auto shown = [this] {
        uint32_t b = 0;
        const FrameId w = FrameGetChild(view, GmWindowChildId(GM_WINDOW_INVENTORY));
        if (w) FrameSendMessage(w, INVENTORY_MSG_GET_SHOWN, 0, reinterpret_cast<uintptr_t>(&b));
        return b;
    };
    Tap(180);
    EXPECT_TRUE(Open(GM_WINDOW_INVENTORY));
    EXPECT_EQ(shown(), 2u);
    // Already open: the window takes the bag keys itself, and bag 0 has
    // nothing to show.
    Tap(178);
    EXPECT_EQ(shown(), 2u);
    Tap(139);
    MsCliPlaceholderSetChapter5Map(1);
    Tap(179);
    EXPECT_FALSE(Open(GM_WINDOW_INVENTORY));
    ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
    PropSetSlot(ITEMCLI_SLOT, nullptr);
}

TEST_F(GmInput, TemplateActionsAskWhetherTheWindowIsOpenAndThenCloseOrOpenIt) {
    struct Heard {
        uint32_t msg;
        std::vector<uint32_t> words;
    };
    static std::vector<Heard> heard;
    static uint32_t openAnswer = 0;
    heard.clear();
    const FrameId listener = Make("templates", root, 0);
    for (uint32_t msg : {0x100001b3u, 0x100001b4u, 0x100001b5u, 0x100001b6u, 0x100001b7u}) {
        FrameRegisterBroadcast(listener, msg);
        On(listener, msg, [msg](FrameMsgRecord*, uintptr_t w, uintptr_t l) -> uint32_t {
            if (msg == 0x100001b4u) {
                heard.push_back({msg, {uint32_t(w)}});
                *reinterpret_cast<uint32_t*>(l) = openAnswer;
            } else if (msg == 0x100001b3u) {
                heard.push_back({msg, {uint32_t(w)}});
            } else {
                const auto* p = reinterpret_cast<const uint32_t*>(w);
                heard.push_back({msg, msg == 0x100001b6u ? std::vector<uint32_t>{p[0]} : std::vector<uint32_t>{p[0], p[1]}});
            }
            return 0;
        });
    }
    Tap(210);  // load skills: kind 3
    Tap(211);  // manage: kind 4
    Tap(213);  // save skills: kind 6
    Tap(209);  // load equipment: only for a PvP character
    openAnswer = 1;
    Tap(210);
    const uint32_t agent = CharCliGetControlledAgent();
    ASSERT_EQ(heard.size(), 8u);
    EXPECT_EQ(heard[0].words, std::vector<uint32_t>{3});
    EXPECT_EQ(heard[1].msg, 0x100001b5u);
    EXPECT_EQ(heard[1].words, (std::vector<uint32_t>{0, agent}));
    EXPECT_EQ(heard[3].msg, 0x100001b6u);
    EXPECT_EQ(heard[3].words, std::vector<uint32_t>{2});
    EXPECT_EQ(heard[5].msg, 0x100001b7u);
    EXPECT_EQ(heard[5].words, (std::vector<uint32_t>{0, agent}));
    EXPECT_EQ(heard[6].msg, 0x100001b4u);
    EXPECT_EQ(heard[7].msg, 0x100001b3u);
    EXPECT_EQ(heard[7].words, std::vector<uint32_t>{3});
}

// Flag value 4, and a repeated click (1) that is not a click (2), are
// caller errors; every flags word the callers of this issue give passes:
// the keys give 0, a click 2 and a repeated click 3.
TEST(GmInteractDeath, OnlyTheFlagsOfKeysClicksAndRepeatedClicksAreAccepted) {
    // Other tests of the binary leave threads (the frame system's, the logs').
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* caller;
        uint32_t    flags;
        bool        valid;
    };
    const Case cases[] = {
        {"action 128 and 204", 0, true}, {"a click on an agent", GM_INTERACT_CLICK, true},
        {"a repeated click", GM_INTERACT_CLICK | GM_INTERACT_REPEAT, true}, {"flag 4", 4, false},
        {"flag 4 with a click", 6, false}, {"a repeat without a click", GM_INTERACT_REPEAT, false},
        {"all bits", 7, false},
    };
    for (const Case& c : cases) {
        if (c.valid) {
            GmViewInteract(0, 0, c.flags);  // agent 0 is never valid: nothing happens
            GmViewInteract(0, 1, c.flags);
        } else {
            EXPECT_DEATH(GmViewInteract(0, 0, c.flags), "flags") << c.caller;
        }
    }
}

}  // namespace

namespace {

// Party member actions select the own party's member of their index: a
// player by number, a henchman, hero or minion by agent; the newest member
// by its agent. Indexes past the party do nothing.
TEST_F(GmInput, PartyMemberActionsAskForTheMembersTheyName) {
    struct Heard {
        uint32_t msg, kind, id;
        bool operator==(const Heard&) const = default;
    };
    static std::vector<Heard> heard;
    heard.clear();
    const FrameId listener = Make("clicks", root, 0);
    for (uint32_t msg : {0x100000b0u, 0x100000b1u}) {
        FrameRegisterBroadcast(listener, msg);
        On(listener, msg, [msg](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            const auto* p = reinterpret_cast<const uint32_t*>(w);
            heard.push_back({msg, p[0], p[1]});
            return 0;
        });
    }
    PyCliTestSetParty(7, {{0, PY_CLI_MEMBER_PLAYER, 3}, {0, PY_CLI_MEMBER_AGENT, 50}, {0, PY_CLI_MEMBER_PLAYER, 9},
                                 {0, 5, 60}},
                             50);
    for (uint32_t action : {150u, 151u, 152u, 153u, 154u, 198u, 159u}) Tap(action);
    const std::vector<Heard> want = {
        {0x100000b1u, 4, 3}, {0x100000b0u, 4, 50}, {0x100000b1u, 4, 9}, {0x100000b0u, 4, 50}};
    EXPECT_EQ(heard, want);
    // Without a party nothing is asked for.
    heard.clear();
    PyCliTestSetParty(0, {}, 0);
    for (uint32_t action : {150u, 159u, 202u, 203u}) Tap(action);
    EXPECT_TRUE(heard.empty());
}

}  // namespace

namespace {

// Walking takes its presses before the switch and then closes the transient
// windows; while the free-fly camera is requested it sees none of them.
TEST_F(GmInput, WalkingTakesItsPressesUnlessTheFreeFlyCameraIsRequested) {
    GmWalkClear();
    for (bool freeFly : {false, true}) {
        GmCamSetRequest(2, freeFly ? 1 : 0);
        GmViewToggleWindow(view, GM_WINDOW_NPC_INTERACT, true, 0);
        GmViewToggleWindow(view, GM_WINDOW_VENDOR_NPC_INTERACT, true, 0);
        GmViewToggleWindow(view, GM_WINDOW_VENDOR, true, 0);
        Press(GM_WALK_ACTION_FORWARD);
        EXPECT_EQ(GmWalkGetState().forward != 0, !freeFly) << (freeFly ? "free fly" : "walking");
        EXPECT_EQ(Open(GM_WINDOW_NPC_INTERACT), freeFly);
        EXPECT_EQ(Open(GM_WINDOW_VENDOR_NPC_INTERACT), freeFly);
        EXPECT_TRUE(Open(GM_WINDOW_VENDOR));
        Release(GM_WALK_ACTION_FORWARD);
        EXPECT_EQ(GmWalkGetState().forward, 0u);
    }
    GmCamSetRequest(2, 0);
    GmWalkClear();
    // Observing, walking is not offered the press either.
    NewViewObserving(true);
    GmViewToggleWindow(view, GM_WINDOW_NPC_INTERACT, true, 0);
    Press(GM_WALK_ACTION_FORWARD);
    EXPECT_EQ(GmWalkGetState().forward, 0u);
    EXPECT_TRUE(Open(GM_WINDOW_NPC_INTERACT));
}

}  // namespace

namespace {

// While observing, action 194 asks once whether to stop observing (child
// 87: text 830 with the buttons 25 and 26); its texts are in the game data.
TEST_F(GmInput, TheObserveActionAsksAnObserverOnceWhetherToStop) {
    NewViewObserving(true);
    Tap(194);
    const FrameId box = FrameGetChild(view, 87);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(FrameTestStyle(box, 0x254000), 0x254000u);
    // The question takes the keys while it is up; asked again, it is not doubled.
    const FrameKeyRecord again{194, 0, 0};
    GmViewActionDown(view, &again);
    EXPECT_EQ(FrameGetChild(view, 87), box);
    EXPECT_FALSE(Open(GM_WINDOW_OBSERVE_SELECT));
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/texts-en.txt");
    std::set<uint32_t> ids;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.find('\t') != std::string::npos) ids.insert(std::stoul(line));
    for (uint32_t id : {830u, 25u, 26u}) EXPECT_TRUE(ids.count(id)) << "text id " << id;
}

}  // namespace

namespace {

// Through the view's messages: a changed key table relabels the open
// windows and a window the chrome reports moved has its placement stored.
TEST_F(GmInput, TheKeyTableBroadcastAndTheMovedNoticeReachTheWindows) {
    Bind(30, 139);
    const FrameId inv = GmViewToggleWindow(view, GM_WINDOW_INVENTORY, true, 0);
    Bind(31, 139);
    Bind(30, 30);
    TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitleHotkey(inv)), Shown(ConstKeyGetName(31)));
    FrameSetPlacement(inv, FramePlacement{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, 33, 0, 0, 44});
    Tick();
    FrameBroadcast(0x10000083, inv, 0);
    PrWindowRecord r;
    PrGetWindow(GmWindowGetDef(GM_WINDOW_INVENTORY).placementPref, &r);
    PrFramePlacement p;
    PrWindowToPlacement(&r, &p);
    EXPECT_EQ(p.number[0], 33);
    EXPECT_EQ(p.number[3], 44);
}

}  // namespace

namespace {

// A remembered window closed by its chrome (FrameClose: its close button,
// Escape) or by close-all is forgotten as open: the next view does not
// reopen it.
TEST_F(GmInput, AWindowClosedByItsChromeIsNotReopenedByTheNextView) {
    const uint32_t pref = GmWindowGetDef(GM_WINDOW_QUEST).placementPref;
    for (bool closeAll : {false, true}) {
        const FrameId quest = GmViewToggleWindow(view, GM_WINDOW_QUEST, true, 0);
        ASSERT_EQ(PrGetWindowVisible(pref), 1u);
        if (closeAll) GmViewCloseAllWindows(view);
        else EXPECT_EQ(FrameClose(quest), 1u);
        EXPECT_FALSE(FrameIsValid(quest));
        EXPECT_EQ(PrGetWindowVisible(pref), 0u) << (closeAll ? "close-all" : "chrome");
        FrameDestroy(view);
        MakeView();
        GmViewReopenWindows(view);
        EXPECT_FALSE(Open(GM_WINDOW_QUEST)) << (closeAll ? "close-all" : "chrome");
    }
}

}  // namespace

namespace {

// Action 140 opens and closes the full-screen map; once the map is fully
// shown every other press is consumed, and 140 still closes it.
TEST_F(GmInput, TheMapActionTogglesTheFullScreenMapAndItsShownStateTakesTheKeys) {
    Tap(140);
    const FrameId map = FrameGetChild(view, 133);
    ASSERT_NE(map, 0u);
    for (int i = 0; i < 200 && FrameGetUserData(map) != GM_VIEW_MAP_SHOWN; ++i) Tick();
    ASSERT_EQ(FrameGetUserData(map), uintptr_t(GM_VIEW_MAP_SHOWN));
    Tap(139);
    EXPECT_FALSE(Open(GM_WINDOW_INVENTORY));
    Tap(140);
    EXPECT_EQ(FrameGetUserData(map), uintptr_t(GM_VIEW_MAP_CLOSING));
    Tap(139);
    EXPECT_TRUE(Open(GM_WINDOW_INVENTORY));
}

}  // namespace

namespace {

// The customisation page asks by broadcast; the game view answers with its
// panes and then the registry's windows that have a stored placement,
// itself as the container.
TEST_F(GmInput, TheCustomisationPagesQuestionIsAnsweredWithTheRegistryWindows) {
    GmViewWindowList list{};
    FrameBroadcast(GM_VIEW_MSG_DESCRIBE_WINDOWS, reinterpret_cast<uintptr_t>(&list), 0);
    EXPECT_EQ(list.container, view);
    uint32_t panes = 0;
    const GmViewPane* pane = GmViewPaneList(false, &panes);
    ASSERT_EQ(list.count, panes + GmViewDescribeWindows(nullptr, nullptr, nullptr, 0));
    ASSERT_GT(panes, 0u);
    for (uint32_t i = 0; i < panes; ++i) {
        EXPECT_EQ(list.childIds[i], pane[i].childId);
        EXPECT_EQ(list.windowIndices[i], pane[i].placementPref);
        // An always-shown pane cannot be hidden: it has no check box.
        EXPECT_EQ(list.flags[i], pane[i].alwaysShown ? GM_VIEW_WINDOW_NO_CHECKBOX : 0u) << pane[i].childId;
    }
    EXPECT_EQ(list.childIds[panes], GmWindowChildId(GM_WINDOW_AGENT_COMMANDER0));
    EXPECT_EQ(list.windowIndices[panes], GmWindowGetDef(GM_WINDOW_AGENT_COMMANDER0).placementPref);
    EXPECT_EQ(list.firstOverlayId, GM_VIEW_CUSTOMIZE_OVERLAY_FIRST);
}

}  // namespace
