// Closed-form sampling of an agent's motion at a time of its table clock.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Engine/Agent/agint.h"

// Shifts by one turn at most, so the input must lie within three pi of zero: 3.5 becomes about
// -2.783.
float AgWrap(float a) {
    if (a > AG_PI) return a - 2 * AG_PI;
    if (a < -AG_PI) return a + 2 * AG_PI;
    return a;
}

PathPoint AgSamplePosition(const AgAgent* agent, uint32_t t) {
    // The signed difference keeps the comparison right when the millisecond clock wraps. From the
    // end time on the exact leg destination is returned, free of rounding from the velocity.
    if (agent->moveEndTime != 0 && (int32_t)(t - agent->moveEndTime) >= 0) return agent->legDest;
    ASSERT(AgIsSet(agent->start));
    float dt = (float)(int32_t)(t - agent->timeBase) * 0.001f;
    const float* b = AgWorldGet()->bounds;
    PathPoint p;
    p.x = std::clamp(agent->start.x + agent->velX * dt, b[0], b[2]);
    p.y = std::clamp(agent->start.y + agent->velY * dt, b[1], b[3]);
    p.plane = agent->start.plane;
    p.trapezoid = 0;
    return p;
}

float AgSampleHeading(AgAgent* agent, uint32_t t) {
    // AG_INF marks a heading not worked out yet; it is filled from the facing vector on first use.
    if (agent->heading == AG_INF) agent->heading = std::atan2(agent->facingY, agent->facingX);
    if (agent->rotationEndTime == 0) return agent->heading;
    // The wrapped difference picks the shorter way round, and its sign gives the direction of the
    // turn.
    float diff = AgWrap(agent->targetHeading - agent->heading);
    float rate = diff >= 0 ? agent->turnRate : -agent->turnRate;
    float angle = agent->heading + (float)(int32_t)(t - agent->timeBase) * 0.001f * rate;
    return AgWrap(std::fmod(angle, 2 * AG_PI));
}

void AgSampleFacing(AgAgent* agent, uint32_t t, float* x, float* y) {
    if (agent->rotationEndTime == 0) {
        *x = agent->facingX;
        *y = agent->facingY;
        return;
    }
    // Held at the end time so that a late sample does not turn past the target.
    if ((int32_t)(t - agent->rotationEndTime) > 0) t = agent->rotationEndTime;
    float h = AgSampleHeading(agent, t);
    *x = std::cos(h);
    *y = std::sin(h);
}

void AgSettle(AgAgent* agent) {
    uint32_t b = AgTableClock(agent);
    if (agent->moveEndTime != 0) agent->start = AgSamplePosition(agent, b);
    if (agent->rotationEndTime != 0) {
        float h = AgSampleHeading(agent, b);
        agent->heading = h;
        agent->facingX = std::cos(h);
        agent->facingY = std::sin(h);
    }
    // Written last, because both samples above still measure from the old time base.
    agent->timeBase = b;
}
