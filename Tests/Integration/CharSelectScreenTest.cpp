// The character select screen against the loopback login server, in a
// child process with its own main event context and a headless frame
// system on the recording device: signed in as the select account, the
// screen shows its twelve characters and two free slots, sorts them each
// way, renames one through the paid rename dialog, deletes another after
// its name is typed, and plays a third; every request reaches the server
// and every answer comes back to the screen as the login layer's
// application message.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcPortal.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/LoginLoopback.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/UiChRename.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiNameCreator.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

constexpr const char16_t* kEmail = u"select@example.com";
constexpr const char16_t* kPassword = u"pw-select-1";

std::vector<std::string>        g_events;
std::shared_ptr<ts::LoginWorld> g_world;
uint16_t                        g_port;
uint32_t                        g_step, g_frames;
bool                            g_finished;
FrameId                         g_screen;
grtest::TestDevice*             g_device;
// What the screen told its parent: the cards of the last refill, and the
// codes with the names they carried.
std::vector<std::string> g_cards;
std::vector<std::string> g_told;

void Note(const std::string& s) { g_events.push_back(s); }

std::string Narrow(const char16_t* s, size_t max = 64) {
    std::string out;
    for (size_t i = 0; s && i < max && s[i]; ++i) out.push_back(char(s[i]));
    return out;
}

void Finish() {
    if (g_finished) return;
    g_finished = true;
    if (g_screen && FrameIsValid(g_screen)) FrameDestroy(g_screen);
    FrameShutdown();
    FrameReleaseDeadIds();
    frtest::TextStub::Unbind();
    delete g_device;
    GcShutdown();
    EvtQuitContext();
}

uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg != FRAME_MSG_NOTIFY) return FrameCallNext(rec, w, l);
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    switch (n->code) {
        case UI_CHAR_SELECT_NOTIFY_REFILL: g_cards.clear(); break;
        case UI_CHAR_SELECT_NOTIFY_ADD_CARD: {
            const auto* s = reinterpret_cast<const UiPregameSlotRecord*>(n->wparam);
            g_cards.push_back(s->name ? Narrow(s->name, 20) : "-");
            break;
        }
        case UI_CHAR_SELECT_NOTIFY_RENAMED: {
            const auto* r = reinterpret_cast<const UiPregameRename*>(n->wparam);
            g_told.push_back("renamed " + Narrow(r->oldName, 20) + " " + Narrow(r->newName, 20));
            break;
        }
        case UI_CHAR_SELECT_NOTIFY_DELETED:
            g_told.push_back("deleted " + Narrow(reinterpret_cast<const char16_t*>(n->wparam)));
            break;
        case UI_CHAR_SELECT_NOTIFY_PLAY: {
            const auto* p = reinterpret_cast<const UiCharPlayInfo*>(n->wparam);
            g_told.push_back("play " + Narrow(p->name, 20) + " status " + std::to_string(p->status) + " data " +
                             std::to_string(p->dataSize));
            break;
        }
        case UI_CHAR_SELECT_NOTIFY_CREATE: g_told.push_back("create " + std::to_string(n->wparam)); break;
        default: break;
    }
    return FrameCallNext(rec, w, l);
}

std::string Cards() {
    std::string s;
    for (const std::string& c : g_cards) s += (s.empty() ? "" : ",") + c;
    return s;
}

bool Heard(const std::string& prefix) {
    for (const std::string& t : g_told)
        if (t.rfind(prefix, 0) == 0) return true;
    return false;
}

