// The chat window: the game view's child 12 ("Chat"). It holds the chat log,
// six channel tabs, six channel filter buttons, the message line, the name
// line of whispers and the mode button. A typed line goes to the chat client
// with the prefix character of the selected tab; a few slash commands run
// here; the line is checked against the district's character set while it
// is typed. Its mode and tab are kept in the preference values "ChatState"
// and "ChatTab". The module also gives the chat colours per channel and the
// call-key query other HUD pieces use as a click modifier. One chat window
// per game view; UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// ---------------------------------------------------------------- channels and pages
// Chat channels are the chat client's numbers 0..14; 15 stands for none.
using ChatChannel = uint32_t;
constexpr ChatChannel CHAT_CHANNEL_COUNT = 15;
constexpr ChatChannel CHAT_CHANNEL_NONE = 15;
constexpr ChatChannel CHAT_CHANNEL_WARNING = 7;   // the client's own warnings (never logged)
constexpr ChatChannel CHAT_CHANNEL_WHISPER = 14;

// Pages (tabs) 0..5; page 5 is the whisper page. 6 stands for none (and is
// the page before the first is set).
constexpr uint32_t GM_CHAT_PAGE_COUNT = 6;
constexpr uint32_t GM_CHAT_PAGE_NONE = 6;
constexpr uint32_t GM_CHAT_PAGE_WHISPER = 5;
// The key of no page.
constexpr uint32_t GM_CHAT_KEY_NONE = 117;

// Page 0..5 to its channel (3, 0, 9, 11, 12, 14); CHAT_CHANNEL_NONE else.
ChatChannel GmChatPageChannel(uint32_t page);
// The prefix character that sends a line on the channel ('%', '!', '@',
// '#', '$', '"'); 0 for a channel without one.
char16_t    GmChatChannelPrefix(ChatChannel channel);
// The key code whose Shift form types the page's prefix on a US layout (49..53
// for the digits, 3 for the quote key); GM_CHAT_KEY_NONE for another page.
uint32_t    GmChatPageKey(uint32_t page);
// The reverse: the page of a key code, GM_CHAT_PAGE_NONE for another key.
uint32_t    GmChatKeyPage(uint32_t key);

// ARGB colours of a channel's text and of the links (speaker names) in it;
// a channel outside 0..14 gets 0xFFCCCCCC.
uint32_t GmChatTextColor(uint32_t channel);
uint32_t GmChatNameColor(uint32_t channel);

// True while the player is not observing and a key the key table maps to
// the call action (148) is held: clicks made with it ping the team.
bool GmChatIsCallKeyDown();
constexpr uint32_t GM_CHAT_CALL_ACTION = 148;

// ---------------------------------------------------------------- the window
// Child ids of the chat frame.
enum : uint32_t {
    GM_CHAT_CHILD_MODE_BUTTON = 0,  // "BtnStateSwitch"
    GM_CHAT_CHILD_MESSAGE = 1,      // "EditMessage"
    GM_CHAT_CHILD_NAME = 2,         // "EditName"
    GM_CHAT_CHILD_FILTERS = 3,      // "Filters"
    GM_CHAT_CHILD_LOG = 4,          // "Log"
    GM_CHAT_CHILD_TABS = 5,         // "Tabs"
    GM_CHAT_CHILD_TIP = 0x1000000,  // a line's warning tip (child of the line)
};

// Modes: 0 collapsed (only the log and the mode button live, no background),
// 1 open, 2 open for one line (collapses again when the line is left); 3
// before the first mode is set.
enum : int32_t { GM_CHAT_COLLAPSED = 0, GM_CHAT_OPEN = 1, GM_CHAT_ONE_LINE = 2, GM_CHAT_MODE_NONE = 3 };

// User messages of the chat frame (the game view's input actions send them).
enum : uint32_t {
    GM_CHAT_MSG_COLLAPSE = 70,
    GM_CHAT_MSG_FOCUS = 71,         // the empty enabled name line, else the enabled message line
    GM_CHAT_MSG_IS_COLLAPSED = 72,  // lparam uint32_t* receiving 1 when collapsed
    GM_CHAT_MSG_OPEN = 73,          // collapsed: open (mode 1)
    GM_CHAT_MSG_OPEN_LINE = 74,     // collapsed: open for one line (mode 2)
    GM_CHAT_MSG_WHISPER = 75,       // wparam const char16_t* name or null
};

