// Projectiles: a model flying from one point to another in a given time
// along a ballistic arc that clears the terrain between them (z grows
// downward, so the arc's curvature is positive). Purely visual: the
// launching view schedules its own hit; a projectile moves, turns and draws
// its model, lets a streak follow it and plays an impact sound at the end.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct HandleRecord;
struct HModelRec;

struct AvProjectile;

// Null (nothing made) for a zero or non-finite time, a model file not
// available, a start or end without a position (infinite or not-a-number
// coordinates), a horizontal distance outside [12, 5000] or an arc that
// cannot clear the ground within the limits.
AvProjectile* AvProjectileLaunch(const char16_t* modelFile, const Vec3& start, const Vec3& end, float duration,
                                 uint32_t flags);
// Streak kinds 1 to 11 (0 none); 12 or more is refused with a log line.
void AvProjectileSetStreak(AvProjectile* projectile, uint32_t streakKind);
void AvProjectileUpdate(Array<HandleRecord*>* drawList, float elapsed);
void AvProjectileShutdown();

// The arc of a launch without making anything (the same rules): false when
// the launch would be refused.
struct AvProjectileArc {
    Vec3  velocity;  // vx, vy and the vertical start speed
    float curve;     // coefficient of t^2 in the height
};
bool AvProjectileComputeArc(const Vec3& start, const Vec3& end, float duration, AvProjectileArc* out);
// The same over a given ground profile from start to end (map points).
bool AvProjectileArcFromProfile(const Vec3& start, const Vec3& end, float duration, const Vec3* profile,
                                uint32_t count, AvProjectileArc* out);
// Position of the arc at t seconds after the start.
Vec3 AvProjectileArcPosition(const Vec3& start, const AvProjectileArc& arc, float t);

// What tests read.
uint32_t   AvProjectileActiveCount();
HModelRec* AvProjectileModel(const AvProjectile* projectile);
// The flight of the index-th projectile in the air (launch order): its start,
// arc and duration; false past the last.
bool       AvProjectileGetFlight(uint32_t index, Vec3* start, AvProjectileArc* arc, float* duration);
