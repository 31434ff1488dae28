// What every character preview shares: equipping one slot of a composite
// player (with the hiding rules and an idle animation that suits the
// weapons), and the two preview lights in their own light zone.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct HandleRecord;
struct HModelRec;

enum : uint32_t {
    UI_CHAR_MODEL_SLOTS       = 9,
    UI_CHAR_MODEL_HIDE_SLOT4  = 0x1,
    UI_CHAR_MODEL_LOOP_IDLE   = 0x2,
    UI_CHAR_MODEL_HIDE_SLOT7  = 0x4,
    UI_CHAR_MODEL_HIDE_SLOT8  = 0x8,
    UI_CHAR_MODEL_TWO_HANDED  = 0x200000,  // item public data flag
    UI_CHAR_MODEL_NO_ITEM_KIND = 46,
};

// Puts the item of `slot` (0..8) of `items` into the composite, with
// dyes[slot] (0 when `dyes` is null); an item the item client does not know
// leaves the slot empty. Setting a weapon slot (0 main hand, 1 off hand)
// plays the idle animation of the weapons on `model`; a two-handed main-hand
// item empties the off hand.
void UiCharModelSetSlot(HandleRecord* composite, HModelRec* model, const uint32_t items[UI_CHAR_MODEL_SLOTS],
                        const uint32_t* dyes, uint32_t slot, uint32_t flags);

// Plays the first idle sequence of the item's weapon kind that the model
// carries (sequence 0 when it carries none), looping when `loop` is set.
void UiCharModelPlayIdle(HModelRec* model, uint32_t item, uint32_t loop);

// The idle row (0..11) of an item kind, and the sequence id of place 0..11
// of a row.
uint32_t UiCharModelIdleRow(uint32_t kind);
uint32_t UiCharModelIdleSequenceId(uint32_t row, uint32_t place);

// Holds on the preview lights: the first creates the zone and its two
// lights, the last release closes them. Releasing without a hold asserts.
void UiCharModelAcquireLights();
void UiCharModelReleaseLights();
// Binds the models to the preview light zone (lights held, a list given).
void UiCharModelApplyLights(const Array<HandleRecord*>* models);
// The zone while held, else null.
HandleRecord* UiCharModelGetLightZone();
