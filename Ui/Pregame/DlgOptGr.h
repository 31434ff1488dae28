// The graphics options page, the second page of the options window: the
// display mode (three windowed kinds and the adapter's full-screen sizes),
// the refresh rate, multi-sampling, the interface text size and a four-step
// quality preset, above the advanced panel ("Advanced") that sets each
// quality item on its own. Every change is applied to the device, the map,
// the agent views and the preferences at once. A display-mode change that
// the player may not be able to see is confirmed through a 15-second
// countdown; a mode the device refuses, the countdown running out and its
// "revert" button all put the earlier mode back on the device and in the
// preferences. When even the earlier mode cannot be restored the client
// shows an alert and quits.
//
// Stored terrain qualities outside 1..3 and preset values outside 0..3 come
// from outside (the preference file, a slider message): they are brought
// into range with a logged error, never fatal. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

enum DlgOptGrChild : uint32_t {
    DLG_OPT_GR_ADVANCED = 0,
    DLG_OPT_GR_TXT_RESOLUTION = 1, DLG_OPT_GR_TXT_REFRESH = 2, DLG_OPT_GR_TXT_MULTI_SAMPLE = 3,
    DLG_OPT_GR_TXT_QUALITY = 4, DLG_OPT_GR_TXT_QUALITY_LOW = 5, DLG_OPT_GR_TXT_QUALITY_HIGH = 6,
    DLG_OPT_GR_TXT_SCALE = 7,
    DLG_OPT_GR_COUNTDOWN = 8,  // while a new display mode waits for confirmation
    DLG_OPT_GR_REFUSED = 9,    // message box after a refused mode
    DLG_OPT_GR_HEADER = 10,
    DLG_OPT_GR_RESOLUTION = 11, DLG_OPT_GR_REFRESH = 12, DLG_OPT_GR_MULTI_SAMPLE = 13,
    DLG_OPT_GR_QUALITY = 14, DLG_OPT_GR_SCALE = 15,
};

constexpr uint32_t DLG_OPT_GR_COUNTDOWN_SECONDS = 15;
constexpr uint32_t DLG_OPT_GR_WINDOWED_ENTRIES = 3;

// The page's frame procedure, hosted by the options window.
uint32_t DlgOptGrProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// One mode the adapter reports.
struct DlgOptGrAdapterMode {
    uint32_t width, height, bits, refresh;
};
// One entry of the display-mode list: property set 2 (windowed, kind 0..2)
// or 0 (full screen, a size with its refresh rates, 0 = the default rate,
// first).
struct DlgOptGrMode {
    uint32_t              set, windowedKind, width, height;
    std::vector<uint32_t> refresh;
};
// The list in its order: the three windowed entries, then one entry per
// distinct size of at least 800 x 600 in more than 23 bits, by width and
// height, each with 0 and every rate reported for it in ascending order
// (rates reported twice are listed twice).
std::vector<DlgOptGrMode> DlgOptGrBuildModes(const std::vector<DlgOptGrAdapterMode>& adapter);
