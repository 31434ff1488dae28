// The character select screen's list of character slots: how the account's
// characters and free slots are ordered on the carousel by the three sort
// modes, and the saved slot order (the account's SlotOrder string) that
// sort mode 0 keeps. The saved string comes from outside (the server keeps
// it with the account, a local file caches it), so any string is taken:
// entries it does not place well take the lowest free slot.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Client/Net/GcAppMsg.h"

// One list entry: the slot it takes (-1 until placed) and the character's
// summary, all zero for a free slot.
struct UiCharSlot {
    int32_t            slotOrder;
    GcCharacterSummary summary;
};

// CharSortOrder values.
enum : uint32_t {
    UI_CHAR_SORT_SAVED = 0,  // the saved slot order
    UI_CHAR_SORT_NAME  = 1,  // by name
    UI_CHAR_SORT_PVP   = 2,  // PvP characters first, each group by name
};

// Names compare by code units, at most 20 of them.
int UiCharSlotCompareName(const char16_t* a, const char16_t* b);

// The saved bytes of a SlotOrder string: two to a unit, low byte first,
// ending at the first zero byte.
std::vector<uint8_t> UiCharSlotOrderBytes(const char16_t* stored);

// The SlotOrder string for the first `characters` entries of `list` (in
// their order): each one's slot + 1 as one byte, zero-ended, packed two to
// a unit. The bytes of `packed` are n + (n & 1 | 2) long, everything past
// the n values zero. An entry whose slot does not fit in a byte (slot 255
// and beyond) ends the string there, so it is placed afresh next time.
std::u16string UiCharSlotOrderPack(const UiCharSlot* list, uint32_t characters, std::vector<uint8_t>* packed = nullptr);

// Places every entry of `list` (the first `characters` are characters in
// name order): entry k < min(characters, saved length) takes slot
// saved[k] - 1 when that is inside the list and not taken yet; every entry
// left takes the lowest free slot, in list order. Returns 1 when the saved
// bytes placed exactly the characters there are (one byte each, all taken).
int UiCharSlotOrderApply(UiCharSlot* list, uint32_t length, uint32_t characters, const uint8_t* saved,
                         uint32_t savedLength);

// Orders `list` (its first `characters` entries characters, the rest free
// slots) for sort mode `mode`: sorts the characters by name, then applies
// the mode; an unknown mode is mode 0. For mode 0 `*save` (may be null)
// is set when the saved order did not fit and must be written back, which
// `*savedOut` then holds; the list ends sorted by slot.
void UiCharSlotOrderList(UiCharSlot* list, uint32_t length, uint32_t characters, uint32_t mode, const char16_t* saved,
                         int* save, std::u16string* savedOut);

// The SlotOrder string after character `deleted` went from the cards of
// `list` (in card order, `length` entries): every other character keeps
// the card it is on, listed in name order. A name on no card changes
// nothing but is still written.
std::u16string UiCharSlotOrderAfterDelete(const UiCharSlot* list, uint32_t length, const char16_t* deleted);

// Whether a summary's appearance data decode, and its PvP flag.
int UiCharSlotDecodes(const GcCharacterSummary& s, uint32_t* pvp);
