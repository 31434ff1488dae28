// The client's start-up, the install check, the init callback of the main
// event context with its handlers, and the exit path.
#include "Shell/ClientMain.h"
#include "Base/Os/OsWindow.h"

#include "Base/Exe/EdError.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Exe/EdMail.h"
#include "Base/Exe/EdDialog.h"
#include "Base/Os/OsDialog.h"
#include "Base/Os/OsReg.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsPatch.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/Model.h"
#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Shell/ControlBinding.h"
#include "Shell/FrameBinding.h"
#include "Shell/Options.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/PlaceholderCps.h"
#include "Shell/Diag.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/InInstall.h"
#include "Shell/NetHooks.h"
#include "Shell/DnHooks.h"
#include "Shell/Pr.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndEnv.h"
#include "Shell/Text.h"
#include "Shell/UiHooks.h"
#include "Shell/Url.h"

#include <cstddef>
#include <cstring>

// The block travels as the main context's first time sync; the event
// recorder blanks the password where the block keeps it.
static_assert(sizeof(StartupBlock) == EVT_STARTUP_BLOCK_SIZE, "start-up block as the recorder sees it");
static_assert(offsetof(StartupBlock, password) == EVT_STARTUP_PASSWORD_AT &&
                  sizeof(StartupBlock::password) == EVT_STARTUP_PASSWORD_BYTES,
              "the recorder blanks the whole password");

namespace {

const char kMainCli[] = "MainCli";
const char kMainInst[] = "MainInst";

constexpr uint32_t kPath = OS_PATH_MAX;

// The global sound variables the sound options set.
enum : uint32_t {
    SND_VAR_ASIO = 0x30027BEAu,
    SND_VAR_WINMM = 0x30311CD0u,
    SND_VAR_FAST_BUFFER = 0x636FFF0Fu,
};

// Process-wide state of the start-up and exit path.
LogReader* s_logReader;
uint32_t s_downloaderStarted;
uint32_t s_installedCopy;
uint32_t s_active;  // touched only on the main context's worker

void Quit() { EvtRequestQuit(); }

void MainCliSetCrashTexts() {
    for (uint32_t n = 0; n < 10; ++n) EdSetText(n, ConstTxtEmbGet(42 + n));
}

void MainCliOpenLogReader() { s_logReader = LogReaderOpen(0); }

void MainCliCloseLogReader() {
    if (!s_logReader) return;
    LogReaderClose(s_logReader);
    s_logReader = nullptr;
}

// False (reported) when the command line had a problem: the client does not
// start on a line it only half understood.
bool MainCliParseCommandLine() {
    ParamParse();
    if (ParamHadProblems()) {
        ExeReportFailure("The command line has problems (listed above); nothing was started");
        return false;
    }
    // Without the interface no window shows on the display.
    if (ParamGetFlag(PARAM_NOUI)) OsWindowUseNoDisplay();
    if (ParamGetFlag(PARAM_LOOPBACK)) {
        ParamSetString(PARAM_AUTHSRV, u"127.0.0.1");
        ParamSetString(PARAM_PORTAL, u"127.0.0.1");
    }
    return true;
}

// Every later step names files beside the executable: without its full path
// they would land in whatever folder is current.
bool MainCliCheckExePath() {
    char16_t exe[kPath];
    OsGetExePath(exe, kPath);
    if (exe[0]) return true;
    ExeReportFailure("The program's own path cannot be used (it is missing or longer than %u characters)",
                     unsigned(kPath - 1));
    return false;
}

// A record file is written when the session ends; a name that cannot be
// written is refused now, not after the session.
bool MainCliCheckRecordPath(const char16_t* record) {
    if (!record[0] || EvtRecPathUsable(record)) return true;
    char narrow[4 * kPath];
    StrToUtf8(narrow, sizeof narrow, record);
    ExeReportFailure("The record file '%s' cannot be written (a folder, not a regular file, or in a missing folder)",
                     narrow);
    return false;
}

void MainInstInit() {
    const char* strings[15];
    for (uint32_t i = 0; i < 15; ++i) strings[i] = ConstTxtEmbGet(27 + i);
    InInit(strings, nullptr);
}

void MainCliSetAuthServer() {
    const char16_t* address = ParamGetString(PARAM_AUTHSRV);
    if (address && address[0]) ShellNet().setAuthServer(address);
}

// A string option, or the preference in its place when it is empty.
const char16_t* OptionOrPreference(uint32_t option, uint32_t preference) {
    const char16_t* text = ParamGetString(option);
    ASSERT_AT(text, kMainCli, 160);
    if (!text[0]) {
        text = PrGetString(preference);
        ASSERT_AT(text, kMainCli, 164);
    }
    return text;
}

void MainCliFillStartupBlock(StartupBlock* b) {
    std::memset(b, 0, sizeof *b);
    b->optionBits = (ParamGetFlag(PARAM_OPTION_BIT0) ? 1u : 0u) | (ParamGetFlag(PARAM_OPTION_BIT1) ? 2u : 0u);
    b->soundEax = PrGetFlag(PR_FLAG_SOUND_EAX);
    b->soundOptimizeStereo = PrGetFlag(PR_FLAG_SOUND_OPTIMIZE_STEREO);
    StrCopy(b->email, OptionOrPreference(PARAM_EMAIL, PR_STRING_EMAIL), 256);
    b->altCtrlShiftHeld = OsIsKeyDownAsync(OS_KEY_ALT) && OsIsKeyDownAsync(OS_KEY_CTRL) && OsIsKeyDownAsync(OS_KEY_SHIFT) ? 1 : 0;
    b->postProcess = PrGetFlag(PR_FLAG_POST_PROCESS);
    b->soundGlobalFocus = PrGetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS);
    b->soundHardware3d = PrGetFlag(PR_FLAG_SOUND_HARDWARE_3D);
    StrCopy(b->password, ParamGetString(PARAM_PASSWORD), 256);
    StrCopy(b->character, OptionOrPreference(PARAM_CHARACTER, PR_STRING_CHARACTER), 20);
    b->reflections = (uint32_t)PrGetChoice(PR_CHOICE_REFLECTIONS);
    b->shadowQuality = (uint32_t)PrGetChoice(PR_CHOICE_SHADOW_QUALITY);
    b->terrainQuality = (uint32_t)PrGetChoice(PR_CHOICE_TERRAIN_QUALITY);
    b->textureLod = PrGetValue(PR_VALUE_TEXTURE_LOD);
    b->noLod = PrGetFlag(PR_FLAG_NO_LOD);
    b->volMaster = PrGetValue(PR_VALUE_VOL_MASTER);
    b->volMusic = PrGetValue(PR_VALUE_VOL_MUSIC);
    b->volBackground = PrGetValue(PR_VALUE_VOL_BACKGROUND);
    b->volDialog = PrGetValue(PR_VALUE_VOL_DIALOG);
    b->volEffect = PrGetValue(PR_VALUE_VOL_EFFECT);
    b->volUi = PrGetValue(PR_VALUE_VOL_UI);
    b->soundQuality = PrGetValue(PR_VALUE_SOUND_QUALITY);
}

