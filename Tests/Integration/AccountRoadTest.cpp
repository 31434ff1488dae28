// The account road against the loopback login server and the portal
// stand-in, over the real login layer, in a child process with its own main
// event context and a headless frame system: from the login frame the
// player asks for a new account, fills the address page and the e-mail and
// password page (a password of exactly 100 characters) and creates it; back
// on the login frame signs in with it; on character select opens account
// management, picks the password and is sent to the account website; the
// content overview lists the account's campaigns; the password reset sends
// the account's address lower-cased and shows the notice with it; and each
// screen goes back to character select. The owner frame stands in for the
// Game frame: it opens each screen as the Game frame does on the
// notification it hears.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcPortal.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tests/Ui/Pregame/ActEditLines.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Pregame/ActCrPages.h"
#include "Ui/Pregame/ActCreate.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/ActDlgLogin.h"
#include "Ui/Pregame/ActEdit.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

constexpr const char16_t* kTyped = u"New.Player@Example.com";
const std::u16string      kPassword(100, u'q');
// 1200 frames for one step, not for the whole road: Frame sets g_waited back to 0 whenever a step
// starts.
constexpr uint32_t        kStepFrames = 60 * 20;
// Child ids under g_owner. OwnerProc tells the screens apart by them, together with
// UI_PREGAME_CHILD_SELECT, so the four values have to stay distinct.
constexpr uint32_t        kLogin = 0, kCreate = 1, kManage = 2;

