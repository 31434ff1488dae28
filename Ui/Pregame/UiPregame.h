// The pre-game frame, child 5 of the Game frame: it hosts the login frame,
// character select, the PvP/PvE choice and the download status display as
// its children, passes their results up to the Game frame as notifications
// and answers the screen query for the pre-game screens. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Children of the pre-game frame.
enum UiPregameChild : uint32_t {
    UI_PREGAME_CHILD_LOGIN = 0,
    UI_PREGAME_CHILD_SELECT = 1,
    UI_PREGAME_CHILD_PVP_CHOICE = 2,
    UI_PREGAME_CHILD_DOWNLOAD_STATUS = 3,
};

// Commands of the Game frame and the screens.
enum : uint32_t {
    UI_PREGAME_MSG_BACK_FROM_CREATION = 70,
    UI_PREGAME_MSG_START_CREATION = 71,
    UI_PREGAME_MSG_QUERY_SCREEN = 78,     // wparam: uint32_t* answer
    UI_PREGAME_MSG_AUTO_LOGIN = 79,       // wparam: const UiPregameAutoLogin*
    UI_PREGAME_MSG_ACCOUNT_DATA = 80,     // wparam: the account record
    UI_PREGAME_MSG_REFRESH_SELECT = 82,
    UI_PREGAME_MSG_ENABLE_SCREEN = 83,    // wparam: flag
};

// Notifications to the Game frame.
enum : uint32_t {
    UI_PREGAME_NOTIFY_CREATE_ACCOUNT = 6,        // {data}
    UI_PREGAME_NOTIFY_MANAGE_ACCOUNT = 7,
    UI_PREGAME_NOTIFY_CREATE_ACCOUNT_PLAIN = 8,
    UI_PREGAME_NOTIFY_MANAGE_LOGIN = 9,
    UI_PREGAME_NOTIFY_STORE = 10,                // {value}
    UI_PREGAME_NOTIFY_ACCOUNT_DATA = 11,         // {account record}
    UI_PREGAME_NOTIFY_PLAY = 12,                 // {play record}
    UI_PREGAME_NOTIFY_EMAIL = 13,                // {e-mail}
    UI_PREGAME_NOTIFY_ENTER = 14,                // {PvP/PvE card}
};

// Message 79's record: the start-up block's sign-in, for one automatic
// login.
struct UiPregameAutoLogin {
    const char16_t* email;
    const char16_t* password;
    const char16_t* character;
};

// Screen query answers of the pre-game screens.
enum : uint32_t {
    UI_PREGAME_SCREEN_LOGIN = 1,
    UI_PREGAME_SCREEN_SELECT = 2,
    UI_PREGAME_SCREEN_PVP_CHOICE = 3,
    UI_PREGAME_SCREEN_GONE = 5,
};

uint32_t UiPregameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
