// The chat window: its frame procedure, the mode change, the tabs and the
// filters, the line check, sending, the slash commands, whispers and text
// insertion, and the handlers of its lines, mode button and tabs.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcApi.h"
#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Shell/Url.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "Ui/Game/Chat/GmChatText.h"

namespace {

// Runs the one chat window: a single record, s_chat, exists from the frame's creation to its
// destruction, and the helpers find the child frames through it by id. Keys, edits and clicks
// reach the window as notifications from its children, which OnNotify turns into page changes,
// line checks or a sent line. SetMode is where mode and page change, and it brings the children,
// the form and the stored preferences in step. BuildTabs replaces the tab strip whenever guild,
// observer or preference state may have changed which pages exist. The message line is checked
// after each edit, and Enter is refused while the check reports problems.
constexpr uint32_t kNoText = 100298;

// Owned by Create and Destroy. A broadcast or a sent line can lead to code that destroys the
// window, so callers test this pointer again after such calls.
GmChat* s_chat = nullptr;

// ---------------------------------------------------------------- tables
// Tab rows in creation order: page, hide bits (0x1 while observing, 0x2
// while not in a guild), text, observer text.
struct TabRow {
    uint32_t page, hide, text, observerText;
};
// The row order is the order of the tabs, while the page number is what modes, preferences and
// messages use. The fifth tab, for example, is page 1. Pages 3 and 5 have no hide bits, so at
// least these two stay available in every state.
constexpr TabRow kTabs[] = {
    {0, 0x1, 722, kNoText}, {2, 0x2, 723, kNoText}, {3, 0, 725, 724},
    {4, 0x1, 726, kNoText}, {1, 0x2, 16194, kNoText}, {5, 0, 727, kNoText},
};

// Filter buttons by id: the channel and its label (the observer's label).
struct FilterRow {
    ChatChannel channel;
    uint32_t    text, observerText;
};
// The index is the child id of the button in the filter panel, so GmChatFiltersProc can go from a
// notification's child id straight to the channel.
constexpr FilterRow kFilters[] = {
    {3, 718, 718}, {9, 717, 717}, {11, 720, 719}, {12, 721, 721}, {0, 27504, 27504}, {6, 716, 716},
};
constexpr uint32_t kFilterCount = uint32_t(std::size(kFilters));

// Messages of the window's own children.
enum : uint32_t {
    kMsgButtonMode = 81,  // mode button and tabs: the window's mode
    kMsgTabsMode = 79,
    kMsgLineRedraw = 84,  // a line: redraw
    kMsgLineWarning = 85, // a line: the warning text id (kNoText: none)
    kMsgNameWords = 82,   // the name line: its completion words
};
// Notifications of the line handler to the window.
// A line being destroyed tells the window (the frame system's notification
// 3) before its children go: the window keeps its text and focus then.
enum : uint32_t { kNotifyLineGone = FRAME_NOTIFY_DESTROYED, kNotifyColour = 12, kNotifyKey = 13 };

constexpr uint32_t kStyleModeButton = 0x10000, kStyleMessage = 0x2020000, kStyleName = 0x492E000;
constexpr uint32_t kStyleTip = 288, kStyleFilterButton = 0x8000;
constexpr float    kTipMaxWidth = 400;
constexpr uint32_t kPanelStyle = 4;
constexpr uint32_t kBindShift = FRAME_BIND_SHIFT, kBindAny = FRAME_BIND_ANY_MODIFIERS;
constexpr uint32_t kCaptureFlags = FRAME_BIND_PRIORITY | FRAME_BIND_ANY_MODIFIERS;
constexpr uint32_t kActionCommand = 192;  // '/' in the default key map
constexpr uint32_t kKeyEscape = 9, kKeyEnter = 20, kKeyTab = 22, kKeyDown = 28, kKeyUp = 31, kKeyPadEnter = 105;
constexpr uint32_t kWikiLink = 20, kUrlSize = 256;
constexpr uint32_t kWordMax = 122;
constexpr uint32_t kMsgOpenUrl = 0x1000017A;  // the UI root opens the UTF-8 address of the broadcast

// Image files of the mode button (two 40 x 32 cells in a column of a 64 x 64
// sheet: collapsed, open) and of the selected tab's border.
constexpr uint32_t kModeButtonFile = 161206, kTabBorderFile = 161207;
constexpr float    kTabLabelMargin = 4;  // units left and right of a tab's label

// Create registers and Destroy unregisters by walking this same list, so a broadcast added here is
// handled at both ends. It also needs a case in GmChatFrameProc, or it merely passes to the next
// handler.
const uint32_t kBroadcasts[] = {GM_CHAT_NOTIFY_NAMES, GM_CHAT_NOTIFY_GUILD, GM_CHAT_NOTIFY_NO_GUILD,
                                GM_CHAT_NOTIFY_PREF_FLAG, GM_CHAT_NOTIFY_INSERT};

// ---------------------------------------------------------------- helpers
bool Observing() { return MsCliIsObserving() != 0; }
// The hint is shown only in instance type 0 and until the first line is sent or command run, when
// SendLine clears the preference flag.
bool HintActive() { return MsCliGetInstanceType() == 0 && PrGetFlag(GM_CHAT_PREF_HINT) != 0; }
// Returns 0 without a window. Send, LineText, SetLineText and Focus accept 0 and do nothing, which
// lets callers chain them without tests.
FrameId Child(uint32_t id) { return s_chat ? FrameGetChild(s_chat->frame, id) : 0; }
uint32_t Send(FrameId f, uint32_t msg, uintptr_t w = 0, uintptr_t l = 0) { return f ? FrameSendMessage(f, msg, w, l) : 0; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Asks for the length first and then fetches the text with room for the terminator. The final
// resize trims to the first zero, so the size is right even if the box returned less than it
// announced. A missing line reads as empty.
std::u16string LineText(FrameId line) {
    if (!line) return {};
    uintptr_t length = 0;
    FrameSendMessage(line, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&length));
    std::u16string text(length + 1, u'\0');
    FrameSendMessage(line, CTL_EDIT_GET_TEXT, length + 1, reinterpret_cast<uintptr_t>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}
void SetLineText(FrameId line, const std::u16string& text) {
    if (!line) return;
    FrameSendMessage(line, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(text.c_str()), 0);
    // The caret at the end of what the box kept (it cuts at its limit).
    uintptr_t length = 0;
    FrameSendMessage(line, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&length));
    const CtlEditSelection end{uint32_t(length), uint32_t(length)};
    FrameSendMessage(line, CTL_EDIT_SET_SELECTION, reinterpret_cast<uintptr_t>(&end), 0);
}
void Focus(FrameId line) {
    if (line) FrameSetFocus(line);
}

// Whether a chat text may use any character set here: in matches (mission
// type 4), in international districts, and in explorable instances of
// missions with team colours or of type 6.
bool AllowsAnyScript() {
    const uint32_t map = MsCliGetMapId();
    // The map id is checked against the table size before the lookup; for an id outside it m stays
    // null, and then only the district test can allow every script.
    const MissionDef* m = map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
    if (m && m->mapType == 4) return true;
    if (GcGetDistrictRegion() == -2) return true;
    return MsCliGetInstanceType() == 1 && m && ((m->flags & 0x40000) || m->mapType == 6);
}

// ---------------------------------------------------------------- pages
FrameId Tabs() { return Child(GM_CHAT_CHILD_TABS); }

bool IsPageAvailable(uint32_t page) {
    const FrameId tabs = Tabs();
    if (!tabs || page >= GM_CHAT_PAGE_COUNT) return false;
    // Both answers start at 0, so a page that was never added, or a message that gets no reply,
    // counts as not available.
    uintptr_t frame = 0, visible = 0;
    FrameSendMessage(tabs, CTL_PAGE_MSG_GET_PAGE, page, reinterpret_cast<uintptr_t>(&frame));
    FrameSendMessage(tabs, CTL_PAGE_MSG_TAB_VISIBLE, page, reinterpret_cast<uintptr_t>(&visible));
    return frame != 0 && visible != 0;
}

uint32_t FirstAvailablePage(uint32_t page) {
    if (IsPageAvailable(page)) return page;
    // Falls back by page number, not by tab position. While observing and without a guild, pages 0
    // and 4 are hidden by the first bit and 1 and 2 by the second, so the result is page 3.
    for (uint32_t p = 0; p < GM_CHAT_PAGE_COUNT; ++p)
        if (IsPageAvailable(p)) return p;
    ASSERT(!"no chat page is available");
    return 0;
}

// The mode for actions that need the message line: a collapsed window goes to one line, while an
// open or one-line window stays as it is.
int32_t OpenMode() { return s_chat->mode == GM_CHAT_COLLAPSED ? GM_CHAT_ONE_LINE : s_chat->mode; }

// ---------------------------------------------------------------- limit and check
// The most the message line may hold on a page: 121 units (122 less the
// prefix); on the whisper page also less the name and its comma.
uint32_t LineLimit(uint32_t page) {
    if (page != GM_CHAT_PAGE_WHISPER) return GM_CHAT_LINE_MAX - 1;
    const uint32_t name = uint32_t(LineText(Child(GM_CHAT_CHILD_NAME)).size());
    // The extra 2 are the prefix and the comma. With a line maximum of 122, a ten-unit name leaves
    // 122 - 12 = 110 units; an empty name leaves 120. The comparison comes first because the
    // unsigned subtraction would wrap for a very long name.
    return name + 2 < GM_CHAT_LINE_MAX ? GM_CHAT_LINE_MAX - (name + 2) : 0;
}

// The edit box cuts its text at a new limit unit by unit; a line that no
// longer fits is cut here first, before a pair that would be split.
void SetLimit(uint32_t page) {
    const FrameId line = Child(GM_CHAT_CHILD_MESSAGE);
    if (!line) return;
    const uint32_t limit = LineLimit(page);
    std::u16string text = LineText(line);
    if (text.size() > limit) {
        uint32_t cut = limit;
        // A high surrogate as the last kept unit would lose its partner. With a limit of 110 and a
        // pair at indices 109 and 110, the cut moves back to 109 and both halves go.
        if (cut > 0 && IsHigh(text[cut - 1])) --cut;
        text.resize(cut);
        SetLineText(line, text);
    }
    // Sent after the cut, so the box finds a text that already fits. The value is one above the
    // number of units the line may hold, as with the name line's GM_CHAT_NAME_MAX + 1 in Create.
    FrameSendMessage(line, CTL_EDIT_SET_MAXLENGTH, limit + 1, 0);
}

// Filters a copy of the message line and compares it with the original to find what to mark; the
// text in the box is not changed. The resulting lineProblems decides the tip, the text colour and
// whether Enter may send.
void CheckLine(uint32_t page) {
    if (!s_chat || page >= GM_CHAT_PAGE_COUNT) return;
    const FrameId line = Child(GM_CHAT_CHILD_MESSAGE);
    if (!line) return;
    const std::u16string text = LineText(line);
    const ChatChannel channel = GmChatPageChannel(page);
    bool anyScript = true;
    // Only channels 3, 11 and 12 are held to the region's scripts, and not while observing or
    // where AllowsAnyScript says otherwise. On the other channels the filter still refuses control
    // characters.
    if ((channel == 3 || channel == 11 || channel == 12) && !Observing()) anyScript = AllowsAnyScript();
    char16_t checked[GM_CHAT_LINE_MAX];
    uint32_t problems = 0;
    GmChatTextFilter(checked, text.c_str(), GM_CHAT_LINE_MAX, uint32_t(GcGetDistrictRegion()), anyScript, &problems);
    const size_t checkedLength = std::char_traits<char16_t>::length(checked);
    std::vector<uint32_t> marks(text.size(), 0);
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A unit is marked when the filter changed it or cut it off. If the filter turns the
        // second of three characters into "#", the marks are 0, 1, 0. A "#" the player typed
        // equals its copy and stays unmarked.
        marks[i] = i >= checkedLength || checked[i] != text[i] ? 1 : 0;
        any = any || marks[i];
    }
    // A count of 0 with a null pointer takes earlier marks away once the line is in order again.
    const CtlEditAttributes attributes{any ? uint32_t(marks.size()) : 0, any ? marks.data() : nullptr};
    FrameSendMessage(line, CTL_EDIT_SET_ATTRIBUTES, reinterpret_cast<uintptr_t>(&attributes), 0);
    // The marks above are refreshed on each call because their positions move with the text. The
    // tip depends only on the kind of problem, so it is left alone while that stays the same.
    if (problems == s_chat->lineProblems) return;
    s_chat->lineProblems = problems;
    // When both kinds occur in one line, the invalid-character warning wins, since the tip has
    // room for one text id. A problem bit that is neither of the two removes the tip but still
    // blocks sending.
    const uint32_t warning = (problems & GM_CHAT_PROBLEM_INVALID)  ? GM_CHAT_TEXT_INVALID
                             : (problems & GM_CHAT_PROBLEM_SCRIPT) ? GM_CHAT_TEXT_SCRIPT
                                                                   : kNoText;
    FrameSendMessage(line, kMsgLineWarning, warning, 0);
}

