// The downloader's windows, headless under SDL's dummy video driver: the
// pictures of the error, install-choice, disc-install and repair windows
// against committed references, blends and bars checked pixel by pixel,
// focus, default button, hover and activation from input records, and the
// modal loops driven by posted window messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Client/Const/Const.h"
#include "Client/Net/Alert.h"
#include "Client/Net/DnArchive.h"
#include "Client/Net/DnDlg.h"
#include "Client/Net/DnSplash.h"
#include "Client/Net/DnStart.h"
#include "Base/rtl/Handle.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Gr/GrDevice.h"
#include "Platform/Gfx/PlatGfx.h"

namespace {

// The variable exists for its initialiser, which runs before main starts the tests, so the driver
// is chosen before a window is created. The last argument replaces a value already set in the
// environment.
const int s_headless = setenv("SDL_VIDEODRIVER", "dummy", 1);

// Built on the source directory fixed at compile time, so the tests find their data from any
// working directory.
std::string Data(const std::string& name) { return std::string(VY_SOURCE_DIR) + "/Tests/Client/Net/data/" + name; }

// Turns the window's pixels into a complete PPM file in memory and compares that with the stored
// file, header included. A failed ASSERT leaves only this function, so the caller still goes on to
// destroy its window.
void CompareWithReference(DnDlg* w, const char* name) {
    uint32_t width, height;
    OsWindowGetSize(w, &width, &height);
    const uint8_t* bgr = OsWindowGetPixels(w);
    ASSERT_NE(bgr, nullptr);
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        // The window keeps blue first and PPM wants red first, hence the offsets 2, 1, 0.
        ppm.push_back(char(bgr[i * 3 + 2]));
        ppm.push_back(char(bgr[i * 3 + 1]));
        ppm.push_back(char(bgr[i * 3 + 0]));
    }
    // Only the exact value 1 switches to writing. Such a run replaces the reference and returns
    // before the comparison, so it proves nothing about the picture.
    if (const char* write = std::getenv("VY_WRITE_REFERENCE"); write && std::strcmp(write, "1") == 0) {
        std::ofstream(Data(name), std::ios::binary) << ppm;
        return;
    }
    std::ifstream in(Data(name), std::ios::binary);
    const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A reference that cannot be opened reads as empty and fails here. Equal sizes also keep the
    // index into the reference in range below.
    ASSERT_EQ(reference.size(), ppm.size()) << name;
    size_t differ = 0, first = 0;
    // The post-increment counts each difference but is zero only at the first one, whose offset is
    // kept. The offset includes the header: for 512 x 360 that is 15 bytes, so byte 15 is the red
    // of the top left pixel.
    for (size_t i = 0; i < ppm.size(); ++i)
        if (ppm[i] != reference[i] && !differ++) first = i;
    EXPECT_EQ(differ, 0u) << name << ": first difference at byte " << first;
}

// Red, green, blue of a pixel of the window's picture.
std::vector<int> Rgb(DnDlg* w, int x, int y) {
    const uint8_t* p = OsWindowGetPixels(w) + (size_t(y) * w->width + x) * 3;
    return {p[2], p[1], p[0]};
}

// Takes the place of a dialog's command handling and just notes the ids in order, so a test can
// see which control fired and how often.
class Recorder : public DnDlg {
public:
    void OnCommand(int32_t id) override { commands.push_back(id); }
    std::vector<int32_t> commands;
};

// The braces zero the fields that are not set here, so no stray coordinates or codes reach the
// dialog.
OsInputRecord Key(uint32_t kind, uint32_t code) {
    OsInputRecord r{};
    r.kind = kind;
    r.a = code;
    return r;
}
OsInputRecord Mouse(uint32_t kind, int32_t x, int32_t y) {
    OsInputRecord r{};
    r.kind = kind;
    r.x = x;
    r.y = y;
    return r;
}

// The first control with the flag wins, and -1 means that none has it; the tests give their
// controls positive ids.
int32_t FocusedId(const DnDlg& w) {
    for (DnCtl* c : w.controls)
        if (c->flags & DN_CTL_FOCUSED) return c->id;
    return -1;
}
int32_t DefaultId(const DnDlg& w) {
    for (DnCtl* c : w.controls)
        if (c->flags & DN_CTL_DEFAULT) return c->id;
    return -1;
}