// Notifications the window listens to.
enum : uint32_t {
    GM_CHAT_NOTIFY_NAMES = 0x1000007D,        // wparam the chat edit module's name candidates
    GM_CHAT_NOTIFY_GUILD = 0x100000C8,        // the own guild is known
    GM_CHAT_NOTIFY_NO_GUILD = 0x100000C9,
    GM_CHAT_NOTIFY_PREF_FLAG = 0x1000013E,    // wparam const uint32_t[2] {flag index, value}
    GM_CHAT_NOTIFY_INSERT = 0x10000188,       // wparam const char16_t* text for the message line
    GM_CHAT_BROADCAST_REPORT = 0x1000006D,    // "report": {0, name}
    GM_CHAT_BROADCAST_EXAMINE = 0x10000190,
    GM_CHAT_BROADCAST_TOGGLE_EXAMINE = 0x10000191,
    GM_CHAT_BROADCAST_HELP = 0x10000195,
};

// The record of the chat window, owned by its frame (message 9 to 11).
struct GmChat {
    FrameId  frame = 0;
    uint32_t sentOnce = 0;      // the first line sent stores the page in "ChatTab"
    int32_t  mode = GM_CHAT_MODE_NONE;
    int32_t  page = int32_t(GM_CHAT_PAGE_NONE);
    uint32_t modeHandler = 0;   // the handler slot carrying the mode behaviour
    uint32_t lineProblems = 0;  // of the last character check (GM_CHAT_PROBLEM_*); Enter does not send while set
    uint32_t inGuild = 1;
};
enum : uint32_t { GM_CHAT_PROBLEM_LENGTH = 0x1, GM_CHAT_PROBLEM_INVALID = 0x2, GM_CHAT_PROBLEM_SCRIPT = 0x8 };

// Preference values of the window.
enum : uint32_t { GM_CHAT_PREF_STATE = 1, GM_CHAT_PREF_TAB = 2 };
// Preference flag of the town hint ("press Enter to chat").
constexpr uint32_t GM_CHAT_PREF_HINT = 47;

// Line lengths in UTF-16 units: a composed line holds at most 122; an
// insertion (a template link) may make the message line at most 120 long.
constexpr uint32_t GM_CHAT_LINE_MAX = 122;
constexpr uint32_t GM_CHAT_INSERT_MAX = 120;
constexpr uint32_t GM_CHAT_NAME_MAX = 20;

// Texts of the window.
enum : uint32_t {
    GM_CHAT_TEXT_TITLE = 845,
    GM_CHAT_TEXT_SCRIPT = 714,        // a character outside the district's character set
    GM_CHAT_TEXT_INVALID = 715,       // a character that is not valid text
    GM_CHAT_TEXT_HINT = 728,          // the town hint
    GM_CHAT_TEXT_WHISPER_HINT = 729,
    GM_CHAT_TEXT_NAME_EMPTY = 730,
    GM_CHAT_TEXT_TOO_LONG = 63457,    // an insertion that does not fit
};

// The frame procedure of the chat window (the game view's child 12).
uint32_t GmChatFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The filter button panel (child 3): one check button per channel, checked
// while the channel is shown.
uint32_t GmChatFiltersProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A line's warning tip: the markup text control in tooltip chrome, at most
// 400 units wide.
uint32_t GmChatTipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The handler on both lines (keys to the window, tip placement, colour).
uint32_t GmChatLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The mode button and the tab control with its tab buttons.
uint32_t GmChatBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmChatTabsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmChatTabButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The one chat window's record; null while there is none.
const GmChat* GmChatGet();

// Operations of the window; each does nothing while there is no window.
// Mode 0..2 and page 0..5 (in modes 1 and 2) are caller errors otherwise.
void GmChatSetMode(int32_t mode, int32_t page);
void GmChatSelectPage(uint32_t page);
void GmChatOpenWhisper(const char16_t* name);
// Appends a text to the message line (opening a collapsed window). A text
// that would make the line longer than it may be (120 units, or less on the
// whisper page) is refused whole with text 63457 on channel 7, so that no
// part of it, and no half of a surrogate pair, enters the line. True when
// appended.
bool GmChatInsertText(const char16_t* text);

// The line sent for a typed text: the text itself when it starts with a
// prefix character or '/', else the page's prefix, then on the whisper page
// the name and ',', then the text. At most `capacity` units with the
// terminator (cut on a character boundary); returns the length.
uint32_t GmChatComposeLine(uint32_t page, const char16_t* text, const char16_t* name, char16_t* out,
                           uint32_t capacity);
