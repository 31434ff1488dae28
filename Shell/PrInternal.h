// Inside the preferences store: the definition tables, the stored state and
// the store operations that the blob and profile readers use without
// marking anything dirty.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Shell/Pr.h"

// ---------------------------------------------------------------- definitions

struct PrValueCodePair {
    uint32_t value;
    uint32_t code;
};

using PrLimitProc = uint32_t (*)(uint32_t row, uint32_t value);
// A value list: *pairs and *count receive the {value, stored code} pairs.
using PrValueListProc = void (*)(uint32_t row, const PrValueCodePair** pairs, uint32_t* count);

struct PrChoiceDef {
    const char16_t* name;
    uint32_t        count;
    const int32_t*  values;
    uint32_t        id;
    uint32_t        group;
};

struct PrFlagDef {
    const char16_t* name;  // null for flags the servers keep
    uint32_t        id;    // bit number in a blob
    uint32_t        group;
};

enum : uint32_t { PR_STRING_CASE_SENSITIVE = 0x1 };

struct PrStringDef {
    const char16_t* name;
    uint32_t        flags;
    void (*filter)(char16_t* text);  // none in the table
    uint32_t        id;
    uint32_t        group;
};

enum : uint32_t { PR_VALUE_CHECKED = 0x1 };

struct PrValueDef {
    const char16_t* name;
    uint32_t        flags;
    uint32_t        id;
    uint32_t        group;
    PrLimitProc     limit;
    PrValueListProc list;
    uint32_t        minimum;  // for PrClampRange
    uint32_t        maximum;
};

enum : uint32_t { PR_WINDOW_DEF_OPEN = 0x1 };

struct PrWindowDef {
    uint32_t id;
    uint32_t group;
    uint32_t flags;
};

extern const PrChoiceDef kPrChoiceDefs[PR_CHOICE_COUNT];
extern const PrFlagDef kPrFlagDefs[PR_FLAG_COUNT];
extern const PrStringDef kPrStringDefs[PR_STRING_COUNT];
extern const PrValueDef kPrValueDefs[PR_VALUE_COUNT];
extern const PrWindowDef kPrWindowDefs[PR_WINDOW_COUNT];

// Limit callbacks.
uint32_t PrClampRange(uint32_t row, uint32_t value);
uint32_t PrClampLanguage(uint32_t row, uint32_t value);
uint32_t PrClampAudioLanguage(uint32_t row, uint32_t value);
void     PrValueList(uint32_t row, const PrValueCodePair** pairs, uint32_t* count);

// The quality suggestions for a device's capability bits, video memory in
// bytes and its two levels.
void PrGraphicsDefaultsFor(uint32_t caps, uint32_t memory, uint32_t a, uint32_t b, uint32_t out[6]);

// Row lookups by id; -1 when no such row.
int32_t PrFindFlagById(uint32_t id);
int32_t PrFindValueById(uint32_t id);
int32_t PrFindWindowById(uint32_t id);

// ---------------------------------------------------------------- state

struct PrGroupSave {
    uint32_t dirty;
    uint32_t firstChange;  // context time of the first unsaved change
    uint32_t remaining;    // ms; 0xFFFFFFFF when no save is pending
    uint32_t lastSave;
};

struct PrStore {
    uint32_t       loaded;
    uint32_t       flags[PR_FLAG_COUNT];
    uint32_t       values[PR_VALUE_COUNT];
    uint32_t       choices[PR_CHOICE_COUNT];  // positions in the value lists
    char16_t       strings[PR_STRING_COUNT][PR_STRING_UNITS];
    PrWindowRecord windows[PR_WINDOW_COUNT];
    uint32_t       keys[PR_KEY_COUNT];
    Array<PrValueCodePair> codeMap{32};  // {value id, stored code}, sorted by id
    PrGroupSave    save[PR_GROUP_COUNT];
};

extern PrStore g_pr;

// ---------------------------------------------------------------- store operations
// These change the stored state and broadcast as the setters do, but mark
// nothing dirty.

// Returns 1 when the flag word changed between zero and non-zero.
uint32_t PrStoreFlag(uint32_t index, uint32_t value);
// Limits and stores; returns the stored value.
uint32_t PrStoreValue(uint32_t index, uint32_t value);
// A value as its stored code (blobs and the profile).
void     PrStoreValueCode(uint32_t index, uint32_t code);
uint32_t PrGetValueCode(uint32_t index);
uint32_t PrValueToCode(uint32_t index, uint32_t value);
uint32_t PrCodeToValue(uint32_t index, uint32_t code);
// Stores a position; one at or beyond the list's count stores position 0.
// Returns 1 when it changed.
uint32_t PrStoreChoicePosition(uint32_t index, uint32_t position);
// Returns 1 when the text changed.
uint32_t PrStoreString(uint32_t index, const char16_t* text);
// Returns 1 when the record changed.
uint32_t PrStoreWindow(uint32_t index, const PrWindowRecord* record);
void     PrDefaultWindow(uint32_t index, PrWindowRecord* record);
// Replaces the key table and hands it to the frame system.
void     PrApplyKeyBindings(const uint32_t* table);

// The defaults of the load, in the order the load applies them.
void PrResetSaveState();
void PrApplyWindowDefaults();
void PrApplyAccountDefaults();
void PrApplyCharacterDefaults();
void PrApplyLocalDefaults();

// Marks a group for its delayed save: delay index 0 (3 s) or 1 (30 s).
void PrMarkDirty(uint32_t group, uint32_t delayIndex);
// A group was written: its timer is cancelled and nothing is pending.
void PrSaveDone(uint32_t group);
// Whether the current event context replays an event record.
uint32_t PrIsReplaying();

// Serialises a group (0 or 1) into `out`.
void PrEncodeBlob(uint32_t kind, Array<uint8_t>* out);
// Applies a blob of a kind; the entry points above add their own steps.
void PrApplyBlob(uint32_t kind, uint32_t size, const uint8_t* bytes);

// Where value lists come from: the game windows' provider, unless a test
// installs its own. Null restores the provider.
void PrSetValueListSource(void (*source)(uint32_t row, const PrValueCodePair** pairs, uint32_t* count));

// Forgets everything, as before the first load (tests only).
void PrResetForTest();
