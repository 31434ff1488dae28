// The root frame "Root": the top of the UI's frame tree for the life of the
// UI. It owns the window chrome buttons and the "Game" frame, the shared
// cursors and message-box icons, the per-frame service updates while no
// game view runs, the web-link warning, the exit confirmation, the
// interface-hiding toggle and the screenshot key, the chat log while a
// character plays with the hourly play-time notice, the name-list rebuilds
// of the chat entry, the options window and the developer network graphs.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/UiServices.h"  // UI_MSG_OPEN_URL

// Notifications the root answers or sends.
enum : uint32_t {
    UI_MSG_AGENT_DATA_FIRST = 0x10000013,  // the game view has started
    UI_MSG_GAME_VIEW_STARTED = 0x1000006F,
    UI_MSG_EXIT_REQUEST = 0x1000009A,      // {world flag, second flag}
    UI_MSG_WORLD_STATE = 0x10000050,       // {world flag, second flag}: chat logging while either is set
    UI_MSG_CHAT_TEXT = 0x1000007E,         // wparam: ChatLineRecord*
    UI_MSG_CHAT_SENDER = 0x1000007F,       // wparam: ChatSenderRecord* (no guild tag)
    UI_MSG_CHAT_GUILD = 0x10000080,        // wparam: ChatSenderRecord*
    UI_MSG_CHAT_PLAYER = 0x10000081,       // wparam: ChatPlayerRecord*
    UI_MSG_RATING_START = 0x10000141,
    UI_MSG_RATING_STOP = 0x10000142,
    UI_MSG_URL_DECLINED = 0x1000017B,      // wparam: the address
    UI_MSG_URL_OPENED = 0x1000017C,        // wparam: the address
    UI_MSG_CONTENT_NOTICE = 0x1000017D,    // wparam: the value
    UI_MSG_CONTENT_NOTICE_QUERY = 0x1000017F,  // wparam: uint32_t* reply
    UI_MSG_CLOSE_DIALOGS = 0x1000010E,
    UI_MSG_EXIT_ACTION = 0x1000016B,
    UI_MSG_OPTIONS_ACTION = 0x1000016C,
};

// Child ids of the root.
enum : uint32_t {
    UI_ROOT_CHILD_OPTIONS = 0, UI_ROOT_CHILD_EXIT_BOX = 1, UI_ROOT_CHILD_GAME = 2, UI_ROOT_CHILD_BTN_EXIT = 3,
    UI_ROOT_CHILD_BTN_RESTORE = 4, UI_ROOT_CHILD_BTN_MIN = 5, UI_ROOT_CHILD_RATING = 6,
    UI_ROOT_CHILD_URL_WARNING = 8, UI_ROOT_CHILD_CONTENT_NOTICE = 9,
};

// Actions and keys the root binds.
enum : uint32_t {
    UI_ACTION_EXIT = 135, UI_ACTION_OPTIONS = 141, UI_ACTION_SCREENSHOT = 174, UI_ACTION_LANGUAGE_PREVIEW = 187,
    UI_ACTION_OPTIONS_ALT = 193, UI_KEY_H = 72, UI_KEY_F10 = 41,
};

// The longest web address the root hands to the browser, in bytes.
constexpr uint32_t UI_URL_MAX_BYTES = 2048;

uint32_t UiRootProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creates the root frame (parent 0, child id 0, name "Root"); a second one
// is a caller error.
FrameId  UiRootCreate();
// The root frame, 0 when none exists.
FrameId  UiRootGet();
// Whether the root runs the per-frame service updates (no game view runs).
bool     UiRootRunsFrameUpdates();
// The network graphs' samples taken so far (one a second once F10 made
// them, until the root goes).
uint32_t UiRootGraphTicks();

// The play-time check of the root's timer 1 (every 300 s while a character
// plays): at most once an hour the time played so far goes to chat channel
// 2, in the longer text past two hours. Restarts the timer.
void UiRootCheckPlayTime(FrameId root);

// The web-link request (0x1000017A): an address longer than
// UI_URL_MAX_BYTES is refused with a log line; otherwise it opens at once
// (0x1000017C follows when the browser started) or, while the warning
// preference of its kind is on, a warning box (child 8 of root) asks first.
void UiRootOpenUrl(FrameId root, const char* url);
// The warning box's notifications: closed, declined (0x1000017B), or open
// (clearing the warning preference when its check box is ticked).
void UiRootOnUrlWarning(const FrameNotifyRecord& notice);