// ---------------------------------------------------------------- mode
uint32_t PassOnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

// Collapsed and one-line modes: no background, and the mouse passes through
// the frame itself (its children still take it).
uint32_t GmChatClosedProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT: return 0;
    case FRAME_MSG_HIT_CLIENT:
    case FRAME_MSG_HIT_OUTER:
        // Writing 0 to the hit result makes the frame decline the hit. The message must not be
        // passed on afterwards, as a handler further down could answer it differently.
        if (w) *reinterpret_cast<FrameHitRecord*>(w)->result = 0;
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

// Changes mode and page together. The old values stay in the record until the last two lines,
// because the decisions on preferences and on the tab strip compare old with new. Calling it with
// the current pair does nothing, so a caller that has rebuilt a child must bring that child up to
// date itself, as BuildTabs does.
void SetMode(int32_t mode, int32_t page) {
    GmChat& c = *s_chat;
    if (mode == c.mode && page == c.page) return;
    ASSERT(mode >= GM_CHAT_COLLAPSED && mode <= GM_CHAT_ONE_LINE);
    const bool open = mode != GM_CHAT_COLLAPSED;
    // Even when collapsing, callers pass a page, usually the current one. It is stored and used
    // for the line limit and check, so that reopening returns to the same page.
    if (open) ASSERT(page >= 0 && page < int32_t(GM_CHAT_PAGE_COUNT));
    const bool whisper = page == int32_t(GM_CHAT_PAGE_WHISPER);
    const char16_t* form = u"";
    uint32_t hint = kNoText;
    if (open && whisper) {
        form = u"GmChat-NameAndMessage";
        hint = GM_CHAT_TEXT_WHISPER_HINT;
    } else if (open) {
        form = u"GmChat-MessageOnly";
        if (HintActive()) hint = GM_CHAT_TEXT_HINT;
    }
    const FrameId frame = c.frame;
    const FrameId message = Child(GM_CHAT_CHILD_MESSAGE), name = Child(GM_CHAT_CHILD_NAME);
    const FrameId tabs = Tabs(), log = Child(GM_CHAT_CHILD_LOG);
    // Enabling follows the mode: the filters only when fully open, the tabs and the message line
    // in both open modes, and the name line only on the whisper page. The log stays enabled in
    // every mode, so that new lines can show while the window is collapsed.
    if (const FrameId filters = Child(GM_CHAT_CHILD_FILTERS)) FrameEnable(filters, mode == GM_CHAT_OPEN);
    if (message) FrameEnable(message, open);
    if (name) FrameEnable(name, open && whisper);
    if (tabs) FrameEnable(tabs, open);
    if (log) {
        FrameEnable(log, true);
        GmChatLogSetExpanded(log, mode == GM_CHAT_OPEN ? 1 : 0);
    }
    // The form is applied after the children are enabled or disabled. The empty form name belongs
    // to the collapsed mode, the other two to the open modes with or without a name line.
    FrameApplyForm(frame, form);
    // Swaps the handler in the slot Create reserved, so switching modes back and forth does not
    // pile up handlers.
    FrameSetHandler(frame, c.modeHandler, mode == GM_CHAT_OPEN ? PassOnProc : GmChatClosedProc, 0);
    FrameInvalidate(frame);
    FrameInvalidateLayout(frame);
    Send(Child(GM_CHAT_CHILD_MODE_BUTTON), kMsgButtonMode, uintptr_t(mode));
    Send(tabs, kMsgTabsMode, uintptr_t(mode));
    Send(message, CTL_EDIT_SET_HINT, hint == kNoText ? 0 : reinterpret_cast<uintptr_t>(TextEncodeId(hint)));
    Send(message, kMsgLineRedraw);
    // The limit depends on the page, and the check on the page's channel, so both are redone. The
    // limit goes first because it may shorten the text that is then checked.
    SetLimit(uint32_t(page));
    CheckLine(uint32_t(page));
    const bool pageChanged = page != c.page, modeChanged = mode != c.mode;
    if (pageChanged) Send(tabs, CTL_PAGE_MSG_SET_CURRENT, uintptr_t(page));
    if (modeChanged) PrSetValue(GM_CHAT_PREF_STATE, uint32_t(mode));
    // Moving away from GM_CHAT_PAGE_NONE is the choice made during creation, not one by the
    // player, so it does not overwrite the remembered tab. SendLine stores the page with the first
    // chat line.
    if (pageChanged && c.page != int32_t(GM_CHAT_PAGE_NONE)) PrSetValue(GM_CHAT_PREF_TAB, uint32_t(page));
    c.mode = mode;
    c.page = page;
}

