// The whole client (its own entry, compiled in below), headless on the
// client data of Tools/Data/MkData, driven by desktop input: at the login screen
// the options key opens the pre-game options window, a click on the sound
// tab shows the sound page, the music and effect sliders' thumbs are dragged
// to their left ends and the "background sound off" box is cleared, then on
// the graphics page the quality preset slider's thumb is dragged to the
// lowest preset, and in the display-mode list the first full-screen size is
// chosen and kept by the countdown's button, the next one chosen and left
// to run out (on the frame timers); on the general page the floating-number
// size is dragged to its smallest. The client is quit; the preference file
// in its data archive then holds the new values, and a second run of the
// client shows them on the pages again.
//
// The input is the desktop's own: SDL events pushed to the game window, which
// the window layer, the event system and the frame system take as they take
// a player's. A handler of the main context's frames runs the script on the
// UI thread, one step when the state the last step waits for is there (the
// window open, the page current, a value stored), and finds where to press
// from the frames' places on the screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Evt.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/UiHooks.h"
#include "Shell/VyClient.h"
#include "Tests/Integration/PushedInput.h"
#include "Tests/Shell/ChildRun.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/DlgOptions.h"
#include "Ui/Pregame/DlgOptGeneral.h"
#include "Ui/Pregame/DlgOptGr.h"
#include "Ui/Pregame/DlgOptSound.h"
#include "Ui/Pregame/UiApi.h"

namespace optsession {

const char kPhaseVar[] = "VY_OPTIONS_SESSION";
constexpr uint32_t kPagesChild = 1;
constexpr uint32_t kFloaterScaleValue = 7;  // the "FloaterScale" row
constexpr uint32_t kFrameLimit = 60 * 90;  // a minute and a half of frames at most

using namespace pushedinput;

void ClickFrame(FrameId f) {
    const FrameRect r = FrameGetOuterRect(f);
    const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
    Motion(x, y, false);
    Button(x, y, true);
    Button(x, y, false);
}

// Presses a slider of range 0 to `maximum` on its thumb (where its value
// puts it along the track), drags it past the track's left end and lets go.
void DragToLeftEnd(FrameId slider, int32_t maximum) {
    const FrameRect r = FrameGetOuterRect(slider);
    const float fraction = float(int32_t(CtlGet72(slider))) / float(maximum);
    const float x = r.left + (r.right - r.left) * fraction, y = (r.bottom + r.top) / 2;
    Motion(x, y, false);
    Button(x, y, true);
    Motion(x - 40, y, true);
    Motion(r.left - 60, y, true);
    Button(r.left - 60, y, false);
}

struct Script {
    bool     checking = false;  // the second run: only look
    uint32_t step = 0, frames = 0, waited = 0, lastPress = 0;
    bool     done = false;
};
Script g_script;

FrameId Options() { return Find(FrameGetRoot(), DlgOptionsProc); }
FrameId SoundPage() { return Find(FrameGetRoot(), DlgOptSoundProc); }
FrameId GraphicsPage() { return Find(FrameGetRoot(), DlgOptGrProc); }
FrameId GeneralPage() { return Find(FrameGetRoot(), DlgOptGeneralProc); }
int32_t Floater() { return int32_t(CtlGet72(FrameGetChild(GeneralPage(), DLG_OPT_GENERAL_FLOATER))); }

void ReportGeneral(const char* when) {
    fprintf(stderr, "options session %s: floating numbers %d; stored %u\n", when, Floater(),
            PrGetValue(kFloaterScaleValue));
    fflush(stderr);
}

int32_t Value(uint32_t id) { return int32_t(CtlGet72(FrameGetChild(SoundPage(), id))); }
int32_t Preset() { return int32_t(CtlGet72(FrameGetChild(GraphicsPage(), DLG_OPT_GR_QUALITY))); }

// Clicks the tab of `page` until it is the current one; true once it is.
bool ShowPage(Script& s, uint32_t page, FrameId (*content)()) {
    const FrameId pages = FrameGetChild(Options(), kPagesChild);
    uintptr_t current = ~uintptr_t(0);
    FrameSendMessage(pages, CTL_PAGE_MSG_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&current));
    if (current == page && content()) return true;
    if (s.frames - s.lastPress > 30) {
        s.lastPress = s.frames;
        ClickFrame(FrameGetChild(pages, CtlPageTabChildId(int32_t(page))));
    }
    return false;
}

FrameId ModeList() { return FrameGetChild(GraphicsPage(), DLG_OPT_GR_RESOLUTION); }
FrameId Countdown() { return FrameGetChild(GraphicsPage(), DLG_OPT_GR_COUNTDOWN); }
int32_t ModeShown() {
    int32_t selected = -1;
    FrameSendMessage(ModeList(), CTL_DROPLIST_MSG_GET_SELECTION, reinterpret_cast<uintptr_t>(&selected), 0);
    return selected;
}

