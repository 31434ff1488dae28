// The sign-in screen from start to the hand-over, over the real login layer
// against the loopback login server and the portal stand-in, with the
// frame system laid out by the client's own forms: the player types the
// account and the password and presses the login button, chooses one of
// the portal account's three game accounts, goes on past the e-mail
// validation, reads and accepts the agreement and answers the matrix card,
// and the login frame hands the account over to character select. For each
// of those dialogs a cancel or a decline instead comes back to the login
// dialog with an empty password box, and, once the server signed the
// account in, logs it out; after a cancelled account choice the next
// sign-in asks again. Every press is a pointer click on the control where
// the layout put it (but the validation's "go on", a link inside a text
// that the test's text service cannot mark up, which is told as the text
// tells it); every key its press, character and release to the box a click
// focused.
//
// Each case runs in a child process of its own (the login layer and the
// portal library are per process) on the main context's thread, which also
// runs the frame system; the child writes what it saw into a file the test
// reads. The test itself is a CTEST_ case, run only by its own CTest entry, so
// that no thread of another test exists when it forks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/ActDlgValidation.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiChooseAccount.h"
#include "Ui/Pregame/UiEula.h"
#include "Ui/Pregame/UiMatrixCard.h"

#if defined(VY_UI_PYTHON) && defined(VY_PORTAL_LIB)

using namespace frtest;