// Packs the position as mouse messages carry it, x in the low 16 bits and y in the high ones:
// (400, 270) becomes 270 * 65536 + 400 = 17695120. The messages are only queued here, and take
// effect once the window's loop pumps them.
void Click(uint32_t window, int x, int y) {
    const uint32_t pos = uint32_t(x) | uint32_t(y) << 16;
    OsWindowPostMessage(window, WM_LBUTTONDOWN, 1, pos);
    OsWindowPostMessage(window, WM_LBUTTONUP, 0, pos);
}

TEST(DnDlg, WindowPicturesMatchTheirReferences) {
    struct Case {
        const char* name;
        void (*build)(DnDlg*);
    } cases[] = {
        {"dn-error.ppm", [](DnDlg* w) { DnErrorBuild(w, ConstTxtEmbGet(11)); }},
        {"dn-choice.ppm", [](DnDlg* w) { DnBuildInstallChoice(w, u"/home/ada/Velmora", 0); }},
        {"dn-choice-uninstall.ppm", [](DnDlg* w) { DnBuildInstallChoice(w, u"/home/ada/Velmora", 1); }},
        {"dn-update.ppm", [](DnDlg* w) { DnBuildUpdateProgress(w); }},
        {"dn-update-failure.ppm",
         [](DnDlg* w) {
             // The failure layout is applied on top of the progress layout, so this picture covers
             // the change from one to the other.
             DnBuildUpdateProgress(w);
             DnBuildUpdateFailure(w);
         }},
        {"dn-install-folder.ppm",
         [](DnDlg* w) { DnBuildInstallLayout(w, DN_INSTALL_FOLDER_CHOICE, u"/home/ada/Velmora"); }},
        {"dn-install-connecting.ppm", [](DnDlg* w) { DnBuildInstallLayout(w, DN_INSTALL_CONNECTING, nullptr); }},
        {"dn-install-failure.ppm", [](DnDlg* w) { DnBuildInstallLayout(w, DN_INSTALL_INSTALL_FAILURE, nullptr); }},
    };
    for (const Case& c : cases) {
        DnDlg w;
        DnDlgCreate(&w, "Velmora", 512, 360, 1);
        c.build(&w);
        // Building only sets up the controls; the picture must be painted before its pixels are
        // read.
        w.RepaintIfDirty();
        CompareWithReference(&w, c.name);
        DnDlgDestroy(&w);
    }
}

TEST(DnDlg, StripesAndTranslucentPanelBlendAsTheRuleSays) {
    DnDlg w;
    DnDlgCreate(&w, "Velmora", 512, 360, 0);
    DnErrorBuild(&w, "x");
    // At x = 477 the remainder by 4 is 1, so the stripe below the panel is 115, and the integer
    // division in the blend check gives (127, 67, 67).
    w.RepaintIfDirty();
    // The stripes: 115, 115, 125, 125 across every row.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Rgb(&w, x, 359)[0], x % 4 < 2 ? 115 : 125) << x;
    // Inside the panel and outside its text: 128,64,64 at alpha 240 over
    // stripe 115 at x = 477: (115 * 15 + c * 240 + 128) / 255.
    EXPECT_EQ(Rgb(&w, 477, 291), (std::vector<int>{(115 * 15 + 128 * 240 + 128) / 255,
                                                   (115 * 15 + 64 * 240 + 128) / 255,
                                                   (115 * 15 + 64 * 240 + 128) / 255}));
    // The black border, two pixels wide.
    EXPECT_EQ(Rgb(&w, 32, 200), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Rgb(&w, 33, 200), (std::vector<int>{0, 0, 0}));
    EXPECT_NE(Rgb(&w, 34, 200), (std::vector<int>{0, 0, 0}));
    DnDlgDestroy(&w);
}

// How many pixels of a row are white.
int WhiteRun(DnDlg* w, int y, int from, int to) {
    int n = 0;
    // The range is half open, and the white pixels need not be adjacent: every match between the
    // ends adds one.
    for (int x = from; x < to; ++x) n += Rgb(w, x, y) == std::vector<int>{255, 255, 255};
    return n;
}