// Frame polls ready once a frame and runs act once, in the same frame in which ready first returns
// true. The following step is polled on a later frame, so whatever act started has at least one
// tick to settle.
struct Step {
    const char*           name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// The transcript: RunChild writes these lines out in order and the test compares the whole list,
// so an extra Note anywhere fails it.
std::vector<std::string>        g_events;
// Shared with the server's handlers; its request list is read under its lock.
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
std::vector<Step>               g_steps;
size_t                          g_step;
uint32_t                        g_waited;
bool                            g_finished;
grtest::TestDevice*             g_device;
FrameId                         g_owner;
// Counts rather than flags, because account management is closed three times on this road. Steps
// compare with an exact number, so a notification sent twice can stall the road instead of passing
// unseen.
uint32_t                        g_handedOver, g_createClosed, g_manageClosed;
std::vector<uint32_t>           g_links;

void Note(const std::string& s) { g_events.push_back(s); }
// Cuts each UTF-16 unit down to one char, so only ASCII text survives unchanged.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Treats a frame that is being destroyed as absent, although its parent can still find it by id. A
// zero parent gives 0, so nested lookups need no checks: CreatePage returns 0 whether the screen,
// the page or the control is missing.
FrameId Live(FrameId parent, uint32_t id) {
    const FrameId f = parent ? FrameGetChild(parent, id) : 0;
    return f && !FrameIsDestroying(f) ? f : 0;
}
FrameId Screen(uint32_t id) { return Live(g_owner, id); }
FrameId LoginDialog() { return Live(Screen(kLogin), uint32_t(ACT_FR_LOGIN_DIALOG_FIRST) + ACT_FR_LOGIN_KIND_LOGIN); }
// The edits hang under the page that ActCtlLoginHostPage returns for the credentials control, not
// under the dialog, so the lookup takes that extra hop.
FrameId LoginEdit(uint32_t id) {
    const FrameId d = LoginDialog();
    return d ? Live(ActCtlLoginHostPage(FrameGetChild(d, ACT_DLG_LOGIN_CREDENTIALS)), id) : 0;
}
bool Up(FrameId f) { return f && FrameIsShown(f) && FrameIsEnabled(f); }
// Sends the parent the notification in the button's name, so the button's own input handling is
// not exercised. A missing button leaves a line that breaks the final comparison. Frame has
// already advanced g_step when an act runs, so the number in that line counts from 1: the first
// step reports 1.
void Press(FrameId f) {
    if (f) FrameNotifyParent(f, 6, 0, 0);
    else Note("nothing to press at step " + std::to_string(g_step));
}
void Type(FrameId edit, const std::u16string& text) {
    if (!edit) return Note("no box at step " + std::to_string(g_step));
    // Emptied first, so text already in the box does not end up in front of what is typed. The
    // characters then go in one message at a time, as from a keyboard.
    FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
    for (char16_t ch : text) {
        const uint32_t rec[3] = {ch, 0, 0};
        FrameDispatch(edit, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
}
FrameId CreatePage(uint32_t page, uint32_t id) { return Live(Live(Screen(kCreate), page), id); }
FrameId Manage(uint32_t id) { return Live(Screen(kManage), id); }

// Looks through every login request received so far, under the world's lock because the server may
// be adding to the list meanwhile. With several of the same code the first one counts; text is
// left alone if that request carried none.
bool ServerHas(uint32_t code, std::u16string* text = nullptr) {
    std::lock_guard<std::mutex> g(g_world->lock);
    for (const ts::Request& q : g_world->login)
        if (q.code == code) {
            if (text && !q.texts.empty()) *text = q.texts[0];
            return true;
        }
    return false;
}

// Account management with the login layer as it is, but the web links
// recorded (no browser here).
const ActEditGc& ManageGc() {
    // Filled by position, so the entries must follow the field order of ActEditGc. Static, because
    // ActEditGcSet is handed its address and the screens opened later still need it.
    static const ActEditGc gc = {GcRequestPasswordReset, GcCancelRequest,   GcGetEmail,
                                 GcGetTerritory,         GcGetAccountType,  GcGetContentMask,
                                 GcGetFeatureMask,       GcGetAccountFeature, [](uint32_t id) { g_links.push_back(id); }};
    return gc;
}

// Reached at the end of the road, on a stalled step and when GcInit fails; the guard lets the
// teardown run only once.
void Finish() {
    if (g_finished) return;
    g_finished = true;
    // While a step waits g_step still points at it, so the name is that of the step whose ready
    // stayed false. After a failed GcInit this names the first step, following the "init stopped"
    // line.
    Note(g_step < g_steps.size() ? std::string("stalled at: ") + g_steps[g_step].name : "road done");
    ActEditGcSet(nullptr);
    // Destroyed while the frame system is still up; the shutdown calls below depend on that order.
    if (g_owner) FrameDestroy(g_owner);
    frtest::S().hooks.clear();
    frtest::TextStub::Unbind();
    FrameShutdown();
    FrameReleaseDeadIds();
    FrameSetEventServices(nullptr);
    // Deleted only after FrameShutdown, since FrameInit was given this device's handle.
    delete g_device;
    GcShutdown();
    // Ends the event loop, which lets RunMainContext return and RunChild write the transcript.
    EvtQuitContext();
}

// The Game frame's part: each screen opens on the notification that opens it.
uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg != FRAME_MSG_NOTIFY) return FrameCallNext(rec, w, l);
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (n->childId == kLogin && n->code == ACT_FR_LOGIN_CREATE_ACCOUNT)
        FrameCreate(g_owner, 0, kCreate, ActCreateProc, n->wparam, u"ActCreate");
    // Only counted here. The login frame is still in the middle of notifying, so its destruction
    // is left to the "character select" step, which runs from Frame.
    if (n->childId == kLogin && n->code == ACT_FR_LOGIN_LOGGED_IN) ++g_handedOver;
    if (n->childId == kCreate && n->code == ACT_CREATE_CLOSED) ++g_createClosed;
    if (n->childId == UI_PREGAME_CHILD_SELECT && n->code == UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT)
        FrameCreate(g_owner, 0, kManage, ActEditProc, 0, u"ActEdit");
    // Counted for the same reason: the closed screen is destroyed later, by the ready test that
    // gone builds.
    if (n->childId == kManage && n->code == ACT_EDIT_CLOSED) ++g_manageClosed;
    return FrameCallNext(rec, w, l);
}

// Leaves one of the address texts unfilled, which is why request 40 is expected with an empty
// third entry.
void FillAddress() {
    Type(CreatePage(ACT_CREATE_ADDRESS, ACT_CR_ADDR_FIRST_EDIT), u"Kael");
    Type(CreatePage(ACT_CREATE_ADDRESS, ACT_CR_ADDR_LAST_EDIT), u"Doran");
    Type(CreatePage(ACT_CREATE_ADDRESS, ACT_CR_ADDR_LINE2_EDIT), u"2 Mill Lane");
    Type(CreatePage(ACT_CREATE_ADDRESS, ACT_CR_ADDR_CITY_EDIT), u"Brest");
    Type(CreatePage(ACT_CREATE_ADDRESS, ACT_CR_ADDR_POSTAL_EDIT), u"29200");
    const FrameId list = CreatePage(ACT_CREATE_ADDRESS, ACT_CR_ADDR_COUNTRY);
    // The list's item values hold a two-letter code with the first letter in the low 16 bits: F is
    // 0x46 and R is 0x52, giving 0x00520046.
    const uint32_t fr = uint32_t(u'F') | uint32_t(u'R') << 16;
    // 300 only bounds the search. If the value is not found the list stays as it was and the Note
    // below marks the transcript.
    for (uint32_t i = 0; i < 300; ++i)
        if (CtlDropListGetItemValue(list, i) == fr) {
            FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, i, 0);
            // The message above sets the item; the page is told of the change separately, as it
            // would be after a player's choice.
            FrameNotifyParent(list, CTL_DROPLIST_CHANGED, i, 0);
            return;
        }
    Note("no France in the country list");
}

