// The character selector's choice of the picture a character stands in
// front of on its card (the picture of the region of the map where the
// character is), and the selector frame that puts one card per character
// slot on a carousel.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct GcCharacterSummary;

enum : uint32_t {
    UI_CH_REGION_DEFAULT = 7,    // where a character of unknown place stands
    UI_CH_REGION_LAST    = 26,
    UI_CH_SLOT_PICTURE   = 164398,  // archive image of a free slot
};

// The archive image of a region; a region above 26 counts as 7.
uint32_t UiChRegionPicture(uint32_t region);

// The region a character's card shows: the region of the map in its
// summary when the appearance data decode and name a map of the mission
// table (876 and below), else 7; a region above 26 counts as 7.
uint32_t UiChSelectorRegion(const GcCharacterSummary& summary);

// ---------------------------------------------------------------- the selector frame
// Child "Selector" of the character select screen: one carousel card per
// character slot, told apart by the characters' names. Created with
// FrameCreate (procedure UiChSelectorProc); the carousel is its child 0.
class CUiChModel;

enum : uint32_t {
    UI_CH_SELECTOR_MSG_ADD = 70,       // wparam: const UiChSelectorAddRecord*
    UI_CH_SELECTOR_MSG_CLEAR = 71,     // every card goes
    UI_CH_SELECTOR_MSG_SELECT = 72,    // wparam: const char16_t* name or null; no notification
    UI_CH_SELECTOR_MSG_GET_INDEX = 73, // wparam: int32_t* (the carousel's selection, -1 for none)
    UI_CH_SELECTOR_MSG_REMOVE = 74,    // wparam: const char16_t* name
    UI_CH_SELECTOR_MSG_RENAME = 75,    // wparam: const UiChSelectorRenameRecord*
    UI_CH_SELECTOR_MSG_PREVIEWS = 76,  // answers UiChSelectorPreviewsAvailable
    UI_CH_SELECTOR_NOTIFY_SELECT = 7,  // wparam: const UiChSelectorNotifyRecord*
};

// A character (both set) or a free slot (both null). The selector copies
// the summary and holds its own reference on the model.
struct UiChSelectorAddRecord {
    const GcCharacterSummary* summary;
    CUiChModel*               model;
};
struct UiChSelectorRenameRecord {
    char16_t oldName[20];
    char16_t newName[20];
};
struct UiChSelectorNotifyRecord {
    const char16_t* name;  // null for a free slot
    uint32_t        doubleClick;
    uint32_t        index;
};

uint32_t UiChSelectorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Whether the selector draws live previews (the device renders into
// textures and its eight targets could be made).
uint32_t UiChSelectorPreviewsAvailable(FrameId selector);

// The backdrop band along the selector's foot: eight vertices {x, y, u, v}
// of three quads 256 units high across width `w`, the picture's ends kept
// at their size (502 units, or half the width when narrower) and its
// middle column stretched, the right end mirroring the left.
struct UiChBackdropVertex {
    float x, y, u, v;
};
void UiChSelectorBackdrop(float width, float height, UiChBackdropVertex out[8]);
extern const uint16_t UiChSelectorBackdropIndices[18];
