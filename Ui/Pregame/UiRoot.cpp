// The root frame: one frame procedure and a second handler pushed on the
// same frame for the exit and options actions.
#include "Ui/Pregame/UiRoot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Base/Exe/ExeThread.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/State/CharCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Sound/Snd.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Shell/Url.h"
#include "Client/Const/Const.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/DlgOptions.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "Ui/Pregame/PlaceholderOptions.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Pregame/UiScreen.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// Archive files of the root's shared resources.
constexpr uint32_t kChromeImages = 143762;
constexpr uint32_t kMsgBoxIcons = 144535;
constexpr uint32_t kRatingImage = 106033;
// An archive file id with the cursor's hot spot, the point inside the image that does the
// pointing.
struct CursorFile {
    uint32_t file;
    int32_t  hotX, hotY;
};
// The position in this table is the system cursor number that OnCreate passes on, so the order of
// the entries matters and OnCreate's loop count of 6 must match.
const CursorFile kCursors[6] = {{8957, 0, 0},    {134682, 8, 0},   {134688, 16, 16},
                                {134690, 16, 16}, {134692, 16, 16}, {134694, 16, 16}};

// Device properties and sets.
enum : uint32_t { kPropWindowX = 6, kPropWindowY = 7, kPropWidth = 10, kPropHeight = 11, kPropBorderless = 16 };
// Set 0 has to stay the full screen one: OnPlacement tests the set number as a truth value to
// choose between the window and the screen size preferences.
constexpr uint32_t kSetFullScreen = 0, kSetWindowed = 2;

// Screen query answers.
enum : uint32_t { kScreenAccount = 0, kScreenLogin = 1, kScreenLoad = 7, kScreenGameView = 8, kScreenExiting = 9,
                  kScreenNothing = 10 };

// Style bits of the chrome buttons: the restore and minimise cells.
constexpr uint32_t kChromeMin = 0x800000, kChromeRestore = 0x1000000;

// The notifications after which the chat entry's name lists are rebuilt
// (the guild, friend and party lists changed).
const uint32_t kChatListNotices[] = {0x100000C8, 0x100000C9, 0x100000D5, 0x100000D6,
                                     0x100000D7, 0x10000111, 0x10000120, 0x10000125};
bool IsChatListNotice(uint32_t msg) {
    return std::find(std::begin(kChatListNotices), std::end(kChatListNotices), msg) != std::end(kChatListNotices);
}
// SetFrameUpdates registers these together with the per-frame update. Their arrival switches the
// updates off, which also ends the listening for them.
const uint32_t kViewStartNotices[] = {UI_MSG_AGENT_DATA_FIRST, UI_MSG_GAME_VIEW_STARTED};
// Registered by OnWorldState at the first world entry, not at creation; RootState::chatLines
// records that this has happened.
const uint32_t kChatLineNotices[] = {UI_MSG_CHAT_TEXT, UI_MSG_CHAT_SENDER, UI_MSG_CHAT_GUILD, UI_MSG_CHAT_PLAYER};

// Chat: the texts of a line with its sender, the observer's line and a
// sender with a guild tag; the play-time notice's channel and texts.
enum : uint32_t { kTextChatLine = 1643, kTextChatObserved = 1644, kTextSenderWithTag = 2067, kTextLiteral = 8 };
constexpr uint32_t kChannelObserver = 11;
// Timer ids on the root frame. UiRootProc tells the two apart by these numbers, and the rating
// code also passes the id as a plain 0.
constexpr uint32_t kTimerRating = 0, kTimerPlayTime = 1;
constexpr float    kPlayTimeCheck = 300;
constexpr uint32_t kPlayTimeChannel = 2, kTextPlayTime = 31476, kTextPlayTimeLong = 31477;

// Options window: chrome flags and title.
constexpr uint32_t kOptionsChrome = 89, kTextOptionsTitle = 1345;

// Network graphs: the traffic, ping and server CPU graphs of F10.
enum { kGraphTraffic, kGraphPing, kGraphCpu, kGraphCount };

// State of the one root frame. OnCreate and OnDestroy both replace it whole, so a field needs no
// reset of its own, but any handle in it must be released before that.
struct RootState {
    FrameId  root = 0;
    // Mirrors whether the root is registered for the per-frame update; SetFrameUpdates compares
    // against it to avoid registering twice.
    bool     frameUpdates = false;
    bool     interfaceHidden = false;
    // The last value received, or 1 once the player has accepted the box.
    // UI_MSG_CONTENT_NOTICE_QUERY hands it out.
    uint32_t contentNotice = 0;
    HFrameImageList chromeImages = nullptr;
    bool     chatLines = false;  // listening to the chat line notices
    bool     graphsOn = false;
    // True while a graph timer is pending. OnGraphTimer clears it on entry and sets it again after
    // re-arming, so ReleaseGraphs knows whether there is a timer to remove.
    bool     graphTimer = false;
    uint32_t graphTicks = 0;
    HGrPerfGraph graphs[kGraphCount] = {};
};
RootState s_root;

