// Operations of the pre-game screens the client main calls. Their own
// subsystem replaces these declarations and Shell/PlaceholderUi.cpp.
#pragma once
#include <cstdint>

struct StartupBlock;

uint32_t UiStart(const StartupBlock* block);
void     UiCreateRoot();
void     UiStop();
// The frame-rate cap of the main context, set every frame: activityCap is
// the cap while the window is inactive (0 none); option "fps", else the
// FpsLimit preference, limits it further, and a display the presentation
// waits for leaves it unlimited.
void     UiSetFrameLimit(uint32_t activityCap);
// The cap itself (0 = no cap): a cap of 0 counts as 400; option "fps"
// (when non-zero) or else the FpsLimit choice (1: 30, 2: 60, 3: the refresh
// rate, 60 when unknown) caps it; clamped to 15..400; 0 when presentation
// waits for the display and the cap reaches its refresh rate.
uint32_t UiFrameCap(uint32_t activityCap, uint32_t fpsOption, int32_t fpsLimitChoice, uint32_t refreshRate,
                    uint32_t syncToRefresh);
// The post-processing step of UiStart and UiStop: the manager is started
// when the block's PostProcess word is set and the default graphics device
// exists, and shut down again.
void     UiPostProcessStart(const StartupBlock* block);
void     UiPostProcessStop();

struct PrValueCodePair;
// The allowed {value, stored code} pairs of the preference rows the game
// windows own (0 AutoTournPartySort, 16-18 the skill list's filter, sort and
// view); the count is never 0.
void PrValueListProvider(uint32_t row, const PrValueCodePair** pairs, uint32_t* count);