// Joins the rows with a bar, as in "120 9 901301|901303"; an empty list gives an empty string.
std::string Lines(uint32_t list) {
    std::string s;
    for (const std::string& l : acteditest::ListLines(Live(Manage(ACT_EDIT_CONTENT), list))) s += (s.empty() ? "" : "|") + l;
    return s;
}

// Called before most of the screens exist, so the lambdas look frames up by id each time they run.
// An id stored here would be stale or zero by the time its step came.
void BuildSteps() {
    auto& st = g_steps;
    st.push_back({"the login dialog is up", [] { return LoginEdit(ACT_CTL_LOGIN_EDIT_ACCOUNT) != 0; },
                  [] { Press(Live(LoginDialog(), ACT_DLG_LOGIN_BTN_CREATE)); }});
    st.push_back({"the address page", [] { return Up(CreatePage(ACT_CREATE_ADDRESS, ACT_CR_ADDR_FIRST_EDIT)); },
                  FillAddress});
    // Waits for Next to be enabled as well as shown, on a later frame than the one that typed the
    // address.
    st.push_back({"next to the e-mail page", [] { return Up(Live(Screen(kCreate), ACT_CREATE_NEXT)); },
                  [] { Press(Live(Screen(kCreate), ACT_CREATE_NEXT)); }});
    st.push_back({"the e-mail page", [] { return Up(CreatePage(ACT_CREATE_EMAIL, ACT_CR_EMAIL_EDIT)); }, [] {
                      Type(CreatePage(ACT_CREATE_EMAIL, ACT_CR_EMAIL_EDIT), kTyped);
                      Type(CreatePage(ACT_CREATE_EMAIL, ACT_CR_EMAIL_VERIFY_EDIT), kTyped);
                      Type(CreatePage(ACT_CREATE_EMAIL, ACT_CR_PASSWORD_EDIT), kPassword);
                      Type(CreatePage(ACT_CREATE_EMAIL, ACT_CR_PASSWORD_VERIFY_EDIT), kPassword);
                  }});
    st.push_back({"create", [] { return Up(Live(Screen(kCreate), ACT_CREATE_CREATE)); },
                  [] { Press(Live(Screen(kCreate), ACT_CREATE_CREATE)); }});
    // Waits for both sides, since the notice on screen and the request in the server's list need
    // not appear in the same frame. The notice is then dismissed by sending its parent the
    // notification directly.
    st.push_back({"the success notice and the address sent",
                  [] { return Live(Screen(kCreate), ACT_CREATE_NOTICE) && ServerHas(40); },
                  [] { FrameNotifyParent(Live(Screen(kCreate), ACT_CREATE_NOTICE), UI_ERROR_DISMISSED, 0, 0); }});
    // The login frame was kept underneath while the account was created, so its dialog is used
    // again here rather than opened anew.
    st.push_back({"back on the login frame", [] { return g_createClosed == 1 && LoginEdit(ACT_CTL_LOGIN_EDIT_PASSWORD); },
                  [] {
                      Type(LoginEdit(ACT_CTL_LOGIN_EDIT_ACCOUNT), kTyped);
                      Type(LoginEdit(ACT_CTL_LOGIN_EDIT_PASSWORD), kPassword);
                  }});
    st.push_back({"log in", [] { return Up(Live(LoginDialog(), ACT_DLG_LOGIN_BTN_LOGIN)); },
                  [] { Press(Live(LoginDialog(), ACT_DLG_LOGIN_BTN_LOGIN)); }});
    st.push_back({"character select", [] { return g_handedOver == 1; }, [] {
                      FrameDestroy(Screen(kLogin));
                      FrameCreate(g_owner, 0x80, UI_PREGAME_CHILD_SELECT, UiCharSelectProc, 0, u"UiCharSelect");
                  }});
    st.push_back({"account management from character select",
                  [] { return Up(Live(Screen(UI_PREGAME_CHILD_SELECT), UI_CHAR_SELECT_EDIT_ACCT)); },
                  [] { Press(Live(Screen(UI_PREGAME_CHILD_SELECT), UI_CHAR_SELECT_EDIT_ACCT)); }});
    st.push_back({"the type choice", [] { return Up(Manage(ACT_EDIT_TYPE_PASSWORD)); }, [] {
                      Press(Manage(ACT_EDIT_TYPE_PASSWORD));
                      Press(Manage(ACT_EDIT_NEXT));
                      // Noted in the same act as the press, so the link has to be requested while
                      // Next is being handled, not some frames later. The expected "1 17" means
                      // one link, with id 17.
                      Note("links after next " + std::to_string(g_links.size()) + " " +
                           (g_links.empty() ? "" : std::to_string(g_links[0])));
                      Note(std::string("type choice still up ") + (Up(Manage(ACT_EDIT_TYPE_PASSWORD)) ? "yes" : "no"));
                      Press(Manage(ACT_EDIT_BACK));
                  }});
    // A closed screen fades out; the Game frame's place for it is taken by
    // the next one once it is gone.
    auto gone = [](uint32_t closed) {
        // This ready test also acts: once the count matches, it destroys the closed screen and
        // then holds the step until the child id is free. Screen skips a frame already being
        // destroyed, so FrameDestroy is not repeated on it, while the plain FrameGetChild still
        // sees it and keeps the step waiting.
        return [closed] {
            if (g_manageClosed != closed) return false;
            if (const FrameId old = Screen(kManage)) FrameDestroy(old);
            return FrameGetChild(g_owner, kManage) == 0;
        };
    };
    st.push_back({"the content overview", gone(1), [] {
                      FrameCreate(g_owner, ACT_EDIT_STYLE_CONTENT, kManage, ActEditProc, 0, u"ActEdit");
                      Note("major " + Lines(ACT_ED_CONTENT_LIST_MAJOR));
                      Note("minor " + Lines(ACT_ED_CONTENT_LIST_MINOR));
                      Press(Manage(ACT_EDIT_BACK));
                  }});
    st.push_back({"the password reset", gone(2), [] {
                      FrameCreate(g_owner, ACT_EDIT_STYLE_PASSWORD_RESET, kManage, ActEditProc, 0, u"ActEdit");
                      Press(Manage(ACT_EDIT_RESET));
                      // Looked for straight after the press, before the event loop gets a chance
                      // to deliver the server's answer and end the wait.
                      Note(std::string("waiting ") +
                           (Manage(ACT_EDIT_WAIT_FIRST + ACT_EDIT_REQUEST_RESET) ? "yes" : "no"));
                  }});
    st.push_back({"the reset notice", [] { return Manage(ACT_EDIT_NOTICE) != 0; }, [] {
                      const std::u16string shown = logintest::Shown(Manage(ACT_EDIT_NOTICE));
                      Note(std::string("notice names the address ") +
                           (shown.find(u"new.player@example.com") != std::u16string::npos ? "yes" : "no"));
                      FrameNotifyParent(Manage(ACT_EDIT_NOTICE), UI_ERROR_DISMISSED, 0, 0);
                  }});
    st.push_back({"back on character select", gone(3), [] {
                      Note(std::string("character select shown ") +
                           (Up(Screen(UI_PREGAME_CHILD_SELECT)) ? "yes" : "no"));
                  }});
}

