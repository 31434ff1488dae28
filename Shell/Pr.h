// The preferences store: every user setting of the client, in typed entries
// (flags, values, choices, strings, window records and the key bindings)
// defined by compiled-in tables. The account and character groups travel to
// the servers as preference blobs; the local group lives in the "Prefs"
// section of the profile kept as entry 3 of the data archive.
//
// Everything runs in the main event context; there is no lock. Getters and
// setters assert that the store is loaded and that the index is in range.
#pragma once
#include <cstdint>

constexpr uint32_t PR_FLAG_COUNT = 93;
constexpr uint32_t PR_VALUE_COUNT = 41;
constexpr uint32_t PR_CHOICE_COUNT = 8;
constexpr uint32_t PR_STRING_COUNT = 3;
constexpr uint32_t PR_WINDOW_COUNT = 102;
constexpr uint32_t PR_KEY_COUNT = 117;
constexpr uint32_t PR_STRING_UNITS = 256;  // terminator included

// Entry indices as callers name them: a window's index in the stored
// placement table, a flag's index in the flag table.
using PrWindowId = uint32_t;
using PrFlagId = uint32_t;

// Storage groups.
enum PrGroup : uint32_t {
    PR_GROUP_ACCOUNT = 0,    // kept by the login server
    PR_GROUP_CHARACTER = 1,  // kept with the character on the game server
    PR_GROUP_LOCAL = 2,      // kept in the local profile
    PR_GROUP_COUNT = 3,
};

// Indices of the entries the start-up and the text system read.
enum : uint32_t {
    PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT = 19,
    PR_FLAG_POST_PROCESS = 44,
    PR_FLAG_SOUND_EAX = 54,
    PR_FLAG_SOUND_GLOBAL_FOCUS = 55,
    PR_FLAG_SOUND_HARDWARE_3D = 56,
    PR_FLAG_SOUND_OPTIMIZE_STEREO = 78,
    PR_FLAG_NO_LOD = 84,
    PR_CHOICE_REFLECTIONS = 2,
    PR_CHOICE_SHADOW_QUALITY = 4,
    PR_CHOICE_TERRAIN_QUALITY = 5,
    PR_CHOICE_UI_SCALE = 6,
    PR_CHOICE_FPS_LIMIT = 7,
    PR_VALUE_LANGUAGE = 10,  // the text language: PrGetValue(PR_VALUE_LANGUAGE)
    PR_VALUE_LANGUAGE_AUDIO = 11,
    PR_VALUE_SOUND_QUALITY = 19,
    PR_VALUE_TERRITORY = 21,
    PR_VALUE_TEXTURE_LOD = 22,
    PR_VALUE_VOL_BACKGROUND = 24,
    PR_VALUE_VOL_DIALOG = 25,
    PR_VALUE_VOL_EFFECT = 26,
    PR_VALUE_VOL_MUSIC = 27,
    PR_VALUE_VOL_UI = 28,
    PR_VALUE_VOL_MASTER = 39,
    PR_STRING_EMAIL = 0,
    PR_STRING_SLOT_ORDER = 1,
    PR_STRING_CHARACTER = 2,
};

// Frame-system messages announcing a change; each payload is two 32-bit
// words {index, value} (for windows: {index, pointer to the stored record}).
enum : uint32_t {
    PR_MSG_CHOICE = 0x1000013D,
    PR_MSG_FLAG = 0x1000013E,
    PR_MSG_VALUE = 0x1000013F,
    PR_MSG_WINDOW = 0x10000140,
};

// Window record flag bits.
enum : uint32_t {
    PR_WINDOW_OPEN = 0x01,
    PR_WINDOW_PLACED = 0x02,  // set in every default record
    PR_WINDOW_ANCHOR_H_FIRST = 0x04,
    PR_WINDOW_ANCHOR_V_FIRST = 0x08,
    PR_WINDOW_ANCHOR_H_SECOND = 0x10,
    PR_WINDOW_ANCHOR_V_SECOND = 0x20,
};

// A stored window: flags and four numbers (A, B, C, D).
struct PrWindowRecord {
    uint32_t flags;
    float    number[4];
};
static_assert(sizeof(PrWindowRecord) == 20, "window records are 20 bytes");

// The payload of PR_MSG_WINDOW: the window index and its stored record.
struct PrWindowMessage {
    uint32_t              index;
    const PrWindowRecord* record;
};

// The frame system's placement record, as the window conversions fill it.
struct PrFramePlacement {
    uint32_t flags;
    float    number[4];
};

// Load and save (the client main).
void PrLoad();
void PrSaveNow();
void PrProfileLoad();
void PrProfileSave();
uint32_t PrIsLoaded();

// Flags.
uint32_t PrGetFlag(uint32_t index);
void     PrSetFlag(uint32_t index, uint32_t value);
// Values.
uint32_t PrGetValue(uint32_t index);
void     PrSetValue(uint32_t index, uint32_t value);
// Choices: the allowed value at the stored position.
int32_t  PrGetChoice(uint32_t index);
void     PrSetChoice(uint32_t index, int32_t value);
// Strings: the 256-unit buffer.
const char16_t* PrGetString(uint32_t index);
void            PrSetString(uint32_t index, const char16_t* text);
// Windows.
void     PrGetWindow(uint32_t index, PrWindowRecord* record);
void     PrSetWindow(uint32_t index, const PrWindowRecord* record);
uint32_t PrGetWindowVisible(uint32_t index);
void     PrSetWindowVisible(uint32_t index, uint32_t open);
uint32_t PrIsWindowDefault(uint32_t index);
void     PrResetWindow(uint32_t index);
uint32_t PrWindowRecordEqual(const PrWindowRecord* a, const PrWindowRecord* b);
void     PrWindowToPlacement(const PrWindowRecord* record, PrFramePlacement* placement);
void     PrWindowFromPlacement(uint32_t index, const PrFramePlacement* placement, PrWindowRecord* record);
// Key bindings: 117 key codes.
const uint32_t* PrGetKeyBindings();
void            PrSetKeyBindings(uint32_t count, const uint32_t* table);
// Chat filter mode 0-2 (3 when the account's territory forces it).
uint32_t PrGetChatFilterMode();
void     PrSetChatFilterMode(uint32_t mode);
// Quality suggestions {force filtering, post-processing, reflections,
// shadows, terrain, texture detail}, for the current device or without one.
void PrGetGraphicsDefaults(uint32_t fromDevice, uint32_t out[6]);
// Writes the pending account and character groups at once, then resets the
// windows and the account and character entries to their defaults.
void PrDiscardAndReset();

// Preference blobs from the servers.
void PrApplyAccountBlob(uint32_t size, const uint8_t* bytes);
void PrApplyCharacterBlob(uint32_t size, const uint8_t* bytes);
// Serialises a group (0 account, 1 character) and hands it to the server.
void PrWriteBlob(uint32_t kind);
