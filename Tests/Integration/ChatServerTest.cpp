// Chat lines on a game connection to the loopback game server, headless, in
// a child process with its own main event context: once the player's agent
// stands, the chat client sends typed lines (client message 106 with the
// prefix and the target); the server hears them and says each line that is
// not a command back on the channel its prefix names (message 470), which
// reaches the screens as a sender's line with the words as an encoded text.
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcMission.h"
#include "Client/Net/GcMsg.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Base/Exe/ExeIo.h"
#include "Client/Net/GcPortal.h"
#include "Engine/Agent/Agent.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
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
bool                            g_finished, g_finishDue;
uint32_t                        g_heard;

void Note(const std::string& s) { g_events.push_back(s); }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

void SetGameConnection(MsgConn* conn) {
    AgSetConnection(conn);
    CharCliSetConnection(conn);
    ItemCliSetConnection(conn);
    CommCliSetConnection(conn);
}
uint32_t NoFrames() { return 0; }
const GcGameWorld kWorld = {SetGameConnection, NoFrames};

// The chat lines as the screens hear them: the words must be the encoded
// literal of what was typed, without its prefix.
void Chat(uint32_t msg, const void* data, uint32_t) {
    if (msg != CT_UI_CHAT_SENDER) return;
    const auto* r = static_cast<const ChatSenderRecord*>(data);
    std::u16string words;
    for (const uint16_t* t = r->text; t && *t; ++t) words.push_back(char16_t(*t));
    const std::u16string literal =
        reinterpret_cast<const char16_t*>(TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"hello <c=1>all</c>", TEXT_PARAM_END));
    Note("heard " + std::to_string(r->channel) + " from " + Narrow(r->sender) +
         (words == literal ? " the typed words" : " other words"));
    if (++g_heard == 2) g_finishDue = true;
}

void Screens(uint32_t msg, const void* data, uint32_t size) {
    uint32_t first = 0;
    if (size >= 4) std::memcpy(&first, data, 4);
    switch (msg) {
    case MSCLI_UI_MAP_LOAD: *static_cast<const MsCliMapLoad*>(data)->result = 0; break;
    case MSCLI_UI_FIRST_AGENT_DATA:
        Note("player agent " + std::to_string(first));
        Note(std::string("said ") + (CommCliSendChat(u"!hello <c=1>all</c>", 0) ? "sent" : "not sent"));
        CommCliSendChat(u"/dance", 0);
        CommCliSendChat(u"#hello <c=1>all</c>", 7);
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
    if (h.code == GC_APP_LOGIN) {
        if (result) return Note("login " + std::to_string(result)), void(g_finishDue = true);
        GcPlayCharacter(GcAccountCurrentCharacter());
    } else if (h.code == GC_APP_PLAY_CHARACTER) {
        if (result) return Note("play " + std::to_string(result)), void(g_finishDue = true);
        uint8_t id[16];
        GcGetCurrentCharacterId(id);
        MsCliSetCharacterId(id);
        MsCliSetCharacterName(GcAccountCurrentCharacter());
        MsCliTravelToMap(1, 12, -3, 0, -1);
    }
}

void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (g_finishDue && !g_finished) {
        g_finished = true;
        GcShutdown();
        EvtQuitContext();
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    loginloop::StartMainContext(Ui, Frame, g_port);
    PrLoad();
    GcGameSetWorld(&kWorld);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return EvtQuitContext();
    }
    ClientStateRegisterGameMessages(GC_CHANNEL_GAME);
    CharCliBindTextSystem();
    CharCliSetSender(CharCliCatalogueSend);
    MsCliSetLoginHooks(GcMissionHooks());
    MsCliSetNotify(Screens);
    CommCliSetNotify(Chat);
    GcPortalLogin(u"Ada@Example.com", u"correct horse", nullptr, u"");
}

int RunChild(const std::string& dir, const std::string& out) {
    if (const int failed = gamelink::ServeOneClient(dir, &g_world, &g_port, Init)) return failed;
    std::ofstream o(out);
    for (const std::string& e : g_events) o << e << "\n";
    std::lock_guard<std::mutex> g(g_world->lock);
    for (const ts::Request& q : g_world->game) {
        if (q.code != COMMCLI_MSG_SEND_CHAT) continue;
        o << q.code;
        for (const std::u16string& t : q.texts) o << " [" << Narrow(t) << "]";
        for (uint32_t n : q.numbers) o << " " << n;
        o << "\n";
    }
    return 0;
}

}  // namespace

TEST(ChatServer, TypedLinesReachTheServerAndItsLinesReachTheScreens) {
    loginloop::ChildRun run = loginloop::RunInChild("/tmp/chatserver.XXXXXX", RunChild);
    ASSERT_TRUE(WIFEXITED(run.status));
    ASSERT_EQ(WEXITSTATUS(run.status), 0);
    std::string all;
    for (const std::string& l : run.lines) all += l + "; ";
    ASSERT_GE(run.lines.size(), 7u) << all;
    EXPECT_EQ(run.lines[0], "player agent 5");
    EXPECT_EQ(run.lines[1], "said sent");
    // The server's lines: the first on channel 3 (prefix "!"), the third on
    // channel 11 (prefix "#"); the command is not said back.
    EXPECT_EQ(run.lines[2], "heard 3 from Loopback Echo the typed words");
    EXPECT_EQ(run.lines[3], "heard 11 from Loopback Echo the typed words");
    // What the server read: each line whole with its target.
    EXPECT_EQ(run.lines[4], "106 [!hello <c=1>all</c>] 0") << all;
    EXPECT_EQ(run.lines[5], "106 [/dance] 0") << all;
    EXPECT_EQ(run.lines[6], "106 [#hello <c=1>all</c>] 7") << all;
}