TEST(DnDlg, BarsFillTheirShareAndClampAtFull) {
    // The bar is 334 - 10 = 324 pixels wide. The plain one counts in 4096ths and rounds down: 13 *
    // 324 / 4096 is 1, while a value of 1 gives 0. The percent one starts with 4 pixels and shares
    // out the other 320, rounded to nearest: 50 gives 4 + 160 = 164. Values above full stay at
    // 324.
    struct Case {
        bool percent;
        uint32_t value;
        int filled;  // white pixels on the middle row
    } cases[] = {
        {false, 0, 0},       {false, 2048, 162}, {false, 4096, 324}, {false, 5000, 324},
        {false, 1, 0},       {false, 13, 1},     {true, 0, 4},       {true, 50, 4 + (320 * 50 + 50) / 100},
        {true, 100, 324},    {true, 250, 324},
    };
    for (const Case& c : cases) {
        Recorder w;
        DnDlgCreate(&w, "bars", 400, 40, 1);
        const uint32_t black = DnRgb(0, 0, 0);
        // The black ground covers the whole window, so the white pixels counted in a row can only
        // belong to the bar.
        DnDlgAdd(&w, DnCtlFill(0, 0, 400, 40, &black, 1), nullptr);
        const uint32_t white = DnRgb(255, 255, 255);
        DnDlgAdd(&w, c.percent ? DnCtlPercentBar(7, 10, 10, 334, 30, white, black) : DnCtlBar(7, 10, 10, 334, 30, white),
                 nullptr);
        DnDlgSetValue(&w, 7, c.value);
        w.RepaintIfDirty();
        // The percent bar's text is drawn in black over the middle; the
        // row below the text band counts the fill alone.
        EXPECT_EQ(WhiteRun(&w, c.percent ? 12 : 20, 0, 400) - (c.percent ? 4 : 0), c.filled - (c.percent ? 4 : 0))
            << (c.percent ? "percent " : "bar ") << c.value;
        DnDlgDestroy(&w);
    }
}

TEST(DnDlg, FocusDefaultAndTabOrder) {
    Recorder w;
    DnDlgCreate(&w, "focus", 200, 100, 1);
    DnDlgAdd(&w, DnCtlButton(1, 10, 10, 90, 34, DnRgb(212, 208, 200), 0, 0, "One"),
             DnCtlButton(2, 100, 10, 180, 34, DnRgb(212, 208, 200), 0, DN_CTL_MAY_DEFAULT, "Two"), nullptr);
    // The first tab stop takes the focus and, being activatable, the default.
    EXPECT_EQ(FocusedId(w), 1);
    EXPECT_EQ(DefaultId(w), 1);
    // The steps share one dialog, each starting from the focus the previous one left: key 22 moves
    // from 1 to 2, again wraps to 1, and with shift wraps backwards to 2.
    struct Step {
        uint32_t key;
        bool shift;
        int32_t focused;
    } steps[] = {{22, false, 2}, {22, false, 1}, {22, true, 2}, {29, false, 1}, {30, false, 2}, {31, false, 1}};
    for (const Step& s : steps) {
        // Shift is sent as its own records around the key. Without the release the dialog would
        // still see it held in the next step.
        if (s.shift) {
            OsInputRecord r = Key(OS_INPUT_KEY_DOWN, OS_KEY_SHIFT);
            w.OnInput(&r);
        }
        // No release is sent for this key, so the focus has to move on the press, unlike Enter
        // below, which acts on release.
        OsInputRecord down = Key(OS_INPUT_KEY_DOWN, s.key);
        w.OnInput(&down);
        if (s.shift) {
            OsInputRecord r = Key(OS_INPUT_KEY_UP, OS_KEY_SHIFT);
            w.OnInput(&r);
        }
        EXPECT_EQ(FocusedId(w), s.focused) << s.key;
        EXPECT_EQ(DefaultId(w), s.focused) << s.key;
    }
    // Enter presses the focused button on release, once.
    OsInputRecord enter = Key(OS_INPUT_KEY_DOWN, OS_KEY_ENTER), up = Key(OS_INPUT_KEY_UP, OS_KEY_ENTER);
    // The last step left the focus on button 1. The second release has no press before it and must
    // not add another command.
    w.OnInput(&enter);
    w.OnInput(&up);
    w.OnInput(&up);
    EXPECT_EQ(w.commands, (std::vector<int32_t>{1}));
    DnDlgDestroy(&w);
}

