// The sign-in road against the loopback login and game servers, headless,
// in one child process per case with its own main event context: the
// portal stand-in is loaded from the data archive, signs in, the login
// server answers with the character list, the character is played, the map
// entered and the game server reached; then the game link is ended. Each
// injected fault ends in a clear logged error and a failure code for the
// UI while the client runs on. The checkout's encrypted block is read back
// by `openssl pkeyutl` with the portal test key.
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcPortal.h"
#include "Base/Exe/ExeIo.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Shell/Evt.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
    const char*    name;
    const char16_t* email;
    const char16_t* password;
    ts::LoginFault fault;
    bool           checkout;  // a store checkout after the sign-in
    bool           twice = false;  // sign in again after the first sign-in
    bool           helloTwice = false;  // the server says hello twice
    bool           accessWithLoginEnd = false;  // the access update comes before the end of the login
    bool           everyRequest = false;  // every account, character, friend and store request
    bool           noFrameFlush = false;  // the frame never runs the flush list's due check
    const char16_t* answer = nullptr;      // the answer to the portal's secondary question
    // The server's settings for the case's account; after the sign-in the
    // login screens' follow-up requests (validation mail, matrix-card answers
    // until one is right, the agreement) run and the account logs out.
    const ts::LoginAccountSettings* settings = nullptr;
};

void Note(const std::string& s);

// The follow-up requests of the login screens after a sign-in with settings.
void RunLoginScreenRequests(const GcAccountData& d) {
    uint32_t cells[3];
    std::memcpy(cells, d.data34, sizeof cells);
    Note("account status " + std::to_string(d.accountStatus) + " territory " + std::to_string(d.territory) +
         " eula " + std::to_string(d.byte17) + " matrix " + std::to_string(d.has34) + " cells " +
         std::to_string(cells[0]) + "," + std::to_string(cells[1]) + "," + std::to_string(cells[2]));
    GcResendValidationMail();
    GcSendMatrixCardAnswer(u"123");
}

// After the sign-in: one request of every kind, queued at once; they run one
// after another and each posts its result.
void QueueEveryRequest() {
    GcSetOnlineStatus(2);
    GcSendCommText(u"hello");
    GcSendLoginChoice(0x101);
    GcSetServerLanguage(3);
    GcRequestValidation();
    GcSubmitEmail(u"ada.other@example.com");
    GcChangePassword(u"correct horse", u"new horse");
    GcChangeEmail(u"Ada2@Example.com", u"correct horse");
    GcSendAccountAddress(u"Ada", u"Lovelace", u"1 Loop Road", u"", u"1000", u"Loopback", u"Nowhere");
    GcRequestAccountAddress();
    GcRequestContentDetails();
    GcQueryDistrictCounts(1, 2, 3);
    const uint8_t key[16] = {9}, look[3] = {4, 5, 6};
    GcCreateCharacter(u"AdaThird", key, sizeof look, look);
    GcRenameCharacter(u"AdaThird", u"AdaFourth");
    GcPaidRenameCharacter(u"Ada Second", u"AdaFifth");
    GcDeleteCharacter(u"AdaFourth");
    GcAddFriend(u"Bea", 1);
    GcAddFriendAccount(u"Bea", u"bea@example.com", 2);
    GcStoreRequest(5);
    GcStoreListItems();
    GcStoreListItemsAlt();
    GcStoreSubmitText(u"voucher", u"code");
    const uint32_t values[5] = {1, 2, 3, 4, 5};
    const char16_t* texts[16] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h",
                                 u"i", u"j", u"k", u"l", u"m", u"n", u"o", u"p"};
    GcStorePurchase(values, texts);
    GcStorePhoneStart(1, 2, 3, u"0123456789");
    GcStorePhoneConfirm(4, 5);
    const uint32_t a[2] = {7, 8}, b[2] = {9, 10};
    GcStoreBasket(2, a, b);
    GcStoreClose();
    GcQuerySelectOffer();
    GcSendLoginCode(u"123456");
}