// ---------------------------------------------------------------- chrome buttons
uint32_t ChromeButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The three chrome buttons share this procedure and one image list. The style bits tell them
    // apart: no bit is the exit button.
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlBtnProc;
            return 0;
        // The list is kept in s_root, which works because OnCreate resets s_root before it creates
        // the buttons. A reset after that would lose the handle.
        case FRAME_MSG_PROC_FIRST_USE: {
            char16_t name[4];
            FileNameFromId(kChromeImages, name);
            s_root.chromeImages = FrameImageListCreateNamed(17, 7, 18, 21, 21, 128, 32, name, 6);
            return 0;
        }
        case FRAME_MSG_LAST_FRAME_GONE:
            if (s_root.chromeImages) HandleClose(s_root.chromeImages);
            s_root.chromeImages = nullptr;
            return 0;
        case FRAME_MSG_PAINT_LAYER: {
            // Cells come in pairs, with the pressed picture at the odd number: exit 0/1, restore
            // 2/3, minimise 4/5. A restore button starts at 3 and drops to 2 when it is not
            // pressed.
            uint32_t cell = (rec->style & kChromeMin) ? 5 : (rec->style & kChromeRestore) ? 3 : 1;
            uintptr_t pressed = 0;
            FrameSendMessage(rec->frame, CTL_BTN_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&pressed));
            if (!pressed) --cell;
            // Image and cell are set before FrameCallNext, so the button code that paints next
            // already has the current ones. Without a list the button is painted with no image set
            // here.
            if (s_root.chromeImages) {
                FrameSendMessage(rec->frame, CTL_BTN_SET_IMAGE, reinterpret_cast<uintptr_t>(s_root.chromeImages), 0);
                FrameSendMessage(rec->frame, CTL_BTN_SET_CELL, cell, 0);
            }
            return FrameCallNext(rec, wparam, lparam);
        }
        default: return FrameCallNext(rec, wparam, lparam);
    }
}

// ---------------------------------------------------------------- helpers
void ListenAll(FrameId frame, const uint32_t* msgs, size_t count, bool on) {
    for (size_t i = 0; i < count; ++i) {
        if (on) FrameRegisterBroadcast(frame, msgs[i]);
        else FrameUnregisterBroadcast(frame, msgs[i]);
    }
}

void SetFrameUpdates(FrameId root, bool on) {
    // The chat log is live while the game view runs.
    CtChatLogSetLive(on ? 0 : 1);
    // The chat log setting above is applied on every call, but registration happens on a change
    // only. Calling twice with the same value therefore adds no second registration.
    if (on == s_root.frameUpdates) return;
    s_root.frameUpdates = on;
    ListenAll(root, kViewStartNotices, 2, on);
    if (on) FrameRegisterBroadcast(root, FRAME_MSG_FRAME_UPDATE);
    else FrameUnregisterBroadcast(root, FRAME_MSG_FRAME_UPDATE);
}

// The child id is how the box is found again with FrameGetChild and how its answers are recognised
// in the notify handlers.
FrameId MessageBox(FrameId root, uint32_t style, uint32_t childId, uint32_t textId) {
    return DlgMsg(root, style, childId, TextEncodeId(textId));
}

// A case-sensitive search through the whole address, not just the host name. The result picks the
// warning's wording and which of the two preference flags applies.
bool IsWikiAddress(const char* url) { return std::strstr(url, "wiki.") != nullptr; }

// Opens the address in the browser: full screen steps aside first.
void OpenAtOnce(const char* url) {
    // Only the full screen set is minimised. A borderless window belongs to the windowed set and
    // stays as it is.
    if (GrDeviceIsCreated() && GrDeviceGetActivePropSet(nullptr) == kSetFullScreen) GrDeviceMinimizeWindow(nullptr);
    if (!UrlLaunch(url)) return;  // refused or no browser: logged by the launcher
    FrameBroadcast(UI_MSG_URL_OPENED, reinterpret_cast<uintptr_t>(url), 0);
}

// ---------------------------------------------------------------- chat log
// World state {world flag, second flag}: the log ends, and starts again
// while a character plays.
void OnWorldState(FrameId root, uintptr_t world, uintptr_t second) {
    // Closing and stopping the timer come first for every state, so a change from one world to
    // another starts a fresh log and a fresh timer period.
    CtChatLogClose();
    FrameKillTimer(root, kTimerPlayTime);
    // Both flags zero means no world: the log stays closed and the play-time timer stays off.
    if (!world && !second) return;
    CtChatLogOpen();
    // This notice can come many times in the life of the root; the flag keeps the four chat
    // notices from being registered again each time.
    if (!s_root.chatLines) ListenAll(root, kChatLineNotices, 4, true);
    s_root.chatLines = true;
    FrameSetTimer(root, kTimerPlayTime, kPlayTimeCheck);
}

