// The radar's hero slots (0 all heroes, 1..7 the n-th active hero in
// agent-id order, 8 none) and the quest highlight: two turning rings that
// mark a newly shown quest marker for one second.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

// Whether flags may be placed for the slot: never in an outpost or town
// (instance type 0); slot n when at least n heroes are active; slot 0 when
// one is, or when the player leads a party with henchmen or heroes.
bool     CompassHeroSlotAvailable(uint32_t slot);
// The agent of the n-th active hero (slot 1..7); the hero must exist.
uint32_t CompassHeroAgentId(uint32_t slot);
// The slot of an active hero's agent (1..7), 0 for agent 0, 8 for any other.
uint32_t CompassHeroSlotOfAgent(uint32_t agent);
// Two squares from (-1, -1) to (1, 1) with texture coordinates 0..1, as one
// geoset of 8 vertices and two parts of 6 indices: the highlight's rings
// (each drawn as a model of its own, turned on its own).
Handle   CompassIntBuildQuestGeometry();

// The highlight frame's procedure; its creation parameter points to the
// ring size (a float).
uint32_t CompassQuestEffectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l);
// The highlight's animation at an age: ring scale target is reached by the
// damped spring; the fade and the colour alpha (at most 216).
struct CompassQuestStep {
    float    value, velocity, age;
    float    fade;
    uint32_t alpha;
    float    angle0, angle1;
};
void     CompassQuestEffectStep(CompassQuestStep* s, float elapsed);
// The critically damped spring the radar's smooth moves use (smoothing time
// 0.5 s): value follows target.
void     CompassSpring(float* value, float* velocity, float target, float dt);