void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (g_finished) return;
    frtest::TextStub::CompleteAll();  // texts decode between frames
    frtest::Tick();
    // Seen on the frame after the last act, so that act's notes come before "road done".
    if (g_step == g_steps.size()) return Finish();
    Step& s = g_steps[g_step];
    if (!s.ready()) {
        // The count goes up before the comparison, so the 1201st unready poll in a row ends the
        // run.
        if (++g_waited > kStepFrames) Finish();
        return;
    }
    // Written before act runs, so a step's own notes follow its name in the transcript.
    Note(std::string("step: ") + s.name);
    g_waited = 0;
    ++g_step;
    s.act();
}

// Passes the login layer's application messages on to the frames, where the screens hear their
// results. After Finish they are dropped, because the frame system is already shut down.
void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app) || g_finished) return;
    frtest::Send(FRAME_EVT_APP_MSG, payload, info->size);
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
    ActEditGcSet(&ManageGc());
    // Has to exist before the login frame: it is the parent whose OwnerProc hears the screens, and
    // the later screens are created under g_owner.
    g_owner = FrameCreate(FrameGetRoot(), 0x80, 9, OwnerProc, 0, nullptr);
    FrameCreate(g_owner, 128, kLogin, ActFrLoginProc, 0, u"ActFrLogin");
    BuildSteps();
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return Finish();
    }
}