TEST(DnDlg, MouseActivatesOnlyWhereItWasPressed) {
    Recorder w;
    DnDlgCreate(&w, "mouse", 200, 100, 1);
    DnDlgAdd(&w, DnCtlButton(1, 10, 10, 90, 34, DnRgb(212, 208, 200), 0, 0, "One"),
             DnCtlButton(2, 100, 10, 180, 34, DnRgb(212, 208, 200), 0, 0, "Two"), nullptr);
    // The buttons cover x 10 to 90 and 100 to 180, so 95 lies in the gap between them. A press on
    // one button with the release on the other fires neither.
    struct Case {
        int downX, upX;
        std::vector<int32_t> commands;
    } cases[] = {{20, 20, {1}}, {20, 150, {}}, {20, 95, {}}, {150, 150, {2}}, {95, 95, {}}};
    for (const Case& c : cases) {
        // One dialog serves all the cases, so the commands of the previous case have to go first.
        w.commands.clear();
        OsInputRecord down = Mouse(OS_INPUT_BUTTON_DOWN, c.downX, 20), up = Mouse(OS_INPUT_BUTTON_UP, c.upX, 20);
        w.OnInput(&down);
        w.OnInput(&up);
        EXPECT_EQ(w.commands, c.commands) << c.downX << " -> " << c.upX;
        // A release that misses must disarm the button too; one left armed could fire on a later,
        // unrelated release.
        for (DnCtl* ctl : w.controls) EXPECT_FALSE(ctl->flags & DN_CTL_ARMED);
    }
    DnDlgDestroy(&w);
}

TEST(DnDlg, HoveringAnOptionForHalfASecondMovesTheFocus) {
    Recorder w;
    DnDlgCreate(&w, "hover", 300, 100, 1);
    DnDlgAdd(&w, DnCtlOption(1, 10, 10, 290, 30, DnRgb(70, 70, 70), DnRgb(224, 224, 224), 0x80, 0, "first"),
             DnCtlOption(2, 10, 40, 290, 60, DnRgb(70, 70, 70), DnRgb(224, 224, 224), 0x80, 0, "second"), nullptr);
    // The focus has to start on the first option, or finding it on the second would not prove a
    // move.
    ASSERT_EQ(FocusedId(w), 1);
    // Taken before the message is posted, so the measured time covers the whole hover delay and
    // the lower bound of 500 ms holds.
    const uint32_t start = ExeTimeGetMs();
    // The point (20, 50) lies in the second option, which spans y 40 to 60.
    OsWindowPostMessage(OsWindowGetHandle(&w), WM_MOUSEMOVE, 0, 20u | 50u << 16);
    // The pump blocks until the hover timer is due.
    while (FocusedId(w) != 2 && ExeTimeGetMs() - start < 5000) OsWindowPump(1);
    EXPECT_EQ(FocusedId(w), 2);
    EXPECT_GE(ExeTimeGetMs() - start, 500u);
    EXPECT_TRUE(w.controls[1]->flags & DN_CTL_HOVERED);
    DnDlgDestroy(&w);
}

// Kept outside the test because the hook is a plain function pointer and its lambda cannot
// capture.
uint32_t s_errorWindow;
TEST(DnDlg, ErrorWindowReturnsOnceOkIsPressed) {
    // The hook runs while the error window is up and queues a click on its button. DnErrorShow is
    // modal, so without that click the test would wait for a user.
    DnErrorSetHook([](DnDlg* w) {
        s_errorWindow = OsWindowGetHandle(w);
        Click(s_errorWindow, 400, 270);
    });
    DnErrorShow("Unable To Open Archive File\n\ntest");
    DnErrorSetHook(nullptr);
    EXPECT_NE(s_errorWindow, 0u);
    // Both start at 1, so the 0 has to come from the call: once the error window has returned, its
    // window record must be gone.
    uint32_t records = 1, free = 1;
    OsWindowGetStorage(&records, &free);
    EXPECT_EQ(records, 0u);
}