void MainCliChooseSoundOutput() {
    if (ParamGetFlag(PARAM_NOSOUND)) {
        SndSetDevice(SND_DEVICE_NONE);
    } else if (ParamGetFlag(PARAM_MUTE)) {
        SndSetDevice(SND_DEVICE_MUTE);
    } else if (ParamGetFlag(PARAM_DSOUND)) {
        SndSetDevice(SND_DEVICE_DSOUND);
    } else if (ParamGetFlag(PARAM_SNDASIO)) {
        SndSetGlobalVar(SND_VAR_ASIO, 1);
        SndSetDevice(SND_DEVICE_KIT);
    } else if (ParamGetFlag(PARAM_SNDWINMM)) {
        SndSetGlobalVar(SND_VAR_WINMM, 1);
        SndSetDevice(SND_DEVICE_KIT);
    } else if (ParamGetFlag(PARAM_SNDFASTBUF)) {
        SndSetGlobalVar(SND_VAR_FAST_BUFFER, 1);
    }
}

}  // namespace

void MainCliRandomSeeds(uint64_t fileTime, uint32_t* seed1, uint32_t* seed2) {
    const uint32_t low = (uint32_t)fileTime, high = (uint32_t)(fileTime >> 32);
    const uint32_t w0 = (uint32_t)(fileTime >> 10) ^ ~low;
    const uint32_t w1 = ~high ^ low;
    *seed1 = HashBytes(&w0, 4);
    *seed2 = HashBytes(&w1, 4);
}

uint32_t MainInstIsInstalledCopy() { return s_installedCopy; }