namespace {

const char16_t kEmail[] = u"many@example.com";
const char16_t kPassword[] = u"pw-many-1";
constexpr uint32_t kChosenRow = 1;  // Many2 of Many1..Many3
constexpr uint32_t kStepFrames = 60 * 20;  // at most 20 s of frames for any one step
constexpr uint32_t kLogoutCode = 13;
// The follow-up requests the sign-in screens send: change e-mail,
// validation mail, the agreement's answer, the matrix-card answer, logout.
constexpr uint32_t kScreenRequests[] = {5, 23, 38, 50, kLogoutCode};

enum class Stop { None, Chooser, Validation, Agreement, MatrixCard };

struct Case {
    const char* name;
    Stop        stop;
};

// ---------------------------------------------------------------- the child

struct Step {
    const char*           name;
    std::function<bool()> ready;
    std::function<void()> act;
};

struct Road {
    const Case*                     c = nullptr;
    std::shared_ptr<ts::LoginWorld> world;
    std::vector<std::string>        events;
    std::vector<Step>               steps;
    size_t                          step = 0;
    uint32_t                        waited = 0;
    bool                            finished = false;
    grtest::TestDevice*             device = nullptr;
    FrameId                         owner = 0, login = 0;
    uint32_t                        handedOver = 0, logouts = 0;
    std::u16string                  handedEmail;
    ActLoginGc                      real{};
};
Road g_road;

void Note(const std::string& s) { g_road.events.push_back(s); }

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The login layer's operations, with the logouts counted on the way.
const ActLoginGc& CountingGc() {
    static const ActLoginGc gc = {
        [](const char16_t* e, const char16_t* p, const char16_t* c, const char16_t* s) { g_road.real.portalLogin(e, p, c, s); },
        [](const char16_t* code, uint32_t flag) { return g_road.real.secondaryAuth(code, flag); },
        [] {
            ++g_road.logouts;
            g_road.real.logout();
        },
        [](uint32_t kind) { g_road.real.cancelRequest(kind); },
        [](uint32_t n) { g_road.real.setPasswordLength(n); },
        [](const char16_t* e, const char16_t* p) { g_road.real.changeEmail(e, p); },
        [] { g_road.real.resendValidationMail(); },
        [](char16_t* out, uint32_t chars) { g_road.real.getEmail(out, chars); },
        [](int32_t* region) { return g_road.real.getAuthStatus(region); },
    };
    return gc;
}

FrameId Live(FrameId parent, uint32_t id) {
    const FrameId f = parent ? FrameGetChild(parent, id) : 0;
    return f && !FrameIsDestroying(f) ? f : 0;
}
FrameId Dialog(uint32_t kind) { return Live(g_road.login, ACT_FR_LOGIN_DIALOG_FIRST + kind); }
FrameId LoginPage() {
    const FrameId d = Dialog(ACT_FR_LOGIN_KIND_LOGIN);
    return d ? ActCtlLoginHostPage(FrameGetChild(d, ACT_DLG_LOGIN_CREDENTIALS)) : 0;
}
FrameId PageEdit(uint32_t id) { return Live(LoginPage(), id); }

std::u16string EditText(FrameId edit) {
    char16_t buffer[256] = {};
    if (edit) FrameSendMessage(edit, CTL_EDIT_GET_TEXT, 256, reinterpret_cast<uintptr_t>(buffer));
    return buffer;
}

// On screen and usable: shown up its whole parent chain, enabled, laid out.
bool Usable(FrameId f) {
    if (!f || !FrameIsEnabled(f)) return false;
    for (FrameId p = f; p && p != FrameGetRoot(); p = FrameGetParent(p))
        if (!FrameIsShown(p)) return false;
    const FrameRect r = FrameGetOuterRect(f);
    return r.right > r.left && r.top > r.bottom;
}

// The other dialogs of the login frame that are up.
std::vector<uint32_t> OpenDialogs() {
    std::vector<uint32_t> kinds;
    for (uint32_t k = 0; k < ACT_FR_LOGIN_KIND_COUNT; ++k)
        if (k != ACT_FR_LOGIN_KIND_LOGIN && Dialog(k)) kinds.push_back(k);
    return kinds;
}

// A left click in the middle of a frame, as the pointer brings it.
void ClickOn(FrameId f) {
    const FrameRect r = FrameGetOuterRect(f);
    const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
    Move(x, y);
    Tick();
    Click(0, x, y);
    Tick();
    Move(1, 1);
}

// Keys to the box: focus it by a click, then for each character the key's
// press, the character and the release, as the keyboard brings them.
void TypeInto(FrameId edit, const std::u16string& text) {
    ClickOn(edit);
    for (char16_t ch : text) {
        const uint32_t key = ch < 128 && std::isalpha(ch) ? uint32_t(std::toupper(ch)) : uint32_t(ch);
        KeyDown(key);
        Char(ch);
        KeyUp(key);
    }
    Tick();
}

bool ServerHas(uint32_t code) {
    std::lock_guard<std::mutex> g(g_road.world->lock);
    for (const ts::Request& q : g_road.world->login)
        if (q.code == code) return true;
    return false;
}

void Finish() {
    if (g_road.finished) return;
    g_road.finished = true;
    Note(g_road.step < g_road.steps.size() ? std::string("stalled at: ") + g_road.steps[g_road.step].name
                                           : "road done");
    Note("handed over " + std::to_string(g_road.handedOver) + " " + Narrow(g_road.handedEmail));
    Note("logouts " + std::to_string(g_road.logouts));
    std::string open;
    for (uint32_t k : OpenDialogs()) open += " " + std::to_string(k);
    Note("open dialogs" + open);
    Note("password box \"" + Narrow(EditText(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD))) + "\"");
    Note("account box \"" + Narrow(EditText(PageEdit(ACT_CTL_LOGIN_EDIT_ACCOUNT))) + "\"");
    const FrameId loginDialog = Dialog(ACT_FR_LOGIN_KIND_LOGIN);
    Note(std::string("login dialog ") + (loginDialog && FrameIsShown(loginDialog) && FrameIsEnabled(loginDialog)
                                             ? "usable"
                                             : "not usable"));
    ActLoginGcSet(nullptr);
    if (g_road.owner) FrameDestroy(g_road.owner);
    S().hooks.clear();
    TextStub::Unbind();
    FrameShutdown();
    FrameReleaseDeadIds();
    FrameSetEventServices(nullptr);
    delete g_road.device;
    g_road.device = nullptr;
    GcShutdown();
    EvtQuitContext();
}

void OnAppMessage(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app) || g_road.finished) return;
    Send(FRAME_EVT_APP_MSG, payload, info->size);
}

void OnFrame(const EvtDispatchInfo*, const void*) {
    if (g_road.finished) return;
    GcFlushSends();
    Tick();
    if (g_road.step == g_road.steps.size()) return Finish();
    Step& s = g_road.steps[g_road.step];
    if (!s.ready()) {
        if (++g_road.waited > kStepFrames) Finish();
        return;
    }
    Note(std::string("step: ") + s.name);
    g_road.waited = 0;
    ++g_road.step;
    s.act();
}