void Type(FrameId edit, const std::u16string& text) {
    for (char16_t ch : text) {
        const uint32_t rec[3] = {ch, 0, 0};
        FrameDispatch(edit, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
}
void Press(FrameId button) {
    if (button) FrameSendMessage(button, 70, 0, 0);
    else Note("no button to press at step " + std::to_string(g_step));
}
FrameId Child(uint32_t id) { return FrameGetChild(g_screen, id); }
void    Select(const char16_t* name) {
    FrameSendMessage(g_screen, UI_CHAR_SELECT_MSG_SELECT, reinterpret_cast<uintptr_t>(name), 0);
}

void OpenScreen() {
    const FrameId owner = FrameCreate(FrameGetRoot(), 0x80, 9, OwnerProc, 0, nullptr);
    g_screen = FrameCreate(owner, 0x80, UI_PREGAME_CHILD_SELECT, UiCharSelectProc, 0, u"UiCharSelect");
    size_t free = 0;
    for (const std::string& c : g_cards) free += c == "-";
    Note("cards " + std::to_string(g_cards.size() - free) + " free " + std::to_string(free));
    for (uint32_t mode : {1u, 2u, 0u}) {
        FrameNotifyParent(FrameGetChild(Child(UI_CHAR_SELECT_SORT), 0), CTL_DROPLIST_CHANGED, mode, 0);
        Note("mode " + std::to_string(mode) + " " + Cards());
    }
    // A paid rename: the name typed again, the new one in the creator.
    Select(u"Brisa");
    Press(Child(UI_CHAR_SELECT_RENAME));
    const FrameId dialog = Child(UI_CHAR_SELECT_PAID_RENAME_DIALOG);
    Type(FrameGetChild(dialog, UI_CH_PAID_RENAME_TYPED), u"Brisa");
    Type(FrameGetChild(FrameGetChild(dialog, UI_CH_PAID_RENAME_CREATOR), UI_NAME_CHILD_EDIT), u"Brisa Vale");
    Press(FrameGetChild(dialog, UI_CH_RENAME_ACCEPT));
    Press(FrameGetChild(FrameGetChild(dialog, UI_CH_PAID_RENAME_CONFIRM), DLG_MSG_CHILD_BUTTON6));
    g_step = 1;
}

// Each frame: the login layer's sends go out, the frame system runs, and
// the next step starts once the screen has heard what the last one waits
// for.
void Frame(const EvtDispatchInfo*, const void*) {
    GcFlushSends();
    if (g_finished) return;
    if (++g_frames > 1200) {
        Note("no end after 1200 frames at step " + std::to_string(g_step));
        return Finish();
    }
    if (g_screen) frtest::Tick();
    if (g_step == 1 && Heard("renamed")) {
        Select(u"Yuki");
        Press(Child(UI_CHAR_SELECT_DELETE));
        const FrameId dialog = Child(UI_CHAR_SELECT_DELETE_DIALOG);
        Type(FrameGetChild(dialog, UI_CH_DELETE_TYPED), u"Yuki");
        Press(FrameGetChild(dialog, UI_CH_DELETE_ACCEPT));
        g_step = 2;
    } else if (g_step == 2 && Heard("deleted")) {
        Note("after the delete " + Cards());
        Select(u"Orla");
        Press(Child(UI_CHAR_SELECT_PLAY));
        Note(std::string("waiting for the play ") + (Child(UI_CHAR_SELECT_PLAY_WAIT) ? "yes" : "no") + ", error box " +
             (Child(UI_CHAR_SELECT_ERROR) ? "yes" : "no"));
        g_step = 3;
    } else if (g_step == 3 && Heard("play")) {
        for (const std::string& t : g_told) Note(t);
        Note(std::string("shown ") + (FrameIsShown(g_screen) ? "yes" : "no"));
        Finish();
    }
}

void Ui(const EvtDispatchInfo* info, const void* payload) {
    loginloop::AppMsg app;
    if (!loginloop::ReadAppMsg(info, payload, &app)) return;
    if (app.code == GC_APP_LOGIN) {
        if (app.result != 0) {
            Note("login " + std::to_string(app.result));
            return Finish();
        }
        OpenScreen();
        return;
    }
    // As the frame system hands the login layer's messages to the screens.
    if (g_screen) frtest::Send(FRAME_EVT_APP_MSG, payload, info->size);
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
    loginloop::StartMainContext(Ui, Frame, g_port);
    if (!GcInit(g_port)) {
        Note("init stopped");
        return Finish();
    }
    GcPortalLogin(kEmail, kPassword, nullptr, u"");
}

std::string Accounts() { return std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt"; }

int RunChild(const std::string& dir, const std::string& out) {
    alarm(90);
    if (const int failed = loginloop::OpenPortalHome(dir, Accounts(), VY_PORTAL_LIB)) return failed;
    g_world = std::make_shared<ts::LoginWorld>();
    g_world->accountsPath = Accounts();
    ts::TestServer server;
    server.SetHandler(ts::Kind::Login, ts::LoginHandler(g_world));
    server.SetHandler(ts::Kind::Game, ts::GameHandler(g_world));
    if (const int failed = loginloop::RunMainContext(server, Init, &g_port)) return failed;
    server.Stop();
    std::ofstream o = loginloop::WriteEvents(out, g_events);
    std::lock_guard<std::mutex> g(g_world->lock);
    for (const ts::Request& q : g_world->login) {
        if (q.code != 10 && q.code != 7 && q.code != 55) continue;
        o << "request " << q.code;
        for (const std::u16string& t : q.texts) o << " " << Narrow(t.c_str());
        o << "\n";
    }
    return 0;
}

}  // namespace

TEST(CharSelectScreen, SortsRenamesDeletesAndPlaysOnTheSelectAccount) {
    loginloop::ChildRun r = loginloop::RunInChild("/tmp/charselectscreen.XXXXXX", RunChild);
    EXPECT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    const std::vector<std::string> want = {
        "cards 12 free 2",
        // By name; PvP first (the two that do not decode before the free
        // slots); the saved order, which the first visit wrote by name.
        "mode 1 Brisa,Calder,Ember,Fenwick,Garnet,Hollis,Isolde,Juniper,Kestrel,Orla,Tamsin,Yuki,-,-",
        "mode 2 Ember,Fenwick,Brisa,Calder,Garnet,Juniper,Kestrel,Orla,Tamsin,Yuki,Hollis,Isolde,-,-",
        "mode 0 Brisa,Calder,Ember,Fenwick,Garnet,Hollis,Isolde,Juniper,Kestrel,Orla,Tamsin,Yuki,-,-",
        // Everyone keeps a card; the renamed one keeps Brisa's.
        "after the delete Brisa Vale,Calder,Ember,Fenwick,Garnet,Hollis,Isolde,Juniper,Kestrel,Orla,Tamsin,-,-,-",
        "waiting for the play yes, error box no",
        "renamed Brisa Brisa Vale",
        "deleted Yuki",
        "play Orla status 1 data 37",
        "shown yes",
        "request 55 Brisa Brisa Vale",
        "request 7 Yuki",
        "request 10 Orla",
    };
    EXPECT_EQ(r.lines, want);
}
