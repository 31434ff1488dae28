// What a player hears on the pre-game screens, in the whole client (its own
// entry, compiled in below), headless beside the loopback login and game
// servers on the game data of Tools/Data/MkData, with the sound on and the
// mixer's WAV sink recording the output.
//
// The client signs in at start-up; its start-up character is not on the
// account, so character select waits with the account's cards while the
// login music plays. Once the music's stream has played alone for a second
// (the screen's own sounds as its cards come up have ended) the script lets
// three seconds be recorded, then clicks Logout (the screens' buttons click as
// they are pressed) and lets a second and a half more be recorded before
// it quits. Tools/Refs/Integration/login-sound-check then measures the recording with numpy
// against the signals the data maker synthesised: music, not silence,
// matching the piece; and after the click, the click sound on top of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Evt.h"
#include "Shell/Options.h"
#include "Shell/UiHooks.h"
#include "Shell/VyClient.h"
#include "Tests/Integration/CreateRoadRun.h"
#include "Tests/Integration/PushedInput.h"
#include "Tests/Integration/RoadRun.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiPregame.h"

namespace clientsound {

using namespace pushedinput;

constexpr char kPhase[] = "sound";
constexpr char kWavVar[] = "VY_AUDIO_WAV";
constexpr uint32_t kRate = 44100;
constexpr uint32_t kQuietFrames = kRate;          // the music alone, before the stretch measured
constexpr uint32_t kMusicFrames = 3 * kRate;      // recorded before the click
constexpr uint32_t kAfterFrames = 3 * kRate / 2;  // recorded after it
// The run takes some hundreds of frames; a script still going after this
// many hangs, and says at which step well before the parent stops reading.
constexpr uint32_t kFrameLimit = 1500;

enum Step : uint32_t { kWaitMusic, kRecordMusic, kClick, kRecordClick, kDone };

struct Script {
    uint32_t step = kWaitMusic, frames = 0;
    uint32_t quietFrom = 0, musicFrom = 0, clickAt = 0;
};
Script g_script;

void Say(const std::string& line) {
    fprintf(stderr, "sound check: %s\n", line.c_str());
    fflush(stderr);
}

// The frames the WAV sink has written: the sink renders on this thread,
// inside the sound system's update, and brings the file up to date after
// every render.
uint32_t Recorded() {
    struct stat st {};
    const char* path = getenv(kWavVar);
    if (!path || stat(path, &st) != 0 || st.st_size < 44) return 0;
    return uint32_t((st.st_size - 44) / 4);
}

void Finish() {
    g_script.step = kDone;
    EvtRequestQuit();
}

// One step a frame at most, each when the state it needs is there.
void OnFrame(const EvtDispatchInfo*, const void*) {
    Script& s = g_script;
    if (s.step == kDone) return;
    if (++s.frames > kFrameLimit) {
        Say("step " + std::to_string(s.step) + " did not come about; " + std::to_string(Recorded()) +
            " frames recorded, " + std::to_string(SndGetStat(1)) + " streamed sounds");
        return Finish();
    }
    if (!Window()) return;
    const FrameId select = Find(UiCharSelectProc);
    switch (s.step) {
    case kWaitMusic:
        // Character select is up, the music's stream plays, and for a
        // second of the recording nothing else has (the screen's own sounds
        // as its cards come up have ended).
        if (!Up(select) || UiPregameSlotCount() < 2 || SndGetStat(1) < 1 || SndGetStat(0) != 0 ||
            SndGetStat(4) != 0) {
            s.quietFrom = 0;
            return;
        }
        if (!s.quietFrom) s.quietFrom = Recorded();
        if (Recorded() < s.quietFrom + kQuietFrames) return;
        s.musicFrom = Recorded();
        Say("character select is up and the music alone plays from frame " + std::to_string(s.musicFrom));
        s.step = kRecordMusic;
        return;
    case kRecordMusic:
        if (Recorded() < s.musicFrom + kMusicFrames) return;
        s.step = kClick;
        [[fallthrough]];
    case kClick: {
        const uint32_t at = Recorded();
        if (!Press(FrameGetChild(select, UI_CHAR_SELECT_LOGOUT))) return;
        s.clickAt = at;
        Say("Logout clicked at frame " + std::to_string(s.clickAt));
        s.step = kRecordClick;
        return;
    }
    case kRecordClick:
        if (Recorded() < s.clickAt + kAfterFrames) return;
        Say("recorded up to frame " + std::to_string(s.clickAt + kAfterFrames));
        return Finish();
    default: return;
    }
}

// The client's log goes to standard error too, where the parent reads what
// the sound system refused.
void LogToStderr(int32_t level, const char16_t* text) {
    char out[1024];
    StrToUtf8(out, sizeof out, text ? text : u"");
    fprintf(stderr, "log %d: %s\n", level, out);
}

void StartAndScript() {
    LogAddSink(LogToStderr);
    UiStart();
    EvtAddHandler(EVT_FRAME, OnFrame, 0);
}

// The client's own UI module, with the UI start above in place of its own.
const ShellUiHooks kScriptedUi = {kVyClientUi.init, StartAndScript, kVyClientUi.shutdown, kVyClientUi.setFrameCap};

// The frame number the script said after `what`, or -1.
long Said(const std::string& err, const std::string& what) {
    const size_t at = err.find("sound check: " + what);
    if (at == std::string::npos) return -1;
    return std::strtol(err.c_str() + at + what.size() + 13, nullptr, 10);
}

}  // namespace clientsound

