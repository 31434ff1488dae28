/*
 * Advances a spring in place by one time step; the struct holds all the state between steps.
 */
#include "Ui/Controls/UiSpring.h"

#include "Base/rtl/Assert.h"

float UiSpringDecay(float x) { return 1.0f / (1.0f + x + x * x * 0.5f + x * x * x / 6.0f); }

void UiSpringStep(UiSpring* s, float dt) {
    ASSERT(s != nullptr && s->smoothTime > 0.0f);
    const float omega = 2.0f / s->smoothTime;
    const float e = UiSpringDecay(omega * dt);
    const float change = s->current - s->target;
    // Uses the velocity from before the step, so it precedes the update. Smooth time 1, dt 0.5,
    // current 0, target 1 and velocity 0 give omega 2, e 0.375, temp -1, then velocity 0.75 and
    // current 0.25.
    const float temp = (s->velocity + omega * change) * dt;
    s->velocity = (s->velocity - omega * temp) * e;
    s->current = s->target + (change + temp) * e;
}