// The record type behind wparam depends on the message, so each case must cast to its own type.
// Lines without text are dropped in all four cases.
void OnChatLine(uint32_t msg, uintptr_t wparam) {
    if (!wparam) return;
    switch (msg) {
        case UI_MSG_CHAT_TEXT: {
            const auto* r = reinterpret_cast<const ChatLineRecord*>(wparam);
            if (r->text) CtChatLogAppend(r->text, r->channel);
            return;
        }
        case UI_MSG_CHAT_SENDER: {
            const auto* r = reinterpret_cast<const ChatSenderRecord*>(wparam);
            if (!r->text) return;
            // TEXT_PARAM_SEG1 and SEG2 take already encoded text, while the STR parameters used in
            // the guild case take plain strings. The tag must match the kind of pointer that
            // follows it.
            CtChatLogAppend(TextEncodeIdArgs(kTextChatLine, TEXT_PARAM_SEG1, GmChatSenderSegment(r->sender), TEXT_PARAM_SEG2,
                                             r->text, TEXT_PARAM_END),
                            r->channel);
            return;
        }
        case UI_MSG_CHAT_GUILD: {
            const auto* r = reinterpret_cast<const ChatSenderRecord*>(wparam);
            if (!r->text) return;
            // Names and tags come from outside: each is a literal run.
            const std::u16string sender = GmChatSenderRun(r->sender);
            // A null or empty guild tag selects the form without a tag. The sender run is a named
            // local so that its c_str() stays valid in both branches; the temporary run for the
            // tag lives until this whole declaration is done, which covers both nested calls.
            const TextWord* line =
                r->guildTag && r->guildTag[0]
                    ? TextEncodeIdArgs(kTextChatLine, TEXT_PARAM_SEG1,
                                       TextEncodeIdArgs(kTextSenderWithTag, TEXT_PARAM_STR1, sender.c_str(),
                                                        TEXT_PARAM_STR2, GmChatSenderRun(r->guildTag).c_str(),
                                                        TEXT_PARAM_END),
                                       TEXT_PARAM_SEG2, r->text, TEXT_PARAM_END)
                    : TextEncodeIdArgs(kTextChatLine, TEXT_PARAM_STR1, sender.c_str(), TEXT_PARAM_SEG2, r->text,
                                       TEXT_PARAM_END);
            CtChatLogAppend(line, r->channel);
            return;
        }
        case UI_MSG_CHAT_PLAYER: {
            const auto* r = reinterpret_cast<const ChatPlayerRecord*>(wparam);
            if (!r->text) return;
            const CharCliText16* name = CharCliPlayerGetNameText(r->player);
            if (!name) {
                // The server named a player the character client does not
                // know: the line is logged without a sender.
                LogMsgA(LOG_LEVEL_NOTICE, "Ui: chat line of unknown player %u logged without a name", r->player);
                name = GmChatSenderSegment(u"");
            }
            // The observer's text needs both conditions: channel 11 and a client that is
            // observing. Channel 11 without observing gets the ordinary chat line.
            const uint32_t id = r->channel == kChannelObserver && MsCliIsObserving() ? kTextChatObserved : kTextChatLine;
            CtChatLogAppend(TextEncodeIdArgs(id, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, r->text, TEXT_PARAM_END),
                            r->channel);
            return;
        }
        default: return;
    }
}

}  // namespace

// Runs at each play-time timer tick. The timer is set again before anything else, so the early
// returns below do not end the checks.
void UiRootCheckPlayTime(FrameId root) {
    FrameSetTimer(root, kTimerPlayTime, kPlayTimeCheck);
    UiContext* ctx = UiGetContext();
    if (!ctx) return;
    const uint32_t now = TimeGetMinutes2001();
    // At most one notice an hour. With the last notice at minute 1000, a check at 1055 returns
    // here and one at 1060 posts and makes 1060 the new base. The hour counts from the notice, not
    // from a fixed schedule.
    if (now - ctx->lastNoticeMinute < 60) return;
    ctx->lastNoticeMinute = now;
    const uint32_t played = now - ctx->playStartMinute;
    // The longer text starts above 120 minutes, so exactly 120 still gets the short one. The span
    // is passed in seconds: 180 minutes played become 10800.
    CommCliPostText(kPlayTimeChannel,
                    TextEncodeIdArgs(played > 120 ? kTextPlayTimeLong : kTextPlayTime, TEXT_PARAM_SEG1,
                                     ConstTimeFormatSpan(played * 60, 0), TEXT_PARAM_END));
}

namespace {

// ---------------------------------------------------------------- network graphs
void OnGraphTimer(const EvtTimerInfo*) {
    // The timer has fired and is no longer pending. Clearing the flag before the root check means
    // that a return here leaves no timer marked as running.
    s_root.graphTimer = false;
    if (!s_root.root) return;
    ++s_root.graphTicks;
    if (s_root.graphs[kGraphTraffic]) {
        // The order of the values must match the order of the labels given in ToggleGraphs: sent,
        // then received; for the ping, latest, then average.
        const float v[2] = {float(MsgPerfGetRate(0)), float(MsgPerfGetRate(1))};
        GrPerfGraphAddSample(s_root.graphs[kGraphTraffic], v);
    }
    if (s_root.graphs[kGraphPing]) {
        uint32_t latest = 0, average = 0;
        GcGetPingStats(&latest, &average);
        const float v[2] = {float(latest), float(average)};
        GrPerfGraphAddSample(s_root.graphs[kGraphPing], v);
    }
    if (s_root.graphs[kGraphCpu]) {
        float load = 0;
        GcGetServerCpuLoad(&load);
        // Scaled to per cent to fit the graph's range of 0 to 100: a load of 0.25 is drawn as 25.
        const float v[1] = {load * 100.0f};
        GrPerfGraphAddSample(s_root.graphs[kGraphCpu], v);
    }
    // Each run asks for the next one, so sampling goes on even while the graphs are switched off.
    EvtAddTimer(OnGraphTimer, 0, 1.0f);
    s_root.graphTimer = true;
}

HGrPerfGraph MakeGraph(const char16_t* title, uint32_t series, const char16_t* const* labels, float top) {
    // Two colours are given, so a graph made here can have at most two series.
    static const uint32_t kColours[2] = {0xFF40C040, 0xFFC04040};
    const float range[2] = {0, top};
    return GrPerfGraphCreate(title, series, labels, kColours, range, 0, nullptr);
}

void ToggleGraphs() {
    s_root.graphsOn = !s_root.graphsOn;
    if (!GrDeviceIsCreated()) return;
    // Showing and hiding works through the device's debug mode alone; switching off leaves the
    // graphs and their samples in place.
    GrDeviceSetDebugMode(nullptr, s_root.graphsOn ? 1 : 0);
    if (!s_root.graphsOn) return;
    // Made once; they stay (and their timer runs) until the root goes.
    if (!s_root.graphs[kGraphTraffic]) {
        static const char16_t* const kTraffic[2] = {u"Sent", u"Received"};
        s_root.graphs[kGraphTraffic] = MakeGraph(u"Network Traffic", 2, kTraffic, 2000);
    }
    // The condition is tested again at each switching on while the graph does not exist, so a
    // graph that was not allowed earlier can still be added later. The same goes for the CPU
    // graph.
    if (!s_root.graphs[kGraphPing] && MsCliTestInstanceFlag8()) {
        static const char16_t* const kPing[2] = {u"Latest", u"Average"};
        s_root.graphs[kGraphPing] = MakeGraph(u"Ping (ms)", 2, kPing, 1000);
    }
    if (!s_root.graphs[kGraphCpu] && GcGetAccountType() == 1) {
        static const char16_t* const kCpu[1] = {u"Last CPU"};
        s_root.graphs[kGraphCpu] = MakeGraph(u"Srv Context Cpu", 1, kCpu, 100);
    }
    // A second F10 cycle finds the timer still running and must not add another, or samples would
    // come twice as often. The first tick has no delay; later ones use 1.0.
    if (!s_root.graphTimer) {
        EvtAddTimer(OnGraphTimer, 0, 0.0f);
        s_root.graphTimer = true;
    }
}

void ReleaseGraphs() {
    // The timer goes before the handles are closed, as its callback adds samples to these graphs.
    if (s_root.graphTimer) EvtRemoveTimer(OnGraphTimer, 0);
    s_root.graphTimer = false;
    for (HGrPerfGraph& g : s_root.graphs) {
        if (g) HandleClose(g);
        g = nullptr;
    }
}

}  // namespace