int RunChild(const std::string& dir, const std::string& out) {
    // A hung run is killed by SIGALRM after 120 seconds, so it did not exit normally and WIFEXITED
    // in the test is false.
    alarm(120);
    const std::string accounts = dir + "/portal-accounts.txt";
    // The road creates an account, so the portal and the login world both work on this one copy in
    // the run's own directory, and the table in the source tree stays unchanged for the other
    // tests.
    std::system(("cp " VY_SOURCE_DIR "/Tests/Integration/data/portal-accounts.txt " + accounts).c_str());
    if (const int failed = loginloop::OpenPortalHome(dir, accounts, VY_PORTAL_LIB)) return failed;
    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = accounts;
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    // Stopped before the requests are read, so the list written below is complete.
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    std::lock_guard<std::mutex> g(g_world->lock);
    o << "signed in " << g_world->signedIn << "\n";
    for (const ts::Request& q : g_world->login) {
        // Keeps the sign-in, account creation and password reset requests; others would make the
        // transcript depend on traffic this test does not check.
        if (q.code != 3 && q.code != 40 && q.code != 24) continue;
        o << "request " << q.code;
        // The country is the list's decoded name: the test's text service
        // decodes into the encoded words, so only its presence is shown.
        for (size_t i = 0; i < q.texts.size(); ++i)
            o << " [" << (q.code == 40 && i == 6 ? q.texts[i].empty() ? "" : "country" : Narrow(q.texts[i])) << "]";
        o << "\n";
    }
    return 0;
}

}  // namespace

TEST(AccountRoad, CreateLogInManageReadTheContentResetThePasswordAndGoBack) {
    loginloop::ChildRun r = loginloop::RunInChild("/tmp/accountroad.XXXXXX", RunChild);
    // An assertion that stops the test here, because the exit status below means nothing for a
    // child ended by a signal.
    ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    const std::vector<std::string> want = {
        "step: the login dialog is up",
        "step: the address page",
        "step: next to the e-mail page",
        "step: the e-mail page",
        "step: create",
        "step: the success notice and the address sent",
        "step: back on the login frame",
        "step: log in",
        "step: character select",
        "step: account management from character select",
        "step: the type choice",
        "links after next 1 17",  // the account website
        "type choice still up yes",
        "step: the content overview",
        // The account's four campaigns (the loopback grants them) and the
        // two account features the loopback hands every account: feature 1
        // counted (its value 9), feature 3 by its text.
        "major 91 c1|92 c2|51763 c3|57877 c4",
        "minor 120 9 901301|901303",
        "step: the password reset",
        "waiting yes",
        "step: the reset notice",
        "notice names the address yes",
        "step: back on character select",
        "character select shown yes",
        "road done",
        "signed in 1",
        "request 3 [new.player@example.com]",
        "request 40 [Kael] [Doran] [] [2 Mill Lane] [29200] [Brest] [country]",
        "request 24 [new.player@example.com]",
    };
    EXPECT_EQ(r.lines, want);
}