namespace {

TEST(ClientSound, Child) {
    const char* phase = getenv(createroadrun::kPhaseVar);
    const char* addr = getenv(createroadrun::kAddrVar);
    if (!phase || !addr || strcmp(phase, clientsound::kPhase) != 0)
        GTEST_SKIP() << "runs inside ClientSound.TheLoginMusicPlaysAndAButtonClickAddsItsSound";
    const std::string line = std::string("-nodownload -email ada@example.com -character Nobody -authsrv ") + addr;
    const std::u16string wide(line.begin(), line.end());
    ParamParseText(wide.c_str());
    ParamSetString(PARAM_PASSWORD, u"correct horse");
    exit(VyRunClientWithUi(0, nullptr, &clientsound::kScriptedUi));
}

TEST(ClientSound, TheLoginMusicPlaysAndAButtonClickAddsItsSound) {
    createroadrun::Host road;
    road.child = "ClientSound.Child";
    ASSERT_TRUE(road.Start(47));
    const std::string wav = road.home + "/pregame.wav";
    const std::string err =
        road.Run(clientsound::kPhase, {"VY_AUDIO_SINK=wav", std::string(clientsound::kWavVar) + "=" + wav});
    const long musicFrom = clientsound::Said(err, "character select is up and the music alone plays from frame ");
    const long clickAt = clientsound::Said(err, "Logout clicked at frame ");
    const long end = clientsound::Said(err, "recorded up to frame ");
    ASSERT_TRUE(musicFrom >= 0 && clickAt > musicFrom && end > clickAt) << err;
    std::string out;
    const int status = roadrun::Command(std::string(VY_PYTHON3) + " '" + VY_SOURCE_DIR + "/Tools/Refs/Integration/login-sound-check' '" +
                                            wav + "' " + std::to_string(musicFrom) + " " + std::to_string(clickAt) +
                                            " " + std::to_string(end),
                                        &out);
    EXPECT_EQ(status, 0) << out << "\n" << err;
    printf("%s", out.c_str());
    // The data holds every sound file the screens and the sound system
    // asked for, each in a form the sound system reads.
    for (const char* refusal : {"' not found", "Failed to load category init file", "Failed to load eax init file",
                                "is not MPEG audio data", "failed to open"})
        EXPECT_EQ(err.find(refusal), std::string::npos) << refusal << "\n" << err;
}

}  // namespace
