/*
 * Advances a damped spring by one step in closed form; the struct overload forwards its fields to
 * the bare-value one.
 */
#include "Ui/Store/StoreSpring.h"

void StoreSpringStep(float* position, float* velocity, float target, float period, float dt) {
    const float w    = 2.0f / period;
    const float k    = w * dt;
    const float d    = 1.0f / (1.0f + k + k * k / 2.0f + k * k * k / 6.0f);
    const float x    = *position - target;
    // Computed before either output is written, since both results need it.
    const float temp = (*velocity + w * x) * dt;
    *position        = target + (x + temp) * d;
    *velocity        = (*velocity - w * temp) * d;
}

void StoreSpringStep(StoreSpring* spring, float dt) {
    StoreSpringStep(&spring->position, &spring->velocity, spring->target, spring->period, dt);
}
