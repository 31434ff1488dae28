/*
 * Places a row's children from the row's size, clamping widths and heights at 0 when the row is
 * too small.
 */
#include "Ui/Pregame/PlaceholderUiRowLayout.h"

void UiRowLayout(FrameId row, const FrameClientInfo* info) {
    const float w = info->width, h = info->height;
    if (const FrameId bg = FrameGetChild(row, 0)) FrameSetRect(bg, {2, 2}, {w > 4 ? w - 4 : 0, h > 4 ? h - 4 : 0});
    float right = w - 4;
    // The icon comes before the text because it moves the right edge: at 200 by 32 the text is 166
    // wide, without an icon 192.
    if (const FrameId icon = FrameGetChild(row, 2)) {
        const float side = h > 8 ? h - 8 : 0;
        FrameSetRect(icon, {right - side, 4}, {side, side});
        right -= side + 2;
    }
    if (const FrameId text = FrameGetChild(row, 1))
        FrameSetRect(text, {4, 4}, {right > 4 ? right - 4 : 0, h > 8 ? h - 8 : 0});
}

void UiRowQuerySize(FrameId, const FrameSizeQuery* query) {
    query->answer[0] = query->availWidth;
    query->answer[1] = 32;
}
