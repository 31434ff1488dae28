// The manager's spatial questions: the agent under the pointer (with the
// hover list of views the pointer's ray passes near), the agents filed in a
// map rectangle, and keyboard target cycling (nearest, next, previous,
// left, right) whose choice becomes the selection's target.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

class AgentView;
struct HandleRecord;

// The agent under the screen point (x, y in [-1, 1]), 0 when none.
uint32_t AvPickAgent(uint32_t query, const Vec2& screen);
// The same along a given ray (a unit direction), as the pick builds it.
uint32_t AvPickAgentRay(uint32_t query, const Vec3& start, const Vec3& dir);
// The pick's grid over the partition's area ({x0, y0, x1, y1}), of finer
// cells, where each registered view is filed as wide as a pick can find it
// (the draw's culling and the area queries keep the partition). The manager
// creates it with the partition and destroys it after the views.
void     AvPickGridCreate(const float area[4]);
void     AvPickGridDestroy();
// Files a registered view for its current place and reach (nothing for a
// view not registered): on registration, after each update, when a draw
// changes its models and when its radius changes.
void     AvPickRefile(AgentView* view);
// The view out of the grid (a view that goes or is replaced).
void     AvPickForget(AgentView* view);
// What the tests read: the largest reach (with room) of the views filed now,
// and the bytes the grid's cells hold for their records.
float    AvPickGridWidest();
size_t   AvPickGridRecordBytes();
// rect = {x0, y0, x1, y1} in map units.
void     AvQueryArea(const float rect[4], uint32_t query, Array<uint32_t>* out);

uint32_t AvTargetNearest(uint32_t filter);
uint32_t AvTargetNext(uint32_t filter);
uint32_t AvTargetPrevious(uint32_t filter);
uint32_t AvTargetRight(uint32_t filter);
uint32_t AvTargetLeft(uint32_t filter);
void     AvTargetClear();
void     AvCycleRemove(AgentView* view);

// The cycle score of a view against the focus's position and facing: false
// when the view does not qualify (no match, or a score above 4500).
bool     AvCycleScore(AgentView* view, uint32_t filter, const Vec2& refPosition, float refAngle, float* score);
// What the tests read: the cycle's current target (0 when none) and the
// visited agents in cycling order.
uint32_t AvCycleCurrent();
void     AvCycleVisited(Array<uint32_t>* out);

// The ray against the view's model triangles (only while drawn and not
// transparent): true on a hit nearer than *distance, which then gets it.
int      AgentViewRayTestModel(const AgentView* view, HandleRecord* model, const Vec3& origin, const Vec3& dir,
                               float* distance);
