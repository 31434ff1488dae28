// The Game frame through a started frame system: the start-up sign-in is
// handed to the login frame once and then wiped, the screen query follows
// the screens on the road into a map, travel requests go to the game server
// only when connected in a map, entering a character lands in map 0 when its
// map may not be travelled to, travel results open the boxes they name, and
// data from the server that the frame cannot use (first agent data without a
// load screen, a summary with an unknown profession or item) are logged at
// level 2 instead of ending the process.
#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/MsCli.h"
#include "Platform/Os/PlatReg.h"
#include "Shell/InInstall.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Shell/StartupBlock.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Tests/Shell/PrTestStore.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Loading/LdFrame.h"
#include "Ui/Game/Hud/DnStat.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiChSummary.h"
#include "Engine/Controls/CtlDropList.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDistrict.h"
#include "Ui/Controls/UiDistrict.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiServices.h"

using namespace frtest;

namespace {

struct Login {
    uint32_t                          logouts = 0;
    std::vector<std::u16string>       summaryNames;
    std::vector<std::vector<uint8_t>> summaries;
};
Login g_login;

const GameWorldLoginCalls kRecordingLogin{
    [] { ++g_login.logouts; },
    [](const char16_t* name, const uint8_t*, uint32_t size, const uint8_t* data) {
        g_login.summaryNames.emplace_back(name);
        g_login.summaries.emplace_back(data, data + size);
    },
    [](Array<uint8_t>*) {},
    [](const char16_t*, GcCharacterSummary*) {},
};

struct MapRequest {
    uint32_t map, district, language;
    int32_t  region;
    uint32_t kind;
};
std::vector<MapRequest> g_requests;

const MsCliLoginHooks kRecordingHooks{
    [](uint32_t map, uint32_t district, uint32_t language, int32_t region, const char16_t*, const uint8_t*,
       const uint8_t*, uint32_t kind) { g_requests.push_back({map, district, language, region, kind}); },
    [](uint32_t, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) {},
    [] {},
    [] { return 0; },
    [] { return static_cast<MsgConn*>(nullptr); },
    [](void (*)(uint32_t, const void*, uint32_t)) {},
};

class UiGameTest : public CycleTest {
protected:
    prtest::ScratchArchive archive;
    PropBlock*             context = nullptr;
    FrameId                game = 0;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        ASSERT_TRUE(archive.archive);
        context = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(context);
        TimeSet(0x10000, 1);
        PrResetForTest();
        PrLoad();
        TextStub::Bind();
        g_login = Login{};
        g_requests.clear();
        GameWorldSetLogin(&kRecordingLogin);
        MsCliReset();
        MsCliSetLoginHooks(&kRecordingHooks);
        ConstMissionPlaceholderReset();
        CpsPlaceholderSetDescription(nullptr);
        MsCliPlaceholderSetLastInstance(0);
        UiDistrictCountsContextCreate();
        // No file client runs here: the pre-game frame's prefetch is not asked.
        DnSetEnabled(0);
        InTestEnsureInit();
        logintest::C() = logintest::Calls{};
        ActLoginGcSet(&logintest::Recorder());
        // The account lists a character: character select stays up (an
        // empty account would go straight to creation).
        GcAccountResetForTest();
        GcAccountAddCharacter(u"Ada");
    }
    void TearDown() override {
        if (game) FrameDestroy(game);
        GcTransResetForTest();
        GcAccountResetForTest();
        ActLoginGcSet(nullptr);
        UiTestSetStartupBlock(nullptr);
        UiDistrictCountsContextDestroy();
        DnSetEnabled(1);
        CpsPlaceholderSetDescription(nullptr);
        MsCliSetLoginHooks(nullptr);
        MsCliReset();
        GameWorldSetLogin(nullptr);
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
        PrResetForTest();
        ExeSetContext(nullptr);
        PropDestroy(context);
        TimeUseRealClock();
    }

