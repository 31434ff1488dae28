// Two diagnostic windows: the sound tuning dialog ("DlgDevSound": sliders
// for the 3D roll-off, the minimum and maximum distance factors and the
// default distance, applied to the sound system at once, and one level
// slider per named sound group) and the text-style sheet ("DlgDevText": each
// UI text style with a sample line and a description, and the named markup
// colours in their own colour). UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "Engine/Frame/Frame.h"

// Sound tuning children: rows of {label, slider, value text}.
enum DlgDevSoundChild : uint32_t {
    DLG_DEV_SOUND_ROLLOFF = 1, DLG_DEV_SOUND_ROLLOFF_VALUE = 2,
    DLG_DEV_SOUND_MIN = 4, DLG_DEV_SOUND_MIN_VALUE = 5,
    DLG_DEV_SOUND_MAX = 7, DLG_DEV_SOUND_MAX_VALUE = 8,
    DLG_DEV_SOUND_DISTANCE = 10, DLG_DEV_SOUND_DISTANCE_VALUE = 11,
    DLG_DEV_SOUND_DEF_MIN = 12, DLG_DEV_SOUND_DEF_MAX = 13,
    DLG_DEV_SOUND_GROUP_FIRST = 14,  // group row i: 14 + 3i name, 15 + 3i slider, 16 + 3i value
};
constexpr uint32_t DLG_DEV_SOUND_GROUPS = 23;
constexpr float    DLG_DEV_SOUND_WIDTH = 404, DLG_DEV_SOUND_ROW = 24;

// The process-wide tuning values: roll-off in hundredths, the distance
// factors in percent of the default distance.
struct DlgDevSoundTuning {
    uint32_t rolloff, minFactor, maxFactor, defaultDistance;
};
DlgDevSoundTuning DlgDevSoundGetTuning();
// The level of a group row (0..22).
int32_t           DlgDevSoundGetGroupLevel(uint32_t row);
const char16_t*   DlgDevSoundGroupName(uint32_t row);
// Back to the initial values (100, 30, 1200, 90; group levels 0).
void              DlgDevSoundResetTuning();

// The sound tuning dialog; one at a time (a second is a caller error).
uint32_t DlgDevSoundProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The text-style sheet.
uint32_t DlgDevTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

constexpr uint32_t DLG_DEV_TEXT_STYLES = 15;
constexpr uint32_t DLG_DEV_TEXT_COLOURS = 15;
// The description the sheet shows under the sample of a text style.
std::u16string DlgDevTextDescription(uint32_t style);
// The effects line's tail: the set effect names in parentheses, "?)" when
// unknown bits remain.
std::u16string DlgDevTextEffects(uint32_t effects);
