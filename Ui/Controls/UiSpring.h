// The critically damped spring of the screens' animations (the carousel's
// cards, the store's backdrop colours and opacities, its button glow and
// fly-in images): a value that glides to its target without overshooting,
// in about one smooth time.
#pragma once

// {smooth time in seconds, current, target, velocity}.
struct UiSpring {
    float smoothTime, current, target, velocity;
};
static_assert(sizeof(UiSpring) == 16, "four floats");

// One step of dt seconds toward the target (omega = 2 / smooth time, the
// exponential decay exp(-omega dt) through its cubic Taylor form, which
// never overshoots for any step).
void  UiSpringStep(UiSpring* spring, float dt);
// The decay factor 1 / (1 + x + x^2/2 + x^3/6) of one step.
float UiSpringDecay(float x);
