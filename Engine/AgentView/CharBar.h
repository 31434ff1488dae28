// The overhead health bar of a character and the bobbing marker over the
// selected one. Each character view owns a bar record; the material and the
// marker model are shared by all bars and made with the default view.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

enum : uint32_t {
    CHAR_BAR_ATLAS_FILE = 95099,    // frame rows 2 and 3, colour rows 0 and 1
    CHAR_BAR_MARKER_FILE = 104587,
    CHAR_BAR_QUADS = 4,
    CHAR_BAR_VERTICES = 4 * CHAR_BAR_QUADS,
};

struct CharBar {
    Handle   dynaset = nullptr;  // the four quads
    Handle   model = nullptr;    // the quads with the shared bar material
    Handle   marker = nullptr;   // this bar's copy of the shared marker model
    float    shown = 1.0f;       // the fraction the geometry shows
    uint32_t row = 0;            // colour row: 1 while selected, hovered or a candidate
};

// The shared material and marker; made once with the default view.
struct CharBarResources {
    Handle material = nullptr;
    Handle markerDynaset = nullptr;
    Handle marker = nullptr;
};

void CharBarResourcesCreate();
void CharBarResourcesFree();
const CharBarResources& CharBarResourcesGet();

void CharBarCreate(CharBar* bar);
void CharBarDestroy(CharBar* bar);
// Clamped to [0, 1]; the geometry is rebuilt when the fraction moves by
// 0.005 or more, or reaches 0.
void CharBarSetFraction(CharBar* bar, float fraction);
void CharBarSetColour(CharBar* bar, uint32_t argb);
// Appends the bar (and, for a selected character, the marker) placed over
// `anchor`, facing the camera, to the frame's model list.
void CharBarDraw(CharBar* bar, const Vec3& anchor, uint32_t baseFlags, Array<HandleRecord*>* models);
// The marker's bob, shared by all bars: once a frame.
void CharBarAdvancePhase(float elapsed);
float CharBarPhase();

// One vertex of the bar's geometry: the position in the bar's plane (x 0,
// y across from -13.5 to 13.5, z up from -1.5 to 1.5) and the texture
// coordinates of the frame stage and the colour stage.
struct CharBarVertex {
    float x, y, z;
    float u1, v1;
    float u2, v2;
};
// The 16 vertices for a fraction and a colour row.
void CharBarBuildVertices(float fraction, uint32_t row, CharBarVertex out[CHAR_BAR_VERTICES]);
// The model transform of a bar or marker over a point: its across axis at
// right angles to the camera's horizontal direction, its up axis upright.
void CharBarPlacement(const Vec3& at, Vec2 cameraDirection, float scale, float rows[3][4]);
