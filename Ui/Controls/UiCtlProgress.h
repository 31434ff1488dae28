// What the client's progress skins share: the textured fill of a colour
// record (a cell holding, left to right, the filled look, the leading edge
// and the empty look), the plain two-colour fill, the regeneration arrows,
// the smooth step of their fades, and the meter's choice of cell from a
// colour type and a team.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

// One fill colour: the sheet material of an image-list cell, the cell's
// texture rectangle, its size in texels and the columns of its leading edge.
class CIGrDynaset;

struct UiProgressColor {
    HandleRecord* material = nullptr;
    float         u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    uint32_t      cellWidth = 16, cellHeight = 16;
    uint32_t      start = 0, end = 0;
};

// A horizontal piece of a fill: x0..x1 shows u0..u1 of the cell.
struct UiProgressStrip {
    float x0, x1, u0, u1;
};

// Colour types of the meter (9 none) and teams (8 none).
constexpr uint32_t UI_PROGRESS_COLOR_TYPES = 10, UI_PROGRESS_TEAMS = 9;
constexpr uint32_t UI_PROGRESS_COLOR_NONE = 9, UI_PROGRESS_TEAM_NONE = 8;
// The meter's cell without a texture: the plain fill.
constexpr uint32_t UI_PROGRESS_CELL_PLAIN = 18;

// s(x) = 3x^2 - 2x^3 with x held to 0..1.
float UiProgressSmoothStep(float x);

// The fraction value / maximum a fill shows: 0 for an empty range, and 0 for
// a value that is not a number, negative or infinite, so a bad value never
// draws a strip outside its rectangle.
float UiProgressFraction(float value, float maximum);

// The pieces of a textured fill over x0..x1 (one to three, left to right,
// each clipped to x0..x1); returns their count.
uint32_t UiProgressFillStrips(const UiProgressColor& c, float value, float maximum, float x0, float x1,
                              UiProgressStrip out[3]);

// A vertical bar is drawn as a horizontal one in turned coordinates
// (y0, -x1, y1, -x0): the point (x, y) of the turned bar lies at (-y, x), so
// it fills from its bottom edge upwards.
FrameRect UiProgressTurnBack(const FrameRect& turned);

// The textured fill as one model (render layer 6) added to the frame's
// content layer; the model is returned with a reference when `model` is
// given, else the layer keeps the only one. With `vertical` the rectangle
// is the turned one.
void UiProgressTexturedFill(FrameId frame, const UiProgressColor& c, float value, float maximum,
                            const FrameRect& rect, uint32_t layer, HandleRecord** model, bool vertical = false);
// A textured fill kept from one value to the next, for skins whose value
// changes every frame: its model draws vertices the fill rewrites in place,
// so a new value neither builds a model nor repaints the content layer.
struct UiProgressKeptFill {
    HandleRecord* model = nullptr;     // ours, one reference; the layer holds its own while shown
    HandleRecord* geometry = nullptr;  // the model's rewritable vertices
    CIGrDynaset*  dynaset = nullptr;   // the geometry's record, while `geometry` holds it
    UiProgressColor colour;            // the record the fill was painted with
    FrameRect     rect{};              // the rectangle it was painted over (turned when vertical)
    bool          vertical = false;
    bool          shown = false;       // added to the content layer at the last paint
    uint32_t      strips = 0;          // the strips its indices were written for
    bool          written = false;     // its geometry holds the fill of `colour` over `rect` to `edgeAt`
    float         edgeAt = 0;          // the pixel the leading edge landed on at the last write
    float         box[6]{};            // the low and high corners the geometry's bounds were set from
};
// The fill of UiProgressTexturedFill painted through the kept model (made
// on the first paint, or again when the colour's material changed) and
// added to the frame's content layer; returns the model when added.
HandleRecord* UiProgressKeptFillPaint(FrameId frame, UiProgressKeptFill& kept, const UiProgressColor& c,
                                      float value, float maximum, const FrameRect& rect, uint32_t layer,
                                      bool vertical = false);