    void StartGame(const char16_t* email = u"ada@example.com", const char16_t* password = u"pw-start",
                   const char16_t* character = u"Ada") {
        StartupBlock block{};
        std::u16string(email).copy(block.email, 255);
        std::u16string(password).copy(block.password, 255);
        std::u16string(character).copy(block.character, 19);
        UiTestSetStartupBlock(&block);
        game = FrameCreate(root, 0, 2, UiGameProc, 0, u"Game");
        ASSERT_NE(game, 0u);
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(game, id); }
    FrameId LoginFrame() const {
        const FrameId pregame = Child(UI_GAME_CHILD_PREGAME);
        return pregame ? FrameGetChild(pregame, UI_PREGAME_CHILD_LOGIN) : 0;
    }
    // The login dialog's account and password boxes.
    FrameId LoginBox(uint32_t box) const {
        const FrameId dialog = FrameGetChild(LoginFrame(), ACT_FR_LOGIN_DIALOG_FIRST + uint32_t(ACT_FR_LOGIN_KIND_LOGIN));
        return dialog ? FrameGetChild(ActCtlLoginHostPage(FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS)), box) : 0;
    }
    std::u16string AccountBox() const { return logintest::Text(LoginBox(ACT_CTL_LOGIN_EDIT_ACCOUNT)); }
    std::u16string PasswordBox() const { return logintest::Text(LoginBox(ACT_CTL_LOGIN_EDIT_PASSWORD)); }
    static void LoadScreen(uint32_t map) {
        const MsCliLoadScreen r{map, 1, 7};
        FrameBroadcast(UI_GAME_MSG_LOAD_SCREEN, reinterpret_cast<uintptr_t>(&r), sizeof r);
    }
    // The load screen fades out over 1.5 s once the agent data arrived.
    void LoadScreenGone() {
        for (int i = 0; i < 40 && Alive(Child(UI_GAME_CHILD_LOAD)); ++i) Tick(100);
        ASSERT_FALSE(Alive(Child(UI_GAME_CHILD_LOAD)));
    }
    static bool Alive(FrameId f) { return f && FrameIsValid(f) && !FrameIsDestroying(f); }
    static void TravelResult(uint32_t result) {
        MsCliTravelResult r{};
        r.result = result;
        FrameBroadcast(UI_GAME_MSG_TRAVEL_RESULT, reinterpret_cast<uintptr_t>(&r), sizeof r);
    }
};

TEST_F(UiGameTest, TheStartUpPasswordServesOneAutomaticLoginOnly) {
    StartGame();
    const auto& logins = logintest::C().logins;
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].email, u"ada@example.com");
    EXPECT_EQ(logins[0].password, u"pw-start");
    ASSERT_NE(UiGetStartupBlock(), nullptr);
    for (char16_t c : UiGetStartupBlock()->password) ASSERT_EQ(c, 0);
    EXPECT_EQ(UiGetStartupBlock()->character, std::u16string(u"Ada"));

    // A logout shows the pre-game frame again: the login box stays empty
    // and nothing signs in by itself.
    UiGameLogout();
    EXPECT_EQ(g_login.logouts, 1u);
    ASSERT_NE(LoginFrame(), 0u);
    EXPECT_EQ(logins.size(), 1u);
    EXPECT_EQ(AccountBox(), u"ada@example.com");
    EXPECT_TRUE(PasswordBox().empty());
}

TEST_F(UiGameTest, WithoutAllThreeStartUpValuesNoLoginIsAutomatic) {
    struct Case {
        const char16_t *email, *password, *character;
    };
    for (const Case& c : {Case{u"", u"pw", u"Ada"}, Case{u"ada@example.com", u"", u"Ada"},
                          Case{u"ada@example.com", u"pw", u""}}) {
        StartGame(c.email, c.password, c.character);
        const FrameId login = LoginFrame();
        ASSERT_NE(login, 0u);
        EXPECT_TRUE(logintest::C().logins.empty());
        EXPECT_EQ(AccountBox(), std::u16string(c.email));
        EXPECT_EQ(UiQueryScreen(), UI_PREGAME_SCREEN_LOGIN);
        FrameDestroy(game);
        game = 0;
    }
}

