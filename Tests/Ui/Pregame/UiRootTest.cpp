// The root frame's web links through a started frame system: an address
// over 2,048 bytes or of no web scheme never reaches the browser (a
// recorder stands in for it), one that opens is announced with 0x1000017C,
// and the warning preference of its kind puts a warning box first, whose
// buttons open, decline or (ticked) switch the warning off.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/FrFont.h"
#include "Platform/Os/PlatShell.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Support/FreshChild.h"
#include "Client/Net/DnApi.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Evt.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiRoot.h"

using namespace frtest;

namespace {

class UiRootUrl : public CycleTest {
protected:
    prtest::ScratchArchive archive;
    PropBlock* context = nullptr;
    FrameId owner = 0;
    std::string calls;  // the recorder writes one file per call here
    std::vector<std::string> opened, declined;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        ASSERT_TRUE(archive.archive);
        context = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(context);
        TimeSet(0x10000, 1);  // the context's clock
        PrResetForTest();
        PrLoad();
        TextStub::Bind();
        owner = Box("owner", root, 0, 0, 1000, 700);
        // The root's handling of the warning box's notifications.
        On(owner, FRAME_MSG_NOTIFY, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == UI_ROOT_CHILD_URL_WARNING) UiRootOnUrlWarning(*n);
            return FrameCallNext(r, w, l);
        });
        const FrameId listener = Box("listener", root, 0, 0, 1, 1);
        for (uint32_t msg : {UI_MSG_URL_OPENED, UI_MSG_URL_DECLINED}) {
            FrameRegisterBroadcast(listener, msg);
            On(listener, msg, [this, msg](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
                (msg == UI_MSG_URL_OPENED ? opened : declined).push_back(reinterpret_cast<const char*>(w));
                return 0;
            });
        }
        calls = archive.folder.Path("calls");
        ASSERT_EQ(mkdir(calls.c_str(), 0700), 0);
        const std::string script = archive.folder.Path("opener");
        {
            std::ofstream s(script);
            s << "#!/bin/sh\nf=$(mktemp \"" << calls << "/call.XXXXXX.part\")\nprintf '%s' \"$1\" > \"$f\"\n"
              << "mv \"$f\" \"${f%.part}\"\n";
        }
        chmod(script.c_str(), 0700);
        PlatSetWebOpener(script.c_str());
    }
    void TearDown() override {
        PlatSetWebOpener(nullptr);
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
        PrResetForTest();
        ExeSetContext(nullptr);
        PropDestroy(context);
        TimeUseRealClock();
    }

    // The addresses the recorder has written, once `count` calls finished
    // (waiting at most 30 s for them).
    std::vector<std::string> Calls(size_t count) {
        std::vector<std::string> got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            got.clear();
            if (DIR* d = opendir(calls.c_str())) {
                while (dirent* e = readdir(d)) {
                    const std::string name = e->d_name;
                    if (name.rfind("call.", 0) != 0 || name.find(".part") != std::string::npos)
                        continue;
                    std::ifstream in(calls + "/" + name);
                    std::string text;
                    std::getline(in, text, '\0');
                    got.push_back(text);
                }
                closedir(d);
            }
            if (got.size() >= count) break;
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < deadline);
        return got;
    }
    static std::string Address(size_t bytes) {
        std::string a = "https://x.example/";
        a.append(bytes - a.size(), 'a');
        return a;
    }
};

TEST_F(UiRootUrl, OnlyWebAddressesUpTo2048BytesReachTheBrowser) {
    PrSetFlag(UI_PR_FLAG_WARN_URL_GENERIC, 0);
    PrSetFlag(UI_PR_FLAG_WARN_URL_WIKI, 0);
    LogCapture log;
    const std::string tooLong = Address(UI_URL_MAX_BYTES + 1), longest = Address(UI_URL_MAX_BYTES);
    for (const std::string& refused : {tooLong, Address(64 * 1024), std::string("file:///etc/passwd"),
                                       std::string("javascript:alert(1)"), std::string("http://a b.example/")})
        UiRootOpenUrl(owner, refused.c_str());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(LogCapture::Has("web address refused: longer than 2048 bytes"));
    UiRootOpenUrl(owner, longest.c_str());
    EXPECT_EQ(Calls(1), std::vector<std::string>{longest});
    EXPECT_EQ(opened, std::vector<std::string>{longest});
    EXPECT_EQ(FrameGetChild(owner, UI_ROOT_CHILD_URL_WARNING), 0u);
}