// Opens an address, after a question if the player's preference asks for one. The address must not
// be null or empty; it is copied where it has to outlast the call.
void UiRootOpenUrl(FrameId root, const char* url) {
    ASSERT(url && url[0]);
    // An address from a text or a server answer: the browser gets none
    // longer than 2,048 bytes.
    const size_t length = strnlen(url, UI_URL_MAX_BYTES + 1);
    // strnlen looks at one byte more than the limit, which is enough to tell a fitting address
    // from a longer one without reading to its end: 2048 bytes pass, 2049 are refused.
    if (length > UI_URL_MAX_BYTES) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: web address refused: longer than %u bytes", UI_URL_MAX_BYTES);
        return;
    }
    const bool wiki = IsWikiAddress(url);
    // Wiki and other addresses have separate warning flags. With the flag for this kind off, the
    // address opens without a box.
    if (!PrGetFlag(wiki ? UI_PR_FLAG_WARN_URL_WIKI : UI_PR_FLAG_WARN_URL_GENERIC)) return OpenAtOnce(url);
    // One warning at a time: a new address replaces the box of the previous one, whose copy of its
    // address is freed through the destroyed notification.
    if (FrameId old = FrameGetChild(root, UI_ROOT_CHILD_URL_WARNING)) FrameDestroy(old);
    // A wiki link's message goes on with text 7 (the separator) and 69099.
    const TextWord* message = TextEncodeId(68604);
    if (wiki) message = TextConcatId(TextConcatId(message, 7), 69099);
    const FrameId box = DlgMsg(root, 0x2B000, UI_ROOT_CHILD_URL_WARNING, message);
    // The box outlives this call, so it gets its own copy of the address as user data.
    // UiRootOnUrlWarning frees it.
    FrameSetUserData(box, reinterpret_cast<uintptr_t>(StrCloneA(url)));
    FrameSendMessage(box, DLG_MSG_SET_CHECK, 0, 0);
    DlgMsgSetTextId(box, DLG_MSG_SET_CHECK_TEXT, 68605);
    // Button 5 opens the address and button 2 declines; UiRootOnUrlWarning relies on this
    // assignment.
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON5, 23);
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON2, 24);
}

// Handles the answers of the box made by UiRootOpenUrl. The address is the box's user data and
// belongs to it until the destroyed notification.
void UiRootOnUrlWarning(const FrameNotifyRecord& n) {
    auto* url = reinterpret_cast<char*>(FrameGetUserData(n.frame));
    switch (n.code) {
        case FRAME_NOTIFY_DESTROYED:
            MemFree(url);
            // Clearing the pointer after the free keeps a later notification from using it; the
            // button cases test for null for this reason.
            FrameSetUserData(n.frame, 0);
            break;
        case DLG_MSG_RESULT_BUTTON2:
            if (url) FrameBroadcast(UI_MSG_URL_DECLINED, reinterpret_cast<uintptr_t>(url), 0);
            break;
        case DLG_MSG_RESULT_BUTTON5: {
            if (!url) break;
            uintptr_t ticked = 0;
            FrameSendMessage(n.frame, DLG_MSG_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&ticked));
            // The tick counts only together with opening, and it switches off the warning for this
            // kind of address alone. Declining with the box ticked changes nothing.
            if (ticked) PrSetFlag(IsWikiAddress(url) ? UI_PR_FLAG_WARN_URL_WIKI : UI_PR_FLAG_WARN_URL_GENERIC, 0);
            OpenAtOnce(url);
            break;
        }
        default: break;
    }
}

