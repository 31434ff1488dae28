// The mission picture: a square picture of a mission's image file with an
// optional caption, for the windows that show a mission (mission choice, map
// information, unlock description, observer game card). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_MISSION_IMAGE_NONE = 877,                       // creation id: no picture until message 70
    UI_MISSION_IMAGE_DEFAULT_FILE = 164483,            // the picture of mission 0
    UI_MISSION_IMAGE_SHOW = FRAME_MSG_FIRST_USER,      // 70, wParam: mission id
    UI_MISSION_IMAGE_STYLE_NO_BOX = 0x1000,            // no boxed background behind the picture
    UI_MISSION_IMAGE_STYLE_NO_CAPTION = 0x2000,        // no caption text
    UI_MISSION_IMAGE_CHILD_PICTURE = 0,
    UI_MISSION_IMAGE_CHILD_CAPTION = 1,
};

// Creation parameter: a mission id (0 the default picture, 877 none yet).
uint32_t UiMissionImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The image file of mission m: the default picture's for 0, the mission's
// own for a mission of the table; a window's id outside both gets the
// default picture (logged).
uint32_t UiMissionImageFileId(uint32_t mission);
