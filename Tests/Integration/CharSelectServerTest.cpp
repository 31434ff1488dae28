// The character-select requests against the loopback login server, each run
// in a child process with its own main event context, signed in as the
// select account of the portal table: its twelve characters arrive with the
// summary records Tools/Refs/chsummary-coder made; play, delete, rename, paid
// rename and the offer query get the results the run scripts, and what the
// server answered with 0 shows in the next sign-in's list; a play and a
// delete the server holds are not taken back by a cancel (GcCancelRequest
// 17 and 12): the protocol has no cancel, so the client waits for the
// server's results and takes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcPortal.h"
#include "Client/Net/GcTrans.h"
#include "Shell/Evt.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

constexpr const char16_t* kEmail = u"select@example.com";
constexpr const char16_t* kPassword = u"pw-select-1";

enum class Run { List, Scripted, Cancel };

std::vector<std::string>        g_events;
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
Run                             g_run;
uint32_t                        g_step, g_frames, g_plays, g_deletes;
bool                            g_finished;

void Note(const std::string& s) { g_events.push_back(s); }

std::string Narrow(const char16_t* s) {
    char b[256];
    StrToUtf8(b, sizeof b, s);
    return b;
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

// The account's list as the client holds it: each character with its
// record's size and what the summary decoder makes of it.
void NoteList() {
    for (uint32_t i = 0;; ++i) {
        GcCharacterSummary s;
        if (!GcGetCharacter(i, &s)) break;
        std::string line = Narrow(s.name) + " " + std::to_string(s.dataSize);
        CUiChSummary d;
        int upgraded = 0;
        if (!UiChSummaryDecode(&d, s.dataSize, s.data, &upgraded)) {
            line += " refused";
        } else {
            line += " campaign " + std::to_string(d.campaign) + " level " + std::to_string(d.level) + " map " +
                    std::to_string(d.mapId) + (d.pvp ? " pvp" : " pve") + " items " +
                    std::to_string(d.items.count) + (UiChSummaryHasLocation(&d) ? " outpost" : "") +
                    (upgraded ? " upgraded" : "");
        }
        if (s.state) line += " state " + std::to_string(s.state);
        Note(line);
    }
    Note("slots " + std::to_string(2 + GcGetAccountFeature(1)) + " paid renames " +
         std::to_string(GcGetAccountFeature(89)) + " used " + std::to_string(GcGetRenamesUsed()));
}

void SetHeld(std::vector<uint32_t> codes, bool release) {
    std::lock_guard<std::mutex> g(g_world->lock);
    g_world->holdCodes = std::move(codes);
    g_world->releaseHeld = release;
}

// Whether the client's current character id is the one the server derives
// for `name`.
bool CurrentIdIs(const char16_t* name) {
    uint8_t id[16], want[16];
    GcGetCurrentCharacterId(id);
    ts::LoginCharacterId(name, want);
    return std::memcmp(id, want, 16) == 0;
}

void OnScripted(const loginloop::AppMsg& app) {
    switch (g_step++) {
    case 0:
        Note("current '" + Narrow(GcAccountCurrentCharacter()) + "'");
        GcPlayCharacter(u"Calder");  // fails with 8
        break;
    case 1:
        // A play the server refused leaves the character that was current.
        Note("current '" + Narrow(GcAccountCurrentCharacter()) + "'");
        GcDeleteCharacter(u"Hollis");  // fails with 57
        break;
    case 2: GcDeleteCharacter(u"Hollis"); break;
    case 3: GcRenameCharacter(u"Brisa", u"Brisane"); break;  // fails with 29
    case 4: GcRenameCharacter(u"Brisa", u"Brisane"); break;
    case 5: GcPaidRenameCharacter(u"Orla", u"Orlaith"); break;
    case 6: GcQuerySelectOffer(); break;  // fails with 41
    case 7: GcQuerySelectOffer(); break;
    case 8: {
        uint32_t value = 0;
        if (app.size >= 8) std::memcpy(&value, app.data + 4, 4);
        Note("offer value " + std::to_string(value));
        // Signed in again, the list is the server's own.
        GcLogout();
        GcPortalLogin(kEmail, kPassword, nullptr, u"");
        break;
    }
    case 9:
        NoteList();
        GcPlayCharacter(u"Brisane");
        break;
    case 10:
        Note(std::string("current id is Brisane's ") + (CurrentIdIs(u"Brisane") ? "yes" : "no"));
        Finish();
        break;
    default: break;
    }
}

// A play and a delete the server holds: the wait's cancel leaves them with
// the server, and the client takes the results the server then sends.
void OnCancel(const loginloop::AppMsg& app) {
    switch (g_step) {
    case 0:  // signed in: a play the server holds
        SetHeld({10, 7}, false);
        GcPlayCharacter(u"Tamsin");
        g_step = 1;
        break;
    case 2:  // the play's result, once the server answered
        if (app.code != GC_APP_PLAY_CHARACTER) break;
        Note("plays heard " + std::to_string(g_plays) + ", current '" + Narrow(GcAccountCurrentCharacter()) +
             "', current id is Tamsin's " + (CurrentIdIs(u"Tamsin") ? "yes" : "no"));
        SetHeld({10, 7}, false);
        GcDeleteCharacter(u"Yuki");
        g_step = 3;
        break;
    case 4:
        if (app.code != GC_APP_DELETE_CHARACTER) break;
        {
            GcCharacterSummary s;
            GcFindCharacter(u"Yuki", &s);
            bool kept = false;
            {
                std::lock_guard<std::mutex> g(g_world->lock);
                for (const ts::LoginCharacter& c : g_world->characters["select@example.com"]) kept |= c.name == u"Yuki";
            }
            Note("deletes heard " + std::to_string(g_deletes) + ", Yuki deleted " +
                 (s.state == GC_CHARACTER_DELETED ? "yes" : "no") + ", the server kept Yuki " + (kept ? "yes" : "no"));
        }
        Finish();
        break;
    default: break;
    }
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app)) return;
    switch (app.code) {
    case GC_APP_LOGIN: case GC_APP_PLAY_CHARACTER: case GC_APP_DELETE_CHARACTER: case GC_APP_RENAME:
    case GC_APP_PAID_RENAME: case GC_APP_OFFER: break;
    default: return;
    }
    g_plays += app.code == GC_APP_PLAY_CHARACTER;
    g_deletes += app.code == GC_APP_DELETE_CHARACTER;
    Note("kind " + std::to_string(app.code) + " result " + std::to_string(app.result));
    if (app.code == GC_APP_LOGIN && app.result != 0) return Finish();
    switch (g_run) {
    case Run::List:
        NoteList();
        Finish();
        break;
    case Run::Scripted: OnScripted(app); break;
    case Run::Cancel: OnCancel(app); break;
    }
}