TEST_F(UiGameTest, TheScreenQueryFollowsTheRoadIntoAMapAndOut) {
    StartGame();
    EXPECT_EQ(UiQueryScreen(), UI_PREGAME_SCREEN_LOGIN);
    LoadScreen(12);
    ASSERT_NE(Child(UI_GAME_CHILD_LOAD), 0u);
    EXPECT_EQ(LdFrameGetRecord(Child(UI_GAME_CHILD_LOAD)).mapId, 12u);
    EXPECT_EQ(LdFrameGetRecord(Child(UI_GAME_CHILD_LOAD)).downloadSet, 7u);
    EXPECT_EQ(UiGameGetPhase(), 3u);
    EXPECT_EQ(UiQueryScreen(), 7u);
    const FrameId load = Child(UI_GAME_CHILD_LOAD);
    FrameBroadcast(UI_GAME_MSG_AGENT_DATA_FIRST, 0, 0);
    // The load screen heard the agent data and goes.
    LoadScreenGone();
    EXPECT_TRUE(!FrameIsValid(load) || FrameIsDestroying(load));
    ASSERT_NE(Child(UI_GAME_CHILD_VIEW), 0u);
    EXPECT_TRUE(StoreIsActive());
    EXPECT_EQ(UiQueryScreen(), 8u);
    // Only between an exit request and the end of the game view: 9.
    FrameBroadcast(UI_GAME_MSG_EXIT_REQUEST, 1, 0);
    EXPECT_EQ(UiQueryScreen(), 9u);
    EXPECT_EQ(UiGameGetFlags() & (UI_GAME_FLAG_EXIT | UI_GAME_FLAG_QUIT), UI_GAME_FLAG_EXIT | UI_GAME_FLAG_QUIT);
    const uint32_t result = 0;
    FrameBroadcast(UI_GAME_MSG_WORLD_ENDED, reinterpret_cast<uintptr_t>(&result), 4);
    EXPECT_EQ(Child(UI_GAME_CHILD_VIEW), 0u);
    // Quit after the exit: a logout, back to an empty login box.
    EXPECT_EQ(g_login.logouts, 1u);
    EXPECT_EQ(UiQueryScreen(), UI_PREGAME_SCREEN_LOGIN);
}

TEST_F(UiGameTest, FirstAgentDataWithoutALoadScreenIsLoggedAndTheViewStarts) {
    StartGame();
    LogCapture log;
    FrameBroadcast(UI_GAME_MSG_AGENT_DATA_FIRST, 0, 0);
    EXPECT_NE(Child(UI_GAME_CHILD_VIEW), 0u);
    EXPECT_TRUE(LogCapture::Has("UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. "
                                "(s_flags = 0) (s_missionConnectFlags = 0)"));
    // The same notice again while the view runs changes nothing.
    const FrameId view = Child(UI_GAME_CHILD_VIEW);
    FrameBroadcast(UI_GAME_MSG_AGENT_DATA_FIRST, 0, 0);
    EXPECT_EQ(Child(UI_GAME_CHILD_VIEW), view);
}