std::vector<std::string> g_events;
LogReader*               g_logs;
std::shared_ptr<ts::LoginWorld> g_world;
const Case*              g_case;
uint16_t                 g_port;
bool                     g_finished;
bool                     g_finishAfterLogout;
bool                     g_retried;
uint32_t                 g_frames;

void Note(const std::string& s) { g_events.push_back(s); }

bool g_signedIn;

void NoteMasks() {
    char masks[64];
    std::snprintf(masks, sizeof masks, "masks %llx %llx", (unsigned long long)GcGetContentMask(0),
                  (unsigned long long)GcGetFeatureMask(0));
    Note(masks);
}

std::string Narrow(const char16_t* s) {
    char b[256];
    StrToUtf8(b, sizeof b, s);
    return b;
}

// The log lines worth checking: errors of the login layer.
void ScanLogs() {
    int32_t level;
    while (const char16_t* t = LogReaderNext(g_logs, &level)) {
        const std::string s = Narrow(t);
        for (const char* key : {"Login server", "Portal", "refused"})
            if (s.find(key) != std::string::npos && s.find("Portal initialized") == std::string::npos) {
                Note("log: " + s);
                break;
            }
    }
}

void Finish() {
    if (g_finished) return;
    g_finished = true;
    ScanLogs();
    if (g_signedIn && !g_case->accessWithLoginEnd) NoteMasks();
    GcShutdown();
    EvtQuitContext();
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app)) return;
    switch (app.code) {
    case GC_APP_LOGIN: {
        GcAccountData d;
        std::memcpy(&d, app.data, sizeof d);
        std::string chars;
        for (uint32_t i = 0;; ++i) {
            GcCharacterSummary s;
            if (!GcGetCharacter(i, &s)) break;
            chars += (i ? "," : "") + Narrow(s.name);
        }
        ScanLogs();
        Note("login " + std::to_string(d.result) + " characters " + chars + " current " +
             Narrow(GcAccountCurrentCharacter()) + " status " + std::to_string(d.accountStatus));
        // The masks in force after the login. An access update that comes
        // with the end of the login has replaced those of the account reply
        // by now; one the server sends after the end may still be on its way
        // (it is, on a busy machine), so those are read when the road ends.
        if (d.result == 0 && g_case->accessWithLoginEnd) NoteMasks();
        g_signedIn = g_signedIn || d.result == 0;
        if (d.result == 0 && g_case->settings) return RunLoginScreenRequests(d);
        if (d.result != 0) {
            // After an injected fault the client runs on: the next sign-in
            // connects again and goes through.
            if (g_case->fault != ts::LoginFault::None && !g_retried) {
                g_retried = true;
                return GcPortalLogin(g_case->email, g_case->password, nullptr, u"");
            }
            return Finish();
        }
        if (g_case->fault != ts::LoginFault::None || g_case->noFrameFlush) return Finish();
        if (g_case->everyRequest) return QueueEveryRequest();
        if (g_case->twice) {
            if (g_retried) return Finish();
            g_retried = true;
            return GcPortalLogin(g_case->email, g_case->password, nullptr, u"");
        }
        if (g_case->checkout) {
            // The server's preferences arrived with the login: an upload of
            // other bytes goes out in chunks of 512.
            static std::vector<uint8_t> prefs(1025, 0x5A);
            Note("upload " + std::to_string(GcUploadPrefs(uint32_t(prefs.size()), prefs.data())));
        } else {
            GcPlayCharacter(GcAccountCurrentCharacter());
        }
        break;
    }
    case GC_APP_PREFS_UPLOAD: {
        Note("uploaded " + std::to_string(app.result));
        // The same bytes again: nothing is sent.
        static std::vector<uint8_t> prefs(1025, 0x5A);
        Note("upload again " + std::to_string(GcUploadPrefs(uint32_t(prefs.size()), prefs.data())));
        {
            const uint32_t values[5] = {1, 2, 3, 4, 5};
            const char16_t* texts[14] = {u"4111111111111111", u"123456", u"Ada", u"Lovelace", u"1 Loop Road", u"ZZ",
                                         u"", u"1000", u"1/29", u"Loopback", u"Nowhere", u"x", u"y", u"z"};
            const uint32_t a[2] = {7, 8}, b[2] = {9, 10};
            GcStoreCheckout(2, a, b, values, texts);
        }
        break;
    }
    case GC_APP_STORE_CHECKOUT:
        Note("checkout " + std::to_string(app.result));
        return Finish();
    case GC_APP_PLAY_CHARACTER:
        Note("play " + std::to_string(app.result));
        if (app.result == 0) GcRequestMapEntry();
        else Finish();
        break;
    case GC_APP_ENTER_MAP: {
        GcEnterMapResult m;
        std::memcpy(&m, app.data, sizeof m);
        Note("enter map " + std::to_string(m.result) + " map " + std::to_string(m.mapWord));
        if (m.result) return Finish();
        GcConnectGameServer(m.mapWord, m.value2, m.serverAddr, 0, 0, 0);
        break;
    }
    case GC_APP_GAME_CONNECT:
        Note("game connect " + std::to_string(app.result) + (GcGetGameConn() ? " linked" : " no link"));
        if (app.result) Finish();
        break;
    case GC_APP_PING: {
        uint32_t latest = 0, average = 0;
        GcGetPingStats(&latest, &average);
        Note("ping " + std::to_string(latest));
        GcGameLinkTick();
        GcGameLinkTick();  // the farewell goes once
        break;
    }
    case GC_APP_GAME_LOST:
        Note("game lost " + std::to_string(app.result));
        return Finish();
    case GC_APP_AUTH_CONNECTED: Note("connected " + std::to_string(app.result)); break;
    case GC_APP_PORTAL_STEP:
        Note("portal question " + std::to_string(app.result));
        if (g_case->answer) GcPortalSecondaryAuth(g_case->answer, 1);
        break;
    case GC_APP_CHAT_FILTER: Note("chat filter"); break;
    case GC_APP_VALIDATE: case GC_APP_ACCOUNT_EMAIL: case GC_APP_CHANGE_PASSWORD: case GC_APP_CHANGE_EMAIL:
    case GC_APP_POSTAL_STORE: case GC_APP_POSTAL_FETCH: case GC_APP_CONTENT_DETAILS: case GC_APP_DISTRICTS:
    case GC_APP_CREATE_CHARACTER: case GC_APP_RENAME: case GC_APP_PAID_RENAME: case GC_APP_DELETE_CHARACTER:
    case GC_APP_FRIEND_ENTRY: case GC_APP_STORE_RESULT: case GC_APP_STORE_LIST: case GC_APP_PHONE_START:
    case GC_APP_PHONE_CONFIRM: case GC_APP_STORE_BASKET: case GC_APP_STORE_CLOSE: case GC_APP_OFFER:
    case GC_APP_LOGIN_CODE: {
        if (g_case->settings) {
            Note("result " + std::to_string(app.code) + " " + std::to_string(app.result));
            // A wrong answer is answered again; a right one is followed by
            // the agreement and the logout.
            if (app.code == GC_APP_LOGIN_CODE && app.result != 0) GcSendMatrixCardAnswer(u"456");
            if (app.code == GC_APP_LOGIN_CODE && app.result == 0) {
                GcAcceptEula(23);
                GcLogout();
                g_finishAfterLogout = true;
            }
            break;
        }
        if (!g_case->everyRequest) break;
        std::string extra;
        if (app.code == GC_APP_CONTENT_DETAILS) {
            GcContentDetails d;
            std::memcpy(&d, app.data, sizeof d);
            extra = " value " + std::to_string(d.value) + " pairs " + std::to_string(d.pairs);
        } else if (app.code == GC_APP_DISTRICTS) {
            GcDistrictCounts d;
            std::memcpy(&d, app.data, sizeof d);
            extra = " total " + std::to_string(d.total) + " [1] " + std::to_string(d.count[1]);
        } else if (app.code == GC_APP_STORE_LIST) {
            extra = " rows " + std::to_string(reinterpret_cast<const GcStoreList*>(app.data)->rows);
        } else if (app.code == GC_APP_STORE_BASKET) {
            GcBasketResult d;
            std::memcpy(&d, app.data, sizeof d);
            extra = " length " + std::to_string(d.length) + " first " + std::to_string(d.first[1]);
        } else if (app.code == GC_APP_POSTAL_FETCH) {
            extra = " " + Narrow(reinterpret_cast<const GcPostalResult*>(app.data)->city);
        }
        Note("result " + std::to_string(app.code) + " " + std::to_string(app.result) + extra);
        if (app.code == GC_APP_LOGIN_CODE) {
            GcCharacterSummary sum;
            GcFindCharacter(u"AdaFourth", &sum);
            Note("AdaFourth state " + std::to_string(sum.state));
            GcFindCharacter(u"AdaFifth", &sum);
            Note("AdaFifth found " + std::to_string(sum.name[0] != 0));
            // The logout may wait behind the connection's send rate limit:
            // quit once the server has it.
            GcLogout();
            g_finishAfterLogout = true;
            return;
        }
        break;
    }
    case GC_APP_ACCESS_CHANGED:
        if (g_case->everyRequest) Note("access changed");
        break;
    case GC_APP_STORED_COUNT:
        if (g_case->everyRequest) {
            GcStoredMessage m{};
            const uint8_t key[16] = {0x4B};
            const int found = GcGetStoredMessage(key, &m);
            Note("stored " + std::to_string(app.result) + " " + std::to_string(found) + " " + Narrow(m.name1) + " " +
                 std::to_string(m.value) + " " + Narrow(m.text));
        }
        break;
    case GC_APP_AUTH_STATUS:
        if (g_case->helloTwice) Note("login status " + std::to_string(app.result));
        break;
    default: break;
    }
}

