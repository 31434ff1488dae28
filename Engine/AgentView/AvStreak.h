// Streaks: fading ribbons behind moving models (weapon swings, missiles in
// flight), spanned between the model's two streak points and grown by short
// segments while the model moves, each segment fading on its own. All
// streaks live in one list, advanced and drawn by the agent views' draw
// pass, and leave it once faded.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct HModelRec;
template <class T> struct Array;

// A streak (type "HStreak", access key 0); the caller's handle keeps the
// record alive after it left the list.
using HStreak = Handle;

enum : uint32_t {
    AV_STREAK_POINT = 0x5D820664,  // the attach kind of the two streak points
    AV_STREAK_LIST_ONLY = 0x1,     // the list holds the streak alone: no handle
};

// Style 1..11, the seconds it grows for. A style outside 1..11, a duration of
// 60 s or more (both from the game's data) are logged and refused; a missing
// model, a duration that is not positive, a model without two streak points
// or one that has left the world give no streak. Null with
// AV_STREAK_LIST_ONLY.
HStreak AvStreakCreate(uint32_t style, HModelRec* model, float duration, uint32_t flags);
// Advances every streak by `elapsed` and appends the models of those with
// segments; true when anything was appended.
bool AvStreakDraw(Array<HandleRecord*>* drawList, float elapsed);
void AvStreakShutdown();
// The form the projectiles and the character views start streaks with.
void AvStreakStart(HModelRec* model, uint32_t style, float seconds, uint32_t flags);

// What the checks read.
struct AvStreakInfo {
    float    age;
    uint32_t segments, allocated;
    int32_t  last;
    bool     inList;
};
void     AvStreakGetInfo(HStreak streak, AvStreakInfo* out);
// The same of the list's streak at an index; false past the end.
bool     AvStreakGetListed(uint32_t index, AvStreakInfo* out);
uint32_t AvStreakActiveCount();
// A segment's two edges (first point, second point, as x, y, z) and their
// alphas: old edge then new edge.
void AvStreakGetSegment(HStreak streak, uint32_t segment, Vec3 points[4], uint8_t alpha[2]);