TEST(DnDlg, InstallChoiceAnswersByOption) {
    // The options sit at y 276, 300 and 324 and answer 0, 1 and 2; closing the window answers 3. A
    // negative x in the clicks stands for the close message.
    struct Case {
        uint32_t uninstall;
        std::vector<std::pair<int, int>> clicks;
        uint32_t result;
    } cases[] = {
        {0, {{100, 276}}, 0},
        {0, {{100, 300}}, 1},
        {0, {{100, 324}}, 2},
        {1, {{100, 276}, {100, 324}}, 2},  // no first choice: the first click lands on text
        {0, {{-1, -1}}, 3},                // the window is closed
    };
    // Static, so that the hook's lambda can reach the current case without a capture.
    static const Case* s_case;
    for (const Case& c : cases) {
        s_case = &c;
        DnSetInstallChoiceHook([](DnDlg* w) {
            for (auto [x, y] : s_case->clicks) {
                if (x < 0) OsWindowPostMessage(OsWindowGetHandle(w), WM_CLOSE, 0, 0);
                else Click(OsWindowGetHandle(w), x, y);
            }
        });
        EXPECT_EQ(DnRunInstallChoice(u"/opt/Velmora", c.uninstall), c.result);
    }
    // Hooks are global, so one left in place would also act on windows opened by later tests.
    DnSetInstallChoiceHook(nullptr);
}

TEST(DnArchiveFigures, ProgressMatchesTheIndependentTable) {
    std::ifstream in(Data("disc-progress.txt"));
    ASSERT_TRUE(in);
    std::string kind;
    int rows = 0;
    // A row starts with its kind. "disc" is followed by five inputs, an arrow and the expected
    // percentage; any other word is read as a repair row with two inputs, an arrow and the
    // expected value.
    while (in >> kind) {
        std::string arrow;
        if (kind == "disc") {
            unsigned long long d, t, b, before, all;
            uint32_t expect;
            in >> d >> t >> b >> before >> all >> arrow >> expect;
            EXPECT_EQ(DnArchiveInstallPercent(d, t, b, before, all), expect) << d << " " << t << " " << b << " "
                                                                             << before << " " << all;
        } else {
            uint32_t d, t, expect;
            in >> d >> t >> arrow >> expect;
            EXPECT_EQ(DnArchiveRepairValue(d, t), expect) << d << " " << t;
        }
        ++rows;
    }
    // A number that cannot be read puts the stream into its failed state and ends the loop early.
    // This bound keeps a damaged or shortened table from passing on a few rows.
    EXPECT_GT(rows, 150);
}

TEST(DnArchiveFigures, DiscArchiveNames) {
    // Disc 1 has no number in its name, and 12 shows that more than one digit is written.
    const std::pair<uint32_t, std::u16string> cases[] = {{1, u"Vy.dat"}, {2, u"Vy2.dat"}, {12, u"Vy12.dat"}};
    for (const auto& [disc, name] : cases) {
        char16_t out[32];
        DnArchiveDiscName(disc, out, 32);
        EXPECT_EQ(std::u16string(out), name);
    }
}

}  // namespace

