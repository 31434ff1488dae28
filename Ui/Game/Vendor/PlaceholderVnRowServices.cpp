// Stand-ins for the rows' click and tooltip placement (see
// PlaceholderVnRowServices.h).
#include "Ui/Game/Vendor/PlaceholderVnRowServices.h"

void VnItemClick(FrameId row, const FrameMouseRecord* mouse) {
    if (!mouse || mouse->button != FRAME_BUTTON_LEFT) return;
    FrameNotifyParent(row, mouse->doubleClick ? 8 : 7, 0, 0);
}

void VnItemPlaceTooltip(FrameId row) {
    const FrameRect r = FrameGetOuterRect(row);
    // On a screen 1920 wide, a row from 900 to 1100 has its centre at 1000, past 960, and gets 3
    // and 12. A centre exactly at the middle gets 5 and 10.
    const float centre = (r.left + r.right) / 2;
    const bool right = centre > FrameGetScreenSize().width / 2;
    FrameSetTooltipPlacement(row, right ? 3 : 5, right ? 12 : 10, {0, 0});
}
