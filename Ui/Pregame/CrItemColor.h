// The equipment colour step (child 5 of the creation screen in the body
// state): one picker for each visible piece of the starting outfit (head,
// torso, legs, hands, feet) that shows the piece the server gave the
// character and offers the creation dyes; the head's picker also switches
// the helm on the preview. A chosen dye goes to the creation context,
// which asks the server to dye the piece.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

class CrContext;

// Children of a picker.
enum : uint32_t { CR_PICK_SHOW_HEAD = 0, CR_PICK_ITEM_ICON = 1, CR_PICK_COLORS = 2 };
// Picker messages: the dye to select, the item to show, refresh the image.
enum : uint32_t { CR_ITEM_PICK_MSG_DYE = 70, CR_ITEM_PICK_MSG_ITEM = 71, CR_ITEM_PICK_MSG_REFRESH = 72 };
// Picker notifications to the group: the helm display switched (wparam 1
// or 0); a dye was chosen (wparam the slot, lparam the dye choice index).
enum : uint32_t { CR_ITEM_NOTIFY_HELM = 6, CR_ITEM_NOTIFY_DYE = 7 };
constexpr uint32_t CR_ITEM_PICKERS     = 5;
constexpr uint32_t CR_BODY_STATE       = 4;
constexpr uint32_t CR_WORLD_ENDED      = 0x1000010D;
constexpr float    CR_EMPHASIS_SECONDS = 0.25f, CR_DIM_ALPHA = 0.1f;

// The creation dyes in choice order, and their number.
const uint32_t* CrItemColorDyes(uint32_t* count);
// The dye choice index of a dye (-1 when it is none of them).
int32_t CrItemColorDyeIndex(uint32_t dye);
// The picker that carries the emphasis for a profession.
uint32_t CrItemColorEmphasisSlot(uint32_t profession);

uint32_t CrItemColorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CrItemColorPickProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
FrameId  CrItemColorCreate(FrameId parent, uint32_t childId, CrContext* context);
