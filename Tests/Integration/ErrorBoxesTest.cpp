// Error texts and cancelled waits against the loopback login server, in a
// child process with its own main event context: the server fails a
// sign-in, a delete, a rename and a play with scripted error codes, and each
// result record the login layer posts gives the error box's message for its
// code; then a sign-in the server holds unanswered is cancelled as the wait
// dialog's cancel does (GcCancelRequest with the request's kind), the
// client hears "cancelled" and the server sees the request's connection go.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcPortal.h"
#include "Shell/Evt.h"
#include "Shell/Text.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Pregame/UiError.h"

namespace {

std::vector<std::string>        g_events;
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
uint32_t                        g_step, g_frames;
bool                            g_finished;

void Note(const std::string& s) { g_events.push_back(s); }

// The words of an encoded text as numbers, for comparing across processes.
std::string Words(const TextWord* t) {
    std::string s;
    for (; *t; ++t) s += (s.empty() ? "" : " ") + std::to_string(*t);
    return s;
}

size_t Received(uint32_t code) {
    std::lock_guard<std::mutex> g(g_world->lock);
    size_t n = 0;
    for (const ts::Request& q : g_world->login) n += q.code == code;
    return n;
}

void Finish() {
    if (g_finished) return;
    g_finished = true;
    GcShutdown();
    EvtQuitContext();
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app)) return;
    if (app.code != GC_APP_LOGIN && app.code != GC_APP_DELETE_CHARACTER && app.code != GC_APP_RENAME &&
        app.code != GC_APP_PLAY_CHARACTER)
        return;
    std::string line = "kind " + std::to_string(app.code) + " result " + std::to_string(app.result);
    if (app.result > 1) {
        uint32_t code = 0;
        const std::string text = Words(UiErrorMessage(app.code, app.data, app.size, &code));
        line += " text " + text + " code " + std::to_string(code);
        TextFreeTempBuffers();
    }
    Note(line);
    switch (g_step) {
    case 0: GcPortalLogin(u"Ada@Example.com", u"correct horse", nullptr, u""); break;  // failed once
    case 1:
        Note("territory " + std::to_string(GcGetTerritory()));
        GcDeleteCharacter(u"Bea");
        break;
    case 2: GcRenameCharacter(u"Bea", u"Newname"); break;
    case 3: GcPlayCharacter(u"Bea"); break;
    case 4:
        GcLogout();
        {
            std::lock_guard<std::mutex> g(g_world->lock);
            g_world->holdCodes = {56};
        }
        GcPortalLogin(u"Ada@Example.com", u"correct horse", nullptr, u"");
        break;
    case 5: break;  // the cancelled sign-in: the frame step waits for the server
    default: break;
    }
    ++g_step;
}

void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (++g_frames > 3000) {
        Note("no end after 3000 frames at step " + std::to_string(g_step));
        return Finish();
    }
    static bool cancelled = false;
    if (g_step == 5 && !cancelled && Received(56) == 3) {
        // The held sign-in reached the server: the player cancels the wait.
        cancelled = true;
        GcCancelRequest(1);
    }
    if (g_step == 6) {
        std::lock_guard<std::mutex> g(g_world->lock);
        if (g_world->heldClosed == 1) {
            g_events.push_back("server saw the held request's connection close");
            g_step = 7;
        }
    }
    if (g_step == 7) Finish();
}

void Init(const EvtDispatchInfo*, const void*) {
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return EvtQuitContext();
    }
    GcPortalLogin(u"Ada@Example.com", u"correct horse", nullptr, u"");
}

int RunChild(const std::string& dir, const std::string& out) {
    alarm(90);
    const std::string accounts = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    if (const int failed = loginloop::OpenPortalHome(dir, accounts, VY_PORTAL_LIB)) return failed;
    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = accounts;
    // Sign-in 45 (restricted), then through; delete 57, rename 29, play 8.
    g_world->scriptedResults = {{56, {45}}, {7, {57}}, {42, {29}}, {10, {8}}};
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    return 0;
}

std::string Expect(uint32_t kind, uint32_t code, const TextWord* text) {
    const std::string line = "kind " + std::to_string(kind) + " result " + std::to_string(code) + " text " +
                             Words(text) + " code " + std::to_string(code);
    TextFreeTempBuffers();
    return line;
}

TEST(ErrorBoxes, EachScriptedFailureGivesItsTextAndACancelledWaitReachesTheServer) {
    loginloop::ChildRun run = loginloop::RunInChild("/tmp/errorboxes.XXXXXX", RunChild);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(0, WEXITSTATUS(run.status));
    ASSERT_GE(run.lines.size(), 3u);
    // The account's territory, as the sign-in gave it, names the text of code 8.
    const std::string territory = run.lines[2];
    ASSERT_EQ(territory, "territory 2");
    const std::vector<std::string> want = {
        Expect(GC_APP_LOGIN, 45, TextEncodeId(1271)),  // restricted without a length
        "kind 14 result 0",
        territory,
        Expect(GC_APP_DELETE_CHARACTER, 57, TextEncodeId(1262)),
        Expect(GC_APP_RENAME, 29, TextEncodeIdArgs(1274, TEXT_PARAM_STR1, u"Newname", TEXT_PARAM_END)),
        Expect(GC_APP_PLAY_CHARACTER, 8,
               TextEncodeIdArgs(1295, TEXT_PARAM_SEG1, TextEncodeId(2578), TEXT_PARAM_SEG2, TextEncodeId(17),
                                TEXT_PARAM_END)),
        "kind 14 result 1",
        "server saw the held request's connection close",
    };
    EXPECT_EQ(want, run.lines);
}

}  // namespace
