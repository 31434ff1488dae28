// The client's start-up on the main thread, the init callback of the main
// event context with the handlers it installs, and the exit path.
#pragma once
#include <cstddef>
#include <cstdint>

struct EvtDispatchInfo;

// The start-up settings handed to the main event context and copied whole by
// the UI start. Little-endian 32-bit words; UTF-16 strings always terminated
// within their field.
struct StartupBlock {
    uint32_t optionBits;           // bit 0 = flag slot 16, bit 1 = flag slot 24
    uint32_t soundEax;
    uint32_t soundOptimizeStereo;
    char16_t email[256];
    uint32_t altCtrlShiftHeld;     // Alt, Ctrl and Shift all down while filling
    uint32_t postProcess;
    uint32_t soundGlobalFocus;
    uint32_t soundHardware3d;
    char16_t password[256];
    char16_t character[20];
    uint32_t reflections;
    uint32_t shadowQuality;
    uint32_t terrainQuality;
    uint32_t textureLod;
    uint32_t noLod;
    uint32_t volMaster;
    uint32_t volMusic;
    uint32_t volBackground;
    uint32_t volDialog;
    uint32_t volEffect;
    uint32_t volUi;
    uint32_t soundQuality;
};
static_assert(sizeof(StartupBlock) == 1140, "start-up block layout");
static_assert(offsetof(StartupBlock, email) == 12);
static_assert(offsetof(StartupBlock, altCtrlShiftHeld) == 524);
static_assert(offsetof(StartupBlock, postProcess) == 528);
static_assert(offsetof(StartupBlock, password) == 540);
static_assert(offsetof(StartupBlock, character) == 1052);
static_assert(offsetof(StartupBlock, reflections) == 1092);
static_assert(offsetof(StartupBlock, soundQuality) == 1136);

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
// The application activity word (0 or 1).
uint32_t MainCliIsActive();