// Clicks the row `row` of the open mode list's panel: the first point down
// its middle that the panel's own hit test puts on that row.
bool ClickModeRow(int32_t row) {
    const FrameId panel = FrameGetChild(ModeList(), CTL_DROPLIST_CHILD_PANEL);
    if (!panel) return false;
    const FrameRect r = FrameGetClientRect(panel);
    const float x = (r.right - r.left) / 2;
    for (float y = r.top - r.bottom - 0.5f; y > 0; y -= 1.0f) {
        CtlListHit hit{x, y, -1, -1};
        FrameSendMessage(panel, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
        if (hit.row != row) continue;
        const FramePoint at = FrameMapPoint(panel, {x, y - 2}, FrameGetRoot());
        Motion(at.x, at.y, false);
        Button(at.x, at.y, true);
        Button(at.x, at.y, false);
        return true;
    }
    return false;
}

void ReportMode(const char* when) {
    fprintf(stderr, "options session %s: display mode %d shown; stored %u x %u, windowed %u\n", when, ModeShown(),
            PrGetValue(UI_PR_VALUE_SCREEN_SIZE_X), PrGetValue(UI_PR_VALUE_SCREEN_SIZE_Y),
            PrGetFlag(UI_PR_FLAG_WINDOWED));
    fflush(stderr);
}

void ReportGraphics(const char* when) {
    fprintf(stderr, "options session %s: quality preset %d; stored terrain %d, reflections %d, shader %d, "
            "shadow %d, texture detail %u, filter %u\n",
            when, Preset(), PrGetChoice(PR_CHOICE_TERRAIN_QUALITY), PrGetChoice(PR_CHOICE_REFLECTIONS),
            PrGetChoice(UI_PR_CHOICE_SHADER_QUALITY), PrGetChoice(PR_CHOICE_SHADOW_QUALITY),
            PrGetValue(PR_VALUE_TEXTURE_LOD), PrGetValue(UI_PR_VALUE_TEX_FILTER_MODE));
    fflush(stderr);
}

void Report(const char* when) {
    fprintf(stderr, "options session %s: music %d, effect %d, background off %d; stored music %u, effect %u, "
            "background sound %u\n",
            when, Value(DLG_OPT_SOUND_MUSIC), Value(DLG_OPT_SOUND_EFFECT), Value(DLG_OPT_SOUND_BACKGROUND_OFF),
            PrGetValue(PR_VALUE_VOL_MUSIC), PrGetValue(PR_VALUE_VOL_EFFECT), PrGetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS));
    fflush(stderr);
}

