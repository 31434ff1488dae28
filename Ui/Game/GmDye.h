// The dye window (registry row 11, "Dye"): up to four dyes for one item,
// a character doll wearing the item in the colour the dyes would give, a
// warning line, and Apply, which sends one dye request to the item client.
// A dye dropped on an item opens it with {dye, target}.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct GmDyeRecord {
    uint32_t dye, target;
};

enum : uint32_t {
    GM_DYE_CHILD_APPLY = 0,
    GM_DYE_CHILD_CANCEL = 1,
    GM_DYE_CHILD_SLOT1 = 2,  // to 5
    GM_DYE_CHILD_PREVIEW = 6,
    GM_DYE_CHILD_CONFIRM = 7,
    GM_DYE_CHILD_WARNING = 8,
    GM_DYE_SLOTS = 4,
    // A dye slot's and the preview's messages.
    GM_DYE_SLOT_MSG_EMPTY = 77,        // empty the slot without notifying
    GM_DYE_SLOT_MSG_SET = 78,          // wparam: the dye; notifies 6
    GM_DYE_SLOT_MSG_GET = 79,          // lparam: uint32_t* the dye held
    GM_DYE_PREVIEW_MSG_COLOUR = 84,    // wparam: the colour word
    GM_DYE_PREVIEW_MSG_TARGET = 85,    // lparam: uint32_t* the target
    GM_DYE_MSG_STATE = 86,             // lparam: GmDyeState*
    GM_DYE_ITEM_TYPE = 10,
    GM_DYE_SOUND_APPLY = 91632,
};

constexpr uint32_t GM_DYE_TEXT_APPLY = 56283, GM_DYE_TEXT_CANCEL = 24, GM_DYE_TEXT_NO_TARGET = 56451,
                   GM_DYE_TEXT_NO_COLOUR = 56450, GM_DYE_TEXT_MIXED_KINDS = 56400, GM_DYE_TEXT_ONE_COLOUR = 56453,
                   GM_DYE_TEXT_SAME_COLOURS = 56452, GM_DYE_TEXT_NONE = 1, GM_DYE_TEXT_COLOUR_GAP = 9;
constexpr uint32_t GM_DYE_WARNING_COLOUR = 0xFFFC423B;
constexpr uint32_t GM_DYE_SECOND_SCHEME = 0x20000000;  // the item's own colours count as a mix

struct GmDyeState {
    uint32_t word, warning, slots[GM_DYE_SLOTS], target;
};

// The colour word of dye colour words in slot order: each nibble (lowest
// first) shifted in at the bottom, the low 16 bits kept.
uint32_t GmDyeColourWord(const uint32_t (&dyeColours)[GM_DYE_SLOTS]);
// Whether two colour words hold the same colours, counted with their
// repeats.
bool GmDyeSameColours(uint32_t a, uint32_t b);
// The warning text of a choice (GM_DYE_TEXT_NONE when Apply is allowed).
uint32_t GmDyeWarning(bool target, uint32_t targetFlags, uint32_t targetColours,
                      const uint32_t (&dyeColours)[GM_DYE_SLOTS]);
// The doll's glow of a colour word: the colours' RGB mixed, alpha 255;
// 0xFF808080 for none.
uint32_t GmDyeMixedColour(uint32_t word);
// Whether the item may be dyed by the player.
bool GmDyeCanDyeItem(uint32_t item);
// The camera preset the preview frames an equipment slot with.
uint32_t GmDyePresetForSlot(uint32_t slot);

uint32_t GmDyeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDyeSlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDyePreviewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