TEST_F(UiGameTest, ASummaryTheClientCannotReadIsLoggedAndNotSent) {
    StartGame();
    MsCliSetCharacterName(u"Ada");
    struct Case {
        uint32_t    profession, count, item;
        const char* line;  // null: sent
    };
    const Case cases[] = {
        {3, 1, 4711, nullptr},
        {11, 1, 4711, "Character summary profession invalid (11)"},
        {3, 2, 0, "Character summary item invalid (0)"},
        {3, 6, 4711, "Character summary item invalid (6 items)"},
    };
    for (const Case& c : cases) {
        g_login.summaries.clear();
        CpsDescription d{};
        d.words[CPS_DESC_PROFESSION] = c.profession;
        d.words[CPS_DESC_ITEM_COUNT] = c.count;
        for (uint32_t i = 0; i < c.count && CPS_DESC_ITEMS + i < 8; ++i) d.words[CPS_DESC_ITEMS + i] = 4711;
        if (c.count == 2) d.words[CPS_DESC_ITEMS + 1] = c.item;
        CpsPlaceholderSetDescription(&d);
        LogCapture log;
        const UiGameSummaryRequest r{12, 0, 0};
        FrameBroadcast(UI_GAME_MSG_SEND_SUMMARY, reinterpret_cast<uintptr_t>(&r), sizeof r);
        if (c.line) {
            EXPECT_TRUE(LogCapture::Has(c.line)) << c.line;
            EXPECT_TRUE(g_login.summaries.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(g_login.summaries.size(), 1u);
        EXPECT_EQ(g_login.summaryNames.back(), u"Ada");
        EXPECT_LE(g_login.summaries[0].size(), 64u);
        CUiChSummary back;
        ASSERT_EQ(UiChSummaryDecode(&back, uint32_t(g_login.summaries[0].size()), g_login.summaries[0].data(),
                                    nullptr),
                  1);
        EXPECT_EQ(back.mapId, 12u);
        uint32_t first = 0, second = 0, third = 0;
        EXPECT_EQ(UiChSummaryGetItem(&back, 0, &first, &second, &third), 1);
        EXPECT_EQ(first, 4711u);
    }
}

TEST_F(UiGameTest, TravelGoesToTheGameServerOnlyWhenConnectedInAMap) {
    StartGame();
    const UiGameTravelMapRecord m{12, 2, 3, 4};
    FrameBroadcast(UI_GAME_MSG_TRAVEL_MAP, reinterpret_cast<uintptr_t>(&m), sizeof m);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].map, 12u);
    EXPECT_EQ(g_requests[0].region, 2);
    EXPECT_EQ(g_requests[0].language, 3u);
    EXPECT_EQ(g_requests[0].district, 4u);
    EXPECT_NE(Child(UI_GAME_CHILD_WAIT_TRAVEL), 0u);
    EXPECT_FALSE(FrameIsShown(Child(UI_GAME_CHILD_PREGAME)));
    EXPECT_EQ(MsCliPlaceholderLastGameTravel().calls, 0u);
    // The answer ends the wait; the load screen comes next.
    TravelResult(0);
    EXPECT_EQ(Child(UI_GAME_CHILD_WAIT_TRAVEL), 0u);

    MsCliTestSetGameConnected(1);
    const uint32_t before = MsCliPlaceholderLastGameTravel().calls;
    FrameBroadcast(UI_GAME_MSG_TRAVEL_549, 0, 0);
    EXPECT_EQ(MsCliPlaceholderLastGameTravel().calls, before + 1);
    EXPECT_EQ(MsCliPlaceholderLastGameTravel().map, 549u);
    EXPECT_EQ(MsCliPlaceholderLastGameTravel().force, 1u);
    // With no in-game travel message the stand-in leaves the instance and
    // asks the login layer for the same map, without the wait dialog.
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[1].map, 549u);
    EXPECT_EQ(Child(UI_GAME_CHILD_WAIT_TRAVEL), 0u);
    EXPECT_EQ(UiGameGetLastRequest().mapId, 549u);
}

