// The performance display of the Direct3D back ends: one performance graph
// of the engine at a time over the finished frame, with its value scale, a
// legend of its series and the graph's toggles, drawn with pre-transformed
// vertices. The records, the sample sweep, the layout, paging, keys and
// releases are shared by both back ends; each back end makes its text
// textures and issues the draws on its own device face. The Direct3D 8
// handlers are at the end.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Dx/Ddi.h"

class GfxTexture;
struct DxDevice;

// Pre-transformed vertices: 20 bytes (D3DFVF_XYZRHW | D3DFVF_DIFFUSE) and
// 28 bytes (the same with D3DFVF_TEX1).
struct DxPerfLineVertex {
    float    x, y, z, rhw;
    uint32_t colour;
};
struct DxPerfTextVertex {
    float    x, y, z, rhw;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(DxPerfLineVertex) == 20);
static_assert(sizeof(DxPerfTextVertex) == 28);
constexpr uint32_t DX_PERF_LINE_FVF = 0x44;
constexpr uint32_t DX_PERF_TEXT_FVF = 0x144;

constexpr uint32_t DX_PERF_WHITE = 0xFFFFFFFF;
constexpr uint32_t DX_PERF_GRID = 0xFF7F7F7F;
constexpr uint32_t DX_PERF_TOGGLE_OFF = 0xFFC0C0C0;
// At most this many series and toggles (a toggle is a bit of a 32-bit mask).
constexpr uint32_t DX_PERF_MAX_SERIES = 32;
constexpr uint32_t DX_PERF_MAX_TOGGLES = 32;

// {left, bottom, right, top} in pixels, y downwards.
struct DxPerfRect {
    float left, bottom, right, top;
};

// One graph of the display, made at its id's first samples.
struct DxPerfHudPanel {
    uint32_t    sampleIndex = 0;
    uint32_t    width = 0, height = 0;  // the back-buffer size of the layout
    DxPerfRect  plot{};
    GfxTexture* titleTexture = nullptr;  // title, "Legend", "Toggles"
    std::vector<DxPerfTextVertex> titleQuads;
    uint32_t    graphId = 0;
    GfxTexture* labelTexture = nullptr;  // ten scale labels, made at the first layout
    std::vector<DxPerfTextVertex> labelQuads;
    GfxTexture* legendTexture = nullptr;  // one line per series
    std::vector<DxPerfTextVertex> legendQuads;
    float       minValue = 0, maxValue = 0;
    std::vector<uint32_t> seriesColours;
    uint32_t    seriesCount = 0;
    uint32_t    toggleMask = 0;
    uint32_t    dirty = 0;
    uint32_t    toggleCount = 0;
    GfxTexture* toggleTexture = nullptr;  // null without toggles
    std::vector<DxPerfTextVertex> toggleQuads;
    std::vector<std::vector<DxPerfLineVertex>> series;
    std::vector<DxPerfLineVertex> lines;  // outlines, grid and check marks
    uint32_t    labelsMade = 0;  // the scale is made once, also when its texture failed
};

// The display of one device.
struct DxPerfHud {
    uint32_t page = 0;       // graph id shown, 0 for none
    void*    device = nullptr;  // the Direct3D device it draws with (no reference)
    std::vector<DxPerfHudPanel*> panels;  // by graph id; entry 0 always null
    uint32_t visible = 0;
};

// Makes a text texture of the given lines (DxPerfText.h); null when it
// cannot be made, and the quads that use it are drawn without a texture.
using DxPerfTextMaker = GfxTexture* (*)(void* context, uint32_t lineCount, const char16_t* const* lines);

// ------------------------------------------------ shared routines

