// The hero flag buttons on the radar's rim: button 0 for all heroes,
// buttons 1..3 for the first three active heroes and a button that clears
// every flag. They show which slots are armed, flagged, hovered or
// unusable, and say what they do in a tooltip.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Game/Compass/CompassCanvas.h"

struct CompassAIControl;

// Button image list cells and tooltip texts.
constexpr uint32_t COMPASS_CELL_HOVER = 4, COMPASS_CELL_FLAGGED = 8, COMPASS_CELL_HOVER_MARKED = 12,
                   COMPASS_CELL_ARMED = 16, COMPASS_CELL_UNUSABLE = 20, COMPASS_CELL_CLEAR = 24,
                   COMPASS_CELL_CLEAR_HOVER = 25, COMPASS_CELL_CLEAR_NONE = 26;
constexpr uint32_t COMPASS_TEXT_CLEAR = 24, COMPASS_TEXT_FLAGGED = 51741, COMPASS_TEXT_ALL_MEMBER = 50495,
                   COMPASS_TEXT_ALL_LEADER = 51766, COMPASS_TEXT_HERO = 50496;
constexpr uint32_t COMPASS_BUTTONS = 4;

CompassAIControl* CompassAIControlCreate(float side, Handle buttonImages);
void              CompassAIControlDestroy(CompassAIControl* a);
void              CompassAIControlSetSide(CompassAIControl* a, float side);
// The buttons into the compass frame's content, and the tooltip refreshed.
void              CompassAIControlAddContent(CompassAIControl* a, FrameId frame);
// The slot 0..3 of the button ring under the frame point, or 8; `clear`
// says the clear button is hit (only while some flag is set).
uint32_t          CompassAIControlHitRing(const CompassAIControl* a, FrameId frame, CompassVec p, bool* clear);
bool              CompassAIControlHitTest(const CompassAIControl* a, FrameId frame, CompassVec p);
uint32_t          CompassAIControlButtonAt(const CompassAIControl* a, FrameId frame, CompassVec p, bool* clear,
                                           bool* unusable);
void              CompassAIControlHover(CompassAIControl* a, FrameId frame, CompassVec p);
void              CompassAIControlLeave(CompassAIControl* a, FrameId frame);
// The cell each button shows now (0..3, then the clear button as 4), and
// the tooltip state (0..7, 7 none).
uint32_t          CompassAIControlCell(const CompassAIControl* a, FrameId frame, uint32_t button);
uint32_t          CompassAIControlTipState(const CompassAIControl* a);
uint32_t          CompassAIControlHovered(const CompassAIControl* a);