uint32_t MainInstCheck(const char16_t*) {
    char16_t installPath[kPath];
    InGetInstallPath(kPath, installPath);
    if (!InVerifyGameAccess()) return 0;
    if (!installPath[0]) return 1;  // not installed: run in place
    const uint32_t uninstall = ParamGetFlag(PARAM_UNINSTALL) ? 1 : 0;

    char16_t exePath[kPath];
    OsGetExePath(exePath, kPath);
    char16_t ext[OS_PATH_PART_MAX];
    OsPathSplit(exePath, nullptr, nullptr, nullptr, ext);
    if (StrCompareNI(ext, PathExeExtension, OS_PATH_PART_MAX) != 0) return 1;

    if (!uninstall) {
        if (StrCompareNI(exePath, installPath, kPath) == 0) {
            s_installedCopy = 1;
            return 1;
        }
        // A copy with the product's data archive beside it counts as installed.
        char16_t archive[kPath];
        PathGetExeDir(archive, kPath);
        PathJoin(archive, kPath, archive, GetProductShortName());
        PathSetExt(archive, archive, u".dat", kPath);
        if (OsFileExists(archive)) {
            s_installedCopy = 1;
            return 1;
        }
    }
    if (!InCheckElevation()) return 0;
    switch (ShellDn().runInstallChoice(installPath, uninstall)) {
        case 0:  // start the installed copy
            if (!OsFileExists(installPath)) return 1;
            OsPatchApply(nullptr, 0, installPath, nullptr);
            return 0;
        case 1:  // run this copy
            s_installedCopy = 0;
            return 1;
        case 2:
            InUninstall();
            return 0;
        case 3:  // cancelled
            return 0;
        default:
            EdAssertFail("unexpected install prompt answer", kMainInst, 139);
    }
}

// The crash-report relay: the setting "CrashRelay" of the install key
// ("host:port"), else the built-in relay.
void MainCliSetCrashRelay() {
    char16_t relay[192];
    OsRegReadPath(u"Corvane\\Velmora", u"CrashRelay", relay, 192);
    if (!relay[0]) return;
    for (const char16_t* p = relay; *p; ++p) {
        const bool plain = (*p >= u'a' && *p <= u'z') || (*p >= u'A' && *p <= u'Z') || (*p >= u'0' && *p <= u'9') ||
                           *p == u'.' || *p == u'-' || *p == u':';
        if (!plain) {
            LogMsgA(LOG_LEVEL_ERROR, "CrashRelay setting is not a host:port; the built-in relay is used");
            return;
        }
    }
    char narrow[192];
    StrToUtf8(narrow, sizeof narrow, relay);
    EdSetMailRelay(narrow);
}

void MainCliRun() {
    OsMessageUseDialogs();
    EdDialogInstall();
    MainCliSetCrashRelay();
    // The command line is read before the executable's folder becomes the
    // current one, so that a relative "@file" is the file the user meant.
    if (!MainCliParseCommandLine() || !MainCliCheckExePath()) return Quit();
    OsSetExeDirCurrent();
    UrlSetLanguage(OsGetUserLanguage());
    MainCliSetCrashTexts();
    MainCliOpenLogReader();
    ExeWatchdogStart(1, 0);
    if (ParamGetFlag(PARAM_EXIT)) return Quit();

    MainInstInit();
    char16_t userDir[kPath];
    InGetUserDir(userDir, kPath);
    ExeSetUserDataDir(userDir);

    if (ParamGetFlag(PARAM_DIAG)) {
        char16_t logPath[kPath];
        PathJoin(logPath, kPath, userDir, DiagGetLogName());
        DiagRunDialog(logPath);
        return Quit();
    }
    if (!MainInstCheck(nullptr)) return Quit();
    MainCliSetAuthServer();

    s_downloaderStarted = 1;
    ShellDn().setEnabled(ParamGetFlag(PARAM_NO_DOWNLOAD) ? 0 : 1);
    if (!ShellDn().startup()) return Quit();

    if (const char16_t* playback = ParamGetString(PARAM_PLAYBACK); playback[0]) {
        // The main thread waits for the playback context to end like any
        // other: its end raises the exit signal. The init callback reads the
        // preferences, so they are loaded first; a replay never saves them.
        PrLoad();
        EvtStartPlayback(MainCliInit, playback);
        return;
    }
    if (ParamGetString(PARAM_STOP_EARLY)[0]) return;

    PrLoad();
    StartupBlock block;
    MainCliFillStartupBlock(&block);
    const char16_t* record = ParamGetString(PARAM_RECORD);
    if (!MainCliCheckRecordPath(record)) return Quit();
    EvtCreateMainContext(MainCliInit, sizeof block, &block, record[0] ? record : nullptr);
    // The context keeps its own copy; the password does not stay on this stack.
    explicit_bzero(&block, sizeof block);
}