// Rewrites the kept fill's vertices for a new value or maximum over the
// rectangle of its last paint. False when there is nothing shown to rewrite
// (never painted, or painted empty): the caller repaints the layer instead.
bool UiProgressKeptFillSetValue(UiProgressKeptFill& kept, float value, float maximum);
// Asks for the lines of the kept fill a new value reads, for a skin that
// knows the redraw of a new value follows: they then arrive while the value
// is passed down to the engine bar.
inline void UiProgressKeptFillPrefetch(const UiProgressKeptFill& kept) {
    const char* at = reinterpret_cast<const char*>(&kept);
    for (size_t k = 0; k < sizeof kept; k += 64) __builtin_prefetch(at + k);
    __builtin_prefetch(at + sizeof kept - 1);
    // The geometry's record too, once its pointer arrives: a new value that
    // moves the edge writes through it.
    if (kept.dynaset) __builtin_prefetch(kept.dynaset);
}
void UiProgressKeptFillRelease(UiProgressKeptFill& kept);
// Two solid quads: the filled part 0xFFFF00FF, the rest 0xFF800080 (an
// empty part is still a quad, of no width).
void UiProgressPlainFill(FrameId frame, float value, float maximum, const FrameRect& rect, uint32_t layer,
                         HandleRecord** models /* [2] or null */, bool vertical = false);

// Regeneration arrows: the left edges of at most |count| arrows of width w
// placed about the rectangle's centre (right of it pointing right for a
// positive count, left of it pointing left for a negative one), only while
// an arrow lies wholly within x0..x1. Returns how many were placed.
uint32_t UiProgressArrowLefts(float x0, float x1, int32_t count, float w, float spacing, float* lefts,
                              uint32_t capacity);

// The meter's cell for a colour type (0..9) and a team (0..8).
uint32_t UiProgressMeterCell(uint32_t colorType, uint32_t team);
// Agent data may carry any number: a colour type above 9 becomes 9 and a
// team above 8 becomes 8, each with a logged error.
uint32_t UiProgressClampColorType(uint32_t colorType);
uint32_t UiProgressClampTeam(uint32_t team);

// A colour gliding over 0.5 s: `to` at 0 left, `from` at 0.5, each channel
// between along the smooth step (rounded down).
struct UiProgressGlide {
    float    timeLeft = 0;
    uint32_t from = 0xFFFFFFFFu, to = 0xFFFFFFFFu;
};
uint32_t UiProgressGlideColor(const UiProgressGlide& g);
void     UiProgressGlideStart(UiProgressGlide& g, uint32_t colour);

// ---------------------------------------------------------------- the meter
// The colour-coded bar of health, energy, experience and attributes over the
// engine progress bar (its messages 70 to 79 pass on).
constexpr uint32_t UI_METER_STYLE_TEXT_ALWAYS = 0x8000;  // text drawn even on a thin bar, never clipped
constexpr uint32_t UI_METER_STYLE_WIDE_BORDER = 0x10000;
constexpr uint32_t UI_METER_STYLE_DIM = 0x20000;  // no crossfade; every model at alpha 60

constexpr uint32_t UI_METER_MSG_REDRAW = 79;        // wParam bits
constexpr uint32_t UI_METER_MSG_HIGHLIGHT = 80;     // wParam flag: highlight bit 0
constexpr uint32_t UI_METER_MSG_SECOND_VALUE = 81;  // wParam the second value (-1 none)
constexpr uint32_t UI_METER_MSG_ARROWS = 82;        // wParam int32_t count
constexpr uint32_t UI_METER_MSG_HIGHLIGHT2 = 83;    // wParam flag: highlight bit 1
constexpr uint32_t UI_METER_MSG_COLOR_TYPE = 84;    // wParam 0..9 (clamp outside data first)
constexpr uint32_t UI_METER_MSG_TEAM = 85;          // wParam 0..8 (clamp outside data first)

// File ids of the meter's images.
constexpr uint32_t UI_METER_CELL_FILE_FIRST = 205426;  // cells 0..8
constexpr uint32_t UI_METER_CELL9_FILE = 205436;
constexpr uint32_t UI_METER_TEAM_FILE = 205435;
constexpr uint32_t UI_METER_BORDER_WIDE_FILE = 205437, UI_METER_BORDER_FILE = 205438;
constexpr uint32_t UI_METER_HIGHLIGHT_BOTH_FILE = 205441, UI_METER_HIGHLIGHT1_FILE = 205440,
                   UI_METER_HIGHLIGHT0_FILE = 205439;