// ---------------------------------------------------------------- tabs
uint32_t EmptyPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

// Destroys and recreates the whole tab strip instead of editing tabs in place. What must survive
// is read from the old strip first: its current page and whether it was enabled. Labels and hidden
// tabs are then worked out afresh from the observer and guild state.
void BuildTabs() {
    GmChat& c = *s_chat;
    uint32_t remembered = GM_CHAT_PAGE_NONE;
    bool enabled = true;
    if (const FrameId old = Tabs()) {
        uintptr_t current = uintptr_t(-1);
        FrameSendMessage(old, CTL_PAGE_MSG_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&current));
        // The variable starts at the largest value, so a strip without an answer or without a
        // current page ends as GM_CHAT_PAGE_NONE, which IsPageAvailable rejects below.
        remembered = current < GM_CHAT_PAGE_COUNT ? uint32_t(current) : GM_CHAT_PAGE_NONE;
        enabled = FrameIsEnabled(old);
        FrameDestroy(old);
    }
    const FrameId tabs = FrameCreate(c.frame, 0, GM_CHAT_CHILD_TABS, GmChatTabsProc, 0, u"Tabs");
    FrameSetLayer(tabs, -1);
    FrameApplyForm(c.frame, u"GmChat");
    const bool observing = Observing();
    for (const TabRow& row : kTabs) {
        const uint32_t text = observing && row.observerText != kNoText ? row.observerText : row.text;
        // Each page gets a frame even when its tab is hidden in the next step. That is why
        // IsPageAvailable asks for the tab's visibility as well as the frame.
        CtlPageAddPage(tabs, reinterpret_cast<uintptr_t>(TextEncodeId(text)), 0, int32_t(row.page), EmptyPageProc, 0);
        if (((row.hide & 0x1) && observing) || ((row.hide & 0x2) && !c.inGuild))
            FrameSendMessage(tabs, CTL_PAGE_MSG_HIDE_TAB, row.page, 0);
    }
    if (IsPageAvailable(remembered)) FrameSendMessage(tabs, CTL_PAGE_MSG_SET_CURRENT, remembered, 0);
    FrameEnable(tabs, enabled);
    // Skipped while no mode has been chosen. Create builds the tabs before its own SetMode call,
    // and that call then sets page and mode.
    if (c.mode != GM_CHAT_MODE_NONE) {
        // The page shown may have lost its tab: the first available one
        // takes its place.
        const int32_t page = int32_t(FirstAvailablePage(uint32_t(c.page)));
        // SetMode returns at once when mode and page are unchanged, so the new strip has to be
        // told its current page here. If the page did change, SetMode sends the same message.
        if (page == c.page) Send(tabs, CTL_PAGE_MSG_SET_CURRENT, uintptr_t(page));
        Send(tabs, kMsgTabsMode, uintptr_t(c.mode));
        SetMode(c.mode, page);
    }
}

// ---------------------------------------------------------------- commands
struct Command {
    std::u16string word, rest;
};
// The word after "/" (at most 122 units, ended by a space) and what follows
// its spaces; false for a text that does not start with "/".
bool ParseCommand(const std::u16string& text, Command* out) {
    // The command is expected to be empty on entry, since the word is appended to it. "/wiki  Fire
    // Storm" gives the word "wiki" and the rest "Fire Storm"; "/" alone gives two empty strings
    // and still returns true.
    if (text.empty() || text[0] != u'/') return false;
    size_t i = 1;
    while (i < text.size() && text[i] != u' ' && out->word.size() < kWordMax) out->word.push_back(text[i++]);
    while (i < text.size() && text[i] != u' ') ++i;
    while (i < text.size() && text[i] == u' ') ++i;
    out->rest = text.substr(i);
    return true;
}
// Folds ASCII letters only. Words in other scripts, such as several of the help words, have to
// match exactly.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
bool Is(const std::u16string& word, const char16_t* name) {
    size_t i = 0;
    for (; name[i]; ++i)
        if (i >= word.size() || Fold(word[i]) != Fold(name[i])) return false;
    // The whole word must match, not just its start: "wikis" runs out of name after four letters
    // and fails here because its size is 5.
    return i == word.size();
}

