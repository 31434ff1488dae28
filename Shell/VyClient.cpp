// The client's process: the start-up on the calling thread, then the wait
// for the exit signal while the worker threads run the program, then the
// exit path.
#include "Base/Exe/ExeIo.h"
#include "Base/Os/OsWindow.h"
#include "Client/Net/DnStart.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcCommandLogin.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/GcMission.h"
#include "Client/Net/GcMsg.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CiCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/GuCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Client/State/TradeCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/GrPerf.h"
#include "Shell/InInstall.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Shell/ClientMain.h"
#include "Shell/VyClient.h"
#include "Shell/DnHooks.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/ClientStateBind.h"
#include "Shell/NetHooks.h"
#include "Shell/Options.h"
#include "Shell/PlaceholderPrValueLists.h"
#include "Shell/UiHooks.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Store/StoreFrame.h"

#include <cstdio>
#include <unistd.h>

namespace {

// The timer period raised for the life of the process. The system's
// millisecond clock already has 1 ms resolution here, so there is nothing
// to raise or to restore.
struct TimerPeriodScope {
    uint32_t period = 0;
    TimerPeriodScope() {}
    ~TimerPeriodScope() {}
};

// The game link hands its connection to the agent world and answers the
// server's frame-rate query from the graphics engine's frame count.
uint32_t FrameCount() { return GrPerfGetStat(4, 3); }
// The game connection carries the agent world's, the character client's,
// the item client's, the chat client's and the trade client's client
// messages.
void SetGameConnection(MsgConn* conn) {
    AgSetConnection(conn);
    CharCliSetConnection(conn);
    ItemCliSetConnection(conn);
    CommCliSetConnection(conn);
    CiCliSetConnection(conn);
    TradeCliSetConnection(conn);
    GuCliSetConnection(conn);
    PyCliSetConnection(conn);
}
const GcGameWorld kWorld = {SetGameConnection, FrameCount};
void ChatDecode(const uint16_t* text, void (*done)(uintptr_t, const char16_t*), uintptr_t user) {
    TextDecodeAsync(text, done, user);
}
const uint16_t* ChatEncodeIdLiteral(uint32_t id, const char16_t* literal) {
    return TextEncodeIdArgs(id, (uint32_t)TEXT_PARAM_STR1, literal, (uint32_t)TEXT_PARAM_END);
}
const CtChatLogDumpHooks kChatDump = {ChatDecode, InGetUserDir, ChatEncodeIdLiteral};
const ItemCliDownloadHooks kItemFiles = {DnRequestFiles, DnAddCompletionCallback, DnRemoveCompletionCallback};

// The login layer's start, then (without the UI) the sign-in the command
// line asks for.
uint32_t NetInit(uint32_t serverPort) {
    GcGameSetWorld(&kWorld);
    if (!GcInit(serverPort)) return 0;
    // The agent world's and the character client's messages share the game
    // channel with the game link's own; they join it before any game
    // connection takes it.
    ClientStateRegisterGameMessages(GC_CHANNEL_GAME);
    ItemCliSetDownloadHooks(&kItemFiles);
    ItemCliBindTextSystem();
    // The character and chat clients build their texts (names, the words of
    // a chat line from the server) through the text system: without it every
    // chat line the server sends is dropped.
    CharCliBindTextSystem();
    AcctCliBindUserFolder();
    CharCliBindClient(DnRequestFiles);
    // The chat channels' hide flags are preference flags; the chat dump
    // decodes through the text system into the user's folder.
    CtChatLogSetFlagQuery(PrGetFlag);
    CtChatLogSetDumpHooks(&kChatDump);
    // With the UI the start-up block's e-mail, password and character sign
    // in through the pre-game screens; the command-line sign-in runs only
    // without them, so that two sign-ins never race.
    if (ParamGetFlag(PARAM_NOUI))
        GcCommandLoginStart(ParamGetString(PARAM_EMAIL), ParamGetString(PARAM_PASSWORD),
                            ParamGetString(PARAM_CHARACTER), UiErrorDescribe);
    return 1;
}

// The login layer, which the shell reaches only through its hook table.
const ShellNetHooks kLoginLayer = {NetInit,          GcShutdown,     GcSetAuthServer, GcUploadPrefs,
                                   GcGetStoredPrefs, GcGetTerritory, GcFlushSends};

}  // namespace

// The UI module, which the shell reaches only through its hook table.
const ShellUiHooks kVyClientUi = {UiInit, UiStart, UiShutdown, UiSetFrameCap};

int VyRunClientWithUi(int, char**, const ShellUiHooks* ui) {
    TimerPeriodScope timerPeriod;
    ShellSetNetHooks(&kLoginLayer);
    ShellSetUiHooks(ui);
    // The pre-game screens open the store through the store's library.
    UiGameSetStoreProc(StoreProc);
    // The skill list's settings take the values of its own tables.
    PrSetSkillListValueLists(GmSkListPrefValueList);
    ShellSetDnHooks(DnGetShellHooks());
    MsCliSetLoginHooks(GcMissionHooks());
    // The worker pool, and with it the exit signal the main thread waits
    // for, exists from here on, also when the start-up ends before its first
    // file, socket or timer (option "exit", the diagnostic run, a refused
    // install check).
    ExeIoStart();
    MainCliRun();
    ExeWaitForExit();
    MainCliExit();
    // A start-up step that failed (or a playback or record file that could
    // not be used) has said so on standard error and set the status.
    const int status = ExeGetExitStatus();
    // With the display gone, the graphics libraries' exit handlers would
    // still talk to its dead connection (the OpenGL library waits there for
    // the connection's lock): the quit is done and the archive closed, so
    // the process ends without them.
    if (OsWindowDisplayLost()) {
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}

int VyRunClient(int argc, char** argv) { return VyRunClientWithUi(argc, argv, &kVyClientUi); }