void MainCliInit(const EvtDispatchInfo*, const void* data) {
    const auto& block =
        *reinterpret_cast<const StartupBlock*>(static_cast<const uint8_t*>(data) + EVT_TIME_SYNC_HEADER);
    EvtAddHandler(EVT_QUIT, MainCliOnQuit, 0);
    EvtAddHandler(EVT_APP_ACTIVATE, MainCliOnActivate, 0);
    EvtAddHandler(EVT_FOCUS_GAINED, MainCliOnFocusGained, 0);
    EvtAddHandler(EVT_FOCUS_LOST, MainCliOnFocusLost, 0);
    EvtAddHandler(EVT_TIME, MainCliOnTime, 0);
    EvtSetFrameRate(60);

    uint32_t seed1, seed2;
    MainCliRandomSeeds(TimeGetFileTime(), &seed1, &seed2);
    RandSeed(seed1, seed2);

    TextSetEncryptedIds(CONST_TXT_ID_COUNT, ConstTxtEncryptedIdBits());
    ModelKeepSharedData(1);
    if (EvtIsPlayback()) ModelSuppressImpostors(1);
    // The map keeps its fall-back messages out of the log of a replayed record.
    MapSetPlaybackHook([] { return EvtIsPlayback() != 0; });

    const int32_t territory = InGetTerritory();
    if (territory < 0 || territory > 6) InSetTerritory((int32_t)PrGetValue(PR_VALUE_TERRITORY));

    const uint32_t updateOrRepair = ParamGetFlag(PARAM_UPDATE) || ParamGetFlag(PARAM_REPAIR) ? 1 : 0;
    if (!ShellDn().startUpdate(MainInstIsInstalledCopy() ? 0 : 1, ParamGetFlag(PARAM_IMAGE) ? 1 : 0, updateOrRepair,
                               ParamGetFlag(PARAM_FQDN) ? 1 : 0))
        return Quit();
    CpsLoadData(MAIN_CLI_COMPOSITE_DATA_FILE);
    // The login layer takes the file client's current server port.
    if (!ShellNet().init(ShellDn().serverPort())) return Quit();
    ShellBindFrameServices();
    ShellBindControlServices();
    if (!ShellUi().init(block)) return;  // the UI has shown its error and ended the context

    MainCliChooseSoundOutput();
    char16_t name[4];
    FileNameFromId(MAIN_CLI_SOUND_CATEGORY_FILE, name);
    SndLoadCategories(name);
    FileNameFromId(MAIN_CLI_SOUND_ENVIRONMENT_FILE, name);
    SndLoadEaxPresets(name);
    // Sounds behind the map's sight blockers are occluded (the map sits above
    // the sound system, so it is bound here).
    static const SndSightHooks sight{MapIsLoaded, [](const Vec3& from, const Vec3& to, uint32_t flags, float* clear) {
                                         return MapTraceSight(from, to, flags, clear, 0.0f);
                                     }};
    SndEnvSetSightHooks(&sight);
    SndInit(0);
    ShellUi().start();
    if (ParamGetFlag(PARAM_LODFULL)) {
        ModelForceFullDetail(1);
        ModelSuppressImpostors(1);
    }
    ShellDn().closeUpdateWindow();
}

void MainCliOnQuit(const EvtDispatchInfo*, const void*) {
    PrSaveNow();
    ShellUi().shutdown();
    MapShutdown();  // the map went with the interface's context
    AgRemoveAllAgents(1);
    ShellNet().shutdown();
    CpsShutdown();
    ModelShutdown();
    SndShutdown();
}

void MainCliOnActivate(const EvtDispatchInfo* info, const void* data) {
    // Activation follows the window only in full-screen mode (set 0); until
    // the user interface creates the device there is no mode to follow.
    if (!GrDeviceIsCreated() || GrDeviceGetActivePropSet(nullptr) != 0) return;
    if (!data || (info && info->size < 4)) return;
    uint32_t active;
    std::memcpy(&active, data, 4);
    MainCliSetActive(active);
}

void MainCliOnFocusGained(const EvtDispatchInfo*, const void*) { MainCliSetActive(1); }

void MainCliOnFocusLost(const EvtDispatchInfo*, const void*) { MainCliSetActive(0); }

void MainCliSetActive(uint32_t active) {
    const uint32_t state = active ? 1 : 0;
    if (state == s_active) return;
    s_active = state;
    SndSetAppActive(state != 0);
    ShellUi().setFrameCap(state ? 0 : 60);
}

void MainCliOnTime(const EvtDispatchInfo*, const void*) {
    ShellUi().setFrameCap(s_active ? 0 : 60);
    ShellNet().frame();
}

void MainCliExit() {
    if (s_downloaderStarted) {
        s_downloaderStarted = 0;
        ShellDn().shutdown();
    }
    MainCliCloseLogReader();
    if (ParamGetFlag(PARAM_MCE)) OsRunMediaCenterShell();
    InRelaunchElevated();
}