// These commands exist only when the instance flag is set, and their words start with a dot, so
// the player types "/.chatDump". A false result passes the text on to RunCommand and, if that
// declines too, to the server as chat.
bool RunDevCommand(const std::u16string& text) {
    if (!MsCliTestInstanceFlag8()) return false;
    Command cmd;
    if (!ParseCommand(text, &cmd)) return false;
    if (Is(cmd.word, u".chatDump")) {
        CtChatLogDump();
        return true;
    }
    if (Is(cmd.word, u".examine")) {
        if (!AvGetTargetAgent() || !cmd.rest.empty()) return false;
        FrameBroadcast(GM_CHAT_BROADCAST_EXAMINE, 0, 0);
        return true;
    }
    if (Is(cmd.word, u".toggleexamine")) {
        FrameBroadcast(GM_CHAT_BROADCAST_TOGGLE_EXAMINE, 0, 0);
        return true;
    }
    return false;
}

constexpr const char16_t* kHelpWords[] = {u"help", u"도움", u"도움줘", u"aide", u"hilfe", u"aiuto",
                                          u"ayuda", u"幫助", u"帮助", u"ヘルプ", u"pomoc"};

struct ReportRecord {
    uint32_t        zero;
    const char16_t* name;
};

// Returns true when the text was dealt with here and must not go out as chat. A false result, also
// for a known word used in the wrong place, makes SendLine send the line.
bool RunCommand(const std::u16string& text) {
    Command cmd;
    if (!ParseCommand(text, &cmd)) return false;
    if (Is(cmd.word, u"wiki")) {
        char address[kUrlSize] = {};
        if (!cmd.rest.empty()) UrlBuildWikiSearch(cmd.rest.c_str(), kUrlSize, address);
        else UrlBuildLink(kWikiLink, kUrlSize, address);
        // An address that could not be built is left empty and nothing is broadcast, but the
        // command still counts as handled. The pointer refers to a local buffer, so it is good
        // only until this function returns.
        if (address[0]) FrameBroadcast(kMsgOpenUrl, reinterpret_cast<uintptr_t>(address), 0);
        return true;
    }
    if (Is(cmd.word, u"report")) {
        const std::u16string name = LineText(Child(GM_CHAT_CHILD_NAME));
        // A report needs someone to report: the whisper page must be chosen, the name line filled
        // and nothing typed after the command.
        if (s_chat->page != int32_t(GM_CHAT_PAGE_WHISPER) || !cmd.rest.empty() || name.empty()) return false;
        const ReportRecord r{0, name.c_str()};
        FrameBroadcast(GM_CHAT_BROADCAST_REPORT, reinterpret_cast<uintptr_t>(&r), 0);
        return true;
    }
    for (const char16_t* help : kHelpWords)
        if (Is(cmd.word, help)) {
            FrameBroadcast(GM_CHAT_BROADCAST_HELP, 0, 0);
            return true;
        }
    return false;
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

void SendLine() {
    GmChat& c = *s_chat;
    const uint32_t page = uint32_t(c.page);
    const std::u16string text = LineText(Child(GM_CHAT_CHILD_MESSAGE));
    const std::u16string name = LineText(Child(GM_CHAT_CHILD_NAME));
    char16_t line[GM_CHAT_LINE_MAX + 2];
    const uint32_t n = GmChatComposeLine(page, text.c_str(), name.c_str(), line, uint32_t(std::size(line)));
    // The scan starts at index 1 to leave the prefix out of the whitespace test. Returning here
    // keeps such a line out of the history and leaves the hint in place.
    if (text.empty() || std::all_of(line + 1, line + n, IsSpace)) return;
    // Added before the commands are tried, so a slash command can be recalled with the arrow keys
    // just like a chat line. The text is stored as typed, without prefix or whisper name.
    CtChatEditHistoryAdd(text.c_str());
    if (!RunDevCommand(text) && !RunCommand(text)) {
        // Only a slash line carries the current target; ordinary chat passes 0.
        const uint32_t target = text[0] == u'/' ? AvGetTargetAgent() : 0;
        // The first chat line fixes its page as the remembered tab, even if the player never
        // switched tabs and SetMode therefore had no reason to store it. Later lines skip this.
        if (!c.sentOnce) {
            PrSetValue(GM_CHAT_PREF_TAB, page);
            c.sentOnce = 1;
        }
        CommCliSendChat(line, target);
    }
    // The commands above broadcast to other code, so the window is tested again before its message
    // line is touched.
    if (s_chat && HintActive()) {
        PrSetFlag(GM_CHAT_PREF_HINT, 0);
        Send(Child(GM_CHAT_CHILD_MESSAGE), CTL_EDIT_SET_HINT, 0);
    }
}

// A one-line window collapses once it loses the line, whereas a fully open one stays open. The
// page is kept in both cases.
void LeaveLine() {
    FrameSetFocus(0);
    if (s_chat->mode == GM_CHAT_ONE_LINE) SetMode(GM_CHAT_COLLAPSED, s_chat->page);
}

void StartCommand() {
    // The mode changes first because a collapsed window has its message line disabled, and a
    // disabled line is not ready for focus. Any text already in the line is replaced by the slash.
    SetMode(OpenMode(), s_chat->page);
    const FrameId message = Child(GM_CHAT_CHILD_MESSAGE);
    SetLineText(message, u"/");
    Focus(message);
}

void ShiftKeyPage(FrameId line, const FrameKeyRecord& key) {
    // Shift plus a page key must stay an ordinary capital or symbol while something is being
    // typed, so pages are switched only from an empty line.
    if (!LineText(line).empty()) return;
    const uint32_t page = GmChatKeyPage(key.code);
    if (page == GM_CHAT_PAGE_NONE || !(key.modifiers & CTL_EDIT_MOD_SHIFT)) return;
    // Selecting a page moves the focus to a line, so the character of this key press would be
    // typed there. The capture sends it to the chat frame, whose FRAME_MSG_CHAR case swallows it
    // and releases the keys again.
    GmChatSelectPage(page);
    // The character the key types next is the chat frame's, not the line's.
    if (s_chat) FrameCaptureKeys(s_chat->frame, kCaptureFlags);
}

void MessageKey(const FrameKeyRecord& key) {
    const FrameId line = Child(GM_CHAT_CHILD_MESSAGE);
    switch (key.code) {
    case kKeyEscape:
        SetLineText(line, u"");
        CtChatEditHistoryReset();
        LeaveLine();
        return;
    case kKeyEnter:
    case kKeyPadEnter:
        // A line with refused characters stays as it is, focus included, so the player can correct
        // the marked places.
        if (s_chat->lineProblems) return;
        SendLine();
        // A command sent from the line may have closed the window. LeaveLine reads s_chat without
        // a test, so this return must come before it.
        if (!s_chat) return;
        SetLineText(line, u"");
        CtChatEditHistoryReset();
        LeaveLine();
        return;
    case kKeyTab: Focus(Child(GM_CHAT_CHILD_NAME)); return;
    case kKeyDown:
    case kKeyUp:
        // A null entry leaves the text as it is. A recalled line is checked again because it may
        // have been written for another page, with other rules for scripts.
        if (const char16_t* h = key.code == kKeyUp ? CtChatEditHistoryPrevious() : CtChatEditHistoryNext()) {
            SetLineText(line, h);
            CheckLine(uint32_t(s_chat->page));
        }
        return;
    default: ShiftKeyPage(line, key); return;
    }
}

void NameKey(const FrameKeyRecord& key) {
    const FrameId line = Child(GM_CHAT_CHILD_NAME);
    switch (key.code) {
    case kKeyEscape: LeaveLine(); return;
    case kKeyEnter:
    case kKeyPadEnter:
        // Enter works as "next field": with a name it moves on to the message, and without one it
        // leaves the line.
        if (LineText(line).empty()) LeaveLine();
        else Focus(Child(GM_CHAT_CHILD_MESSAGE));
        return;
    case kKeyTab: Focus(Child(GM_CHAT_CHILD_MESSAGE)); return;
    default: ShiftKeyPage(line, key); return;
    }
}

// The window decides the colour, not the line, because it depends on the page and the check
// result. A line with problems, or one starting with "/", takes the colour of channel 3 whatever
// the page is.
uint32_t MessageColour() {
    if (s_chat->lineProblems || LineText(Child(GM_CHAT_CHILD_MESSAGE)).starts_with(u"/")) return GmChatTextColor(3);
    switch (s_chat->page) {
    case 0: return GmChatTextColor(3);
    case 1: return GmChatNameColor(0);
    case 2: return GmChatNameColor(9);
    case 3: return GmChatNameColor(11);
    case 4: return GmChatNameColor(12);
    case 5: return GmChatTextColor(14);
    default: ASSERT(!"chat page without colour"); return 0;
    }
}

// Hands text and focus over to the CtChat state, which outlives the frames. RestoreLine picks both
// up when a window is created again.
void SaveLine(uint32_t childId, FrameId line) {
    const std::u16string text = LineText(line);
    const uint32_t focus = FrameHasFocus(line) ? 1 : 0;
    if (childId == GM_CHAT_CHILD_MESSAGE) CtChatEditSaveMessage(text.c_str(), focus);
    else CtChatEditSaveName(text.c_str(), focus);
}

void SetNameWords(FrameId name) {
    Array<char16_t> list;
    CtChatEditGetNameList(&list);
    // An empty list may have no data pointer, so an empty string with count 0 is passed instead.
    CtlAutoCompleteSetWords(name, list.count ? list.data : u"", list.count);
}

void OnNotify(const FrameNotifyRecord& n) {
    GmChat& c = *s_chat;
    switch (n.childId) {
    case GM_CHAT_CHILD_MODE_BUTTON:
        if (n.code != FRAME_NOTIFY_FIRST_USER) return;
        ASSERT(c.mode != GM_CHAT_MODE_NONE);
        // Both open modes collapse on a click, and a collapsed window opens fully. The button
        // never leads to the one-line mode.
        SetMode(c.mode == GM_CHAT_COLLAPSED ? GM_CHAT_OPEN : GM_CHAT_COLLAPSED, c.page);
        return;
    case GM_CHAT_CHILD_MESSAGE:
    case GM_CHAT_CHILD_NAME:
        switch (n.code) {
        case kNotifyLineGone: SaveLine(n.childId, n.frame); return;
        case CTL_EDIT_CHANGED:
            // On the whisper page the name takes units from the message, so each edit of the name
            // sets a new limit. If the name grows from 10 to 15 units, the limit drops from 110 to
            // 105 and a longer message is shortened.
            if (n.childId == GM_CHAT_CHILD_NAME) SetLimit(uint32_t(c.page));
            CheckLine(uint32_t(c.page));
            return;
        case kNotifyColour:
            // The answer goes back through the pointer in wparam. For the name line nothing is
            // written, which GmChatLineProc takes as a request for the default drawing.
            if (n.childId == GM_CHAT_CHILD_MESSAGE && n.wparam) *reinterpret_cast<uint32_t*>(n.wparam) = MessageColour();
            return;
        case kNotifyKey:
            if (n.childId == GM_CHAT_CHILD_MESSAGE) MessageKey(*reinterpret_cast<const FrameKeyRecord*>(n.wparam));
            else NameKey(*reinterpret_cast<const FrameKeyRecord*>(n.wparam));
            return;
        default: return;
        }
    case GM_CHAT_CHILD_LOG:
        if (n.code == FRAME_NOTIFY_FIRST_USER) GmChatOpenWhisper(reinterpret_cast<const char16_t*>(n.wparam));
        return;
    case GM_CHAT_CHILD_TABS: {
        if (n.code != CTL_PAGE_NOTIFY_CHOSEN) return;
        ASSERT(n.wparam < GM_CHAT_PAGE_COUNT);
        // Keeps the current mode and changes only the page. The focus is chosen afterwards, from
        // the page in the record, since the name line is enabled only once SetMode has run.
        SetMode(c.mode, int32_t(n.wparam));
        const FrameId name = Child(GM_CHAT_CHILD_NAME);
        if (c.page == int32_t(GM_CHAT_PAGE_WHISPER) && LineText(name).empty()) Focus(name);
        else Focus(Child(GM_CHAT_CHILD_MESSAGE));
        return;
    }
    default: return;
    }
}

// ---------------------------------------------------------------- creation
// The client's auto-completing edit box: the completion handler over the
// edit box, with the client's edit skin.
uint32_t NameBoxProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlEditAutoCompleteProc; break;
    case FRAME_MSG_CREATE: {
        // The base handlers create the edit box first. The skin is added after that, and only if
        // the frame survived its own creation.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (FrameIsValid(rec->frame)) FrameAddHandler(rec->frame, UiCtlEditSkinProc, 0);
        return r;
    }
    case CTL_AUTO_OPTIONS:
        if (w)
            *reinterpret_cast<CtlAutoOptions*>(w) =
                CtlAutoOptions{UiCtlImeCandItemProc, UiCtlViewSkinProc, 0.0f, 0.0f, 0.0f, 0.0f, 160.0f};
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

void RestoreLine(FrameId line, bool message) {
    Array<char16_t> saved;
    uint32_t hadFocus = 0;
    if (message) CtChatEditGetSavedMessage(&saved, &hadFocus);
    else CtChatEditGetSavedName(&saved, &hadFocus);
    std::u16string text = saved.count ? std::u16string(saved.data) : std::u16string();
    // Only the name line has this fallback. It lets a new window offer the most recent whisper
    // partner when no name was saved.
    if (!message && text.empty())
        if (const char16_t* recent = CtChatEditRecentName()) text = recent;
    if (!text.empty()) SetLineText(line, text);
    if (message && hadFocus) Focus(line);
    if (!message && hadFocus) Focus(line);
}

// Builds the children, restores what was typed before, and then chooses the mode and page. The
// order matters: the name has to be restored before the page is chosen, because an empty name
// rules out starting on the whisper page, and the tabs must exist before FirstAvailablePage can
// ask about them.
void Create(FrameId frame) {
    ASSERT(s_chat == nullptr);  // one chat window at a time
    s_chat = new GmChat;
    GmChat& c = *s_chat;
    c.frame = frame;
    FrameCreate(frame, kStyleModeButton, GM_CHAT_CHILD_MODE_BUTTON, GmChatBtnProc, 0, u"BtnStateSwitch");
    const FrameId message = FrameCreate(frame, kStyleMessage, GM_CHAT_CHILD_MESSAGE, UiCtlEditBoxProc, 0, u"EditMessage");
    FrameAddHandler(message, GmChatLineProc, 0);
    const FrameId name = FrameCreate(frame, kStyleName, GM_CHAT_CHILD_NAME, NameBoxProc, 0, u"EditName");
    FrameAddHandler(name, GmChatLineProc, 0);
    FrameSendMessage(name, CTL_EDIT_SET_MAXLENGTH, GM_CHAT_NAME_MAX + 1, 0);
    FrameSendMessage(name, CTL_EDIT_SET_HINT, reinterpret_cast<uintptr_t>(TextEncodeId(GM_CHAT_TEXT_NAME_EMPTY)), 0);
    FrameCreate(frame, 0, GM_CHAT_CHILD_FILTERS, GmChatFiltersProc, 0, u"Filters");
    const FrameId log = FrameCreate(frame, 0, GM_CHAT_CHILD_LOG, GmChatLogProc, 0, u"Log");
    FrameSetLayer(log, -1);
    FrameEnable(log, false);
    FrameApplyForm(frame, u"GmChat");
    RestoreLine(message, true);
    RestoreLine(name, false);
    BuildTabs();
    FrameAddHandler(frame, UiCtlPanelProc, kPanelStyle);
    // A placeholder whose slot SetMode refills. It is added after the panel handler so that
    // GmChatClosedProc can answer a paint message without passing it on, which keeps the panel's
    // background from being drawn.
    c.modeHandler = FrameAddHandler(frame, PassOnProc, 0);
    int32_t mode = int32_t(PrGetValue(GM_CHAT_PREF_STATE));
    // The stored number may be out of range, also negative after the cast. Anything that is not
    // one of the real modes starts collapsed, which also satisfies the assertion in SetMode.
    if (mode >= GM_CHAT_MODE_NONE || mode < 0) mode = GM_CHAT_COLLAPSED;
    uint32_t page = PrGetValue(GM_CHAT_PREF_TAB);
    if (page == GM_CHAT_PAGE_WHISPER && LineText(name).empty()) page = 0;
    // A page number out of range becomes 0 before the availability test. The remembered page may
    // also be hidden now, for example a guild page for a player who has left the guild.
    page = FirstAvailablePage(page < GM_CHAT_PAGE_COUNT ? page : 0);
    // A collapsed window has no visible message line, so it starts with one line as long as the
    // hint still has to be shown.
    if (mode == GM_CHAT_COLLAPSED && HintActive()) mode = GM_CHAT_ONE_LINE;
    SetMode(mode, int32_t(page));
    SetNameWords(name);
    for (uint32_t p = GM_CHAT_PAGE_COUNT; p-- > 0;) {
        const uint32_t key = GmChatPageKey(p);
        ASSERT(key != GM_CHAT_KEY_NONE);
        FrameBindKey(frame, key, kBindShift);
    }
    FrameBindKey(frame, kActionCommand, kBindAny);
    for (uint32_t msg : kBroadcasts) FrameRegisterBroadcast(frame, msg);
}

void Destroy(FrameId frame) {
    // A frame that does not own the record must not free it. The keys are released here because a
    // capture started by ShiftKeyPage may still be waiting for its character.
    if (!s_chat || s_chat->frame != frame) return;
    FrameReleaseKeys(frame);
    for (uint32_t msg : kBroadcasts) FrameUnregisterBroadcast(frame, msg);
    delete s_chat;
    s_chat = nullptr;
}


// ---------------------------------------------------------------- mode button, tabs
// The mode the window last told the mode button or the tabs, kept from
// the child's message 9 to its message 11.
struct ModeRecord {
    FrameId frame = 0;
    int32_t mode = GM_CHAT_MODE_NONE;
};
// The record of the handler entry; made on message 9, freed on 11 (null
// then and outside a frame).
ModeRecord* ModeRecordOf(FrameMsgRecord* rec) {
    if (!rec->frame || !rec->userData) return nullptr;
    if (rec->msg == FRAME_MSG_CREATE) {
        auto* r = new ModeRecord{rec->frame, GM_CHAT_MODE_NONE};
        *rec->userData = reinterpret_cast<uintptr_t>(r);
        return r;
    }
    auto* r = reinterpret_cast<ModeRecord*>(*rec->userData);
    if (rec->msg == FRAME_MSG_DESTROY) {
        delete r;
        *rec->userData = 0;
        return nullptr;
    }
    return r;
}


}  // namespace