// The road up to the case's stop, then the cancel or decline there and the
// way back.
void BuildSteps(Stop stop) {
    std::vector<Step>& steps = g_road.steps;
    steps.push_back({"the login dialog is up",
                     [] { return Usable(PageEdit(ACT_CTL_LOGIN_EDIT_ACCOUNT)) && Usable(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD)); },
                     [] {
                         TypeInto(PageEdit(ACT_CTL_LOGIN_EDIT_ACCOUNT), kEmail);
                         TypeInto(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD), kPassword);
                     }});
    steps.push_back({"the login button shows",
                     [] { return Usable(Live(Dialog(ACT_FR_LOGIN_KIND_LOGIN), ACT_DLG_LOGIN_BTN_LOGIN)); },
                     [] { ClickOn(Live(Dialog(ACT_FR_LOGIN_KIND_LOGIN), ACT_DLG_LOGIN_BTN_LOGIN)); }});
    auto rows = [] {
        const FrameId d = Dialog(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT);
        return d ? CtlViewGetContent(FrameGetChild(d, CHOOSE_ACCOUNT_LIST)) : 0;
    };
    steps.push_back({"the account chooser lists three accounts",
                     [rows] { return rows() && CtlFrameListGetItem(rows(), 2) && Usable(CtlFrameListGetItem(rows(), 2)); },
                     [rows] {
                         std::string names;
                         for (uint32_t i = 0; const FrameId row = CtlFrameListGetItem(rows(), i); ++i) {
                             const char16_t* t = nullptr;
                             FrameSendMessage(row, CHOOSE_ROW_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&t));
                             names += (i ? "," : "") + Narrow(t ? t : u"");
                         }
                         Note("accounts " + names);
                         Note("password box while choosing \"" + Narrow(EditText(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD))) + "\"");
                     }});
    auto press = [](uint32_t kind, uint32_t child) {
        return [kind, child] { ClickOn(Live(Dialog(kind), child)); };
    };
    auto shows = [](uint32_t kind, uint32_t child) {
        return [kind, child] { return Usable(Live(Dialog(kind), child)); };
    };
    if (stop == Stop::Chooser) {
        steps.push_back({"cancel the chooser", shows(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CANCEL),
                         press(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CANCEL)});
    } else {
        steps.push_back({"choose the second account",
                         [rows] { return Usable(CtlFrameListGetItem(rows(), kChosenRow)); },
                         [rows] { ClickOn(CtlFrameListGetItem(rows(), kChosenRow)); }});
        steps.push_back({"confirm the account", shows(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CONFIRM),
                         press(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CONFIRM)});
        if (stop == Stop::Validation) {
            steps.push_back({"cancel the validation", shows(ACT_FR_LOGIN_KIND_VALIDATION, ACT_DLG_VALIDATION_CANCEL),
                             press(ACT_FR_LOGIN_KIND_VALIDATION, ACT_DLG_VALIDATION_CANCEL)});
        } else {
            // "Go on" is a link inside a text; the test's text service has
            // no markup, so the link's click is told as the text tells it.
            steps.push_back({"go on without validating",
                             [] {
                                 const FrameId t = Live(Dialog(ACT_FR_LOGIN_KIND_VALIDATION), ACT_DLG_VALIDATION_GO_ON);
                                 return t && FrameIsShown(t) && Usable(Live(Dialog(ACT_FR_LOGIN_KIND_VALIDATION),
                                                                            ACT_DLG_VALIDATION_CANCEL));
                             },
                             [] {
                                 FrameNotifyParent(Live(Dialog(ACT_FR_LOGIN_KIND_VALIDATION), ACT_DLG_VALIDATION_GO_ON),
                                                   7, 0, 0);
                             }});
        }
    }
    if (stop == Stop::None || stop == Stop::Agreement || stop == Stop::MatrixCard) {
        steps.push_back({"the agreement is laid out", shows(ACT_FR_LOGIN_KIND_EULA, EULA_ACCEPT), [] {
                             const FrameId list =
                                 CtlViewGetContent(FrameGetChild(Dialog(ACT_FR_LOGIN_KIND_EULA), EULA_TEXT));
                             uint32_t lines = 0;
                             while (CtlFrameListGetItem(list, lines)) ++lines;
                             Note("agreement lines " + std::to_string(lines));
                         }});
        const uint32_t eulaButton = stop == Stop::Agreement ? uint32_t(EULA_DECLINE) : uint32_t(EULA_ACCEPT);
        steps.push_back({stop == Stop::Agreement ? "decline the agreement" : "accept the agreement",
                         shows(ACT_FR_LOGIN_KIND_EULA, eulaButton), press(ACT_FR_LOGIN_KIND_EULA, eulaButton)});
    }
    if (stop == Stop::None || stop == Stop::MatrixCard) {
        if (stop == Stop::MatrixCard) {
            steps.push_back({"cancel the matrix card", shows(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_CANCEL),
                             press(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_CANCEL)});
        } else {
            steps.push_back({"type the matrix answer", shows(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_EDIT),
                             [] { TypeInto(Live(Dialog(ACT_FR_LOGIN_KIND_MATRIX_CARD), MATRIX_CARD_EDIT), u"734"); }});
            steps.push_back({"submit the matrix answer", shows(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_SUBMIT),
                             press(ACT_FR_LOGIN_KIND_MATRIX_CARD, MATRIX_CARD_SUBMIT)});
            steps.push_back({"the hand-over", [] { return g_road.handedOver != 0; }, [] {}});
            return;
        }
    }
    // Back at the login dialog; a signed-in account's logout reaches the
    // server.
    const bool signedIn = stop != Stop::Chooser;
    steps.push_back({"back at the login dialog",
                     [signedIn] {
                         return OpenDialogs().empty() && Usable(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD)) &&
                                (!signedIn || ServerHas(kLogoutCode));
                     },
                     [] {}});
    if (stop != Stop::Chooser) return;
    // The cancelled choice left the portal free: the next sign-in asks
    // again, and its cancel comes back the same way.
    steps.push_back({"sign in again", [] { return Usable(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD)); }, [] {
                         TypeInto(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD), kPassword);
                         ClickOn(Live(Dialog(ACT_FR_LOGIN_KIND_LOGIN), ACT_DLG_LOGIN_BTN_LOGIN));
                     }});
    steps.push_back({"the chooser asks again", shows(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CANCEL),
                     press(ACT_FR_LOGIN_KIND_CHOOSE_ACCOUNT, CHOOSE_ACCOUNT_CANCEL)});
    steps.push_back({"back at the login dialog again",
                     [] { return OpenDialogs().empty() && Usable(PageEdit(ACT_CTL_LOGIN_EDIT_PASSWORD)); }, [] {}});
}