namespace {

void OnContentNotice(FrameId root, uint32_t value) {
    // Stored before the zero test, so a query also sees a value that shows no box.
    s_root.contentNotice = value;
    if (!value) return;
    if (FrameId old = FrameGetChild(root, UI_ROOT_CHILD_CONTENT_NOTICE)) FrameDestroy(old);
    const FrameId box = MessageBox(root, 0x89000, UI_ROOT_CHILD_CONTENT_NOTICE, 87737);
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON5, 23);
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON2, 24);
}

// Notifications from the root's children, sorted by child id. The exit box is not handled here but
// in RootActionsProc.
void OnChild(FrameId root, const FrameNotifyRecord& n) {
    switch (n.childId) {
        case UI_ROOT_CHILD_BTN_EXIT:
            if (n.code == FRAME_NOTIFY_FIRST_USER) EvtRequestQuit();
            break;
        case UI_ROOT_CHILD_BTN_RESTORE:
            if (n.code != FRAME_NOTIFY_FIRST_USER || !GrDeviceIsCreated()) break;
            // In the windowed set the button takes away the borderless property; from full screen
            // it changes to the windowed set. If that set is borderless, a second press is needed
            // to get a window with borders.
            if (GrDeviceGetActivePropSet(nullptr) == kSetWindowed) GrDeviceSetProp(nullptr, kSetWindowed, kPropBorderless, 0);
            else GrDeviceSetActivePropSet(nullptr, kSetWindowed);
            break;
        case UI_ROOT_CHILD_BTN_MIN:
            if (n.code == FRAME_NOTIFY_FIRST_USER && GrDeviceIsCreated()) GrDeviceMinimizeWindow(nullptr);
            break;
        case UI_ROOT_CHILD_URL_WARNING: UiRootOnUrlWarning(n); break;
        case UI_ROOT_CHILD_CONTENT_NOTICE:
            if (n.code == DLG_MSG_RESULT_BUTTON5) {
                // Accepting is recorded as value 1, and the chapter masks are reset before the
                // exit request goes out, so its listeners find them already reset.
                s_root.contentNotice = 1;
                MsCliResetChapterMasks();
                FrameBroadcast(UI_MSG_EXIT_REQUEST, 1, 1);
            }
            break;
        default: break;
    }
    (void)root;
}

// Placement changed: the chrome buttons show in full screen and borderless
// windows, and the window settings are remembered.
void OnPlacement(FrameId root) {
    if (!GrDeviceIsCreated()) return;
    // Borderless is read from the active set, so the remembered value and the buttons follow the
    // mode now in use.
    const uint32_t set = GrDeviceGetActivePropSet(nullptr);
    const uint32_t borderless = GrDeviceGetProp(nullptr, set, kPropBorderless);
    const bool chrome = set == kSetFullScreen || borderless != 0;
    for (uint32_t id : {UI_ROOT_CHILD_BTN_EXIT, UI_ROOT_CHILD_BTN_RESTORE, UI_ROOT_CHILD_BTN_MIN})
        if (FrameId b = FrameGetChild(root, id)) FrameEnable(b, chrome);
    PrSetFlag(UI_PR_FLAG_WINDOWED, set == kSetWindowed);
    PrSetValue(UI_PR_VALUE_SCREEN_BORDERLESS, borderless);
    const uint32_t w = GrDeviceGetProp(nullptr, set, kPropWidth), h = GrDeviceGetProp(nullptr, set, kPropHeight);
    // A nonzero set is the windowed one. A 1280 x 720 window goes to the window size values and
    // leaves the remembered full screen size untouched, and the other way round.
    PrSetValue(set ? UI_PR_VALUE_WINDOW_SIZE_X : UI_PR_VALUE_SCREEN_SIZE_X, w);
    PrSetValue(set ? UI_PR_VALUE_WINDOW_SIZE_Y : UI_PR_VALUE_SCREEN_SIZE_Y, h);
}

void OnScreenSize() {
    if (!GrDeviceIsCreated()) return;
    const uint32_t w = GrDeviceGetActiveProp(nullptr, kPropWidth), h = GrDeviceGetActiveProp(nullptr, kPropHeight);
    // Below 801 pixels in width or 601 in height the player's choice is overridden with tier -1.
    // So 800 x 600 gets -1, while 1024 x 768 gets the chosen scale.
    const int32_t tier = (w < 801 || h < 601) ? -1 : PrGetChoice(PR_CHOICE_UI_SCALE);
    if (tier != FrameGetFontSizeTier()) FrameSetFontSizeTier(tier);
}

void OnWindowMoved(const EvtDispatchInfo*, const void*) {
    // Positions are remembered for the windowed set alone, so going full screen does not overwrite
    // where the window was.
    if (!GrDeviceIsCreated() || GrDeviceGetActivePropSet(nullptr) != kSetWindowed) return;
    PrSetValue(UI_PR_VALUE_WINDOW_POS_X, GrDeviceGetProp(nullptr, kSetWindowed, kPropWindowX));
    PrSetValue(UI_PR_VALUE_WINDOW_POS_Y, GrDeviceGetProp(nullptr, kSetWindowed, kPropWindowY));
}

// Each hide pushes once and each show pops once. The flag keeps the two in balance, so other code
// should hide the interface through this function.
void ToggleInterface() {
    s_root.interfaceHidden = !s_root.interfaceHidden;
    FrameEnableInput(!s_root.interfaceHidden);
    if (s_root.interfaceHidden) AvHideViewsPush();
    else AvHideViewsPop();
}

