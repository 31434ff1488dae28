// The cinematic overlay of the game view (child 1, layer 5): while the
// cinematic client plays a cutscene it shows black letterbox bars, full
// screen colour fades, subtitles, a skip button and the count of players
// who voted to skip, all driven by the cinematic notifications; its only
// request is the skip. One overlay at a time. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_CINE_CHILD_ID = 1,  // the overlay's child id in the game view
    GM_CINE_LAYER = 5,
    GM_CINE_STYLE = 0x80,
    GM_CINE_STYLE_BLACK = 0x1000,  // start with a black screen (made under the cinematic lock)

    GM_CINE_SKIP = 0,       // skip button (text 755)
    GM_CINE_BAR_LOW = 1,    // letterbox bars
    GM_CINE_BAR_HIGH = 2,
    GM_CINE_SCREEN = 3,     // the colour screen of the fades
    GM_CINE_TITLE = 4,      // the title label
    GM_CINE_VOTES = 5,      // skip-vote text (text 756 with the two numbers)
    GM_CINE_SUBTITLE = 6,

    GM_CINE_TEXT_SKIP = 755,
    GM_CINE_TEXT_VOTES = 756,
    GM_CINE_TEXT_WAIT_TITLE = 47340,  // the title of a cinematic without record, until it ends
    GM_CINE_TEXT_WAIT_LINE = 47341,
    GM_CINE_KEY_LETTERBOX = 66,  // with modifier flags 6, in a test instance: the letterbox on or off
};

// The height of each letterbox bar for a screen of w x h: the picture
// between the bars is 1.85 : 1 unless that makes a bar lower than h / 16 or
// higher than h / 4.
float GmCineLetterboxSize(float w, float h);

uint32_t GmCineFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
