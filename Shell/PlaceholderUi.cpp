// Placeholder of the user interface, until it is built; its own code
// replaces this file. With no window to open, the UI start reports success
// without one: the main context goes on at its frame rate, pumping (empty)
// input, until it is asked to quit (-exit, SIGINT or SIGTERM). Post-processing
// follows the user's setting as the real start-up's does, once a graphics
// device exists (this placeholder creates none).
#include "Shell/PlaceholderUi.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Sound/Snd.h"
#include "Shell/ClientMain.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Evt.h"
#include "Shell/UiHooks.h"
#include "Shell/Text.h"

#include <algorithm>
#include <cstdio>

namespace {
uint32_t s_lastFrameMs;

// The window title (embedded text 52) comes through the text system: the
// first decode of the start-up.
void UiOnTitle(uintptr_t, const char16_t* text) {
    char utf8[256];
    StrToUtf8(utf8, sizeof utf8, text);
    std::fprintf(stderr, "Vy: text system live, language %u, window title \"%s\"\n", TextGetLanguage(), utf8);
}

// The UI root's per-frame steps: the text cache step with the frame's
// elapsed time, the release of the frame's scratch texts, and last the
// sound system's update.
void UiOnFrame(const EvtDispatchInfo*, const void*) {
    const uint32_t now = TimeGetMs();
    TextUpdate(now - s_lastFrameMs);
    s_lastFrameMs = now;
    TextFreeTempBuffers();
    SndUpdate();
}
}  // namespace

void UiPostProcessStart(const StartupBlock* block) {
    if (!block || !block->postProcess) return;
    // The manager reads the default device's capabilities; without a device
    // there is nothing to post-process on.
    if (!GrDeviceIsCreated()) {
        LogMsg(LOG_LEVEL_NOTICE, u"Ui: post-processing is on, but there is no graphics device; it stays off");
        return;
    }
    PostProcManagerInit();
}

void UiPostProcessStop() { PostProcManagerShutdown(); }

uint32_t UiStart(const StartupBlock* block) {
    ShellUi().contextsCreate();
    ShellUi().languageStart();
    UiPostProcessStart(block);
    s_lastFrameMs = TimeGetMs();
    EvtAddHandler(EVT_TIME, UiOnFrame, 0);
    TextDecodeAsync(TextEncodeId(CONST_TXT_EMB_FIRST_ID + 52), UiOnTitle, 0);
    LogMsg(LOG_LEVEL_NOTICE, u"Ui: no user interface in this build");
    std::fprintf(stderr, "Vy: start-up done; this build has no user interface yet, running until asked to quit.\n");
    return 1;
}

void UiCreateRoot() {}
void UiStop() {
    TextCancelDecode(UiOnTitle, 0);
    EvtRemoveHandler(EVT_TIME, UiOnFrame);
    UiPostProcessStop();
    ShellUi().contextsDestroy();
}
uint32_t UiFrameCap(uint32_t activityCap, uint32_t fpsOption, int32_t fpsLimitChoice, uint32_t refreshRate,
                    uint32_t syncToRefresh) {
    uint32_t cap = activityCap ? activityCap : 400;
    if (fpsOption) {
        cap = std::min(cap, fpsOption);
    } else {
        switch (fpsLimitChoice) {
            case 1: cap = std::min(cap, 30u); break;
            case 2: cap = std::min(cap, 60u); break;
            case 3: cap = std::min(cap, refreshRate ? refreshRate : 60u); break;
            default: break;
        }
    }
    if (cap == 0 || cap > 400) cap = 400;
    if (cap < 15) cap = 15;
    // Presentation already waits for the display: no cap of our own at or
    // above its rate.
    if (syncToRefresh && refreshRate && cap >= refreshRate) cap = 0;
    return cap;
}

void UiSetFrameLimit(uint32_t activityCap) {
    // Device property 22 is the display's refresh rate, 15 whether
    // presentation waits for it.
    const bool device = GrDeviceIsCreated() != 0;
    const uint32_t refresh = device ? GrDeviceGetActiveProp(nullptr, 22) : 0;
    const uint32_t sync = device ? GrDeviceGetActiveProp(nullptr, 15) : 0;
    EvtSetFrameRate(UiFrameCap(activityCap, ParamGetNumber(PARAM_FPS), PrGetChoice(PR_CHOICE_FPS_LIMIT), refresh, sync));
}

// Until the skill list and tournament windows exist, their settings offer
// small lists whose stored codes equal the values: the two orders of the
// tournament parties' sort menu (1 first), and four entries for each of the
// skill list's settings.
void PrValueListProvider(uint32_t row, const PrValueCodePair** pairs, uint32_t* count) {
    static const PrValueCodePair kSort[] = {{1, 1}, {0, 0}};
    static const PrValueCodePair kSkillList[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    ASSERT(pairs && count);
    switch (row) {
        case 0: *pairs = kSort; *count = 2; return;
        case 16:
        case 17:
        case 18: *pairs = kSkillList; *count = 4; return;
        default: ASSERT(!"no value list for this row");
    }
}