void OnKeyDown(FrameId root, const FrameKeyRecord& k) {
    // The modifiers are compared as a whole: a further modifier held down makes the key
    // combination fail.
    if (k.code == UI_KEY_F10 && k.modifiers == 4) return ToggleGraphs();
    if (k.code == UI_KEY_H && k.modifiers == 6) return ToggleInterface();
    if (k.code == UI_ACTION_SCREENSHOT) {
        // The picture is only requested here. UiRootProc takes it at the next after-render message
        // and then ends the registration, so one key press gives one picture. The argument is true
        // unless modifier bit 4 is set.
        UiScreenBegin((k.modifiers & 4) == 0);
        FrameRegisterBroadcast(root, FRAME_MSG_AFTER_RENDER);
        return;
    }
    if (k.code == UI_ACTION_LANGUAGE_PREVIEW) UiLanguagePreviewDefault();
}

// Rating notice frame: the rating image, faded in and out by its own timer.
uint32_t RatingProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            // The creation timer decides how long the image stays; its tick starts the fade out
            // below.
            FrameSetTimer(rec->frame, 0, 3.5f);
            break;
        case FRAME_MSG_PAINT:
            if (reinterpret_cast<const FrameContentRecord*>(wparam)->layers & 1) {
                char16_t name[4];
                FileNameFromId(kRatingImage, name);
                static const uint32_t kSource[4] = {0, 0, 256, 128};
                FrameAddImageFile(rec->frame, FrameRect{0, 0, 256, 128}, name, FrameImageSize{256, 128}, kSource, 0,
                                  7, 0, nullptr);
            }
            break;
        case FRAME_MSG_TIMER: FrameFade(rec->frame, 1, 0, 0.25f, 1); return 0;
        default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

void OnRatingTimer(FrameId root) {
    // Set again before the tests, so the notice keeps its rhythm and starts to show later if the
    // territory or the preference changes.
    FrameSetTimer(root, 0, 3600);
    if (GcGetTerritory() != 1 || !PrGetFlag(18)) return;
    // The frame is made once and reused at later ticks, so no second rating image piles up under
    // the root.
    FrameId rating = FrameGetChild(root, UI_ROOT_CHILD_RATING);
    if (!rating) rating = FrameCreate(root, 32, UI_ROOT_CHILD_RATING, RatingProc, 0, u"RatingKorea");
    FrameSetLayer(rating, 1);
    FrameFade(rating, 0, 1, 0.25f, 4);
    FrameApplyForm(root, u"UiRoot");
}

void OnCreate(FrameId root) {
    // All state is in one static object, so a second root would overwrite the first one's handles
    // and flags.
    ASSERT(!s_root.root);  // one root frame
    s_root = RootState{};
    s_root.root = root;
    EvtAddHandler(EVT_WINDOW_MOVED, OnWindowMoved, 0);
    ExeSetAppName("Velmora", FileHasStream(nullptr, 4, 0) ? 1u : 0u);

    char16_t name[4];
    FileNameFromId(kMsgBoxIcons, name);
    if (HFrameImageList icons = FrameImageListCreateNamed(0, 7, 0, 64, 64, 256, 64, name, 3)) {
        DlgMsgSetIconImageList(icons);
        // The handle is needed only for handing the list to the message boxes, so it is closed at
        // once.
        HandleClose(icons);
    }
    for (uint32_t i = 0; i < 6; ++i) {
        FileNameFromId(kCursors[i].file, name);
        FrameSetSystemCursorFile(i, name, kCursors[i].hotX, kCursors[i].hotY);
    }
    FrameBindKey(root, UI_ACTION_SCREENSHOT, 5);
    FrameBindKey(root, UI_ACTION_LANGUAGE_PREVIEW, 5);
    FrameBindKey(root, UI_KEY_H, 41);
    FrameBindKey(root, UI_KEY_F10, 33);
    // The game view's start notices and message 60 come with the per-frame
    // updates.
    const uint32_t notices[] = {UI_MSG_WORLD_STATE, UI_MSG_EXIT_REQUEST, UI_MSG_RATING_START, UI_MSG_RATING_STOP,
                                UI_MSG_CONTENT_NOTICE, UI_MSG_CONTENT_NOTICE_QUERY};
    ListenAll(root, notices, sizeof notices / sizeof notices[0], true);
    // Must come after s_root is reset: with an old frameUpdates value of true the call would
    // return early and register nothing.
    SetFrameUpdates(root, true);

    FrameCreate(root, 0x20000, UI_ROOT_CHILD_BTN_EXIT, ChromeButtonProc, 0, u"BtnExit");
    FrameCreate(root, 0x1020000, UI_ROOT_CHILD_BTN_RESTORE, ChromeButtonProc, 0, u"BtnRestore");
    FrameCreate(root, 0x820000, UI_ROOT_CHILD_BTN_MIN, ChromeButtonProc, 0, u"BtnMin");
    const FrameId game = FrameCreate(root, 0, UI_ROOT_CHILD_GAME, UiGameProc, 0, u"Game");
    FrameSetLayer(game, -1);
}

void OnDestroy(FrameId root) {
    CtChatLogClose();
    ReleaseGraphs();
    EvtRemoveHandler(EVT_WINDOW_MOVED, OnWindowMoved);
    // Hiding affects input and views beyond this frame, so it is undone while the flag can still
    // be read; the reset below would lose it.
    if (s_root.interfaceHidden) ToggleInterface();
    (void)root;
    // The root id becomes 0 again, which lets a new root pass the check in OnCreate and makes
    // UiRootGet answer 0.
    s_root = RootState{};
}

