/*
 * Counts seconds in a float, floors them whenever whole seconds are asked for, and formats the
 * size of that floor as minutes and seconds.
 */
#include "Ui/Controls/UiTimer.h"

#include <cstdio>
#include <cstdlib>

#include "Base/rtl/RtlMath.h"

namespace {
constexpr uint32_t kTextTimer = 1130;
}

void UiTimerSetSeconds(UiTimer* timer, int32_t seconds) { timer->seconds = float(seconds); }

int32_t UiTimerGetSeconds(const UiTimer* timer) { return MathFloorToInt(timer->seconds); }

int32_t UiTimerAdvance(UiTimer* timer, float step, bool* changed) {
    const int32_t before = UiTimerGetSeconds(timer);
    timer->seconds += step;
    const int32_t after = UiTimerGetSeconds(timer);
    if (changed) *changed = after != before;
    return after;
}

const TextWord* UiTimerFormat(const UiTimer* timer) {
    // The floor comes before the sign is dropped: -0.5 becomes -1 and gives "00" and "01", while
    // 125.9 gives "02" and "05". Widening first keeps the lowest int32_t from overflowing.
    const int64_t whole = std::llabs(int64_t(UiTimerGetSeconds(timer)));
    char m[16], s[8];
    std::snprintf(m, sizeof m, "%02i", int(whole / 60));
    std::snprintf(s, sizeof s, "%02i", int(whole % 60));
    char16_t wm[16], ws[8];
    uint32_t i = 0;
    for (; m[i]; ++i) wm[i] = char16_t(m[i]);
    wm[i] = 0;
    for (i = 0; s[i]; ++i) ws[i] = char16_t(s[i]);
    ws[i] = 0;
    return TextEncodeIdArgs(kTextTimer, TEXT_PARAM_STR1, wm, TEXT_PARAM_STR2, ws, TEXT_PARAM_END);
}
