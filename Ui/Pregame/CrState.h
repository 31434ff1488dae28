// The creation step bar ("State" of the creation screen): the six creation
// steps in a centred row, the current one as a ribbon with its label, the
// others as icons, those already passed with a check over the icon. A click
// on a step jumps to it. As the step changes the bar moves the pre-game
// scene's camera: the appearance steps look at the figure, the steps before
// them at the whole scene until the player has reached an appearance step,
// after which they stay on the figure. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t CR_STATE_STEPS = 6;

// The step's command: wparam the context's state (CR_STATE_NONE before it
// has one).
constexpr uint32_t CR_STEP_MSG_STATE = 70;

// Children of a step: its label.
constexpr uint32_t CR_STEP_CHILD_LABEL = 1;

// Archive files: the step icons (cell 2 the icon, cell 1 the check), the
// ribbon and the jump's sound.
enum : uint32_t {
    CR_STATE_ICONS  = 144533,
    CR_STATE_RIBBON = 164424,
    CR_STATE_SOUND  = 175328,
};
enum : uint32_t { CR_STEP_CELL_CHECK = 1, CR_STEP_CELL_ICON = 2 };

// Scene camera positions the bar asks for.
enum : uint32_t { CR_CAMERA_SCENE = 0, CR_CAMERA_BODY = 1, CR_CAMERA_FACE = 2, CR_CAMERA_FIGURE = 3 };

// A step's creation parameter; a state above 5 or a kind above 2 is a
// caller error.
struct CrStepInit {
    uint32_t position, state, kind;
};

// The label text of a step's state (0..5).
uint32_t CrStepLabelText(uint32_t state);

// The bar: creation parameter the creation context (CrContext*, not null).
// Its steps are its children 0..5 in step order.
uint32_t CrStateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CrStepItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Tells every step the context's state, lays the row out again and sends
// the scene its camera position. Nothing while the context has no state.
void     CrStateUpdate(FrameId bar);
