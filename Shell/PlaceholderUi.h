// Operations of the pre-game screens the client main calls. Their own
// subsystem replaces these declarations and Shell/PlaceholderUi.cpp.
#pragma once
#include <cstdint>

struct StartupBlock;

uint32_t UiStart(const StartupBlock* block);
void     UiCreateRoot();
void     UiStop();
void     UiSetFrameLimit(uint32_t activityCap);
