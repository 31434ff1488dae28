// Small shared services of the agent views: the table of alternative
// animation sequences and its registration with the models, sequence
// look-ups by name key, attach points, the angle wrap, the vertical-cylinder
// ray test of every view's Intersect, and two logging helpers.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "Base/rtl/RtlMath.h"
#include "Shell/Text.h"

struct HModelRec;
using HModel = HModelRec*;

constexpr uint32_t AV_SEQ_NONE = 0xFFFFFFFFu;
constexpr uint32_t AV_SEQ_ALT_COUNT = 57;

struct AvSeqAlternative {
    uint32_t base, alt1, alt2, flags;  // AV_SEQ_NONE: no alternative; flags AV_SEQ_NONE: not registered
};
extern const AvSeqAlternative g_avSeqAlternatives[AV_SEQ_ALT_COUNT];

// The sequence id of base number n in the stance with letter L (a..z).
uint32_t AvSeqStanceId(uint32_t base, char letter);

// Variant 0 is the base itself; 1 and 2 its alternatives (AV_SEQ_NONE when
// the base is not in the table or has none).
uint32_t AvSeqVariant(uint32_t base, uint32_t variant);
// Registers the stance sequence ids of every registered table record with
// the models (ModelSetSequenceFlags).
void     AvSeqRegister();

// A sequence index of the model for the name key, or -1.
int32_t AvSeqPick(HModel model, uint32_t key, uint32_t variant);
float   AvSeqDuration(HModel model, int32_t index);
float   AvSeqEventTime(HModel model, int32_t index, uint32_t eventKey);

int AvGetAttachPoint(HModel model, uint32_t kind, Vec3* out);
int AvGetAttachPoints(HModel model, uint32_t kind, uint32_t count, Vec3* out);
// Frees the attach-point scratch array (at agent-view shutdown).
void AvHelpersShutdown();

void AvWrapAngle(float* angle);

struct AvCylinderRay {
    float radius, zLow, zHigh;
    Vec3  dir;       // unnormalised: distances count in units of |dir|
    float distance;  // in: the farthest accepted parameter; out: the hit's parameter
};
int AvIntersectCylinder(const Vec2& centre, const Vec3& origin, AvCylinderRay* ray);

void AvLogf(int32_t level, const char16_t* format, ...);
void AvLogTextf(int32_t level, const TextWord* text, const char16_t* format, ...);

// Broadcasts a UI notification whose parameter is a record of six words,
// the given ones first and the rest 0.
void AvBroadcastWords(uint32_t msg, std::initializer_list<uint32_t> words);
