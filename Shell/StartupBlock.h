// The start-up block the shell hands the UI.
#pragma once
#include <cstddef>
#include <cstdint>

// The start-up settings: the client's start-up fills the block once from the
// command line and the preferences (MainCliRun), the main event context
// carries it as the payload of its first time sync (so an event record holds
// it, with the password blanked), and its init callback hands it to the UI
// once (ShellUiHooks::init). The UI keeps the one copy it reads from
// (UiGetStartupBlock); the automatic login takes the password out of it.
// Little-endian 32-bit words; UTF-16 strings always terminated within their
// field.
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