constexpr uint32_t UI_PROGRESS_ARROWS_FILE = 31522;
// The leading-edge columns of the meter's 16-wide cells.
constexpr uint32_t UI_METER_EDGE_START = 6, UI_METER_EDGE_END = 10;

uint32_t UiCtlMeterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The regeneration arrows' image list, shared by the skins that draw arrows
// (a reference per skin in use); null while no skin holds one.
void            UiProgressArrowsAcquire();
void            UiProgressArrowsRelease();
HFrameImageList UiProgressArrows();
// Draws the arrows of arrow cell `cell` (below 10) about the rectangle's
// centre, h high; their models are appended to `models` when given.
void UiProgressDrawArrows(FrameId frame, uint32_t cell, const FrameRect& rect, int32_t count, float h,
                          float spacing, uint32_t layer, std::vector<HandleRecord*>* models);

// Inspection for tests: the meter's current and previous cell, the
// crossfade time left and its model (null while none runs).
struct UiMeterState {
    uint32_t      cell, previousCell;
    float         fadeLeft;
    HandleRecord* fadeModel;
    float         widestText;
};
bool UiMeterGetState(FrameId frame, UiMeterState* out);

// ------------------------------------------ progress bar, mission, recharge
// The progress bar: one of four colours (4 none: the plain fill) with a
// flash on a colour change, a pulse highlight, text and a border.
constexpr uint32_t UI_PROGRESS_BAR_MSG_PULSE = 80;   // pulse, image of mode 0
constexpr uint32_t UI_PROGRESS_BAR_MSG_PULSE2 = 81;  // pulse, image of mode 1
constexpr uint32_t UI_PROGRESS_BAR_MSG_COLOR = 82;   // wParam colour 0..4
constexpr uint32_t UI_PROGRESS_BAR_FILE_FIRST = 205419;  // colours 0..3
constexpr uint32_t UI_PROGRESS_BAR_BORDER_FILE = 205424, UI_PROGRESS_BAR_PULSE0_FILE = 205423,
                   UI_PROGRESS_BAR_PULSE1_FILE = 205425;
uint32_t UiCtlProgressBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The mission progress: fill and border colours glide to new colours.
constexpr uint32_t UI_MISSION_MSG_FILL_COLOR = 80;    // wParam const uint32_t* ARGB (mandatory)
constexpr uint32_t UI_MISSION_MSG_BORDER_COLOR = 81;  // wParam const uint32_t* ARGB (mandatory)
constexpr uint32_t UI_MISSION_MSG_ARROWS = 82;        // wParam int32_t count
constexpr uint32_t UI_MISSION_FILL_FILE = 198581, UI_MISSION_FLASH_FILE = 198582, UI_MISSION_BORDER_FILE = 198583;
uint32_t UiCtlMissionProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The recharge bar: a thin two-quad bar that flashes white and fades back.
constexpr uint32_t UI_RECHARGE_MSG_FLASH = 80;
constexpr uint32_t UI_RECHARGE_MSG_COLOR = 81;  // wParam const uint8_t[4] (the colour word's bytes)
uint32_t UiCtlRechargeBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Inspection for tests.
struct UiProgressBarState {
    uint32_t      colour, previousColour, pulseMode;
    float         flashLeft, pulseFactor, opacity;
    HandleRecord* flashModel;
    HandleRecord* pulseModel;
};
bool UiProgressBarGetState(FrameId frame, UiProgressBarState* out);
struct UiMissionState {
    UiProgressGlide fill, border;
    HandleRecord*   fillModel;
    HandleRecord*   borderModel;
};
bool UiMissionGetState(FrameId frame, UiMissionState* out);
struct UiRechargeState {
    float         position, velocity, opacity;
    uint32_t      colour;
    HandleRecord* background;
    HandleRecord* fill;
};
bool UiRechargeGetState(FrameId frame, UiRechargeState* out);
// One step of the recharge flash's critically damped spring toward 0.
void UiRechargeSpring(float* position, float* velocity, float elapsed);
