// The radial clock: a translucent dark sector over a rectangle that shrinks
// clockwise from twelve o'clock as its time runs out (the recharge display
// of skill icons). Every clock shares one material, made by the first clock
// and closed with the last. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;
class GmClock;

GmClock* GmClockCreate(float duration);
void     GmClockDestroy(GmClock* clock);
// Elapsed time outside 0..duration, or a duration that is not positive,
// is brought into range (logged): the times come from the server.
void     GmClockSet(GmClock* clock, float elapsed, float duration);
// Adds dt seconds (a negative or non-finite step adds nothing: the hands
// never run back) up to the duration and rebuilds; 1 while time is left.
uint32_t GmClockAdvance(GmClock* clock, float dt);
// Stores the rectangle, rebuilds, and returns a new graphics model over the
// clock's vertices (render layer 6, identity transform) for the caller to
// close; it follows every later rebuild.
HandleRecord* GmClockDraw(GmClock* clock, const FrameRect& rect);

// For checks: the triangles (x, y pairs, three per triangle) of the last
// rebuild, and the number of live clocks.
uint32_t GmClockTriangles(const GmClock* clock, float (*out)[6], uint32_t capacity);
uint32_t GmClockLiveCount();