void Init(const EvtDispatchInfo*, const void*) {
    S() = State{};
    Evt() = EventStub{};
    g_road.device = new grtest::TestDevice;
    FrameSetEventServices(StubServices());
    FrameInit(g_road.device->handle);
    S().quiet = true;
    TextStub::Bind();
    InTestEnsureInit();
    PrResetForTest();
    PrLoad();
    g_road.real = ActLoginGcGet();
    ActLoginGcSet(&CountingGc());
    const std::string forms = std::string(getenv("VY_ROAD_HOME")) + "/forms.ini";
    if (!FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str())) Note("forms not loaded");
    g_road.owner = Make("owner", FrameGetRoot());
    FrameSetRect(g_road.owner, {0, 0}, {1024, 768});
    On(g_road.owner, FRAME_MSG_NOTIFY, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->childId == 0 && n->code == ACT_FR_LOGIN_LOGGED_IN) {
            ++g_road.handedOver;
            const auto* a = reinterpret_cast<const GcAccountData*>(n->wparam);
            g_road.handedEmail = a ? std::u16string(a->email) : u"";
        }
        return FrameCallNext(r, w, l);
    });
    g_road.login = FrameCreate(g_road.owner, 128, 0, ActFrLoginProc, 0, u"ActFrLogin");
    loginloop::StartMainContext(OnAppMessage, OnFrame, uint16_t(atoi(getenv("VY_ROAD_PORT"))));
    if (!GcInit(uint16_t(atoi(getenv("VY_ROAD_PORT"))))) {
        Note("init stopped");
        return Finish();
    }
}

