// The appearance step's option numbering and grid rules: which value of an
// appearance field each option of a grid stands for (chapter slot 0 numbers
// its options by themselves, the later chapters' options have ids of their
// own), how many options a grid has, and how the bound keys move through a
// grid of rows of four.
#pragma once
#include <cstdint>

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