// The frame's network step, as the UI root runs it.
void Frame(const EvtDispatchInfo*, const void*) {
    if (g_case->noFrameFlush) {
        // Bounded: a sign-in whose messages wait for a frame's flush never ends.
        if (++g_frames == 600) {
            Note("no sign-in after 600 frames");
            Finish();
        }
        return;
    }
    GcFlushSends();
    if (!g_finishAfterLogout) return;
    bool arrived = false;
    {
        std::lock_guard<std::mutex> g(g_world->lock);
        for (const ts::Request& q : g_world->login) arrived |= q.code == 13;
    }
    if (arrived) Finish();
}

void Init(const EvtDispatchInfo*, const void*) {
    g_logs = LogReaderOpen(0);
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return EvtQuitContext();
    }
    Note(std::string("portal ") + (GcPortalIsLoaded() ? "loaded" : "not loaded"));
    GcPortalLogin(g_case->email, g_case->password, nullptr, u"");
}

int RunChild(const Case& c, const std::string& dir, const std::string& out) {
    alarm(90);
    g_case = &c;
    const std::string accounts = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    // The data archive carries the portal library.
    if (const int failed = loginloop::OpenPortalHome(dir, accounts, VY_PORTAL_LIB)) return failed;

    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = accounts;
    g_world->fault = c.fault;
    g_world->helloTwice = c.helloTwice;
    g_world->accessUpdateWithLoginEnd = c.accessWithLoginEnd;
    g_world->chatFilter = {'b', 'a', 'd', '\n'};
    if (c.settings) {
        char email[128];
        StrToUtf8(email, sizeof email, c.email);
        std::string key = email;
        for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        g_world->accounts[key] = *c.settings;
    }
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    // The client's last messages go out as it closes: the server has them
    // once each connection's handler has read to the close.
    for (size_t i = 0; i < server.ConnectionCount(); ++i) server.WaitDone(i, 10000);
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    size_t logins = 0;
    for (size_t i = 0; i < server.ConnectionCount(); ++i) logins += server.Record(i).kind == ts::Kind::Login;
    std::lock_guard<std::mutex> g(g_world->lock);
    o << "server: signed in " << g_world->signedIn << ", preamble ok " << g_world->gamePreambleOk << ", bad "
      << g_world->gamePreambleBad << "\n";
    o << "server: login connections " << logins << "\n";
    if (c.everyRequest) {
        std::string codes;
        for (const ts::Request& q : g_world->login)
            if (q.code == 14 || q.code == 17 || q.code == 38 || q.code == 22 || q.code == 13)
                codes += " " + std::to_string(q.code);
        o << "plain messages" << codes << "\n";
    }
    if (c.twice) o << "most sign-ins on one connection " << g_world->mostSignInsOnOneConnection << "\n";
    if (c.helloTwice) {
        int keepAlives = 0;
        for (const ts::Request& q : g_world->login) keepAlives += q.code == 0;
        o << "keep-alives " << keepAlives << "\n";
    }
    for (const ts::Request& q : g_world->game) o << "game request " << q.code
                                                 << (q.numbers.empty() ? "" : " " + std::to_string(q.numbers[0]))
                                                 << "\n";
    std::string upload;
    for (const ts::Request& q : g_world->login) {
        if (q.code == 33) upload += "33:" + std::to_string(q.numbers[1]);
        if (q.code == 32) upload += " 32:" + std::to_string(q.bytes[0].size());
        if (q.code == 56) o << "login request 56 character '" << Narrow(q.texts[0].c_str()) << "'\n";
        if (q.code == 54) {
            std::ofstream b(dir + "/block", std::ios::binary);
            b.write(reinterpret_cast<const char*>(q.bytes[0].data()), std::streamsize(q.bytes[0].size()));
            o << "checkout text '" << Narrow(q.texts[0].c_str()) << "' expiry '" << Narrow(q.texts[7].c_str())
              << "'\n";
        }
    }
    if (!upload.empty()) o << "upload requests " << upload << "\n";
    if (c.settings) {
        std::string codes;
        for (const ts::Request& q : g_world->login)
            if (q.code == 5 || q.code == 13 || q.code == 23 || q.code == 24 || q.code == 38 || q.code == 50 ||
                q.code == 56)
                codes += " " + std::to_string(q.code);
        o << "login requests" << codes << "\n";
    }
    return 0;
}

