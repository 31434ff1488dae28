// The interface customisation page of the in-game options window: while it
// lives every movable window of the game view has a placement overlay, the
// page lists the windows with a check box each that shows or hides it, and
// two buttons reset every window to its default placement or undo what was
// changed since the page opened. Placements live in the preferences; the
// page only reads and writes them there. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Asked of the game view when the page opens: wparam points to a zeroed
// DlgCustomizeWindows that the listener fills.
constexpr uint32_t DLG_CUSTOMIZE_MSG_DESCRIBE = 0x10000168;

enum : uint32_t { DLG_CUSTOMIZE_LEAVE_OUT = 0x1 };  // window flag: an overlay but no check box

struct DlgCustomizeWindows {
    FrameId         container;       // the frame that holds the windows
    uint32_t        count;
    const uint32_t* childIds;        // count window child ids in the container
    const uint32_t* flags;           // count flag words
    const uint32_t* windowIndices;   // count stored placement indices
    uint32_t        firstOverlayId;  // child id of the first overlay in the container
};

// Children of the page.
enum DlgCustomizeChild : uint32_t {
    DLG_CUSTOMIZE_RESET = 0, DLG_CUSTOMIZE_UNDO = 1, DLG_CUSTOMIZE_TEXT_MOVE = 2, DLG_CUSTOMIZE_TEXT_SHOW = 3,
    DLG_CUSTOMIZE_HEADER = 4, DLG_CUSTOMIZE_LIST = 5,
};

uint32_t DlgCustomizeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The check list inside the page's view (its content procedure).
uint32_t DlgCustomizeListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