// One step a frame at most, each when the state it needs is there.
void OnFrame(const EvtDispatchInfo*, const void*) {
    Script& s = g_script;
    if (s.done) return;
    if (++s.frames > kFrameLimit) {
        fprintf(stderr, "options session: step %u did not come about\n", s.step);
        s.done = true;
        EvtRequestQuit();
        return;
    }
    if (!Window()) return;
    switch (s.step) {
    case 0: {  // the options key, until the window is open (the login screen must be up)
        if (Options()) {
            fprintf(stderr, "options session: the options window is open\n");
            ++s.step;
        } else if (s.frames - s.lastPress > 30) {
            s.lastPress = s.frames;
            Key(SDL_SCANCODE_F11);
        }
        return;
    }
    case 1:  // the sound tab
        if (ShowPage(s, DLG_OPTIONS_PAGE_SOUND, SoundPage)) s.step = s.checking ? 6 : 2;
        return;
    case 2:
        Report("before");
        DragToLeftEnd(FrameGetChild(SoundPage(), DLG_OPT_SOUND_MUSIC), 100);
        ++s.step;
        return;
    case 3:
        if (PrGetValue(PR_VALUE_VOL_MUSIC) == 0 && Value(DLG_OPT_SOUND_MUSIC) == 0) {
            DragToLeftEnd(FrameGetChild(SoundPage(), DLG_OPT_SOUND_EFFECT), 100);
            ++s.step;
        }
        return;
    case 4:
        if (PrGetValue(PR_VALUE_VOL_EFFECT) == 0 && Value(DLG_OPT_SOUND_EFFECT) == 0) {
            ClickFrame(FrameGetChild(SoundPage(), DLG_OPT_SOUND_BACKGROUND_OFF));
            ++s.step;
        }
        return;
    case 5:
        if (PrGetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS) == 1 && Value(DLG_OPT_SOUND_BACKGROUND_OFF) == 0) ++s.step;
        return;
    case 6:
        Report(s.checking ? "after the restart" : "changed");
        ++s.step;
        return;
    case 7:  // the graphics tab
        if (ShowPage(s, DLG_OPTIONS_PAGE_GRAPHICS, GraphicsPage)) {
            if (s.checking) {
                ReportMode("after the restart");
                s.step = 9;
            } else {
                ReportGraphics("before");
                DragToLeftEnd(FrameGetChild(GraphicsPage(), DLG_OPT_GR_QUALITY), 3);
                ++s.step;
            }
        }
        return;
    case 8:
        if (Preset() == 0 && PrGetChoice(PR_CHOICE_TERRAIN_QUALITY) == 1) s.step = 20;
        return;
    // The display modes: the first full-screen size kept through the
    // countdown's button, then the next one left to run out.
    case 20:
    case 24:
        ReportMode(s.step == 20 ? "before the modes" : "kept");
        ClickFrame(ModeList());
        ++s.step;
        return;
    case 21:
    case 25:
        if (ClickModeRow(int32_t(DLG_OPT_GR_WINDOWED_ENTRIES) + (s.step == 21 ? 0 : 1))) {
            s.waited = s.frames;
            ++s.step;
        }
        return;
    case 22:  // the question, once it is laid out and drawn
        if (!Countdown()) {
            s.waited = s.frames;
        } else if (s.frames - s.waited > 10) {
            fprintf(stderr, "options session: the countdown asks\n");
            ClickFrame(FrameGetChild(Countdown(), DLG_MSG_CHILD_BUTTON6));
            s.waited = s.frames;
            ++s.step;
        }
        return;
    case 23:
        if (!Countdown()) {
            fprintf(stderr, "options session: the mode is kept %s\n",
                    s.frames - s.waited < 60 * DLG_OPT_GR_COUNTDOWN_SECONDS / 2 ? "at once" : "late");
            ++s.step;
        }
        return;
    case 26:
        if (Countdown()) {
            fprintf(stderr, "options session: the countdown asks again\n");
            s.waited = s.frames;
            ++s.step;
        }
        return;
    case 27:
        if (!Countdown()) {
            fprintf(stderr, "options session: the countdown ran out after %u frames\n", s.frames - s.waited);
            ReportMode("expired");
            s.step = 9;
        }
        return;
    case 9:
        ReportGraphics(s.checking ? "after the restart" : "changed");
        s.step = 30;
        return;
    // The general page: the floating-number size to its smallest.
    case 30:
        // The page shows its controls once the languages' names are in.
        if (ShowPage(s, DLG_OPTIONS_PAGE_GENERAL, GeneralPage) &&
            FrameIsShown(FrameGetChild(GeneralPage(), DLG_OPT_GENERAL_FLOATER))) {
            if (s.checking) {
                s.step = 40;
            } else {
                ReportGeneral("before");
                DragToLeftEnd(FrameGetChild(GeneralPage(), DLG_OPT_GENERAL_FLOATER), 100);
                ++s.step;
            }
        }
        return;
    case 31:
        if (Floater() == 0 && PrGetValue(kFloaterScaleValue) == 0) s.step = 40;
        return;
    case 40:
        ReportGeneral(s.checking ? "after the restart" : "changed");
        s.done = true;
        EvtRequestQuit();
        return;
    default: return;
    }
}

void StartAndScript() {
    UiStart();
    EvtAddHandler(EVT_FRAME, OnFrame, 0);
}

// The client's own UI module, with the UI start above in place of its own.
const ShellUiHooks kScriptedUi = {kVyClientUi.init, StartAndScript, kVyClientUi.shutdown, kVyClientUi.setFrameCap};

}  // namespace optsession

