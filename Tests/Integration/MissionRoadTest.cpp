// The mission client's road into a map against the loopback login and game
// servers, headless, in a child process with its own main event context:
// after the sign-in and the play request, a travel request through the
// mission client gets the game server's address from the login server,
// connects, and follows the game server's instance head (load screen and
// map load for the screens, the load acknowledged to the server) up to the
// player's agent.
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcMission.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcPortal.h"
#include "Client/State/MsCli.h"
#include "Base/Exe/ExeIo.h"
#include "Engine/Agent/Agent.h"
#include "Shell/Evt.h"
#include "Tests/Integration/GameLinkChild.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string>        g_events;
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
bool                            g_finished;
// The login layer's connect answer and the game server's first bytes race:
// its result is kept apart from the ordered notes.
std::string                     g_travel = "no travel result";
bool                            g_agentSeen;

void Note(const std::string& s) { g_events.push_back(s); }

// Notifications arrive inside the game connection's decoding: the shutdown
// waits for the next frame.
bool g_finishDue;
void Finish() { g_finishDue = true; }
void FinishNow() {
    if (g_finished) return;
    g_finished = true;
    GcShutdown();
    EvtQuitContext();
}

// What the screens would get from the mission client.
void Screens(uint32_t msg, const void* data, uint32_t size) {
    uint32_t first = 0;
    if (size >= 4) std::memcpy(&first, data, 4);
    switch (msg) {
    case MSCLI_UI_TRAVEL_RESULT:
        g_travel = "travel result " + std::to_string(first);
        if (first || g_agentSeen) Finish();
        break;
    case MSCLI_UI_LOAD_SCREEN: Note("load screen " + std::to_string(first)); break;
    case MSCLI_UI_MAP_LOAD: {
        const auto* load = static_cast<const MsCliMapLoad*>(data);
        Note("map load " + std::to_string(load->mapId) + " file " + std::to_string(load->mapFileName[0]) + "," +
             std::to_string(load->mapFileName[1]) + " camera " + std::to_string(int(load->camera[0])) + "," +
             std::to_string(int(load->camera[1])));
        *load->result = 0;
        break;
    }
    case MSCLI_UI_FIRST_AGENT_DATA:
        Note("player agent " + std::to_string(first) + " number " + std::to_string(MsCliGetPlayerNumber()));
        g_agentSeen = true;
        if (g_travel != "no travel result") Finish();
        break;
    case MSCLI_UI_GAME_ENDED:
        Note("game ended " + std::to_string(first));
        Finish();
        break;
    default: break;
    }
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    EvtAppMsgHeader h;
    std::memcpy(&h, payload, sizeof h);
    const uint8_t* data = static_cast<const uint8_t*>(payload) + sizeof h;
    if (h.size > info->size - sizeof h) return;
    uint32_t result = 0;
    if (h.size >= 4) std::memcpy(&result, data, 4);
    switch (h.code) {
    case GC_APP_LOGIN:
        Note("login " + std::to_string(result));
        if (result) return Finish();
        GcPlayCharacter(GcAccountCurrentCharacter());
        break;
    case GC_APP_PLAY_CHARACTER: {
        Note("play " + std::to_string(result));
        if (result) return Finish();
        uint8_t id[16];
        GcGetCurrentCharacterId(id);
        MsCliSetCharacterId(id);
        MsCliSetCharacterName(GcAccountCurrentCharacter());
        MsCliTravelToMap(1, 12, -3, 0, -1);
        Note(std::string("entering ") + (MsCliIsEntering() ? "yes" : "no"));
        break;
    }
    default: break;
    }
}

void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (g_finishDue) FinishNow();
}

void Init(const EvtDispatchInfo*, const void*) {
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return EvtQuitContext();
    }
    AgMsgRegister(GC_CHANNEL_GAME);
    MsCliMsgRegister(GC_CHANNEL_GAME);
    MsCliSetLoginHooks(GcMissionHooks());
    MsCliSetNotify(Screens);
    GcPortalLogin(u"Ada@Example.com", u"correct horse", nullptr, u"");
}

int RunChild(const std::string& dir, const std::string& out) {
    if (const int failed = gamelink::ServeOneClient(dir, &g_world, &g_port, Init, [](ts::LoginWorld& w) {
        // This client reads the mission and agent messages only.
        w.playerRecord = false;
    })) return failed;
    std::ofstream o(out);
    for (const std::string& e : g_events) o << e << "\n";
    o << g_travel << "\n";
    std::lock_guard<std::mutex> g(g_world->lock);
    o << "server: preamble ok " << g_world->gamePreambleOk << ", bad " << g_world->gamePreambleBad << "\n";
    for (const ts::Request& q : g_world->game)
        if (q.code == 462) o << "load acknowledged " << q.numbers.at(0) << " " << q.numbers.at(1) << "\n";
    return 0;
}

}  // namespace

TEST(MissionRoad, TravelReachesThePlayersAgentThroughBothServers) {
    loginloop::ChildRun run = loginloop::RunInChild("/tmp/missionroad.XXXXXX", RunChild);
    ASSERT_TRUE(WIFEXITED(run.status));
    ASSERT_EQ(WEXITSTATUS(run.status), 0);
    const std::vector<std::string> want = {
        "login 0",
        "play 0",
        "entering yes",
        "load screen 12",
        // Archive id 65288: units (65287 mod 65280) + 256 and 65287 / 65280 + 256.
        "map load 12 file 263,257 camera 100,200",
        "player agent 5 number 1",
        "travel result 0",
        "server: preamble ok 1, bad 0",
        "load acknowledged 12 0",
    };
    EXPECT_EQ(run.lines, want);
}
