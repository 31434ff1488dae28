// Operations of the pre-game screens the client main calls. Their own
// subsystem replaces these declarations and Shell/PlaceholderUi.cpp.
#pragma once
#include <cstdint>

struct StartupBlock;

uint32_t UiStart(const StartupBlock* block);
void     UiCreateRoot();
void     UiStop();
void     UiSetFrameLimit(uint32_t activityCap);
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
