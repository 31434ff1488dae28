// The appearance step's option numbering and grid rules: which value of an
// appearance field each option of a grid stands for (chapter slot 0 numbers
// its options by themselves, the later chapters' options have ids of their
// own), how many options a grid has, and how the bound keys move through a
// grid of rows of four.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Appearance word fields.
enum : uint32_t {
    CR_FIELD_FACE        = 0,
    CR_FIELD_HAIR_COLOR  = 1,
    CR_FIELD_HAIR_STYLE  = 2,
    CR_FIELD_PROFESSION  = 3,
    CR_FIELD_CHAPTER     = 4,
    CR_FIELD_HEIGHT      = 5,
    CR_FIELD_SEX         = 6,
    CR_FIELD_SKIN_COLOR  = 7,
};

// Bound keys of a grid: one row down, one cell left, one right, one row up.
enum : uint32_t { CR_KEY_DOWN = 28, CR_KEY_LEFT = 29, CR_KEY_RIGHT = 30, CR_KEY_UP = 31 };

constexpr uint32_t CR_GRID_CELLS = 16;
constexpr float    CR_CELL_PITCH = 73;

uint32_t CrOptionCount(uint32_t field, uint32_t chapterSlot, uint32_t sex, uint32_t profession);
uint32_t CrOptionToValue(uint32_t field, uint32_t option, uint32_t chapterSlot, uint32_t sex, uint32_t profession);
// The option whose value is `value`; the value itself when none has it.
uint32_t CrValueToOption(uint32_t field, uint32_t value, uint32_t chapterSlot, uint32_t sex, uint32_t profession);

// The option a bound key moves `option` to in a grid of `count` options
// (count > 0, option < count); the result is always below count.
uint32_t CrAppearanceKeyMove(uint32_t key, uint32_t option, uint32_t count);

// A cell's place in its grid (lower-left corner), the selection frame's
// rectangle around the current option, and the grid's measured size.
struct CrPlace {
    float x, y, w, h;
};
CrPlace CrAppearanceCellPlace(uint32_t option, float gridHeight);
CrPlace CrAppearanceSelectionPlace(uint32_t option, float gridHeight);
CrPlace CrAppearanceGridSize(uint32_t count);

// ---------------------------------------------------------------- frames
// The appearance group (child 0 of the creation screen in the appearance
// state): four option grids of small portraits, the one under the pointer
// open. Each grid fills its portraits one per timer tick after it opens.

class CrContext;

// Grids of the group by child id.
enum : uint32_t { CR_GRID_HAIR_STYLE = 0, CR_GRID_HAIR_COLOR = 1, CR_GRID_FACE = 2, CR_GRID_SKIN_COLOR = 3 };
// Children of a grid: background, label, selection, then the 16 cells.
enum : uint32_t { CR_PICK_BACKGROUND = 0, CR_PICK_LABEL = 1, CR_PICK_SELECTION = 2, CR_PICK_FIRST_CELL = 3 };
// Messages: a grid opens (1) or closes (0); a cell is selected; a cell fades
// {start, end, seconds}.
enum : uint32_t { CR_PICK_MSG_OPEN = 70, CR_CELL_MSG_SELECTED = 84, CR_CELL_MSG_FADE = 85 };
struct CrCellFadeRecord {
    float start, end, seconds;
};

constexpr uint32_t CR_APPEARANCE_STATE   = 3;
constexpr float    CR_FILL_PERIOD        = 0.03125f;  // one portrait per tick
constexpr float    CR_FADE_PERIOD        = 0.01666f;
constexpr float    CR_GRID_FADE_SECONDS  = 0.5f;
constexpr uint32_t CR_FILL_TIMER         = 1;
constexpr uint32_t CR_FADE_TIMER         = 2;
constexpr uint32_t CR_CHOOSE_SOUND       = 175330;
constexpr uint32_t CR_PICK_BORDER_IMAGE  = 164437;
constexpr uint32_t CR_LABEL_BACKDROP     = 164439;
constexpr uint32_t CR_CELL_FRAME_IMAGE   = 164435;
constexpr uint32_t CR_LABEL_COLOUR       = 0xFFFFEAB8u;

// The creation parameters of a grid and of a cell.
struct CrPickParams {
    CrContext* context;
    uint32_t   field, preset;
};
struct CrCellParams {
    CrContext* context;
    uint32_t   field, option;
};

// What a test reads of a grid and a cell.
struct CrPickView {
    uint32_t open, needsRefresh, needsReload, stateSeen, fillCount;
};
struct CrCellView {
    float    depth, depthTarget, size, sizeTarget;
    uint32_t raised, selected;
    float    fadeStart, fadeEnd, fadeDuration, fadeElapsed;
};
bool CrAppearancePickGetView(FrameId grid, CrPickView* out);
bool CrAppearanceCellGetView(FrameId cell, CrCellView* out);

// The portrait word of option `option` of a field: the current word with
// the field's value replaced and the height field all ones.
uint32_t CrAppearancePortraitWord(const CrContext& context, uint32_t field, uint32_t option);

uint32_t CrAppearanceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CrAppearancePickProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CrAppearanceCellProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CrPickBackgroundProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The backdrop behind a step's label (also the colour step's labels).
uint32_t CrLabelBackdropProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creates the group under `parent` with the context as its user data.
FrameId  CrAppearanceCreate(FrameId parent, uint32_t childId, CrContext* context);
// A step label: a text frame of `textId` in the label look with its
// backdrop.
FrameId  CrLabelCreate(FrameId parent, uint32_t childId, uint32_t textId, const char16_t* name);