TEST_F(UiRootUrl, TheWarningOfTheAddressKindAsksFirst) {
    struct Case {
        const char* what;
        const char* url;
        uint32_t    warnGeneric, warnWiki;
        uint32_t    button;   // 0: none, else the box's result code
        bool        ticked;
        bool        opens, declines;
        uint32_t    warnGenericAfter, warnWikiAfter;
    };
    const Case cases[] = {
        {"generic warning off: at once", "https://shop.example/", 0, 1, 0, false, true, false, 0, 1},
        {"wiki warning off: at once", "https://wiki.example/Page", 1, 0, 0, false, true, false, 1, 0},
        {"open, not ticked", "https://shop.example/", 1, 1, DLG_MSG_RESULT_BUTTON5, false, true, false, 1, 1},
        {"open, ticked: the generic warning goes", "https://shop.example/", 1, 1, DLG_MSG_RESULT_BUTTON5, true,
         true, false, 0, 1},
        {"open, ticked: the wiki warning goes", "https://wiki.example/P", 1, 1, DLG_MSG_RESULT_BUTTON5, true, true,
         false, 1, 0},
        {"declined", "https://shop.example/", 1, 1, DLG_MSG_RESULT_BUTTON2, false, false, true, 1, 1},
    };
    size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        declined.clear();
        PrSetFlag(UI_PR_FLAG_WARN_URL_GENERIC, c.warnGeneric);
        PrSetFlag(UI_PR_FLAG_WARN_URL_WIKI, c.warnWiki);
        UiRootOpenUrl(owner, c.url);
        const FrameId box = FrameGetChild(owner, UI_ROOT_CHILD_URL_WARNING);
        if (c.button) {
            ASSERT_NE(box, 0u);
            EXPECT_TRUE(opened.empty());  // nothing opens before the answer
            if (c.ticked) FrameSendMessage(box, DLG_MSG_SET_CHECK, 1, 0);
            FrameNotifyParent(box, c.button, 0, 0);
            FrameDestroy(box);
        } else {
            EXPECT_EQ(box, 0u);
        }
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(declined, c.declines ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(PrGetFlag(UI_PR_FLAG_WARN_URL_GENERIC), c.warnGenericAfter);
        EXPECT_EQ(PrGetFlag(UI_PR_FLAG_WARN_URL_WIKI), c.warnWikiAfter);
        if (c.opens) ++launches;
        EXPECT_EQ(Calls(launches).size(), launches);
    }
}

// A second request while a warning is up replaces the box; the address the
// box keeps is its own copy, freed with the box.
TEST_F(UiRootUrl, ANewRequestReplacesTheWarningBox) {
    PrSetFlag(UI_PR_FLAG_WARN_URL_GENERIC, 1);
    std::string first = "https://one.example/";
    UiRootOpenUrl(owner, first.c_str());
    const FrameId a = FrameGetChild(owner, UI_ROOT_CHILD_URL_WARNING);
    ASSERT_NE(a, 0u);
    first.assign(first.size(), 'x');  // the caller's buffer changes
    UiRootOpenUrl(owner, "https://two.example/");
    const FrameId b = FrameGetChild(owner, UI_ROOT_CHILD_URL_WARNING);
    ASSERT_NE(b, 0u);
    EXPECT_FALSE(FrameIsValid(a) && !FrameIsDestroying(a));
    FrameNotifyParent(b, DLG_MSG_RESULT_BUTTON5, 0, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"https://two.example/"});
    FrameDestroy(b);
    EXPECT_EQ(Calls(1), std::vector<std::string>{"https://two.example/"});
}

// ---------------------------------------------------------------- the root's life
// The root runs in the main event context (its handlers live there): the
// event system runs once per process, so in a fresh one.
class UiRootLife : public CycleTest {
protected:
    prtest::ScratchArchive archive;
    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        TextStub::Bind();
        DnSetEnabled(0);  // no file client runs here: the pre-game frame's prefetch is not asked
        // The login frame on the pre-game frame reads the preferences.
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
    }
    void TearDown() override {
        PrResetForTest();
        DnSetEnabled(1);
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
    }
};

