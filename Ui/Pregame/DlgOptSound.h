// The sound options page, the third page of the options window: the master
// and five category volumes, the sound quality, background sound, hardware
// 3D and EAX, stereo optimisation, the output in use, the adaptive-music
// add-on's state and a reset to the defaults. Every change reaches the sound
// system at once and is stored in the preferences. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum DlgOptSoundChild : uint32_t {
    DLG_OPT_SOUND_HEADER = 0,
    DLG_OPT_SOUND_MASTER_TEXT = 1, DLG_OPT_SOUND_MASTER = 2,
    DLG_OPT_SOUND_MUSIC_TEXT = 3, DLG_OPT_SOUND_MUSIC = 4,
    DLG_OPT_SOUND_BACKGROUND_TEXT = 5, DLG_OPT_SOUND_BACKGROUND = 6,
    DLG_OPT_SOUND_EFFECT_TEXT = 7, DLG_OPT_SOUND_EFFECT = 8,
    DLG_OPT_SOUND_DIALOG_TEXT = 9, DLG_OPT_SOUND_DIALOG = 10,
    DLG_OPT_SOUND_UI_TEXT = 11, DLG_OPT_SOUND_UI = 12,
    DLG_OPT_SOUND_BACKGROUND_OFF = 13,
    DLG_OPT_SOUND_QUALITY_HEADER = 14, DLG_OPT_SOUND_QUALITY_EXPLAIN = 15,
    DLG_OPT_SOUND_QUALITY_TEXT = 16, DLG_OPT_SOUND_QUALITY = 17,
    DLG_OPT_SOUND_OPTIMIZE_STEREO = 18, DLG_OPT_SOUND_OUTPUT = 19,
    DLG_OPT_SOUND_HARDWARE_3D = 20, DLG_OPT_SOUND_EAX = 21,
    DLG_OPT_SOUND_RESET = 22, DLG_OPT_SOUND_ADDON = 23,
};

// The add-on status icon's sheet (64 x 64 cells on 128 x 128).
constexpr uint32_t DLG_OPT_SOUND_ADDON_ICONS = 155001;

// The page procedure the options window installs for its third page.
uint32_t DlgOptSoundProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The add-on status icon's cell and tooltip text for a status; false for a
// status that shows no icon.
bool DlgOptSoundAddonIcon(uint32_t status, uint32_t* cell, uint32_t* text);