std::vector<std::string> RunRoad(const Case& c, std::string* dirOut = nullptr) {
    loginloop::ChildRun run = loginloop::RunInChild(
        "/tmp/loginroad.XXXXXX", [&c](const std::string& dir, const std::string& out) { return RunChild(c, dir, out); },
        dirOut != nullptr);
    EXPECT_TRUE(WIFEXITED(run.status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << c.name;
    if (dirOut) *dirOut = run.dir;
    return std::move(run.lines);
}

}  // namespace

TEST(LoginRoad, SignsInPlaysAndHandsTheGameConnectionOver) {
    const Case c{"road", u"Ada@Example.com", u"correct horse", ts::LoginFault::None, false};
    const std::vector<std::string> want = {
        "portal loaded",
        "chat filter",
        "log: Portal login success",
        "login 0 characters Ada Prime,Ada Second current Ada Prime status 0",
        "connected 1",  // after the login: a current character on a logged-in link
        "play 0",
        "connected 1",  // after the play request
        "enter map 0 map 11",
        "connected 1",  // after the map entry
        "game connect 0 linked",
        "ping 25",
        "game lost 1",  // ended by the client: farewell once, then the close
        "masks 4000000000000001 20000",  // the server's access update replaced the account reply's
        "server: signed in 1, preamble ok 1, bad 0",
        "server: login connections 1",  // the one opened at start-up carries the sign-in
        "game request 11 40",  // the frame-rate answer with no frame counted
        "game request 9",      // the farewell, once
        "login request 56 character ''",
    };
    EXPECT_EQ(RunRoad(c), want);
}

// The server's defaults pass the login screens' checks (validated, the
// territory's current agreement, no matrix card); an account's settings
// give it another state, agreement byte and matrix card, and script the
// results of its follow-up requests.
TEST(LoginRoad, AccountSettingsShapeTheAccountDataAndTheFollowUpResults) {
    ts::LoginAccountSettings asks;
    asks.status = 3;
    asks.eula = 5;
    asks.matrixCard = true;
    asks.cells[0] = 0;
    asks.cells[1] = 8;
    asks.cells[2] = 81;  // past the card: the dialog must refuse it
    asks.scriptedResults[23] = {41};
    asks.scriptedResults[50] = {3039, 0};
    const ts::LoginAccountSettings plain;
    struct Row {
        const ts::LoginAccountSettings* settings;
        std::vector<std::string> want;
        std::string requests;
    };
    const Row rows[] = {
        {&plain, {"account status 0 territory 2 eula 23 matrix 0 cells 0,0,0", "result 17 0", "result 191 0"}, "login requests 56 23 50 38 13"},
        {&asks, {"account status 3 territory 2 eula 5 matrix 1 cells 0,8,81", "result 17 41", "result 191 3039",
                 "result 191 0"}, "login requests 56 23 50 50 38 13"},
    };
    for (const Row& r : rows) {
        Case c{"settings", u"Ada@Example.com", u"correct horse", ts::LoginFault::None, false};
        c.settings = r.settings;
        const std::vector<std::string> got = RunRoad(c);
        std::vector<std::string> seen;
        for (const std::string& l : got)
            if (l.rfind("account ", 0) == 0 || l.rfind("result ", 0) == 0) seen.push_back(l);
        EXPECT_EQ(seen, r.want) << testing::PrintToString(got);
        // The requests in the order the screens sent them: the sign-in, the
        // validation mail, the answers, the agreement, the logout.
        EXPECT_NE(std::find(got.begin(), got.end(), r.requests), got.end())
            << testing::PrintToString(got);
    }
}

TEST(LoginRoad, PortalOutcomesReachTheUi) {
    struct Row { Case c; std::string login; };
    const Row rows[] = {
        {{"wrong password", u"ada@example.com", u"wrong", ts::LoginFault::None, false}, "login 3 "},
        {{"no game account", u"none@example.com", u"pw-none-1", ts::LoginFault::None, false}, "login 244 "},
        {{"three game accounts", u"many@example.com", u"pw-many-1", ts::LoginFault::None, false}, "login 245 "},
        {{"portal error 42", u"err42@example.com", u"pw-err-42", ts::LoginFault::None, false}, "login 242 "},
    };
    for (const Row& r : rows) {
        const std::vector<std::string> got = RunRoad(r.c);
        bool found = false;
        for (const std::string& l : got) found |= l.rfind(r.login, 0) == 0;
        EXPECT_TRUE(found) << r.c.name;
        for (const std::string& l : got) EXPECT_EQ(l.find("server: signed in 1"), std::string::npos) << r.c.name;
    }
}

TEST(LoginRoad, ThePortalsSecondaryQuestionIsAnsweredBeforeTheSignIn) {
    struct Row {
        const char16_t* answer;
        const char*     login;
        bool            signedIn;
    };
    for (const Row& r : {Row{u"246810", "login 0 characters Ask Hero", true}, Row{u"135790", "login 3 ", false}}) {
        Case c{"secondary question", u"ask@example.com", u"pw-ask-1", ts::LoginFault::None, false};
        c.answer = r.answer;
        const std::vector<std::string> got = RunRoad(c);
        bool asked = false, login = false, signedIn = false;
        for (const std::string& l : got) {
            asked |= l == "portal question 4";
            login |= asked && l.rfind(r.login, 0) == 0;
            signedIn |= l.rfind("server: signed in 1", 0) == 0;
        }
        EXPECT_TRUE(asked) << testing::PrintToString(got);
        EXPECT_TRUE(login) << r.login << "\n" << testing::PrintToString(got);
        EXPECT_EQ(signedIn, r.signedIn) << testing::PrintToString(got);
    }
}

TEST(LoginRoad, InjectedFaultsEndInAClearErrorWhileTheClientRunsOn) {
    struct Row { ts::LoginFault fault; const char* log; const char* login; };
    const Row rows[] = {
        {ts::LoginFault::UnknownCode, "log: Login server connection closed", "login 7 "},
        {ts::LoginFault::StringTooLong, "log: Login server connection closed", "login 7 "},
        {ts::LoginFault::CountAboveMax, "log: Login server connection closed", "login 7 "},
        {ts::LoginFault::UnequalLists, "log: Login server message 31 refused", "login 7 "},
        {ts::LoginFault::StringPastEnd, nullptr, "login 7 "},
        {ts::LoginFault::CloseMidMessage, nullptr, "login 7 "},
        {ts::LoginFault::StrayReply, nullptr, "login 0 "},
    };
    for (const Row& r : rows) {
        const Case c{ts::LoginFaultName(r.fault), u"ada@example.com", u"correct horse", r.fault, false};
        const std::vector<std::string> got = RunRoad(c);
        bool login = false, log = r.log == nullptr, again = false;
        for (const std::string& l : got) {
            login |= l.rfind(r.login, 0) == 0;
            again |= login && l.rfind("login 0 characters Ada Prime,Ada Second", 0) == 0;
            if (r.log) log |= l.rfind(r.log, 0) == 0;
        }
        EXPECT_TRUE(login) << c.name << "\n" << testing::PrintToString(got);
        EXPECT_TRUE(again) << c.name << "\n" << testing::PrintToString(got);
        EXPECT_TRUE(log) << c.name << "\n" << testing::PrintToString(got);
    }
}

TEST(LoginRoad, CheckoutBlockIsReadBackByOpenssl) {
    const Case c{"checkout", u"ada@example.com", u"correct horse", ts::LoginFault::None, true};
    std::string dir;
    const std::vector<std::string> got = RunRoad(c, &dir);
    bool done = false, texts = false, upload = false, once = false;
    for (const std::string& l : got) {
        done |= l == "checkout 0";
        upload |= l == "uploaded 0";
        once |= l == "upload requests 33:1025 32:512 32:512 32:1";
        // Only the card's last two characters travel in the clear; the expiry gains its leading zero.
        texts |= l == "checkout text '11' expiry '01/29'";
    }
    EXPECT_TRUE(done) << testing::PrintToString(got);
    EXPECT_TRUE(upload && once) << testing::PrintToString(got);
    EXPECT_NE(std::find(got.begin(), got.end(), "upload again 1"), got.end()) << testing::PrintToString(got);
    EXPECT_TRUE(texts) << testing::PrintToString(got);
    const std::string key = std::string(VY_SOURCE_DIR) + "/Tests/Base/Crypt/data/portal-test-key.pem";
    const std::string cmd = "openssl pkeyutl -decrypt -inkey " + key +
                            " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha1 -pkeyopt rsa_mgf1_md:sha1 -in " +
                            dir + "/block -out " + dir + "/plain";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<char> plain = loginloop::ReadBytes(dir + "/plain");
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "4111111111111111:123456");
    std::system(("rm -rf " + dir).c_str());
}

