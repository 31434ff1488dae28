// The client's start-up on the main thread, the init callback of the main
// event context with the handlers it installs, and the exit path.
#pragma once
#include <cstdint>

#include "Shell/StartupBlock.h"

struct EvtDispatchInfo;

// Archive file ids the init callback loads.
constexpr uint32_t MAIN_CLI_COMPOSITE_DATA_FILE = 13290;
constexpr uint32_t MAIN_CLI_SOUND_CATEGORY_FILE = 175192;
constexpr uint32_t MAIN_CLI_SOUND_ENVIRONMENT_FILE = 175191;

void     MainCliRun();
void     MainCliExit();
uint32_t MainInstCheck(const char16_t* arguments);
uint32_t MainInstIsInstalledCopy();

void MainCliInit(const EvtDispatchInfo* info, const void* data);
void MainCliOnQuit(const EvtDispatchInfo* info, const void* data);
void MainCliOnActivate(const EvtDispatchInfo* info, const void* data);
void MainCliOnFocusGained(const EvtDispatchInfo* info, const void* data);
void MainCliOnFocusLost(const EvtDispatchInfo* info, const void* data);
void MainCliOnTime(const EvtDispatchInfo* info, const void* data);
void MainCliSetActive(uint32_t active);

// The two seeds the init callback derives from a calendar time.
void MainCliRandomSeeds(uint64_t fileTime, uint32_t* seed1, uint32_t* seed2);