TEST_F(UiGameTest, ADistrictPickedInTravelModeAndConfirmedTravelsThere) {
    StartGame();
    // The game view's "District" selector: the player is in map 12, Europe,
    // German, district 1, and picks "any district" of the same region.
    const FrameId selector = FrameCreate(game, UI_DISTRICT_TRAVEL, 900, UiCtlDistrictProc, 0, u"District");
    const DistrictChoice here{12, 2, 3, 1};
    FrameSendMessage(selector, UI_DISTRICT_SET, reinterpret_cast<uintptr_t>(&here), 0);
    const FrameId list = FrameGetChild(selector, UI_DISTRICT_CHILD_LIST);
    const uint32_t any = UiCtlDistrictEntryValue({2, 3, UI_DISTRICT_ENTRY_ANY, 0});
    ASSERT_EQ(CtlDropListGetItemValue(list, 0), any);
    FrameNotifyParent(list, CTL_DROPLIST_CHANGED, 0, 0);
    const FrameId confirm = FrameGetChild(selector, UI_DISTRICT_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u);
    EXPECT_TRUE(g_requests.empty());
    FrameNotifyParent(confirm, DLG_MSG_RESULT_BUTTON6, 0, 0);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].map, 12u);
    EXPECT_EQ(g_requests[0].region, 2);
    EXPECT_EQ(g_requests[0].language, 3u);
    EXPECT_EQ(g_requests[0].district, 0u);
    EXPECT_EQ(UiCtlDistrictGetHideBits(selector), UI_DISTRICT_HIDE_TRAVEL);
    FrameDestroy(selector);
}

TEST_F(UiGameTest, EnteringLandsInMapZeroWhenTheMapMayNotBeTravelledTo) {
    MissionDef never{};
    never.mapType = 21;
    ConstMissionPlaceholderSet(40, never);
    StartGame();
    auto summaryAt = [](uint32_t map) {
        CUiChSummary s;
        UiChSummaryReset(&s, map);
        Array<uint8_t> bytes;
        UiChSummaryEncode(&s, &bytes);
        return std::vector<uint8_t>(bytes.data, bytes.data + bytes.count);
    };
    struct Case {
        uint32_t             mapId;    // given to UiGameEnter
        std::vector<uint8_t> summary;  // the character's
        uint32_t             want;
    };
    const Case cases[] = {
        {12, {}, 12},
        {900, {}, 0},
        {40, {}, 0},
        {MSCLI_NO_MAP, summaryAt(33), 33},
        {MSCLI_NO_MAP, summaryAt(40), 0},
        {MSCLI_NO_MAP, summaryAt(MSCLI_NO_MAP), 0},
        {MSCLI_NO_MAP, {1, 2, 3}, 0},  // unreadable summary
    };
    for (const Case& c : cases) {
        g_requests.clear();
        UiGameEnter(c.mapId, UiGameEnterRecord{nullptr, 4, uint32_t(c.summary.size()), c.summary.data()});
        ASSERT_EQ(g_requests.size(), 1u) << c.mapId;
        EXPECT_EQ(g_requests[0].map, c.want) << c.mapId;
        EXPECT_EQ(FriendApiGetMyStatus(), 1u);  // status 4 goes as 1
        TravelResult(0);
    }
}

TEST_F(UiGameTest, TravelResultsOpenTheBoxesTheyName) {
    struct Case {
        uint32_t result;
        bool     lastInstance;
        uint32_t box;      // child expected afterwards, or 0
        uint32_t logouts;
    };
    const Case cases[] = {
        {1, false, 0, 1},
        {106, false, UI_GAME_CHILD_TRAVEL_ERROR, 0},
        {116, false, UI_GAME_CHILD_ACCOUNT_MANAGE, 0},
        {5, true, UI_GAME_CHILD_RECONNECT, 0},
        {5, false, UI_GAME_CHILD_VIEW_BOX_B, 0},
        {42, false, UI_GAME_CHILD_VIEW_BOX_B, 0},
    };
    for (const Case& c : cases) {
        StartGame();
        g_login.logouts = 0;
        MsCliPlaceholderSetLastInstance(c.lastInstance);
        FrameBroadcast(UI_GAME_MSG_TRAVEL_549, 0, 0);
        ASSERT_NE(Child(UI_GAME_CHILD_WAIT_TRAVEL), 0u);
        TravelResult(c.result);
        EXPECT_EQ(Child(UI_GAME_CHILD_WAIT_TRAVEL), 0u) << c.result;
        if (c.box) {
            EXPECT_NE(Child(c.box), 0u) << c.result;
        }
        EXPECT_EQ(g_login.logouts, c.logouts) << c.result;
        FrameDestroy(game);
        game = 0;
    }
}