// ---------------------------------------------------------------- second handler
void OnExitAction(FrameId root) {
    const uint32_t q = UiQueryScreen();
    // There is no exit question on the account, login and load screens or when leaving is already
    // under way.
    if (q == kScreenAccount || q == kScreenLogin || q == kScreenLoad || q == kScreenExiting) return;
    // Pressing the key again while the box is open does nothing; it neither closes nor doubles it.
    if (FrameGetChild(root, UI_ROOT_CHILD_EXIT_BOX)) return;
    const FrameId box = MessageBox(root, q == kScreenGameView ? 0x355000 : 0x354000, UI_ROOT_CHILD_EXIT_BOX, 1145);
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, 25);
    // Button 4 changes its meaning with the screen: in the game view it is a second way to leave
    // and button 2 cancels, elsewhere button 4 itself cancels. OnExitBox has to make the same
    // distinction.
    if (q == kScreenGameView) {
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, 58772);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON2, 26);
    } else {
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, 26);
    }
}

void OnExitBox(FrameId root, const FrameNotifyRecord& n) {
    // The screen is asked again, as it may have changed while the box was open. On the login, load
    // and exiting screens an answer is ignored.
    const uint32_t q = UiQueryScreen();
    if (q == kScreenLogin || q == kScreenLoad || q == kScreenExiting) return;
    const bool quit = n.code == DLG_MSG_RESULT_BUTTON6 || (n.code == DLG_MSG_RESULT_BUTTON4 && q == kScreenGameView);
    if (quit) {
        FrameDestroy(n.frame);
        if (n.code == DLG_MSG_RESULT_BUTTON4) MsCliResetChapterMasks();
        // The last value tells the two ways of leaving apart: 0 for button 6, 1 for button 4 in
        // the game view. Button 4 on character select does not get here and just closes the box.
        FrameBroadcast(UI_MSG_EXIT_REQUEST, 1, n.code != DLG_MSG_RESULT_BUTTON6);
        if (FrameId options = FrameGetChild(root, UI_ROOT_CHILD_OPTIONS)) FrameDestroy(options);
    } else if (n.code == DLG_MSG_RESULT_BUTTON2 || n.code == DLG_MSG_RESULT_BUTTON4) {
        FrameDestroy(n.frame);
    }
}

// The options keys toggle the options window; in the world (q = 8) both
// open it (193 on the customization page), before it only 141 does.
void OnOptionsAction(FrameId root, uint32_t action) {
    const uint32_t q = UiQueryScreen();
    if (q == kScreenLoad || q == kScreenNothing) return;
    uint32_t style;
    // The screen and key are checked before the toggle below, so outside the game view the
    // alternative key neither opens the window nor closes an open one.
    if (q == kScreenGameView) style = action == UI_ACTION_OPTIONS_ALT ? 0x2020 : 0x20;
    else if (action == UI_ACTION_OPTIONS_ALT) return;
    else style = 0x1020;
    if (FrameId open = FrameGetChild(root, UI_ROOT_CHILD_OPTIONS)) {
        FrameDestroy(open);
        return;
    }
    const FrameId options = FrameCreate(root, style, UI_ROOT_CHILD_OPTIONS, DlgOptionsProc, 0, u"Options");
    // If creation fails there is no frame to give a title or chrome to, so the rest is skipped.
    if (!FrameIsValid(options)) return;
    FrameAddHandler(options, UiCtlDlgProc, kOptionsChrome);
    FrameSetTitle(options, TextEncodeId(kTextOptionsTitle));
    uint32_t iterator = 0, key = 0;
    // The title shows the key now bound to the options action; with no binding found, the title
    // stays without one.
    if (FrameFindKeyTableEntry(UI_ACTION_OPTIONS, &iterator, &key)) FrameSetTitleHotkey(options, ConstKeyGetName(key));
    FrameApplyForm(root, u"UiOptions");
}

const uint32_t kActionNotices[] = {UI_MSG_CLOSE_DIALOGS, UI_MSG_EXIT_ACTION, UI_MSG_OPTIONS_ACTION};

// Second handler on the root frame, for exit and options. The broadcast notices lead to the same
// functions as the keys, so other code can trigger these actions without a key press.
uint32_t RootActionsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId root = rec->frame;
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            for (uint32_t a : {UI_ACTION_OPTIONS_ALT, UI_ACTION_OPTIONS, UI_ACTION_EXIT}) FrameBindKey(root, a, 4);
            ListenAll(root, kActionNotices, 3, true);
            break;
        case FRAME_MSG_DESTROY:
            // Mirrors the create case: a key or notice added there must be taken back here too.
            for (uint32_t a : {UI_ACTION_OPTIONS_ALT, UI_ACTION_OPTIONS, UI_ACTION_EXIT}) FrameUnbindKey(root, a, 4);
            ListenAll(root, kActionNotices, 3, false);
            break;
        case FRAME_MSG_KEY_DOWN:
            switch (const uint32_t code = reinterpret_cast<const FrameKeyRecord*>(wparam)->code) {
                case UI_ACTION_EXIT: OnExitAction(root); break;
                case UI_ACTION_OPTIONS:
                case UI_ACTION_OPTIONS_ALT: OnOptionsAction(root, code); break;
                default: break;
            }
            break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
            // Codes below FRAME_NOTIFY_FIRST_USER are the frame system's own; the filter leaves
            // OnExitBox with the dialog's answers.
            if (n->childId == UI_ROOT_CHILD_EXIT_BOX && n->code >= FRAME_NOTIFY_FIRST_USER) OnExitBox(root, *n);
            break;
        }
        case UI_MSG_CLOSE_DIALOGS:
            if (FrameId box = FrameGetChild(root, UI_ROOT_CHILD_EXIT_BOX)) FrameDestroy(box);
            if (FrameId options = FrameGetChild(root, UI_ROOT_CHILD_OPTIONS)) FrameDestroy(options);
            break;
        case UI_MSG_EXIT_ACTION: OnExitAction(root); break;
        case UI_MSG_OPTIONS_ACTION: OnOptionsAction(root, UI_ACTION_OPTIONS); break;
        default: break;
    }
    // Each message is passed on, handled or not, so this handler does not keep the keys and
    // notices it shares with UiRootProc from it.
    return FrameCallNext(rec, wparam, lparam);
}

}  // namespace