namespace {

TEST(UiOptionsSession, Child) {
    const char* phase = getenv(optsession::kPhaseVar);
    if (!phase) GTEST_SKIP() << "runs inside UiOptionsSession.ChangesAreStoredAndShownAfterARestart";
    optsession::g_script.checking = !strcmp(phase, "check");
    // The client's options (the process's own command line is the test's).
    ParamParseText(u"-nosound -nodownload");
    exit(VyRunClientWithUi(0, nullptr, &optsession::kScriptedUi));
}

// The "Prefs" section of the preference file in the archive at `path`.
std::map<std::string, std::string> StoredPrefs(const std::string& path) {
    std::map<std::string, std::string> keys;
    const std::u16string wide(path.begin(), path.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ, &error, nullptr);
    if (!archive) return keys;
    uint32_t size = 0;
    if (HFile f = FileOpenStream(archive, 3, 0, FILE_FLAG_READ, &error)) {
        const auto* bytes = static_cast<const uint8_t*>(FileReadAll(f, &size));
        std::string text;
        for (uint32_t i = 0; bytes && i + 1 < size; i += 2) {
            const uint32_t unit = bytes[i] | bytes[i + 1] << 8;
            if (unit != 0xFEFF) text.push_back(unit < 0x80 ? char(unit) : '?');
        }
        FileFreeData(f, const_cast<uint8_t*>(bytes));
        HandleClose(f);
        bool inPrefs = false;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '[') inPrefs = line == "[Prefs]";
            const size_t eq = line.find('=');
            if (inPrefs && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    HandleClose(archive);
    return keys;
}

TEST(UiOptionsSession, ChangesAreStoredAndShownAfterARestart) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string home, program;
    ASSERT_TRUE(childrun::MakeHome(self, "vyoptsession", &home, &program));
    const std::string archive = home + "/bin/Vy.dat";
    ASSERT_EQ(std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + archive + "'").c_str()), 0);

    const auto run = [&](const char* phase) {
        int errFd = -1;
        const pid_t pid = childrun::Spawn(
            {program, "--gtest_filter=UiOptionsSession.Child"},
            childrun::Environment(home,
                                  {std::string(optsession::kPhaseVar) + "=" + phase, "VELMORA_GFX=headless",
                                   "SDL_VIDEODRIVER=dummy"},
                                  "GTEST_"),
            &errFd);
        EXPECT_NE(pid, 0);
        if (!pid) return std::string();
        std::string err;
        childrun::ReadOutput(errFd, err, 120000, [] {});
        close(errFd);
        int status = -1;
        EXPECT_TRUE(childrun::Reap(pid, &status)) << err;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << phase << "\n" << err;
        return err;
    };

    const std::string first = run("change");
    EXPECT_NE(first.find("options session: the options window is open"), std::string::npos) << first;
    // Every text the options window's pages ask for is in the data.
    EXPECT_EQ(first.find(" is missing from the data"), std::string::npos) << first;
    // The defaults the page opened on, then what the input made of them.
    EXPECT_NE(first.find("options session before: music 75, effect 75, background off 1; stored music 75, effect 75, "
                         "background sound 0"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("options session changed: music 0, effect 0, background off 0; stored music 0, effect 0, "
                         "background sound 1"),
              std::string::npos)
        << first;
    // The lowest quality preset sets its row of the table.
    EXPECT_NE(first.find("options session changed: quality preset 0; stored terrain 1, reflections 0, shader 1, "
                         "shadow 1, texture detail 1, filter 0"),
              std::string::npos)
        << first;
    // The first full-screen size kept through the countdown's button, the
    // next one left to run out: the kept one is back and stays stored.
    for (const char* line : {"options session before the modes: display mode 4 shown; stored 1024 x 768, windowed 0",
                             "options session: the mode is kept at once",
                             "options session kept: display mode 3 shown; stored 800 x 600, windowed 0",
                             "options session: the countdown asks again",
                             "options session expired: display mode 3 shown; stored 800 x 600, windowed 0"})
        EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
    for (const char* line : {"options session before: floating numbers 50; stored 50",
                             "options session changed: floating numbers 0; stored 0"})
        EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
    const std::map<std::string, std::string> stored = StoredPrefs(archive);
    EXPECT_EQ(stored.count("VolMusic") ? stored.at("VolMusic") : "(none)", "0");
    EXPECT_EQ(stored.count("VolEffect") ? stored.at("VolEffect") : "(none)", "0");
    EXPECT_EQ(stored.count("SoundGlobalFocus") ? stored.at("SoundGlobalFocus") : "(none)", "1");
    EXPECT_EQ(stored.count("TextureLod") ? stored.at("TextureLod") : "(none)", "1");
    EXPECT_EQ(stored.count("PostProcess") ? stored.at("PostProcess") : "(none)", "0");
    EXPECT_EQ(stored.count("FloaterScale") ? stored.at("FloaterScale") : "(none)", "0");
    EXPECT_EQ(stored.count("ScreenSizeX") ? stored.at("ScreenSizeX") : "(none)", "800");
    EXPECT_EQ(stored.count("ScreenSizeY") ? stored.at("ScreenSizeY") : "(none)", "600");

    const std::string second = run("check");
    EXPECT_NE(second.find("options session after the restart: music 0, effect 0, background off 0; stored music 0, "
                          "effect 0, background sound 1"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("options session after the restart: floating numbers 0; stored 0"), std::string::npos)
        << second;
    EXPECT_NE(second.find("options session after the restart: display mode 3 shown; stored 800 x 600, windowed 0"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("options session after the restart: quality preset 0; stored terrain 1, reflections 0, "
                          "shader 1, shadow 1, texture detail 1, filter 0"),
              std::string::npos)
        << second;
    childrun::RemoveTree(home);
}

}  // namespace
