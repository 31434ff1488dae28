// The material stack index: the player's crafting material stacks (items
// of info type 11) by material type 0..40, each type's stacks kept in order
// of quantity, smallest first, so that the crafter prices a craft from the
// held total at once and pays with the fewest, smallest stacks first. One
// index at most, made and dropped with the crafter window. UI thread only.
#pragma once
#include <cstdint>

enum : uint32_t {
    VN_MATERIAL_TYPE_COUNT = 41,
    VN_ITEM_INFO_MATERIAL = 11,   // info type byte of a material stack
    VN_ITEM_INFO_HIDDEN = 6,      // never listed by the vendor windows
    VN_ELEMENT_LIST_LIMIT = 54,   // items of the inventory the index reads
};

// Fills a new index from the player's inventory; one must not exist.
void     VnElementCacheCreate();
// Drops the index (nothing when there is none).
void     VnElementCacheDestroy();
bool     VnElementCacheExists();
// The held quantity of a material type; 0 for a type above 40.
uint32_t VnElementCacheGetTotal(uint32_t materialType);
// Adds a material stack: 1 when added, 0 for an item that is no material
// (or whose material type lies above 40).
int      VnElementCacheAddItem(uint32_t item);
// A stack whose quantity changed moves to its place: 1 when it did.
int      VnElementCacheUpdateItem(uint32_t item);
// 1 when the stack was in the index and is gone from it.
int      VnElementCacheRemoveItem(uint32_t item);
// Walks a type's stacks smallest first: cursor 0 starts; each call returns
// a stack's item id and moves the cursor on, to -1 after the last; with
// cursor -1 (or an empty type) it returns 0.
uint32_t VnElementCacheNextItem(uint32_t materialType, int32_t* cursor);