void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (++g_frames > 3000) {
        Note("no end after 3000 frames at step " + std::to_string(g_step));
        return Finish();
    }
    if (g_run != Run::Cancel) return;
    // The held request reached the server: the cancel leaves it waiting,
    // and the server answers it.
    if ((g_step == 1 && Received(10) == 1) || (g_step == 3 && Received(7) == 1)) {
        GcCancelRequest(g_step == 1 ? 17 : 12);
        Note("requests waiting after the cancel " + std::to_string(GcTransCount()));
        SetHeld({10, 7}, true);
        ++g_step;
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return EvtQuitContext();
    }
    GcPortalLogin(kEmail, kPassword, nullptr, u"");
}

std::string Accounts() { return std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt"; }

int RunChild(Run run, const std::string& dir, const std::string& out) {
    alarm(90);
    g_run = run;
    if (const int failed = loginloop::OpenPortalHome(dir, Accounts(), VY_PORTAL_LIB)) return failed;
    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = Accounts();
    if (run == Run::Scripted) {
        g_world->scriptedResults = {{10, {8}}, {7, {57, 0}}, {42, {29, 0}}, {55, {0}}, {53, {41, 0}}};
        g_world->offerValue = 6;
    }
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    // The requests as the server received them, with their names.
    std::lock_guard<std::mutex> g(g_world->lock);
    for (const ts::Request& q : g_world->login) {
        if (q.code != 10 && q.code != 7 && q.code != 42 && q.code != 55 && q.code != 53) continue;
        o << "request " << q.code;
        for (const std::u16string& t : q.texts) o << " " << Narrow(t.c_str());
        o << "\n";
    }
    return 0;
}

std::vector<std::string> RunIn(Run run) {
    loginloop::ChildRun r = loginloop::RunInChild(
        "/tmp/charselectserver.XXXXXX", [run](const std::string& dir, const std::string& out) { return RunChild(run, dir, out); });
    EXPECT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    return r.lines;
}

// The characters column of the select account's row.
std::string SelectRowCharacters() {
    std::ifstream in(Accounts());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("select@example.com ", 0) != 0) continue;
        std::istringstream fields(line);
        std::string email, digest, games, characters;
        fields >> email >> digest >> games >> characters;
        return characters;
    }
    return "";
}