TEST_F(UiGameTest, TheEndOfTheWorldConnectionChoosesWhereToGo) {
    struct Case {
        uint32_t result;
        bool     lastInstance, quit;
        uint32_t box;       // child expected afterwards, or 0
        uint32_t logouts;
        uint32_t screen;    // screen query answer afterwards
    };
    const Case cases[] = {
        {0, false, false, 0, 0, UI_PREGAME_SCREEN_SELECT},  // back to character select, still signed in
        {7, true, false, UI_GAME_CHILD_RECONNECT, 0, 10},
        {7, false, false, UI_GAME_CHILD_ERROR, 0, UI_PREGAME_SCREEN_SELECT},
        {0, false, true, 0, 1, UI_PREGAME_SCREEN_LOGIN},    // quit after the exit: a logout
        {42, false, true, UI_GAME_CHILD_ERROR, 1, UI_PREGAME_SCREEN_LOGIN},
    };
    for (const Case& c : cases) {
        StartGame();
        g_login.logouts = 0;
        MsCliPlaceholderSetLastInstance(c.lastInstance);
        LoadScreen(12);
        FrameBroadcast(UI_GAME_MSG_AGENT_DATA_FIRST, 0, 0);
        LoadScreenGone();
        ASSERT_NE(Child(UI_GAME_CHILD_VIEW), 0u);
        if (c.quit) FrameBroadcast(UI_GAME_MSG_EXIT_REQUEST, 1, 0);
        FrameBroadcast(UI_GAME_MSG_WORLD_ENDED, reinterpret_cast<uintptr_t>(&c.result), 4);
        EXPECT_EQ(Child(UI_GAME_CHILD_VIEW), 0u) << c.result;
        if (c.box) {
            EXPECT_NE(Child(c.box), 0u) << c.result;
        }
        EXPECT_EQ(g_login.logouts, c.logouts) << c.result;
        EXPECT_EQ(UiQueryScreen(), c.screen) << c.result;
        if (c.box != UI_GAME_CHILD_RECONNECT) {
            EXPECT_EQ(UiGameGetPhase(), 1u) << c.result;
        }
        FrameDestroy(game);
        game = 0;
    }
}

// The account data of a sign-in, with the registry in a scratch folder
// (the territory is written there).
TEST_F(UiGameTest, TheAccountDataOpenWhatTheAccountNeeds) {
    InTestEnsureInit();
    TestScratch reg("uigame-reg");
    PlatRegSetHiveFile(PLAT_REG_USER, reg.Path("user").c_str(), false);
    PlatRegSetHiveFile(PLAT_REG_MACHINE, reg.Path("machine").c_str(), false);
    struct Case {
        int32_t  territory;
        uint64_t contentMask;
        int      lastInstance;
        bool     manage, reconnect;
    };
    const Case cases[] = {
        {2, 1, 0, false, false},
        {-1, 0, 0, true, false},   // no territory and no content yet: the account management opens
        {-1, 4, 0, false, false},
        {2, 1, 1, false, true},    // the last instance was this character's: offer to go back
    };
    for (const Case& c : cases) {
        StartGame();
        MsCliPlaceholderSetLastInstance(c.lastInstance);
        GcAccountData record{};
        std::u16string(u"bea@example.com").copy(record.email, 63);
        record.territory = c.territory;
        record.contentMask = c.contentMask;
        FrameNotifyParent(Child(UI_GAME_CHILD_PREGAME), UI_PREGAME_NOTIFY_ACCOUNT_DATA,
                          reinterpret_cast<uintptr_t>(&record), 0);
        EXPECT_EQ(std::u16string(MsCliGetAccountEmail()), u"bea@example.com");
        EXPECT_EQ(Child(UI_GAME_CHILD_ACCOUNT_MANAGE) != 0, c.manage) << c.territory;
        if (c.manage) {
            EXPECT_TRUE(FrameTestStyle(Child(UI_GAME_CHILD_ACCOUNT_MANAGE), 0x4000));
        }
        EXPECT_EQ(Child(UI_GAME_CHILD_RECONNECT_LOGIN) != 0, c.reconnect) << c.territory;
        // The pre-game frame moved on to character select.
        EXPECT_NE(FrameGetChild(Child(UI_GAME_CHILD_PREGAME), UI_PREGAME_CHILD_SELECT), 0u);
        FrameDestroy(game);
        game = 0;
    }
    PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
    PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, false);
}

