// The performance display of the Direct3D 9 back end: the display and graph
// records, sample sweep, layout, paging and keys are the ones both back ends
// share (Engine/Dx/DxPerfHud.h); here are its device's side: the text
// textures through the shader state's maker, the drawing on the Direct3D 9
// face, and the commands (14, 30, release kind 7 in Dx9Handlers.h).
#pragma once
#include <cstdint>

#include "Engine/Dx/DxPerfHud.h"

struct Dx9Device;

using Dx9PerfHud = DxPerfHud;
using Dx9PerfHudGraph = DxPerfHudPanel;

Dx9PerfHud* Dx9PerfHudCreate(Dx9Device* device);
// Destroys the display with its graphs; the device forgets it.
void Dx9PerfHudDestroy(Dx9Device* device);
void Dx9PerfHudOnGraphSample(Dx9Device* device, uint32_t graphId, const float* samples);
inline void Dx9PerfHudGraphAddSample(Dx9PerfHudGraph* graph, const float* samples) {
    DxPerfPanelAddSamples(graph, samples);
}
inline void Dx9PerfHudPage(Dx9PerfHud* hud, bool backwards) { DxPerfHudStep(hud, backwards); }
// Before present and read-back: resets to plain drawing and draws the shown
// graph over the frame; the shader state then forgets the vertex format,
// and texture stage 0 is left empty.
void Dx9PerfHudDraw(Dx9Device* device);
void Dx9PerfHudGraphDraw(Dx9Device* device, Dx9PerfHudGraph* graph);
// The game window's Tab (backwards with Shift) and Alt + character.
void Dx9PerfHudOnTab(Dx9Device* device, bool backwards);
void Dx9PerfHudOnSysChar(Dx9Device* device, uint32_t character);
