// The program-wide registry of guild tabard keys: equal keys share one id,
// one reference count and one built material, so many rows showing the same
// guild blit its emblem once.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

// Key word 1 flags.
constexpr uint32_t UI_TABARD_KEY_DEFAULT = 1;  // no design: the default tabard
constexpr uint32_t UI_TABARD_KEY_STYLE_2000 = 2, UI_TABARD_KEY_STYLE_4000 = 4;

// Word 0 the colour scheme, word 1 the flags, words 2..8 the guild client's
// design record (all zero for the default tabard).
struct UiTabardKey {
    uint32_t words[9];
};

// The id of the key (a new entry, and id, when no equal key is held); its
// count rises by one.
uint32_t UiTabardAcquire(const UiTabardKey& key);
// Count - 1; at 0 the id is freed (the next new key reuses the most recently
// freed id first) and its material closed. A count already 0 is fatal.
void UiTabardRelease(uint32_t id);
// The key of a held id (0, out of range or free is fatal).
const UiTabardKey& UiTabardGetKey(uint32_t id);
// A new reference to the cached material, or null before one is set.
HandleRecord* UiTabardGetMaterial(uint32_t id);
// Keeps a new reference to the material (not null), closing the old one.
void UiTabardSetMaterial(uint32_t id, HandleRecord* material);

// Inspection for tests: the reference count of an id (0 when free), the
// bucket count of the hash table and the live entries.
uint32_t UiTabardCount(uint32_t id);
uint32_t UiTabardBucketCount();
uint32_t UiTabardLiveCount();
// The free-id stack (the next reused id last) and the id table's size
// (with the reserved slot 0).
void UiTabardIdState(std::vector<uint32_t>* freeIds, uint32_t* tableSize);

// ---------------------------------------------------------------- the tabard frame
// A frame that shows a tabard (UiTabardProc). With style
// UI_TABARD_STYLE_OWN_GUILD it shows the player's own guild's tabard and
// follows its changes; otherwise the creation parameter (a request or null)
// and message UI_TABARD_SET say what it shows. Styles 0x2000 and 0x4000 of
// the frame become key flags 2 and 4. The picture keeps a width to height
// ratio of 1 : 2, as large as fits and centred. Transparent to the mouse;
// it holds one id of the registry and releases it once when destroyed.
struct UiTabardRequest {
    uint32_t    colourScheme;
    const void* design;  // the guild client's 28-byte design, or null for the default tabard
};
enum : uint32_t {
    UI_TABARD_STYLE_OWN_GUILD = 0x1000,
    UI_TABARD_STYLE_2000 = 0x2000,
    UI_TABARD_STYLE_4000 = 0x4000,
    UI_TABARD_SET = FRAME_MSG_FIRST_USER,           // 70: const UiTabardRequest*
    UI_TABARD_MSG_OWN_GUILD_CHANGED = 0x100000DD,  // broadcast
    UI_TABARD_LAYER = 5,
    UI_ART_TABARD_OVERLAY = 107270,
};
constexpr uint32_t UI_TABARD_DESIGN_SIZE = 28;

uint32_t UiTabardProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The registry id a tabard frame holds (0 for none).
uint32_t UiTabardFrameId(FrameId frame);
// Where a frame of the size shows the picture (1 : 2, centred), and the
// preferred size for an available size.
FrameRect UiTabardPictureRect(float width, float height);
FrameSize UiTabardPreferredSize(float width, float height);
