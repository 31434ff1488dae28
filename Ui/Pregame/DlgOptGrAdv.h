// The advanced graphics panel, the child "Advanced" of the graphics options
// page: one control per quality item (terrain, reflections, texture detail,
// shadows, shaders, the frame-rate limit, full-screen gamma, forced texture
// filtering, post-processing, vertical sync, player resolution, no level of
// detail). Each change is applied to the device, the map, the agent views
// and the preferences at once, then the page is told (notification 6).
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum DlgOptGrAdvChild : uint32_t {
    DLG_OPT_GR_ADV_HEADER = 0,
    DLG_OPT_GR_ADV_TXT_TERRAIN = 1, DLG_OPT_GR_ADV_TXT_REFLECT, DLG_OPT_GR_ADV_TXT_TEXTURE, DLG_OPT_GR_ADV_TXT_SHADOW,
    DLG_OPT_GR_ADV_TXT_SHADER, DLG_OPT_GR_ADV_TXT_FPS, DLG_OPT_GR_ADV_TXT_GAMMA,
    DLG_OPT_GR_ADV_FORCE_FILTERING = 8, DLG_OPT_GR_ADV_POST_PROCESS = 9, DLG_OPT_GR_ADV_VSYNC = 10,
    DLG_OPT_GR_ADV_PLAYER_RESOLUTION = 11, DLG_OPT_GR_ADV_NO_LOD = 12, DLG_OPT_GR_ADV_INTERFACE = 13,
    DLG_OPT_GR_ADV_AUTO_DETECT = 14,
    DLG_OPT_GR_ADV_TERRAIN = 15, DLG_OPT_GR_ADV_REFLECT = 16, DLG_OPT_GR_ADV_TEXTURE = 17, DLG_OPT_GR_ADV_SHADOW = 18,
    DLG_OPT_GR_ADV_SHADER = 19, DLG_OPT_GR_ADV_FPS = 20, DLG_OPT_GR_ADV_GAMMA = 21,
};

constexpr uint32_t DLG_OPT_GR_ADV_REFRESH = 70;   // user message: read every control from the current state
constexpr uint32_t DLG_OPT_GR_ADV_APPLIED = 6;    // notification to the parent after every apply
constexpr uint32_t DLG_OPT_GR_ADV_TITLE = 1349;

uint32_t DlgOptGrAdvProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Gamma in 16.16 fixed point and the slider position 0..1000 (0.5 .. 3.5);
// a property of 0 stands for 1.0. Positions outside the slider's range
// come back inside it.
uint32_t DlgOptGrAdvGammaFromSlider(int32_t position);
int32_t  DlgOptGrAdvSliderFromGamma(uint32_t property);
