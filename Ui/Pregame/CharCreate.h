// The character creation screen: six steps (chapter, profession, sex,
// appearance, body, name), one state each, over the pre-game scene. The
// screen builds the creation context, keeps fifteen sub-frames from one
// table active in the states they belong to, and applies each state's form.
// Create sends the create request to the game server; when the server has
// created the character the screen asks the login layer to enter the game
// with it and hands the created record to its parent. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

class CrContext;
struct FrameAppMsgRecord;

// Children of the screen: the sub-frame table's rows, then the dialogs.
enum CharCreateChild : uint32_t {
    CHAR_CREATE_CHILD_APPEARANCE   = 0,
    CHAR_CREATE_CHILD_BODY_SCALE   = 1,
    CHAR_CREATE_CHILD_CAMERA_HELP  = 2,
    CHAR_CREATE_CHILD_CHAPTER      = 3,
    CHAR_CREATE_CHILD_DOLL         = 4,
    CHAR_CREATE_CHILD_ITEM_COLOR   = 5,
    CHAR_CREATE_CHILD_NAME         = 6,
    CHAR_CREATE_CHILD_PROFESSION   = 7,
    CHAR_CREATE_CHILD_SEX          = 8,
    CHAR_CREATE_CHILD_STATE        = 9,
    CHAR_CREATE_CHILD_STATE_CANCEL = 10,
    CHAR_CREATE_CHILD_STATE_CREATE = 11,
    CHAR_CREATE_CHILD_STATE_NEXT   = 12,
    CHAR_CREATE_CHILD_STATE_PREV   = 13,
    CHAR_CREATE_CHILD_STATE_TITLE  = 14,
    CHAR_CREATE_SUBFRAME_COUNT     = 15,
    CHAR_CREATE_CHILD_WAIT         = 16,  // the network wait while entering the game
    CHAR_CREATE_CHILD_CREATE_ERROR = 17,  // the server refused the character
    CHAR_CREATE_CHILD_PLAY_ERROR   = 18,  // entering the game failed
};

// Notifications to the parent.
enum : uint32_t {
    CHAR_CREATE_NOTIFY_LEAVE   = 6,  // give up: the parent logs out
    CHAR_CREATE_NOTIFY_CANCEL  = 7,  // the player cancelled creation
    CHAR_CREATE_NOTIFY_CREATED = 8,  // wparam: const CharCreateCreatedRecord*
};

// Messages and broadcasts the screen answers or follows.
enum : uint32_t {
    CHAR_CREATE_MSG_PROFESSION_SET   = 0x1000004E,  // character client: {agent, primary, secondary}
    CHAR_CREATE_MSG_ITEM_CHANGED_A   = 0x100000F4,  // item client: {item}
    CHAR_CREATE_MSG_ITEM_ADDED       = 0x100000F5,
    CHAR_CREATE_MSG_ITEM_REMOVED     = 0x100000F6,
    CHAR_CREATE_MSG_ITEM_CHANGED_B   = 0x100000F8,
    CHAR_CREATE_MSG_ENTERING         = 0x10000050,  // broadcast with {0, 0} as the game is entered
    // Broadcast queries, wparam a uint32_t* set to 1 when the flag is set.
    CHAR_CREATE_MSG_QUERY_FINISHED   = 0x10000166,  // the player left with Cancel
    CHAR_CREATE_MSG_QUERY_WAITING    = 0x10000167,  // entering the game
};

enum : uint32_t { CHAR_CREATE_FLAG_FINISHED = 0x1, CHAR_CREATE_FLAG_WAITING = 0x2 };

constexpr uint32_t CHAR_CREATE_SOUND = 175328;           // Create, Cancel, Back and Next
constexpr uint32_t CHAR_CREATE_HELP_PICTURE = 175120;    // the camera help picture
constexpr uint32_t CHAR_CREATE_SUMMARY_MAX = 64;
constexpr uint32_t CHAR_CREATE_NAME_UNITS = 20;

// The character the server created, as the mission client hands it over.
struct CharCreateCreatedRecord {
    uint8_t  id[16];
    char16_t name[CHAR_CREATE_NAME_UNITS];
    uint32_t mapId;
    uint32_t dataSize;  // at most 64
    uint8_t  data[CHAR_CREATE_SUMMARY_MAX];
};
static_assert(sizeof(CharCreateCreatedRecord) == 128);
constexpr uint32_t CHAR_CREATE_RECORD_HEAD = 64;  // the bytes before the summary data

// The creation parameter (the game UI root's): PvP or PvE, and the pre-game
// scene the preview doll drives.
struct CharCreateParam {
    uint32_t pvpOnly;
    FrameId  pregame;
};

// One row of the sub-frame table; the row is the child id. The step
// buttons and the title add `style` and take the `label` text through
// their own procedures at the style query (label 0: a step frame, created
// with the context).
struct CharCreateSubFrame {
    const char16_t* name;
    FrameProc       proc;
    uint8_t         states;  // bit s: active in state s
    int32_t         layer;   // 0: left alone
    bool            focus;   // focus chrome and the keyboard focus
    uint32_t        style;
    uint32_t        label;
};
extern const CharCreateSubFrame kCharCreateSubFrames[CHAR_CREATE_SUBFRAME_COUNT];

// Per state: the title text and the form.
struct CharCreateStateRow {
    uint32_t        title;
    const char16_t* form;
};
extern const CharCreateStateRow kCharCreateStates[6];

struct CharCreate;
// The creation parameter of a step button: its screen and its row.
struct CharCreateStepButton {
    const CharCreate* screen = nullptr;
    uint32_t          row = 0;
};

// The screen object the procedure keeps.
struct CharCreate {
    CrContext*              context = nullptr;
    FrameId                 frame = 0;
    uint32_t                flags = 0;
    bool                    shown = true;       // the sub-frames are not hidden for a request
    bool                    haveRecord = false; // `created` holds the server's record
    char16_t                name[CHAR_CREATE_NAME_UNITS + 1] = {};
    CharCreateCreatedRecord created{};
    CharCreateStepButton    buttons[4];  // StateCancel .. StatePrev
};

// Where the create request goes: MsCliSendCreateCharacter unless a test
// says otherwise (null restores it). Non-zero: sent.
using CharCreateSendFn = int (*)(const char16_t* name, uint32_t appearance, uint32_t second);
void CharCreateSetSender(CharCreateSendFn send);

uint32_t CharCreateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Step buttons (StateCancel, StateCreate, StateNext, StatePrev; created with
// a CharCreateStepButton): at the style query each adds its row's style bits
// (StateCreate also 0x2 while the character cannot be created) and goes on
// as the client button with its label and face bit 0x20000.
uint32_t CharCreateStepButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The step title: text 348 until a state sets its own, style 0x24000.
uint32_t CharCreateTitleProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CharCreateCameraHelpProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The frame tick: spaces out the context's profession and dye requests.
void CharCreateTick(CharCreate* screen);
// The login layer's answer to entering the game (only type 35 counts).
void CharCreateOnPlayResult(CharCreate* screen, const FrameAppMsgRecord* msg);
// The mission client's created record (`size` bytes at `data`).
void CharCreateOnCreated(CharCreate* screen, const void* data, uint32_t size);
// Reads a created record from the server into `out` (cleared first): false,
// with a log line, when it is too short for its head or for the summary
// bytes it says it holds, or says more than CHAR_CREATE_SUMMARY_MAX.
bool CharCreateReadCreated(const void* data, uint32_t size, CharCreateCreatedRecord* out);