void PerfHudInit(DxPerfHud* hud, void* device);
void PerfHudSetVisible(DxPerfHud* hud, uint32_t visible);
// Destroys the graph's panel when it has one; pages forwards when it was shown.
void PerfHudReleaseGraph(DxPerfHud* hud, uint32_t graphId);
// A digit or lower-case letter flips a toggle of the shown graph and tells
// the engine (PerfGraphSetValue).
void PerfHudOnKey(DxPerfHud* hud, uint32_t character, const DdiCallbackTable* callbacks);
void PerfHudAddTextQuad(std::vector<DxPerfTextVertex>* quads, float x, float y, uint32_t line, float lineHeight,
                        uint32_t colour);
void PerfHudAddOutline(std::vector<DxPerfLineVertex>* lines, const DxPerfRect& rect, uint32_t colour);
void PerfHudAddTick(std::vector<DxPerfLineVertex>* lines, const DxPerfRect& box, uint32_t colour);

// Pages forwards or backwards to the next graph that has a panel.
void DxPerfHudStep(DxPerfHud* hud, bool backwards);
// One sample per series into the sweep (nothing before the first layout).
void DxPerfPanelAddSamples(DxPerfHudPanel* panel, const float* samples);
void DxPerfPanelTitles(DxPerfHudPanel* panel, const DxPerfRect& plot, const DxPerfRect& legend,
                       const DxPerfRect& toggles);
void DxPerfPanelDestroy(DxPerfHudPanel* panel);
void DxPerfHudDestroyPanels(DxPerfHud* hud);

// The samples of opcode 30 for a graph: asks the engine for the graph's
// description at its first samples and makes its panel (marking the graph
// loaded on the device), then adds the samples. False when the samples were
// refused (a graph the engine does not know, or a description beyond the
// display's limits: logged).
bool DxPerfHudAddSamples(DxPerfHud* hud, const DdiCallbackTable* callbacks, uint32_t deviceId, uint32_t graphId,
                         const float* samples, DxPerfTextMaker maker, void* makerContext);
// Lays the panel out for a back buffer of width x height when that size or
// a toggle changed. False when the back buffer is too small for the display
// (narrower than 194 pixels or lower than 16): nothing is drawn then.
bool DxPerfPanelPrepare(DxPerfHudPanel* panel, uint32_t width, uint32_t height, DxPerfTextMaker maker,
                        void* makerContext);
// The panel to draw now: pages forwards when none is shown; null when the
// display is hidden or there is no graph.
DxPerfHudPanel* DxPerfHudCurrent(DxPerfHud* hud);
// Checks a record of opcode 30 and resolves its samples; null (logged) for
// a record that is too short or carries no sample address.
const float* DxPerfGraphSamples(const DdiCommand* cmd, uint32_t* graphId);

// ------------------------------------------------ the Direct3D 8 display

uint32_t DxCmdPerfHud(DxDevice* device, const DdiCommand* cmd);    // 14
uint32_t DxCmdPerfGraph(DxDevice* device, const DdiCommand* cmd);  // 30
DxPerfHud* DxPerfHudCreate(class GfxDevice8* device);
void       DxPerfHudDelete(DxPerfHud* hud);
inline void DxPerfHudSetVisible(DxPerfHud* hud, uint32_t visible) { PerfHudSetVisible(hud, visible); }
// Draws the display over the frame: the default stage program, the graph,
// then the draw batches forget their cached vertex format.
void DxDeviceDrawHud(DxDevice* device);
void DxPerfHudDraw(DxPerfHud* hud, class GfxDevice8* device);
// DxPerfHudReleaseGraph, the release of id kind 7, is with the entry's
// handlers (DxHandlers.h).
// Tab and Shift+Tab, and Alt with a character, in the game window.
void DxPerfHudTabKey(DxPerfHud* hud, bool backwards);
void DxPerfHudKey(DxPerfHud* hud, uint32_t character);
// A text texture on the Direct3D 8 face (managed, A8R8G8B8, one level).
GfxTexture* DxPerfTextTexture(class GfxDevice8* device, uint32_t lineCount, const char16_t* const* lines);