// The downloader hears the phase on the second per-frame tick after the
// change, once: through a file client that records the mode words.
std::vector<uint32_t> g_modeWords;
const DnFileClient    kModeRecorder{
    [](const uint32_t*, uint32_t, uint32_t) { return 1u; },
    [](uint32_t) {},
    [](uint32_t) { return 0u; },
    [] { return 0; },
    [](uint32_t word) { g_modeWords.push_back(word); },
    [](FcProgress*) { return 0u; },
    [](ArchiveFile*, bool) {},
    [] {},
    [] { return 0u; },
    [](ArchiveFile*, uint32_t) {},
};

TEST_F(UiGameTest, TheDownloaderHearsThePhaseOnTheSecondTickOnce) {
    DnSetFileClient(&kModeRecorder);
    g_modeWords.clear();
    StartGame();
    struct Case {
        uint32_t phase, word;
    };
    const Case cases[] = {
        {1, FC_MODE_BACKGROUND | 2}, {3, 1}, {2, FC_MODE_BACKGROUND | 2}, {4, FC_MODE_TRANSFER1 | FC_MODE_BACKGROUND | 2},
        {0, 1},
    };
    for (const Case& c : cases) {
        if (c.phase != 1) UiGameSetPhase(c.phase);  // phase 1 came with the pre-game frame
        g_modeWords.clear();
        Tick();
        EXPECT_TRUE(g_modeWords.empty()) << c.phase;
        Tick();
        EXPECT_EQ(g_modeWords, std::vector<uint32_t>{c.word}) << c.phase;
        Tick();
        Tick();
        EXPECT_EQ(g_modeWords.size(), 1u) << c.phase;
        EXPECT_EQ(UiGameGetPhase(), c.phase);
    }
    DnSetFileClient(nullptr);
}

}  // namespace

// The road from character select: after the account data the pre-game
// frame holds the real select screen; playing the account's current
// character from it makes the Game frame send the travel request with that
// character's status choice.
namespace {

TEST_F(UiGameTest, PlayingFromCharacterSelectSendsTheTravelRequest) {
    GcAccountSetCurrentCharacter(u"Ada");
    StartGame();
    GcAccountData record{};
    std::u16string(u"ada@example.com").copy(record.email, 63);
    record.territory = 2;
    record.contentMask = 1;
    FrameNotifyParent(Child(UI_GAME_CHILD_PREGAME), UI_PREGAME_NOTIFY_ACCOUNT_DATA,
                      reinterpret_cast<uintptr_t>(&record), 0);
    const FrameId select = FrameGetChild(Child(UI_GAME_CHILD_PREGAME), UI_PREGAME_CHILD_SELECT);
    ASSERT_NE(select, 0u);
    EXPECT_EQ(std::u16string(UiCharSelectGetName(select)), u"Ada");
    g_requests.clear();
    UiCharSelectPlay(select);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(std::u16string(MsCliGetCharacterName()), u"Ada");
}

}  // namespace