std::string g_lifeFault;
void LifeFail(const std::string& what) {
    if (g_lifeFault.empty()) g_lifeFault = what;
}

// A stopped enter request steps the game link once: counted through the
// mission client's login-layer hooks.
uint32_t g_linkSteps = 0;
void CountLinkSteps() {
    static const MsCliLoginHooks hooks{nullptr, nullptr, nullptr, [] {
                                           ++g_linkSteps;
                                           return 0;
                                       },
                                       nullptr, nullptr};
    MsCliSetLoginHooks(&hooks);
}

void LifeInit(const EvtDispatchInfo*, const void*) {
    const FrameId root = UiRootCreate();
    if (UiRootGet() != root) LifeFail("the root is not the one created");
    const struct {
        uint32_t    id;
        const char* name;
    } children[] = {{UI_ROOT_CHILD_GAME, "Game"}, {UI_ROOT_CHILD_BTN_EXIT, "BtnExit"},
                    {UI_ROOT_CHILD_BTN_RESTORE, "BtnRestore"}, {UI_ROOT_CHILD_BTN_MIN, "BtnMin"}};
    for (const auto& c : children)
        if (!FrameGetChild(root, c.id)) LifeFail(std::string("no child ") + c.name);
    // The per-frame updates run until the game view starts and again from
    // each exit request, which also stops a pending enter request.
    if (!UiRootRunsFrameUpdates()) LifeFail("no frame updates at creation");
    for (uint32_t start : {UI_MSG_GAME_VIEW_STARTED, UI_MSG_AGENT_DATA_FIRST}) {
        FrameBroadcast(start, 0, 0);
        if (UiRootRunsFrameUpdates()) LifeFail("frame updates go on with the game view " + std::to_string(start));
        CountLinkSteps();
        const uint32_t stops = g_linkSteps;
        FrameBroadcast(UI_MSG_EXIT_REQUEST, 1, 0);
        MsCliSetLoginHooks(nullptr);
        if (!UiRootRunsFrameUpdates()) LifeFail("no frame updates after the exit request");
        if (g_linkSteps != stops + 1) LifeFail("the enter request was not stopped");
    }
    // The exit action asks first while no screen answers the query (the
    // Game frame, which answers it, is gone); the close broadcast takes the
    // box away.
    FrameDestroy(FrameGetChild(root, UI_ROOT_CHILD_GAME));
    FrameBroadcast(UI_MSG_EXIT_ACTION, 0, 0);
    const FrameId box = FrameGetChild(root, UI_ROOT_CHILD_EXIT_BOX);
    if (!box) LifeFail("no exit box");
    else if (!FrameTestStyle(box, 0x354000)) LifeFail("the exit box lacks its style");
    FrameBroadcast(UI_MSG_CLOSE_DIALOGS, 0, 0);
    FrameReleaseDeadIds();
    const FrameId after = FrameGetChild(root, UI_ROOT_CHILD_EXIT_BOX);
    if (after && !FrameIsDestroying(after)) LifeFail("the exit box stayed");
    // The content notice value is answered to its query.
    FrameBroadcast(UI_MSG_CONTENT_NOTICE, 0, 0);
    uint32_t reply = 7;
    FrameBroadcast(UI_MSG_CONTENT_NOTICE_QUERY, reinterpret_cast<uintptr_t>(&reply), 0);
    if (reply != 0) LifeFail("content notice value " + std::to_string(reply));
    FrameDestroy(root);
    if (UiRootGet() != 0) LifeFail("the root is still known after its destruction");
    // A new root may follow the old one (a UI started again).
    const FrameId again = UiRootCreate();
    if (!again) LifeFail("no second root after the first one");
    FrameDestroy(again);
    EvtQuitContext();
}

std::string RootLife() {
    // The fixture made the device on the test's thread; the UI runs on the
    // event context's.
    DxDdiTestReleaseOwner();
    if (!EvtCreateMainContext(LifeInit, 0, nullptr, nullptr)) return "no main context";
    ExeWaitForExit();
    return g_lifeFault;
}

TEST_F(UiRootLife, ChildrenFrameUpdatesExitBoxAndNotices) { EXPECT_CLEAN_IN_FRESH_CHILD(RootLife()); }

}  // namespace
