// The road from the login box into a map and back, against the loopback
// login and game servers, in a child process with its own main event
// context and a headless frame system on the recording device. The Game
// frame comes up with a start-up sign-in, the login frame signs in, the
// character select screen plays the start-up character; the Game frame sends the
// travel request behind its wait box, the game server's instance head
// brings the load screen and the map load, the player's agent brings the
// game view in place of the load screen. Logging out from the game view (an
// exit request that quits, then the end of the game link) shows the login
// frame again with the account kept and the password box empty, and nothing
// signs in by itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcMission.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcPortal.h"
#include "Client/State/MsCli.h"
#include "Client/Net/DnApi.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/StartupBlock.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/ActDlgLogin.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Loading/LdFrame.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Controls/UiDistrict.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr const char16_t* kEmail = u"select@example.com";
constexpr const char16_t* kPassword = u"pw-select-1";

std::vector<std::string>        g_events;
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
uint32_t                        g_step, g_frames;
bool                            g_finished, g_finishDue;
FrameId                         g_game;
grtest::TestDevice*             g_device;
StartupBlock                    g_block;
std::string                     g_travel = "no travel result";

void Note(const std::string& s) { g_events.push_back(s); }

std::string Narrow(const char16_t* s, size_t max = 64) {
    std::string out;
    for (size_t i = 0; s && i < max && s[i]; ++i) out.push_back(char(s[i]));
    return out;
}

FrameId Child(uint32_t id) { return g_game ? FrameGetChild(g_game, id) : 0; }
bool    Alive(FrameId f) { return f && FrameIsValid(f) && !FrameIsDestroying(f); }
FrameId Pregame() { return Child(UI_GAME_CHILD_PREGAME); }
FrameId SelectScreen() { return Pregame() ? FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT) : 0; }
FrameId LoginFrame() { return Pregame() ? FrameGetChild(Pregame(), UI_PREGAME_CHILD_LOGIN) : 0; }
// One of the login dialog's account and password boxes.
std::string LoginBox(uint32_t box) {
    const FrameId dialog =
        FrameGetChild(LoginFrame(), ACT_FR_LOGIN_DIALOG_FIRST + uint32_t(ACT_FR_LOGIN_KIND_LOGIN));
    const FrameId edit =
        dialog ? FrameGetChild(ActCtlLoginHostPage(FrameGetChild(dialog, ACT_DLG_LOGIN_CREDENTIALS)), box) : 0;
    if (!edit) return "<no box>";
    char16_t buffer[512] = {};
    FrameSendMessage(edit, CTL_EDIT_GET_TEXT, 512, reinterpret_cast<uintptr_t>(buffer));
    return Narrow(buffer, 512);
}

// What the screens show now, in one line.
std::string Screens() {
    std::string s = "screen " + std::to_string(UiQueryScreen());
    if (Alive(Child(UI_GAME_CHILD_WAIT_TRAVEL))) s += ", travel wait";
    // A load screen fading out over the map once it is in goes by itself
    // (a second and a half, however fast the machine): it is not said.
    if (const FrameId load = Child(UI_GAME_CHILD_LOAD); Alive(load) && !LdFrameIsFinishing(load))
        s += ", load screen " + std::to_string(LdFrameGetRecord(load).mapId);
    if (Alive(Child(UI_GAME_CHILD_VIEW))) s += ", game view";
    if (Alive(Pregame())) s += FrameIsShown(Pregame()) ? ", pre-game shown" : ", pre-game hidden";
    if (Alive(Child(UI_GAME_CHILD_ERROR)) || Alive(Child(UI_GAME_CHILD_VIEW_BOX_B))) s += ", error box";
    return s;
}

void Finish() {
    if (g_finished) return;
    g_finished = true;
    if (g_game && FrameIsValid(g_game)) FrameDestroy(g_game);
    g_game = 0;
    FrameShutdown();
    FrameReleaseDeadIds();
    frtest::TextStub::Unbind();
    delete g_device;
    MsCliSetNotify(nullptr);
    UiDistrictCountsContextDestroy();
    GcShutdown();
    EvtQuitContext();
}