namespace {

// The alert's hooks are plain functions, so what they receive and what they should press pass
// through these two lists. Each case sets them again before it opens a dialog.
std::vector<uint32_t> s_links;
std::vector<uint32_t> s_keys;

// Presses the keys of s_keys (0 stands for Shift+Tab) on the alert.
void PressKeys(DnDlg* w) {
    for (uint32_t k : s_keys) {
        const uint32_t code = k ? k : 22;
        std::vector<OsInputRecord> seq;
        // Shift goes down before the key and up after it, so both records of the key arrive with
        // shift held.
        if (!k) seq.push_back(Key(OS_INPUT_KEY_DOWN, OS_KEY_SHIFT));
        seq.push_back(Key(OS_INPUT_KEY_DOWN, code));
        seq.push_back(Key(OS_INPUT_KEY_UP, code));
        if (!k) seq.push_back(Key(OS_INPUT_KEY_UP, OS_KEY_SHIFT));
        // A key may already have ended the dialog, which clears its handle, so the handle is
        // checked before every record.
        for (const OsInputRecord& r : seq)
            if (OsWindowGetHandle(w)) w->OnInput(&r);
    }
    // Whatever the keys did, OK or Yes ends the dialog when it is still up.
    if (OsWindowGetHandle(w)) {
        OsInputRecord down = Key(OS_INPUT_KEY_DOWN, OS_KEY_ENTER), up = Key(OS_INPUT_KEY_UP, OS_KEY_ENTER);
        // After a link the focus is still on the link, and Enter would open it again. Clearing
        // both flags everywhere and focusing id 2 sends the Enter there.
        for (DnCtl* c : w->controls) c->flags &= ~(DN_CTL_FOCUSED | DN_CTL_DEFAULT);
        DnDlgFind(w, 2)->flags |= DN_CTL_FOCUSED;  // Yes
        w->OnInput(&down);
        w->OnInput(&up);
    }
}

TEST(Alert, KeysAnswerTheQuestionAndOpenTheLink) {
    AlertSetLinkOpener([](uint32_t kind) { s_links.push_back(kind); });
    AlertSetHook(PressKeys);
    // In the two link rows the keys alone do not end the dialog: the link opens, the dialog stays,
    // and PressKeys then presses Yes. That is why they expect the answer 1 together with one
    // opened link.
    struct Case {
        std::vector<uint32_t> keys;
        uint32_t answer;
        size_t links;
    } cases[] = {
        {{OS_KEY_ENTER}, 1, 0},           // Enter answers Yes
        {{22, OS_KEY_ENTER}, 0, 0},       // Tab to No, Enter
        {{22, 22, OS_KEY_ENTER}, 1, 1},   // Tab twice: the link, which opens and keeps the dialog
        {{0, OS_KEY_ENTER}, 1, 1},        // Shift+Tab wraps back to the link
    };
    for (const Case& c : cases) {
        s_keys = c.keys;
        s_links.clear();
        EXPECT_EQ(AlertAskYesNo("Your video card is not supported.", "Continue anyway?", 7), c.answer);
        EXPECT_EQ(s_links.size(), c.links);
        // The index is valid only when a link was opened. The 7 is the kind given to the question,
        // handed on unchanged to the opener.
        if (c.links) {
            EXPECT_EQ(s_links[0], 7u);
        }
    }
    // The message dialog: Enter presses OK; Tab moves to the link.
    s_keys = {22, OS_KEY_ENTER};
    s_links.clear();
    AlertSetHook([](DnDlg* w) {
        for (uint32_t k : s_keys) {
            OsInputRecord down = Key(OS_INPUT_KEY_DOWN, k), up = Key(OS_INPUT_KEY_UP, k);
            w->OnInput(&down);
            w->OnInput(&up);
        }
        EXPECT_NE(OsWindowGetHandle(w), 0u);  // the link leaves it open
        OsInputRecord tab = Key(OS_INPUT_KEY_DOWN, 22), down = Key(OS_INPUT_KEY_DOWN, OS_KEY_ENTER),
                      up = Key(OS_INPUT_KEY_UP, OS_KEY_ENTER);
        w->OnInput(&tab);  // back to OK
        w->OnInput(&down);
        w->OnInput(&up);
    });
    AlertShowMessage("The graphics device could not be created.", 3);
    EXPECT_EQ(s_links, (std::vector<uint32_t>{3}));
    AlertSetHook(nullptr);
    AlertSetLinkOpener(nullptr);
}

// Tab to the link, Enter on it, then OK: the message dialog's link road.
void PressLinkThenOk(DnDlg* w) {
    // Each key is pressed and released before the next, because Enter acts on its release.
    for (uint32_t k : {22u, OS_KEY_ENTER}) {
        OsInputRecord down = Key(OS_INPUT_KEY_DOWN, k), up = Key(OS_INPUT_KEY_UP, k);
        w->OnInput(&down);
        w->OnInput(&up);
    }
    OsInputRecord tab = Key(OS_INPUT_KEY_DOWN, 22), down = Key(OS_INPUT_KEY_DOWN, OS_KEY_ENTER),
                  up = Key(OS_INPUT_KEY_UP, OS_KEY_ENTER);
    w->OnInput(&tab);
    w->OnInput(&down);
    w->OnInput(&up);
}

// What the browser opening saw of the game window when it was called.
std::vector<std::string> s_linkEvents;
// Null means that there is no window to ask, and the opener then records the kind alone, such as
// "3" instead of "3 minimised".
Dx9Window* s_gameWindow;

TEST(Alert, LinkMinimisesTheGameWindowBeforeOpening) {
    AlertSetHook(PressLinkThenOk);
    AlertSetLinkOpener([](uint32_t kind) {
        Dx9WindowInfo info{};
        // The null test comes first, so the window is queried only when there is one.
        const bool known = s_gameWindow && Dx9WindowGetInfo(s_gameWindow, &info);
        s_linkEvents.push_back(std::to_string(kind) + (known ? (info.minimized ? " minimised" : " shown") : ""));
    });
    // Without a device nothing reaches a back end: only the link opens.
    ASSERT_FALSE(GrDeviceIsCreated());
    static uint32_t s_runs;
    // A static keeps its value when the tests are repeated in one process, so the count is reset
    // here.
    s_runs = 0;
    GrDeviceSetRunObserver([](uint32_t, uint32_t, const void*, uint32_t) { ++s_runs; });
    s_gameWindow = nullptr;
    s_linkEvents.clear();
    AlertShowMessage("The graphics device could not be created.", 3);
    EXPECT_EQ(s_linkEvents, (std::vector<std::string>{"3"}));
    EXPECT_EQ(s_runs, 0u);
    // Removed before the real device is created below, whose runs are not meant to be counted.
    GrDeviceSetRunObserver(nullptr);

    // A real device with its game window up (between frames): the window is
    // minimised when the browser opens, and the dialog stays for OK.
    GfxSetMachine(GfxMachineUsual());
    GfxRect mon{0, 0, 1024, 768};
    Dx9WindowSetMonitor(&mon, &mon);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    GrDeviceSetActivePropSet(device, 2);
    GrDeviceSetProp(device, 2, 10, 320);
    GrDeviceSetProp(device, 2, 11, 240);
    ASSERT_NE(GrDeviceValidate(device), 0u);
    GrDeviceClear(device, 1, 0xFF000000);
    GrDeviceEndFrame(device);
    s_gameWindow = static_cast<Dx9Window*>(GrDeviceGetWindow(device));
    ASSERT_NE(s_gameWindow, nullptr);
    Dx9WindowInfo before{};
    ASSERT_TRUE(Dx9WindowGetInfo(s_gameWindow, &before));
    // The window must start out shown; otherwise the "minimised" recorded later would not prove
    // that the link did it.
    EXPECT_FALSE(before.minimized);
    s_linkEvents.clear();
    AlertShowMessage("The graphics device could not be created.", 3);
    EXPECT_EQ(s_linkEvents, (std::vector<std::string>{"3 minimised"}));
    // The question's link does the same; a window already down stays down.
    AlertSetHook([](DnDlg* w) {
        // Commands are given directly, without keys. The link comes first because No ends the
        // dialog, with the answer 0 checked below.
        w->OnCommand(1);  // the link
        w->OnCommand(3);  // No
    });
    s_linkEvents.clear();
    EXPECT_EQ(AlertAskYesNo("Your video card is not supported.", "Continue anyway?", 7), 0u);
    EXPECT_EQ(s_linkEvents, (std::vector<std::string>{"7 minimised"}));
    // Cleared before the device is closed, so the opener cannot query a window that has gone.
    s_gameWindow = nullptr;
    HandleClose(device);
    Dx9WindowSetMonitor(nullptr, nullptr);
    Dx9BindShutdown();
    AlertSetHook(nullptr);
    AlertSetLinkOpener(nullptr);
}

// The Direct3D 8 back end's window is a window of the window layer; the
// offscreen video driver keeps no minimised state, so this checks that the
// device hands that window to the layer.
TEST(Alert, DeviceMinimisesTheDirect3D8Window) {
    GfxSetMachine(GfxMachineUsual());
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    ASSERT_NE(device, nullptr);
    GrDeviceSetProp(device, 0, 10, 320);
    GrDeviceSetProp(device, 0, 11, 240);
    ASSERT_NE(GrDeviceValidate(device), 0u);
    ASSERT_NE(GrDeviceGetWindow(device), nullptr);
    EXPECT_EQ(GrDeviceMinimizeWindow(device), 1u);
    HandleClose(device);
    GrSelectBackendForget();
}

TEST(Alert, QuestionPictureMatchesItsReference) {
    AlertSetLinkOpener([](uint32_t) {});
    // The picture is compared before any input and without a repaint here, so the alert has to be
    // painted by the time it calls the hook. The queued close then ends the question and counts as
    // No, which is 0.
    AlertSetHook([](DnDlg* w) {
        CompareWithReference(w, "alert-question.ppm");
        OsWindowPostMessage(OsWindowGetHandle(w), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(AlertAskYesNo("Your video card is not supported.", "Continue anyway?", 7), 0u);
    AlertSetHook(nullptr);
    AlertSetLinkOpener(nullptr);
}

}  // namespace
