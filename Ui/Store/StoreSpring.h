// The critically damped spring of the store's animations (backdrop colour
// and model opacities, button glow, fly-in images): a value that glides to
// its target without overshooting, in about one period.
#pragma once

struct StoreSpring {
    float period   = 1.0f;
    float position = 0.0f;
    float target   = 0.0f;
    float velocity = 0.0f;
};

// One step of dt seconds of the critically damped oscillator with
// w = 2 / period: the decay exp(-k), k = w * dt, is taken as
// 1 / (1 + k + k^2/2 + k^3/6), which never overshoots for any step.
void StoreSpringStep(StoreSpring* spring, float dt);
// The same step for a bare value, target and velocity.
void StoreSpringStep(float* position, float* velocity, float target, float period, float dt);
