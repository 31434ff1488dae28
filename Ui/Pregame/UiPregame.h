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

// More commands.
enum : uint32_t {
    UI_PREGAME_MSG_CREATION_HEIGHT = 72,   // wparam: float* out
    UI_PREGAME_MSG_CREATION_SCREEN_Y = 73, // wparam: float out[2]
    UI_PREGAME_MSG_SET_APPEARANCE = 74,    // wparam: appearance word
    UI_PREGAME_MSG_SET_EQUIPMENT = 75,     // wparam: item, lparam: equipment slot
    UI_PREGAME_MSG_SHOW_CREATION = 76,     // wparam: flag
    UI_PREGAME_MSG_GET_CREATION_SLOT = 77, // wparam: int32_t* out
    UI_PREGAME_MSG_CAMERA_MODE = 81,       // wparam: mode
};

// Character select's notification 7: a character's summary and its preview
// model (may be null: an empty slot).
class CUiChModel;
struct UiPregameSlotRecord {
    const char16_t* name;
    uint32_t        summarySize;
    const uint8_t*  summary;
    CUiChModel*     model;
};
// Character select's notification 13: the renamed character.
struct UiPregameRename {
    char16_t oldName[20], newName[20];
};

// Link keys of the scene model and of a character.
enum : uint32_t { UI_PREGAME_LINK_ANCHOR = 36543, UI_PREGAME_LINK_CHARACTER = 39456 };

uint32_t UiPregameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The panel background the account, character creation and store screens
// push on their panels: the border image drawn in thirds over the content,
// inner margins left 8, top 14, right 16, bottom 10.
uint32_t UiPregamePanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Stores the mode and re-frames the camera with the composite step.
void     UiPregameSetCameraMode(uint32_t mode);
// Selects the slot (-1: none); with `notify` character select hears it.
void     UiPregameSelectSlot(int32_t slot, uint32_t notify);

// State for tests: the camera, the slots and the selection.
struct UiPregameCamera;
const UiPregameCamera* UiPregameGetCamera();
uint32_t               UiPregameSlotCount();
const char16_t*        UiPregameSlotName(uint32_t slot);
int32_t                UiPregameGetSelectedSlot();
int32_t                UiPregameGetCreationSlot();
float                  UiPregameGetWindClock();
// The scene: its models, lights and zone (null without the frame).
struct UiPregameScene;
const UiPregameScene*  UiPregameGetScene();
