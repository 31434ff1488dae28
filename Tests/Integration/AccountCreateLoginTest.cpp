// Creating an account and then logging in with it, over the real login
// layer against the loopback login server and the portal stand-in, in a
// child process with its own main event context: a password of exactly 100
// characters creates an account that logs in; one of 101 is refused by the
// login layer before anything is sent, at creation and at login alike (never
// cut to 100). The server's scripted refusals (the address already taken,
// a bad postal address) come back as the requests' results, and a refused
// creation leaves no account to log in with. The server's record shows the
// fields as they went out: the lower-cased address and the postal fields cut
// to their widths.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcCred.h"
#include "Client/Net/GcPortal.h"
#include "Shell/Evt.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

namespace {

// The loopback server's scripted refusals of this run.
constexpr uint32_t kTaken = 45, kBadAddress = 49;

const std::u16string kAtLimit(GC_PASSWORD_MAX, u'k');
const std::u16string kOverLimit = kAtLimit + u'!';

std::vector<std::string>        g_events;
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
uint32_t                        g_step;
bool                            g_finished;

void Note(const std::string& s) { g_events.push_back(s); }

void Finish() {
    if (g_finished) return;
    g_finished = true;
    GcShutdown();
    EvtQuitContext();
}

void Frame(const EvtDispatchInfo*, const void*) { GcFlushSends(); }

// Each answer starts the next request.
void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app) || g_finished) return;
    if (app.code != GC_APP_CREATE_ACCOUNT && app.code != GC_APP_POSTAL_STORE && app.code != GC_APP_LOGIN) return;
    Note("answer " + std::to_string(app.code) + " result " + std::to_string(app.result));
    switch (g_step++) {
    case 0:  // created: its address, with fields longer than their widths
        GcSendAccountAddress(std::u16string(40, u'F').c_str(), u"Doran", u"1 Mill Lane", u"", u"29200-12345678901",
                             u"Brest", u"FR");
        break;
    case 1: GcPortalLogin(u"New.Player@Example.com", kAtLimit.c_str(), nullptr, u""); break;
    case 2: GcLogout(); GcCreateAccount(u"long@example.com", kOverLimit.c_str()); break;
    case 3: GcPortalLogin(u"long@example.com", kOverLimit.c_str(), nullptr, u""); break;
    case 4: GcCreateAccount(u"taken@example.com", u"pw-taken-1"); break;
    case 5: GcSendAccountAddress(u"Kael", u"Doran", u"1 Mill Lane", u"", u"29200", u"Brest", u"FR"); break;
    case 6: GcPortalLogin(u"taken@example.com", u"pw-taken-1", nullptr, u""); break;
    default: Finish(); break;
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return Finish();
    }
    GcCreateAccount(u"New.Player@Example.com", kAtLimit.c_str());
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

int RunChild(const std::string& dir, const std::string& out) {
    alarm(90);
    // The server appends created accounts to the table: a copy of our own.
    const std::string accounts = dir + "/portal-accounts.txt";
    std::system(("cp " VY_SOURCE_DIR "/Tests/Integration/data/portal-accounts.txt " + accounts).c_str());
    if (const int failed = loginloop::OpenPortalHome(dir, accounts, VY_PORTAL_LIB)) return failed;
    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = accounts;
    // A 0 lets the server answer as usual: the first creation and the first
    // address go through, the next ones are refused.
    g_world->scriptedResults[3] = {0, kTaken};
    g_world->scriptedResults[40] = {0, kBadAddress};
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    std::lock_guard<std::mutex> g(g_world->lock);
    o << "signed in " << g_world->signedIn << "\n";
    for (const ts::Request& q : g_world->login) {
        if (q.code != 3 && q.code != 40) continue;
        o << "request " << q.code;
        for (const std::u16string& t : q.texts) o << " [" << Narrow(t) << "]";
        o << "\n";
    }
    std::ifstream table(accounts);
    for (std::string l; std::getline(table, l);)
        if (l.rfind("new.player@", 0) == 0 || l.rfind("long@", 0) == 0 || l.rfind("taken@", 0) == 0)
            o << "table " << l.substr(0, l.find(' ')) << "\n";
    return 0;
}

}  // namespace

TEST(AccountCreateLogin, OneHundredCharactersCreateAndLogInAndOneMoreIsRefusedBothWays) {
    loginloop::ChildRun r = loginloop::RunInChild("/tmp/accountcreate.XXXXXX", RunChild);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    const std::string f40(27, 'F');
    const std::vector<std::string> want = {
        "answer 13 result 0",
        "answer 23 result 0",
        "answer 14 result 0",  // the new account logs in with its whole password
        "answer 13 result " + std::to_string(GC_RESULT_PASSWORD_TOO_LONG),
        "answer 14 result " + std::to_string(GC_RESULT_PASSWORD_TOO_LONG),
        "answer 13 result " + std::to_string(kTaken),
        "answer 23 result " + std::to_string(kBadAddress),
        "answer 14 result 3",  // the refused creation made no account
        "signed in 1",
        // The address went out lower-cased; the postal fields cut to their
        // widths (27, 11 characters and a terminator).
        "request 3 [new.player@example.com]",
        "request 40 [" + f40 + "] [Doran] [1 Mill Lane] [] [29200-12345] [Brest] [FR]",
        "request 3 [taken@example.com]",
        "request 40 [Kael] [Doran] [1 Mill Lane] [] [29200] [Brest] [FR]",
        "table new.player@example.com",
    };
    EXPECT_EQ(r.lines, want);
}