// The start-up character is the one selected, and the automatic sign-in
// plays it at once: noted once, the first time it is seen.
bool NoteSelectShown() {
    const FrameId select = SelectScreen();
    if (g_step != 0 || !Alive(select) || !UiCharSelectGetName(select)[0]) return false;
    Note("select shows " + Narrow(UiCharSelectGetName(select)) + ": " + Screens());
    g_step = 1;
    return true;
}

// The mission client's notifications reach the frames as in the client (a
// broadcast); the screens are noted before and after each one the road
// waits for.
void MissionNotify(uint32_t msg, const void* data, uint32_t size) {
    const bool watched = msg == MSCLI_UI_LOAD_SCREEN || msg == MSCLI_UI_MAP_LOAD ||
                         msg == MSCLI_UI_FIRST_AGENT_DATA || msg == MSCLI_UI_GAME_ENDED;
    uint32_t first = 0;
    if (size >= 4 && msg != MSCLI_UI_MAP_LOAD) std::memcpy(&first, data, 4);
    // On a busy machine the select screen can show the start-up character
    // and hand over to the load screen between two frames: it is looked at
    // once more as the load screen is asked for.
    if (msg == MSCLI_UI_LOAD_SCREEN) NoteSelectShown();
    if (msg == MSCLI_UI_FIRST_AGENT_DATA) Note("first agent data " + std::to_string(first) + ": " + Screens());
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), size);
    // The login layer's connect answer races the game server's first
    // bytes: its result is kept apart from the ordered notes.
    if (msg == MSCLI_UI_TRAVEL_RESULT) g_travel = "travel result " + std::to_string(first);
    if (!watched) return;
    if (msg == MSCLI_UI_MAP_LOAD) {
        const auto* load = static_cast<const MsCliMapLoad*>(data);
        Note("map load " + std::to_string(load->mapId) + " result " + std::to_string(*load->result) + ": " +
             Screens());
    } else if (msg == MSCLI_UI_LOAD_SCREEN) {
        Note("load screen asked for " + std::to_string(first) + ": " + Screens() + ", phase " +
             std::to_string(UiGameGetPhase()));
    } else if (msg == MSCLI_UI_FIRST_AGENT_DATA) {
        Note("then: " + Screens());
    } else {
        Note("game ended " + std::to_string(first) + ": " + Screens());
    }
}

void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (g_finished) return;
    if (g_finishDue) return Finish();
    if (++g_frames > 2400) {
        Note("no end after 2400 frames at step " + std::to_string(g_step) + ": " + Screens());
        return Finish();
    }
    frtest::Tick();
    if (NoteSelectShown()) return;
    if (g_step == 1 && Alive(Child(UI_GAME_CHILD_VIEW)) && MsCliGetPlayerAgent()) {
        Note("in the map " + std::to_string(MsCliGetMapId()) + " as " + Narrow(MsCliGetCharacterName()) + ": " +
             Screens());
        // The game view's log out: an exit that quits, then the game link
        // ends.
        FrameBroadcast(UI_GAME_MSG_EXIT_REQUEST, 1, 0);
        Note("exit asked: " + Screens());
        GcGameLinkTick();
        g_step = 2;
    } else if (g_step == 2 && Alive(LoginFrame()) && !Alive(Child(UI_GAME_CHILD_VIEW))) {
        Note("login frame: " + Screens() + ", account '" + LoginBox(ACT_CTL_LOGIN_EDIT_ACCOUNT) + "', password '" +
             LoginBox(ACT_CTL_LOGIN_EDIT_PASSWORD) + "'");
        Note(std::string("signed in ") + (GcIsAuthConnected() ? "yes" : "no"));
        g_step = 3;
        g_frames = 2300;  // a few more frames: nothing signs in again
    } else if (g_step == 3 && g_frames >= 2340) {
        Note("later: " + Screens() + ", password '" + LoginBox(ACT_CTL_LOGIN_EDIT_PASSWORD) + "'");
        g_finishDue = true;
    }
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    // As the frame system hands the login layer's messages to the screens.
    if (g_finished || !g_game) return;
    frtest::Send(FRAME_EVT_APP_MSG, payload, info->size);
    loginloop::AppMsg app;
    if (loginloop::ReadAppMsg(info, payload, &app) && app.code == GC_APP_PLAY_CHARACTER)
        Note("play answered " + std::to_string(app.result) + ": " + Screens() + ", travel to " +
             std::to_string(UiGameGetLastRequest().mapId) + " kind " + std::to_string(UiGameGetLastRequest().kind));
}