// ---------------------------------------------------------------- public
const GmChat* GmChatGet() { return s_chat; }

// Does nothing without a window. With one, the mode must be a real one, and an open mode needs a
// page below GM_CHAT_PAGE_COUNT, or the assertions in SetMode fail.
void GmChatSetMode(int32_t mode, int32_t page) {
    if (s_chat) SetMode(mode, page);
}

void GmChatSelectPage(uint32_t page) {
    if (!s_chat || !IsPageAvailable(page)) return;
    // The whisper page has its own path because the focus may belong in the name line. That path
    // clears the message line as well.
    if (page == GM_CHAT_PAGE_WHISPER) {
        GmChatOpenWhisper(nullptr);
        return;
    }
    SetMode(OpenMode(), int32_t(page));
    const FrameId message = Child(GM_CHAT_CHILD_MESSAGE);
    SetLineText(message, u"");
    Focus(message);
}

// Tries the sources of a name in order: the one passed in, the one already in the name line, and
// the most recent partner. With any of these the message gets the focus, otherwise the empty name
// line does. Null and an empty string both mean that no name was given.
void GmChatOpenWhisper(const char16_t* name) {
    if (!s_chat || !IsPageAvailable(GM_CHAT_PAGE_WHISPER)) return;
    // The page is changed before the lines are filled, because SetMode enables the name line and
    // the focus calls below may go there.
    SetMode(OpenMode(), int32_t(GM_CHAT_PAGE_WHISPER));
    const FrameId message = Child(GM_CHAT_CHILD_MESSAGE), nameLine = Child(GM_CHAT_CHILD_NAME);
    SetLineText(message, u"");
    if (name && *name) {
        // The token is read into a buffer of the name limit plus its terminator, so the name put
        // into the line cannot exceed what the box accepts.
        char16_t words[GM_CHAT_NAME_MAX + 1];
        CtApiNextToken(words, name, uint32_t(std::size(words)));
        SetLineText(nameLine, words);
        Focus(message);
    } else if (!LineText(nameLine).empty()) {
        Focus(message);
    } else if (const char16_t* recent = CtChatEditRecentName()) {
        SetLineText(nameLine, recent);
        Focus(message);
    } else {
        Focus(nameLine);
    }
}

