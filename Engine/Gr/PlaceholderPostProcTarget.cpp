/*
 * Keeps eight borrowed texture handles, empty until a test sets one, and answers numbers past
 * seven with null.
 */
#include "Engine/Gr/PlaceholderPostProcTarget.h"

namespace {
constexpr uint32_t kTargets = 8;
Handle gTargets[kTargets] = {};
}  // namespace

Handle PostProcGetTarget(uint32_t number) { return number < kTargets ? gTargets[number] : nullptr; }

void PostProcSetTargetForTest(uint32_t number, Handle texture) {
    if (number < kTargets) gTargets[number] = texture;
}