void Init(const EvtDispatchInfo*, const void*) {
    frtest::S() = frtest::State{};
    frtest::S().quiet = true;
    frtest::Evt() = frtest::EventStub{};
    g_device = new grtest::TestDevice;
    FrameSetEventServices(frtest::StubServices());
    FrameInit(g_device->handle);
    frtest::TextStub::Bind();
    InTestEnsureInit();
    PrLoad();
    UiDistrictCountsContextCreate();
    // No file client runs here: the pre-game frame's prefetch is not asked.
    DnSetEnabled(0);
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return Finish();
    }
    AgMsgRegister(GC_CHANNEL_GAME);
    MsCliMsgRegister(GC_CHANNEL_GAME);
    MsCliSetLoginHooks(GcMissionHooks());
    MsCliSetNotify(MissionNotify);
    std::u16string(kEmail).copy(g_block.email, 255);
    std::u16string(kPassword).copy(g_block.password, 255);
    std::u16string(u"Calder").copy(g_block.character, 19);
    UiTestSetStartupBlock(&g_block);
    g_game = FrameCreate(FrameGetRoot(), 0, 2, UiGameProc, 0, u"Game");
    bool wiped = UiGetStartupBlock() != nullptr;
    for (char16_t c : UiGetStartupBlock()->password) wiped = wiped && c == 0;
    Note(std::string("game frame up: ") + Screens() + ", start-up password wiped " + (wiped ? "yes" : "no"));
}

std::string Accounts() { return std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt"; }

int RunChild(const std::string& dir, const std::string& out) {
    alarm(90);
    if (const int failed = loginloop::OpenPortalHome(dir, Accounts(), VY_PORTAL_LIB)) return failed;
    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = Accounts();
    g_world->instanceMap = 12;
    g_world->instanceMapFile = 65281 + 7;
    // This client reads the mission and agent messages only.
    g_world->playerRecord = false;
    g_world->playerAgent = 5;
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    o << g_travel << "\n";
    std::lock_guard<std::mutex> g(g_world->lock);
    for (const ts::Request& q : g_world->login) {
        if (q.code != 10) continue;
        o << "request " << q.code;
        for (const std::u16string& t : q.texts) o << " " << Narrow(t.c_str());
        o << "\n";
    }
    o << "signed in " << g_world->signedIn << " time(s)\n";
    for (const ts::Request& q : g_world->game)
        if (q.code == 462) o << "load acknowledged " << q.numbers.at(0) << " " << q.numbers.at(1) << "\n";
    return 0;
}

}  // namespace

TEST(GameRoad, PlayLoadsTheMapStartsTheViewAndLogoutReturnsToAnEmptyPassword) {
    loginloop::ChildRun r = loginloop::RunInChild("/tmp/gameroad.XXXXXX", RunChild);
    EXPECT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    const std::vector<std::string> want = {
        // The start-up sign-in went to the login frame, and its password
        // was wiped from the block at once.
        "game frame up: screen 1, pre-game shown, start-up password wiped yes",
        // The start-up character is played as the screen comes up: it is
        // the account's current character already, so no play request goes
        // out, and the travel to its map waits behind its box with the
        // pre-game screens hidden.
        "select shows Calder: screen 2, travel wait, pre-game hidden",
        // The game server puts him in map 12.
        "load screen asked for 12: screen 7, load screen 12, phase 3",
        "map load 12 result 0: screen 7, load screen 12",
        "first agent data 5: screen 7, load screen 12",
        "then: screen 8, game view",
        "in the map 12 as Calder: screen 8, game view",
        "exit asked: screen 9, game view",
        "game ended 1: screen 1, pre-game shown",
        "login frame: screen 1, pre-game shown, account 'select@example.com', password ''",
        "signed in no",
        "later: screen 1, pre-game shown, password ''",
        "travel result 0",
        "signed in 1 time(s)",
        "load acknowledged 12 0",
    };
    EXPECT_EQ(r.lines, want);
}