TEST(CharSelectServer, TheSelectAccountsRowIsTheSummaryCodersOutput) {
    const std::string cmd = std::string(VY_PYTHON3) + " " VY_SOURCE_DIR "/Tools/Refs/chsummary-coder select-account";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ASSERT_EQ(pclose(p), 0);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    EXPECT_EQ(SelectRowCharacters(), out);
}

TEST(CharSelectServer, TheSelectAccountListsItsTwelveCharactersWithTheirSummaries) {
    const std::vector<std::string> want = {
        "kind 14 result 0",
        "Calder 47 campaign 1 level 20 map 12 pve items 2",
        "Brisa 42 campaign 2 level 15 map 40 pve items 1",
        "Orla 37 campaign 3 level 8 map 100 pve items 0",
        "Tamsin 37 campaign 4 level 20 map 200 pve items 0",
        "Yuki 37 campaign 5 level 1 map 300 pve items 0",
        "Ember 62 campaign 0 level 20 map 12 pvp items 5",
        "Fenwick 37 campaign 0 level 20 map 500 pvp items 0",
        "Garnet 37 campaign 1 level 3 map 877 pve items 0",
        "Hollis 30 refused",   // cut short
        "Isolde 37 refused",   // version 5: this client has no step from it
        "Juniper 37 campaign 2 level 12 map 876 pve items 0 outpost",
        "Kestrel 8 campaign 1 level 0 map 0 pve items 0",  // the appearance word only
        "slots 14 paid renames 3 used 1",
    };
    EXPECT_EQ(RunIn(Run::List), want);
}

TEST(CharSelectServer, ScriptedResultsAnswerEachRequestAndTheNextListIsTheServers) {
    const std::vector<std::string> got = RunIn(Run::Scripted);
    const std::vector<std::string> want = {
        "kind 14 result 0",
        "current 'Calder'",
        "kind 35 result 8",
        "current 'Calder'",
        "kind 33 result 57",
        "kind 33 result 0",
        "kind 37 result 29",
        "kind 37 result 0",
        "kind 203 result 0",
        "kind 193 result 41",
        "kind 193 result 0",
        "offer value 6",
        "kind 14 result 0",
        // Hollis is gone, Brisa and Orla carry their new names and their
        // summaries; the paid rename counts as used.
        "Calder 47 campaign 1 level 20 map 12 pve items 2",
        "Brisane 42 campaign 2 level 15 map 40 pve items 1",
        "Orlaith 37 campaign 3 level 8 map 100 pve items 0",
        "Tamsin 37 campaign 4 level 20 map 200 pve items 0",
        "Yuki 37 campaign 5 level 1 map 300 pve items 0",
        "Ember 62 campaign 0 level 20 map 12 pvp items 5",
        "Fenwick 37 campaign 0 level 20 map 500 pvp items 0",
        "Garnet 37 campaign 1 level 3 map 877 pve items 0",
        "Isolde 37 refused",
        "Juniper 37 campaign 2 level 12 map 876 pve items 0 outpost",
        "Kestrel 8 campaign 1 level 0 map 0 pve items 0",
        "slots 14 paid renames 3 used 2",
        "kind 35 result 0",
        "current id is Brisane's yes",
        "request 10 Calder",
        "request 7 Hollis",
        "request 7 Hollis",
        "request 42 Brisa Brisane",
        "request 42 Brisa Brisane",
        "request 55 Orla Orlaith",
        "request 53",
        "request 53",
        "request 10 Brisane",
    };
    EXPECT_EQ(got, want);
}

TEST(CharSelectServer, APlayOrDeleteWithTheServerIsNotCancelledAndItsResultIsTaken) {
    const std::vector<std::string> want = {
        "kind 14 result 0",
        "requests waiting after the cancel 1",
        "kind 35 result 0",
        // The server played the character: so does the client.
        "plays heard 1, current 'Tamsin', current id is Tamsin's yes",
        "requests waiting after the cancel 1",
        "kind 33 result 0",
        // The server deleted the character: so does the client.
        "deletes heard 1, Yuki deleted yes, the server kept Yuki no",
        "request 10 Tamsin",
        "request 7 Yuki",
    };
    EXPECT_EQ(RunIn(Run::Cancel), want);
}

}  // namespace