int RunChild(const Case& c, const std::string& dir, const std::string& out) {
    alarm(150);
    g_road.c = &c;
    const std::string accounts = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    setenv("VELMORA_PORTAL_ACCOUNTS", accounts.c_str(), 1);
    setenv("VY_ROAD_HOME", dir.c_str(), 1);
    // The client's forms, written from their description by the data
    // maker's form writer.
    const std::string formsCmd = std::string(VY_UI_PYTHON) + " -c \"import json,sys; sys.path.insert(0,'" +
                                 VY_SOURCE_DIR + "/Tools/Data/MkData'); import formfile; open('" + dir +
                                 "/forms.ini','wb').write(formfile.ini_text(formfile.sections_from_description("
                                 "json.load(open('" + VY_SOURCE_DIR + "/Tools/Data/MkData/client/forms-96337.json')))))\"";
    if (std::system(formsCmd.c_str()) != 0) return 14;
    HArchive a = loginloop::OpenHome(dir);
    if (!a) return 10;
    if (!loginloop::StorePortal(a, VY_PORTAL_LIB)) return 11;
    // The agreement of territory 2 in the default language, as Python's
    // codecs wrote it.
    {
        const std::vector<char> text = loginloop::ReadBytes(VY_SOURCE_DIR "/Tests/Ui/Pregame/data/eula-utf16le.txt");
        uint32_t error = 0;
        HFile f = FileOpenStream(a, UiEulaFileId(2, 0), 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
        if (!f || text.empty()) return 15;
        FileWrite(f, text.data(), uint32_t(text.size()));
        HandleClose(f);
    }
    g_road.world = std::make_shared<ts::LoginWorld>();
    g_road.world->accountsPath = accounts;
    ts::LoginAccountSettings s;
    s.status = 2;  // not validated yet
    s.eula = 5;    // an older agreement than territory 2's
    s.matrixCard = true;
    s.cells[0] = 7, s.cells[1] = 44, s.cells[2] = 80;
    g_road.world->accounts["many@example.com"] = s;
    BuildSteps(c.stop);
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_road.world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_road.world));
    if (!server.Start()) return 12;
    setenv("VY_ROAD_PORT", std::to_string(server.Port()).c_str(), 1);
    if (!EvtCreateMainContext(Init, 0, nullptr, nullptr)) return 13;
    ExeWaitForExit();
    for (size_t i = 0; i < server.ConnectionCount(); ++i) server.WaitDone(i, 10000);
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_road.events);
    std::lock_guard<std::mutex> g(g_road.world->lock);
    o << "server signed in " << g_road.world->signedIn << "\n";
    std::string codes;
    for (const ts::Request& q : g_road.world->login)
        for (uint32_t k : kScreenRequests)
            if (q.code == k) codes += " " + std::to_string(q.code);
    o << "server screen requests" << codes << "\n";
    return 0;
}

// ---------------------------------------------------------------- the test

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(LoginEndRoad, CTEST_TheWholeRoadAndACancelOrDeclineAtEachStep) {
    struct Expect {
        Case        c;
        const char* requests;  // the sign-in screens' requests the server saw, in order
        uint32_t    signedIn, logouts;
    };
    const Expect cases[] = {
        {{"the whole road to the hand-over", Stop::None}, "server screen requests 38 50", 1, 0},
        {{"the account chooser cancelled", Stop::Chooser}, "server screen requests", 0, 0},
        {{"the validation cancelled", Stop::Validation}, "server screen requests 13", 1, 1},
        {{"the agreement declined", Stop::Agreement}, "server screen requests 13", 1, 1},
        {{"the matrix card cancelled", Stop::MatrixCard}, "server screen requests 38 13", 1, 1},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.c.name);
        const loginloop::ChildRun run = loginloop::RunInChild(
            "/tmp/vyloginend.XXXXXX", [&](const std::string& dir, const std::string& out) { return RunChild(e.c, dir, out); });
        const std::string all = Joined(run.lines);
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << "\n" << all;
        EXPECT_TRUE(Has(run.lines, "road done")) << all;
        EXPECT_TRUE(Has(run.lines, "accounts Many1,Many2,Many3")) << all;
        // The login dialog cleared the password once the dialogs took over.
        EXPECT_TRUE(Has(run.lines, "password box while choosing \"\"")) << all;
        EXPECT_TRUE(Has(run.lines, e.requests)) << all;
        EXPECT_TRUE(Has(run.lines, "server signed in " + std::to_string(e.signedIn))) << all;
        EXPECT_TRUE(Has(run.lines, "logouts " + std::to_string(e.logouts))) << all;
        EXPECT_TRUE(Has(run.lines, "open dialogs")) << all;
        if (e.c.stop == Stop::Chooser) {
            EXPECT_TRUE(Has(run.lines, "step: the chooser asks again")) << all;
        }
        if (e.c.stop == Stop::None) {
            EXPECT_TRUE(Has(run.lines, "handed over 1 many@example.com")) << all;
            EXPECT_TRUE(Has(run.lines, "login dialog not usable")) << all;
        } else {
            EXPECT_TRUE(Has(run.lines, "handed over 0 ")) << all;
            EXPECT_TRUE(Has(run.lines, "login dialog usable")) << all;
            EXPECT_TRUE(Has(run.lines, "password box \"\"")) << all;
            EXPECT_TRUE(Has(run.lines, "account box \"many@example.com\"")) << all;
        }
        if (e.c.stop == Stop::None || e.c.stop == Stop::Agreement || e.c.stop == Stop::MatrixCard) {
            bool laidOut = false;
            for (const std::string& l : run.lines) laidOut |= l.rfind("agreement lines ", 0) == 0 && l != "agreement lines 0";
            EXPECT_TRUE(laidOut) << all;
        }
    }
}

}  // namespace

#endif
