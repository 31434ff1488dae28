// The district counts against the loopback login server, in a child process
// with its own main event context: after the sign-in the cache asks for a
// pair's counts and stores the answer; 31 s later (the context clock moved
// on) it asks again and the server fails that query; the old counters stay,
// no query goes out at once, and 31 s after the failure the pair is asked
// again and answered.
#include "Base/rtl/Time.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcPortal.h"
#include "Shell/Evt.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Controls/UiDistrict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMap = 100, kKey = 7;

std::vector<std::string>        g_events;
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
uint32_t                        g_step, g_answers, g_frames;
bool                            g_finished;

void Note(const std::string& s) { g_events.push_back(s); }

size_t Queries() {
    std::lock_guard<std::mutex> g(g_world->lock);
    size_t n = 0;
    for (const ts::Request& q : g_world->login) n += q.code == 11;
    return n;
}

void Finish() {
    if (g_finished) return;
    g_finished = true;
    UiDistrictCountsContextDestroy();
    GcShutdown();
    EvtQuitContext();
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app)) return;
    if (app.code == GC_APP_LOGIN) {
        Note("login " + std::to_string(app.result));
        if (app.result) return Finish();
        UiDistrictCountsRequest(kMap, kKey);
        g_step = 1;
    } else if (app.code == GC_APP_DISTRICTS) {
        Note("answer " + std::to_string(app.result));
        ++g_answers;
    }
}

// Each frame: the network step, then the next step once its answer is in
// (the cache's own handler has stored it by the frame after).
void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (++g_frames > 3000) {
        Note("no end after 3000 frames");
        return Finish();
    }
    const std::string seen = " state " + std::to_string(UiDistrictCountsGetState(kMap, kKey)) + " count " +
                             std::to_string(UiDistrictCountsGet(kMap, kKey, 1)) + " queries " +
                             std::to_string(Queries());
    if (g_step == 1 && g_answers == 1) {
        Note("counted" + seen);
        TimeAdvance(31000);
        UiDistrictCountsRequest(kMap, kKey);
        g_step = 2;
    } else if (g_step == 2 && g_answers == 2) {
        UiDistrictCountsRequest(kMap, kKey);  // within 30 s of the failure: not asked
        Note("failed" + seen);
        TimeAdvance(31000);
        UiDistrictCountsRequest(kMap, kKey);
        g_step = 3;
    } else if (g_step == 3 && g_answers == 3) {
        Note("counted again" + seen);
        Finish();
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return EvtQuitContext();
    }
    UiDistrictCountsContextCreate();
    GcPortalLogin(u"Ada@Example.com", u"correct horse", nullptr, u"");
}

int RunChild(const std::string& dir, const std::string& out) {
    alarm(90);
    const std::string accounts = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    if (const int failed = loginloop::OpenPortalHome(dir, accounts, VY_PORTAL_LIB)) return failed;
    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = accounts;
    g_world->districtResults = {0, 57};  // counts, then one failure, then counts again
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    return 0;
}

TEST(DistrictCounts, AQueryAnswersFailsOnceAndAnswersAgain) {
    loginloop::ChildRun run = loginloop::RunInChild("/tmp/districts.XXXXXX", RunChild);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(0, WEXITSTATUS(run.status));
    // The server's counts: index 1 holds 5 (index 12 is no counter).
    const std::vector<std::string> want = {
        "login 0",
        "answer 0",
        "counted state 1 count 5 queries 1",
        "answer 57",
        "failed state 2 count 5 queries 2",
        "answer 0",
        "counted again state 1 count 5 queries 3",
    };
    EXPECT_EQ(want, run.lines);
}

}  // namespace