TEST(LoginRoad, EverySignInStartsOnAConnectionOfItsOwn) {
    Case c{"twice", u"ada@example.com", u"correct horse", ts::LoginFault::None, false};
    c.twice = true;
    const std::vector<std::string> got = RunRoad(c);
    int logins = 0;
    for (const std::string& l : got) logins += l.rfind("login 0 characters Ada Prime,Ada Second", 0) == 0;
    EXPECT_EQ(logins, 2) << testing::PrintToString(got);
    // The login reset opens a new connection: what the old one still
    // delivers belongs to an earlier generation and is dropped.
    EXPECT_NE(std::find(got.begin(), got.end(), "most sign-ins on one connection 1"), got.end())
        << testing::PrintToString(got);
    EXPECT_NE(std::find(got.begin(), got.end(), "server: login connections 2"), got.end()) << testing::PrintToString(got);
}

// An access update that arrives with the end of the login (after the
// account reply, before the end) is not undone when the login completes.
TEST(LoginRoad, AnAccessUpdateWithTheEndOfTheLoginStays) {
    Case c{"access with login end", u"ada@example.com", u"correct horse", ts::LoginFault::None, false};
    c.accessWithLoginEnd = true;
    const std::vector<std::string> got = RunRoad(c);
    EXPECT_NE(std::find(got.begin(), got.end(), "masks 4000000000000001 20000"), got.end())
        << testing::PrintToString(got);
}