bool GmChatInsertText(const char16_t* text) {
    if (!s_chat || !text) return false;
    // Opening comes before the length test, so a refused text still leaves the window open and the
    // player sees the line that was too full.
    if (s_chat->mode == GM_CHAT_COLLAPSED) SetMode(GM_CHAT_OPEN, s_chat->page);
    const uint32_t page = uint32_t(s_chat->page);
    const FrameId message = Child(GM_CHAT_CHILD_MESSAGE);
    const std::u16string line = LineText(message);
    const size_t length = std::char_traits<char16_t>::length(text);
    // The line's own limit is lower than 120 on the whisper page: a text the
    // box would cut is refused whole like one beyond 120.
    const size_t room = std::min<size_t>(GM_CHAT_INSERT_MAX, LineLimit(page));
    if (line.size() + length > room) {
        CommCliPostText(CHAT_CHANNEL_WARNING, TextEncodeId(GM_CHAT_TEXT_TOO_LONG));
        return false;
    }
    // Appends at the end, wherever the caret was, and moves the caret behind the inserted text.
    // The check is run explicitly so marks and tip match the new text.
    SetLineText(message, line + text);
    SetLimit(page);
    CheckLine(page);
    return true;
}

// Works in two stages. The first switch serves messages that must work without a record, such as
// creation and the size query. After the guard, the second one may use the record freely; a frame
// that does not own it just passes its messages on.
uint32_t GmChatFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CHAR:
        // The character of a Shift+key that chose a page.
        FrameReleaseKeys(frame);
        return 0;
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        if (FrameIsValid(frame)) Create(frame);
        return r;
    }
    case FRAME_MSG_DESTROY:
        // Clears the record before the remaining handlers run, so messages that reach the frame
        // during its teardown stop at the guard below instead of using freed memory.
        Destroy(frame);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        // Takes all the space offered, so the surrounding layout decides the window's size.
        q->answer[0] = q->availWidth;
        q->answer[1] = q->availHeight;
        return 0;
    }
    default: break;
    }
    if (!s_chat || s_chat->frame != frame) return FrameCallNext(rec, w, l);
    GmChat& c = *s_chat;
    switch (rec->msg) {
    case FRAME_MSG_KEY_DOWN: {
        const auto* key = reinterpret_cast<const FrameKeyRecord*>(w);
        // The command key is tested before the page keys; a key that is neither is ignored. Both
        // paths work from a collapsed window too, since they go through OpenMode.
        if (key->code == kActionCommand) StartCommand();
        else if (const uint32_t page = GmChatKeyPage(key->code); page != GM_CHAT_PAGE_NONE) GmChatSelectPage(page);
        return 0;
    }
    case FRAME_MSG_NOTIFY: OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(w)); return 0;
    case GM_CHAT_MSG_COLLAPSE: SetMode(GM_CHAT_COLLAPSED, c.page); return 0;
    case GM_CHAT_MSG_FOCUS: {
        const FrameId name = Child(GM_CHAT_CHILD_NAME), message = Child(GM_CHAT_CHILD_MESSAGE);
        // An empty name line goes first, as a whisper needs a name. The test includes the frame's
        // parents, so a line inside a disabled window is not given the focus.
        if (name && FrameIsEnabledInTree(name) && LineText(name).empty()) Focus(name);
        else if (message && FrameIsEnabledInTree(message)) Focus(message);
        return 0;
    }
    case GM_CHAT_MSG_IS_COLLAPSED:
        if (l) *reinterpret_cast<uint32_t*>(l) = c.mode == GM_CHAT_COLLAPSED ? 1 : 0;
        return 0;
    case GM_CHAT_MSG_OPEN:
        // Opens only from the collapsed mode; a one-line window is left as it is.
        // GM_CHAT_MSG_OPEN_LINE behaves the same way, so it never shrinks an open window.
        if (c.mode == GM_CHAT_COLLAPSED) SetMode(GM_CHAT_OPEN, c.page);
        return 0;
    case GM_CHAT_MSG_OPEN_LINE:
        if (c.mode == GM_CHAT_COLLAPSED) SetMode(GM_CHAT_ONE_LINE, c.page);
        return 0;
    case GM_CHAT_MSG_WHISPER: GmChatOpenWhisper(reinterpret_cast<const char16_t*>(w)); return 0;
    case GM_CHAT_NOTIFY_NAMES:
        if (const FrameId name = Child(GM_CHAT_CHILD_NAME)) SetNameWords(name);
        return 0;
    case GM_CHAT_NOTIFY_GUILD:
    case GM_CHAT_NOTIFY_NO_GUILD:
        c.inGuild = rec->msg == GM_CHAT_NOTIFY_GUILD ? 1 : 0;
        // The guild flag is stored first because BuildTabs reads it to decide which tabs to hide.
        BuildTabs();
        return 0;
    case GM_CHAT_NOTIFY_PREF_FLAG: {
        // {flag index, new value}
        const uint32_t index = w ? reinterpret_cast<const uint32_t*>(w)[0] : 0;
        // A rebuild throws the whole strip away, so it is limited to these flags. A null record
        // reads as index 0, which is not among them.
        if (index == 4 || index == 7 || index == 8 || index == 9 || index == 10) BuildTabs();
        return 0;
    }
    case GM_CHAT_NOTIFY_INSERT: GmChatInsertText(reinterpret_cast<const char16_t*>(w)); return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmChatLineProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId line = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_KEY_DOWN:
        // The window sees the key before the edit box does. Its reaction can destroy this line,
        // for example when a sent command closes the window, hence the validity test before the
        // message is passed on.
        FrameNotifyParent(line, kNotifyKey, w, 0);
        if (!FrameIsValid(line)) return 1;
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT: {
        if (const FrameId tip = FrameGetChild(line, GM_CHAT_CHILD_TIP)) {
            const FrameSize size = FrameMeasure(tip, {kTipMaxWidth, 1000.0f});
            const FrameRect outer = FrameGetOuterRect(line);
            const FrameSize screen = FrameGetScreenSize();
            const float width = outer.right - outer.left, height = outer.top - outer.bottom;
            const float cx = (outer.left + outer.right) / 2, cy = (outer.bottom + outer.top) / 2;
            // Frame y grows upwards: "below" the line is negative y.
            const float x = cx < screen.width / 2 ? width : -size.width;
            const float y = cy > screen.height / 2 ? -size.height : height;
            FrameSetRect(tip, {x, y}, size);
        }
        return FrameCallNext(rec, w, l);
    }
    case CTL_EDIT_TEXT_DRAW: {
        uint32_t colour = 0;
        FrameNotifyParent(line, kNotifyColour, reinterpret_cast<uintptr_t>(&colour), 0);
        // Zero means the window gave no colour, as for the name line, and the box draws the text
        // itself. Otherwise the text is added here with the box's own layout data, and returning
        // without passing on avoids drawing it twice.
        if (!colour) return FrameCallNext(rec, w, l);
        const auto& r = *reinterpret_cast<const FrameTextDrawRecord*>(w);
        FrameAddText(line, r.text, r.count, r.rect, r.layoutFlags, -1, r.fontFlags, colour, r.results, r.models, 6);
        return 0;
    }
    case kMsgLineRedraw: FrameInvalidate(line); return 0;
    case kMsgLineWarning: {
        FrameId tip = FrameGetChild(line, GM_CHAT_CHILD_TIP);
        if (w == kNoText) {
            if (tip) FrameDestroy(tip);
            return 0;
        }
        // An existing tip is reused and only gets a new text. The layout request then leads to the
        // FRAME_MSG_CLIENT_RECT case, which measures the tip again and places it.
        if (!tip) tip = FrameCreate(line, kStyleTip, GM_CHAT_CHILD_TIP, GmChatTipProc, 0, nullptr);
        CtlTextMlSetText(tip, TextEncodeId(uint32_t(w)));
        FrameInvalidateLayout(line);
        return 0;
    }
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmChatTipProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlTextMlProc; break;
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        if (FrameIsValid(rec->frame)) FrameAddHandler(rec->frame, UiCtlTipProc, 0);
        return r;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // The text is laid out with a narrower width on a copy, so the caller's record keeps its
        // available width. The copy shares the answer pointer, so the result still arrives where
        // the caller reads it and can be capped below.
        FrameSizeQuery capped = *q;
        capped.availWidth = std::min(q->availWidth, kTipMaxWidth);
        const uint32_t r = FrameCallNext(rec, reinterpret_cast<uintptr_t>(&capped), l);
        q->answer[0] = std::min(q->answer[0], kTipMaxWidth);
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t GmChatFiltersProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId panel = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, w, l);
        const bool observing = Observing();
        for (uint32_t id = kFilterCount; id-- > 0;) {
            const FilterRow& f = kFilters[id];
            const FrameId button = FrameCreate(panel, kStyleFilterButton, id, UiCtlBtnProc, 0, nullptr);
            FrameSendMessage(button, CTL_BTN_SET_ENCODED,
                             reinterpret_cast<uintptr_t>(TextEncodeId(observing ? f.observerText : f.text)), 0);
            // A checked button means that the channel is shown, the reverse of the stored hide
            // flag.
            FrameSendMessage(button, CTL_BTN_SET_CHECKED, CtChatLogIsChannelHidden(f.channel) ? 0 : 1, 0);
        }
        return r;
    }
    case FRAME_MSG_NOTIFY: {
        const auto& n = *reinterpret_cast<const FrameNotifyRecord*>(w);
        // Notifications other than 7 and 8 are ignored, as are child ids outside the table, which
        // would index past its end. Code 8 sets the hide flag and code 7 clears it.
        if (n.childId >= kFilterCount || (n.code != 7 && n.code != 8)) return 0;
        const uint32_t flag = CtChatLogChannelHideFlag(kFilters[n.childId].channel);
        ASSERT(flag != CT_CHAT_NO_HIDE_FLAG);
        PrSetFlag(flag, n.code == 8 ? 1 : 0);
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        // The buttons share the width equally: in a panel 300 wide each of the six gets 50, and
        // button 3 starts at 150.
        const float column = info->width / float(kFilterCount);
        for (uint32_t id = 0; id < kFilterCount; ++id)
            if (const FrameId button = FrameGetChild(panel, id))
                FrameSetRect(button, {column * float(id), 0}, {column, info->height});
        return 0;
    }
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmChatBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    ModeRecord* b = ModeRecordOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = UiCtlBtnProc; break;
    case FRAME_MSG_PAINT_LAYER:
    case FRAME_MSG_INSETS_QUERY: return 0;
    case FRAME_MSG_PAINT: {
        const auto* content = reinterpret_cast<const FrameContentRecord*>(w);
        // Nothing is drawn until the window has sent a mode. Bit 0x20 is layer 5, the layer the
        // image is added to below.
        if (b && b->mode != GM_CHAT_MODE_NONE && (content->layers & 0x20)) {
            char16_t file[4];
            FileNameFromId(kModeButtonFile, file);
            // The one-line mode shares the open picture, so both give cell 1 and the source starts
            // at y 32.
            const uint32_t cell = b->mode == GM_CHAT_COLLAPSED ? 0 : 1;
            const uint32_t source[4] = {0, cell * 32, 40, 32};
            FrameAddImageFile(rec->frame, {0, 0, content->width, content->height}, file, {64, 64}, source, 0, 0, 5,
                              nullptr);
        }
        return FrameCallNext(rec, w, l);
    }
    case kMsgButtonMode:
        // Repaints only on a real change, since the window sends the mode with each SetMode, page
        // changes included.
        if (b && b->mode != int32_t(w)) {
            b->mode = int32_t(w);
            FrameInvalidate(rec->frame);
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t GmChatTabsProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    ModeRecord* t = ModeRecordOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = UiCtlPageSkinProc; break;
    case FRAME_MSG_HIT_CLIENT:
    case FRAME_MSG_HIT_OUTER:
        // The strip itself lets the mouse through; its tabs take it.
        if (w) *reinterpret_cast<FrameHitRecord*>(w)->result = 0;
        return 0;
    case CTL_PAGE_MSG_METRICS: {
        // The base handler fills in the metrics first, and two of its entries are then replaced.
        // Done the other way round, it could overwrite them.
        const uint32_t r = FrameCallNext(rec, w, l);
        // The pages are empty: only the strip of tabs shows.
        if (l) {
            reinterpret_cast<CtlPageMetrics*>(l)->tabProc = GmChatTabButtonProc;
            reinterpret_cast<CtlPageMetrics*>(l)->pageProc = nullptr;
        }
        return r;
    }
    case kMsgTabsMode:
        if (t) t->mode = int32_t(w);
        FrameInvalidate(rec->frame);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t GmChatTabButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* content = reinterpret_cast<const FrameContentRecord*>(w);
        // Drawn only in the pass for bit 0x1, so the border lands in the base layer beneath the
        // label.
        if (content->layers & 0x1) {
            char16_t file[4];
            FileNameFromId(kTabBorderFile, file);
            FrameAddBorderImageThirds(rec->frame, {content->outer[0], content->outer[1], content->outer[2], content->outer[3]},
                                      file, {32, 32}, 0, 0, 0, nullptr);  // base layer: 7 is the caret's
        }
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_INSETS_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        if (w) {
            // The border image reaches the tab's edges; the label keeps a
            // margin left and right, or neighbouring labels run together.
            auto* insets = reinterpret_cast<float*>(w);
            // The base handler's insets are overwritten completely after it has run: 4 units at
            // the left and right, none at the top and bottom.
            insets[0] = insets[2] = kTabLabelMargin;
            insets[1] = insets[3] = 0;
        }
        return r;
    }
    default: return FrameCallNext(rec, w, l);
    }
}
