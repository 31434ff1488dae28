// The creation context's requests on a game connection to the loopback game
// server, headless, in a child process with its own main event context:
// once the player's agent stands, choosing chapter 2 asks the server for the
// chapter's first profession (client message 102 with the chapter and the
// profession) followed by the dye of every starting equipment piece (138
// with the equipment slot and the dye); a later profession choice asks for
// that profession; the create request (client message 145) is answered with
// the created record. The server's record shows the fields chosen.
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcMission.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcPortal.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Base/Exe/ExeIo.h"
#include "Engine/Agent/Agent.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Tests/Integration/GameLinkChild.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Pregame/CrContext.h"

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
bool                            g_finished, g_finishDue;
std::unique_ptr<CrContext>      g_context;
uint32_t                        g_now = 100000;
uint32_t Now() { return g_now; }

void Note(const std::string& s) { g_events.push_back(s); }

void FinishNow() {
    if (g_finished) return;
    g_finished = true;
    g_context.reset();
    GcShutdown();
    EvtQuitContext();
}

// The game link hands its connection to the agent world and to the
// character and item clients, as the client does.
void SetGameConnection(MsgConn* conn) {
    AgSetConnection(conn);
    CharCliSetConnection(conn);
    ItemCliSetConnection(conn);
}
uint32_t NoFrames() { return 0; }
const GcGameWorld kWorld = {SetGameConnection, NoFrames};

void Screens(uint32_t msg, const void* data, uint32_t size) {
    uint32_t first = 0;
    if (size >= 4) std::memcpy(&first, data, 4);
    switch (msg) {
    case MSCLI_UI_MAP_LOAD: *static_cast<const MsCliMapLoad*>(data)->result = 0; break;
    case MSCLI_UI_FIRST_AGENT_DATA: {
        Note("player agent " + std::to_string(first));
        g_context = std::make_unique<CrContext>(0);
        g_context->SetClock(Now);
        g_context->SetPve();
        Note(std::string("chapter 2 ") + (g_context->SetChapter(2) ? "set" : "refused"));
        // The server's answer, then a second choice after the spacing.
        g_context->OnProfessionSet(1);
        g_now += 100;
        g_context->RequestProfession(7);
        // The create request; the run ends with the server's answer.
        Note(std::string("create ") + (MsCliSendCreateCharacter(u"Mira Dune", 0x1234567, 0) ? "sent" : "not sent"));
        break;
    }
    case MSCLI_UI_CREATED: {
        uint32_t map = 0, length = 0;
        std::string name;
        if (size == 128) {
            std::memcpy(&map, static_cast<const uint8_t*>(data) + 56, 4);
            std::memcpy(&length, static_cast<const uint8_t*>(data) + 60, 4);
            const auto* units = static_cast<const uint8_t*>(data) + 16;
            for (uint32_t i = 0; i < 20 && (units[2 * i] || units[2 * i + 1]); ++i) name += char(units[2 * i]);
        }
        // The record's id is the one the login server keeps for the
        // character: the game link of its next map names it.
        uint8_t id[16];
        ts::LoginCharacterId(std::u16string(name.begin(), name.end()), id);
        const bool sameId = size == 128 && std::memcmp(data, id, 16) == 0;
        Note("created " + std::to_string(size) + " " + name + " map " + std::to_string(map) + " summary " +
             std::to_string(length) + (sameId ? " with the login server's id" : " with another id"));
        g_finishDue = true;
        break;
    }
    case MSCLI_UI_CREATE_FAILED:
        Note("creation failed " + std::to_string(first));
        g_finishDue = true;
        break;
    case MSCLI_UI_GAME_ENDED:
        Note("game ended " + std::to_string(first));
        g_finishDue = true;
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
        if (result) {
            Note("login " + std::to_string(result));
            g_finishDue = true;
            return;
        }
        GcPlayCharacter(GcAccountCurrentCharacter());
        break;
    case GC_APP_PLAY_CHARACTER: {
        if (result) {
            Note("play " + std::to_string(result));
            g_finishDue = true;
            return;
        }
        uint8_t id[16];
        GcGetCurrentCharacterId(id);
        MsCliSetCharacterId(id);
        MsCliSetCharacterName(GcAccountCurrentCharacter());
        MsCliTravelToMap(1, 12, -3, 0, -1);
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
    PrLoad();  // the context keeps its choices in the preference flags
    GcGameSetWorld(&kWorld);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return EvtQuitContext();
    }
    ClientStateRegisterGameMessages(GC_CHANNEL_GAME);  // the mission client's among them
    CharCliSetSender(CharCliCatalogueSend);
    MsCliSetLoginHooks(GcMissionHooks());
    MsCliSetNotify(Screens);
    GcPortalLogin(u"Ada@Example.com", u"correct horse", nullptr, u"");
}

int RunChild(const std::string& dir, const std::string& out) {
    if (const int failed = gamelink::ServeOneClient(dir, &g_world, &g_port, Init)) return failed;
    std::ofstream o(out);
    for (const std::string& e : g_events) o << e << "\n";
    std::lock_guard<std::mutex> g(g_world->lock);
    for (const ts::Request& q : g_world->game) {
        if (q.code != 102 && q.code != 138 && q.code != 145) continue;
        o << q.code;
        for (const std::u16string& t : q.texts) o << " " << std::string(t.begin(), t.end());
        for (uint32_t n : q.numbers) o << " " << n;
        o << "\n";
    }
    return 0;
}

}  // namespace

TEST(CreationRequestsServer, TheGameServerRecordsTheProfessionAndDyeRequestsWithTheChosenFields) {
    loginloop::ChildRun run = loginloop::RunInChild("/tmp/creationrequests.XXXXXX", RunChild);
    ASSERT_TRUE(WIFEXITED(run.status));
    ASSERT_EQ(WEXITSTATUS(run.status), 0);
    ASSERT_GE(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], "player agent 5");
    EXPECT_EQ(run.lines[1], "chapter 2 set");
    // The create request went out and the server's created record came
    // back whole, naming the character and the instance's map.
    EXPECT_EQ(run.lines[2], "create sent");
    EXPECT_EQ(run.lines[3], "created 128 Mira Dune map 12 summary 0 with the login server's id");
    // 102 {chapter, profession}, then 138 {equipment slot, dye} for the
    // seven equipment pieces in creation slot order, for each request; 145
    // last with the name, the appearance word and the second word.
    std::vector<std::string> requests;
    std::string all;
    for (const std::string& l : run.lines) {
        all += l + "; ";
        if (l.rfind("102 ", 0) == 0 || l.rfind("138 ", 0) == 0) requests.push_back(l);
    }
    EXPECT_EQ(run.lines.back(), "145 Mira Dune " + std::to_string(0x1234567) + " 0") << all;
    ASSERT_EQ(requests.size(), 16u) << all;
    EXPECT_EQ(requests[0], "102 2 1");
    EXPECT_EQ(requests[8], "102 2 7");
    const char* const equip[7] = {"4", "2", "3", "6", "5", "0", "1"};
    for (uint32_t r : {0u, 8u})
        for (uint32_t k = 0; k < 7; ++k) {
            const std::string& line = requests[r + 1 + k];
            EXPECT_EQ(line.rfind(std::string("138 ") + equip[k] + " ", 0), 0u) << line;
        }
    // The dyes are the same both times: the context's.
    for (uint32_t k = 1; k < 8; ++k) EXPECT_EQ(requests[k], requests[8 + k]);
}
