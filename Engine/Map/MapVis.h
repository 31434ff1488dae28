// The visibility of the ground around the camera. Once per frame the update
// places a window of 400 x 400 cells (192 units each, 25 x 25 blocks) around
// the eye, gathers each cell's top and bottom heights from the terrain (and
// from the map's VisData chunk, which adds the tops of objects standing on
// the ground), sweeps conservative sight lines from the eye to the window's
// border, and keeps the result as a pyramid of bit grids restricted to the
// view's footprint: plane 0 the visible cells, plane 1 those seen along a
// sight line that reached the water level. The layers and the agent views
// skip what the pyramid marks hidden. The state is process-wide (one camera,
// one installed map) and lives on the thread that runs the map.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct MapObject;
struct MapParams;
struct VisData;

constexpr uint32_t kMapVisCells = 400;       // cells across and down the window
constexpr uint32_t kMapVisRowWords = 13;     // words of a sweep row (416 bits)
constexpr uint32_t kMapVisLevels = 5;        // pyramid levels of 400 >> i cells
constexpr float    kMapVisCellSize = 192.0f;
constexpr float    kMapVisDefaultMargin = 240.0f;
constexpr float    kMapVisOutside = -3.4028235e38f;  // top and bottom of cells outside the map
constexpr uint32_t kMapVisDataSignature = 0x44534956;  // "VISD"

// Places the window around the eye, gathers and sweeps when needed, and
// rebuilds the pyramid for the current view. `level` is the water surface
// height (z); `rebuilt` tells whether the window or the sweep was redone.
void MapVisUpdate(MapObject* map, const Vec3& eye, float level, bool* rebuilt, bool* waterVisible);
// Forgets every cached block, restores the margin of 240 and makes the next
// update rebuild the window.
void MapVisReset();
// Sets every bit of every pyramid level (everything counts as visible).
void MapVisSetAllVisible(MapObject* map);
// MapGetIndexTable (Map.h) reads the pyramid.
// Flips the use of the map's VisData and resets the module.
void MapVisToggleUseData();

// The VisData chunk: validated whole at the load (every block's run-length
// list must decode to exactly 256 cells inside the data); none when the
// payload is refused. Loading sets the object margin.
VisData* MapVisDataLoad(const MapParams& params, uint32_t size, const void* payload);
void     MapVisDataDestroy(VisData* data);
// The VisData heights of one block's 256 cells (row order) into `tops`,
// lowering each where the record's height is smaller; false when the block
// has no record.
bool     MapVisDataApply(const VisData* data, uint32_t bx, uint32_t by, float tops[256]);

// The debug view (display option 0 = 1): a 256 x 256 picture of the window
// by terrain type, darkened where hidden, and boxes for the cells within 16
// cells of the eye. The map releases it at unload.
void MapVisDebugUpdate(MapObject* map);
void MapVisDebugAppendBoxes(MapObject* map, Array<Handle>* list);
void MapVisDebugAppendQuad(MapObject* map, Array<Handle>* list);
void MapVisDebugRelease();

// What the module holds, for tests and the debug view.
struct MapVisInfo {
    int32_t  windowColumn, windowRow;  // first sample column and row of the window
    float    originX, originY;         // the window's top-left corner in world units
    uint32_t eyeColumn, eyeRow;        // the eye cell
    float    windowTop;                // smallest block top of the window
    float    margin;                   // the object margin in use
    bool     useData;                  // the use-visibility-data flag
    uint32_t sweeps, gathers;          // counters of sweeps and window gathers
};
const MapVisInfo& MapVisGetInfo();
// The sweep plane (0 or 1) before the view's footprint: 400 rows of 13 words.
const uint32_t* MapVisGetSweepPlane(uint32_t plane);
// A cell of the window's grid: {top, bottom}.
void MapVisGetCell(uint32_t column, uint32_t row, float* top, float* bottom);
// Whether the debug model and picture exist.
bool MapVisDebugExists();