uint32_t UiRootProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId root = rec->frame;
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            // Has to run first: it resets s_root and creates the children that the form applied
            // below lays out.
            OnCreate(root);
            const uint32_t index = FrameAddHandler(root, RootActionsProc, 0);
            (void)index;
            FrameApplyForm(root, u"UiRoot");
            ListenAll(root, kChatListNotices, sizeof kChatListNotices / sizeof kChatListNotices[0], true);
            FrameRegisterBroadcast(root, UI_MSG_OPEN_URL);
            FrameRegisterBroadcast(root, FRAME_MSG_SCREEN_SIZE);
            break;
        }
        case FRAME_MSG_DESTROY: OnDestroy(root); break;
        case FRAME_MSG_KEY_DOWN: OnKeyDown(root, *reinterpret_cast<const FrameKeyRecord*>(wparam)); break;
        // The language preview lasts as long as its key is held: key down starts it, key up
        // cancels it.
        case FRAME_MSG_KEY_UP:
            if (reinterpret_cast<const FrameKeyRecord*>(wparam)->code == UI_ACTION_LANGUAGE_PREVIEW)
                UiLanguageCancelAllPreviews();
            break;
        case FRAME_MSG_NOTIFY: OnChild(root, *reinterpret_cast<const FrameNotifyRecord*>(wparam)); break;
        case FRAME_MSG_CLIENT_RECT: OnPlacement(root); break;
        case FRAME_MSG_TIMER: {
            const uint32_t id = reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId;
            if (id == kTimerRating) OnRatingTimer(root);
            else if (id == kTimerPlayTime) UiRootCheckPlayTime(root);
            break;
        }
        // Per-frame work of the client, done here only while SetFrameUpdates is on. Text time is
        // passed in whole milliseconds, rounded: 0.0167 seconds become 17.
        case FRAME_MSG_FRAME_UPDATE: {
            const auto* u = reinterpret_cast<const FrameUpdateRecord*>(wparam);
            DnUpdate();
            TextUpdate(uint32_t(std::lround(double(u->smoothedSeconds) * 1000.0)));
            TextFreeTempBuffers();
            GcFlushSends();
            SndUpdate();
            break;
        }
        case FRAME_MSG_AFTER_RENDER:
            UiScreenTake();
            // Registered by the screenshot key for one picture; without this each later frame
            // would take another.
            FrameUnregisterBroadcast(root, FRAME_MSG_AFTER_RENDER);
            break;
        case FRAME_MSG_SCREEN_SIZE: OnScreenSize(); break;
        case UI_MSG_AGENT_DATA_FIRST:
        // The game view has started, so the root's per-frame work stops until an exit request
        // switches it on again.
        case UI_MSG_GAME_VIEW_STARTED: SetFrameUpdates(root, false); break;
        case UI_MSG_EXIT_REQUEST:
            MsCliStopEnterRequest();
            SetFrameUpdates(root, true);
            break;
        case UI_MSG_WORLD_STATE: OnWorldState(root, wparam, lparam); break;
        case UI_MSG_CHAT_TEXT:
        case UI_MSG_CHAT_SENDER:
        case UI_MSG_CHAT_GUILD:
        case UI_MSG_CHAT_PLAYER: OnChatLine(rec->msg, wparam); break;
        // Timer 0 is the rating timer. The first notice comes shortly after the start;
        // OnRatingTimer then sets the long interval itself.
        case UI_MSG_RATING_START: FrameSetTimer(root, 0, 1); break;
        case UI_MSG_RATING_STOP: FrameKillTimer(root, 0); break;
        case UI_MSG_OPEN_URL: UiRootOpenUrl(root, reinterpret_cast<const char*>(wparam)); break;
        case UI_MSG_CONTENT_NOTICE: OnContentNotice(root, uint32_t(wparam)); break;
        // The sender passes the address of a 32-bit variable in wparam, and the answer is written
        // straight into it.
        case UI_MSG_CONTENT_NOTICE_QUERY: *reinterpret_cast<uint32_t*>(wparam) = s_root.contentNotice; break;
        default:
            // The chat list notices are kept in a table rather than as cases, so a new one needs
            // only an entry there.
            if (IsChatListNotice(rec->msg)) CtChatEditRebuildNames();
            break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The frame has no parent. UiRootProc fills s_root when the create message arrives.
FrameId UiRootCreate() { return FrameCreate(0, 0, 0, UiRootProc, 0, u"Root"); }

// Zero while no root frame exists, so callers can use it as a test.
FrameId UiRootGet() { return s_root.root; }

bool UiRootRunsFrameUpdates() { return s_root.frameUpdates; }

// Counts graph timer runs, not samples: it also rises when no graph exists for a value, and starts
// at zero with each new root.
uint32_t UiRootGraphTicks() { return s_root.graphTicks; }
