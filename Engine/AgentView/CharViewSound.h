// What a character view plays and notices around its feet: the single sound
// slot and the loop sound that drives the face deformer, footsteps, and
// entering and leaving water.
#pragma once
#include <cstdint>

class CharView;
struct HandleRecord;

enum : uint32_t {
    CV_DEFORMER_SPEECH = 0x339EC012,
    CV_WATER_MOVING = 0x58EF8DB8,
    CV_WATER_STILL = 0xC45A93E0,
};

// Plays the sound at the character in the view's slot: 0 when it plays (or
// the sound system gave nothing), else the busy answer of the sound still in
// the slot (nothing new plays).
int  CharViewPlaySound(CharView* v, const char16_t* fileName, uint32_t flags);
// The view takes its own reference to the sound.
void CharViewSetLoopSound(CharView* v, HandleRecord* sound);
void CharViewStopLoopSound(CharView* v);
// Per frame: the slot's sound follows the character and goes when done; the
// loop sound's level drives the deformer.
void CharViewUpdateSounds(CharView* v);
void CharViewReleaseSounds(CharView* v);
void CharViewFootstep(CharView* v, uint32_t foot);
// The ground code of a footstep at the character (32 or 36 under water).
uint32_t CharViewGroundCode(CharView* v);
void CharViewCheckWater(CharView* v);
// The water effect anchored to the character plays the still or moving form.
void CharViewWaterFollowMovement(CharView* v, int moving);
// The character's shadow, each drawn frame: made on first need, drawn, and
// released once the character no longer has one (culled, out of range,
// hidden by its state or its model file). *advanced is 1 when the shadow's
// drawing advanced the model by `elapsed`.
void CharViewUpdateShadow(CharView* v, int culled, float elapsed, int* advanced);
void CharViewReleaseShadow(CharView* v);
// The shadow fades out over the seconds; 0 shows it at full strength at once.
void CharViewShadowFade(CharView* v, float seconds);