TEST(LoginRoad, ASecondHelloUpdatesTheStatusButKeepsTheKeepAlive) {
    Case c{"hello twice", u"ada@example.com", u"correct horse", ts::LoginFault::None, true};
    c.helloTwice = true;
    const std::vector<std::string> got = RunRoad(c);
    std::vector<std::string> statuses;
    for (const std::string& l : got)
        if (l.rfind("login status ", 0) == 0) statuses.push_back(l);
    EXPECT_EQ(statuses, (std::vector<std::string>{"login status 0", "login status 5"})) << testing::PrintToString(got);
    EXPECT_NE(std::find(got.begin(), got.end(), "keep-alives 1"), got.end()) << testing::PrintToString(got);
}

TEST(LoginRoad, EveryRequestIsSentAndAnswered) {
    Case c{"every request", u"ada@example.com", u"correct horse", ts::LoginFault::None, false};
    c.everyRequest = true;
    const std::vector<std::string> got = RunRoad(c);
    std::vector<std::string> results;
    for (const std::string& l : got)
        if (l.rfind("result ", 0) == 0 || l.rfind("AdaF", 0) == 0 || l.rfind("plain", 0) == 0 ||
            l.rfind("access", 0) == 0 || l.rfind("stored", 0) == 0)
            results.push_back(l);
    const std::vector<std::string> want = {
        // The server's unsolicited messages after the login.
        "access changed", "stored 1 1 Bea 1 Welcome to the loopback",
        "result 17 0", "result 18 0", "result 19 0", "result 16 0", "result 23 0", "result 24 0 Loopback",
        "result 25 0 value 9 pairs 2", "result 27 0 total 12 [1] 5", "result 36 0", "result 37 0", "result 203 0",
        "result 33 0", "result 38 0", "result 38 0", "result 55 0", "result 56 0 rows 1", "result 56 0 rows 1",
        "result 55 0", "result 55 0", "result 201 0", "result 190 0", "result 60 0 length 2 first 200",
        "result 62 0", "result 193 0", "result 191 0", "AdaFourth state 3600", "AdaFifth found 1",
        // Online status, the login's own status 1 (no character asked for), the text, the choice, the
        // language, and the logout.
        "plain messages 14 14 17 38 22 13",
    };
    EXPECT_EQ(results, want) << testing::PrintToString(got);
}

TEST(LoginRoad, SignInGoesOutWithoutAFrameFlush) {
    // The messages the login layer sends while it handles a network event
    // leave at once; none of the sign-in's steps waits for the frame.
    Case c{"no frame flush", u"ada@example.com", u"correct horse", ts::LoginFault::None, false};
    c.noFrameFlush = true;
    const std::vector<std::string> got = RunRoad(c);
    EXPECT_NE(std::find(got.begin(), got.end(), "login 0 characters Ada Prime,Ada Second current Ada Prime status 0"),
              got.end())
        << testing::PrintToString(got);
    EXPECT_NE(std::find(got.begin(), got.end(), "server: signed in 1, preamble ok 0, bad 0"), got.end())
        << testing::PrintToString(got);
}
