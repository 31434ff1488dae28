/*
 * Walks from a point in a fixed direction across the path map's trapezoids for a given distance
 * and records the points where the path bends, changes plane or ends. PathDirInit must prepare the
 * walker first. PathDirWalk then alternates Step, which goes straight until a wall stops it, with
 * Slide, which follows walls until the direction is free again; PathDirWalkStraight takes a single
 * Step. Both work on the same walker state: position, trapezoid, plane, current wall and remaining
 * distance, where a remaining distance of zero ends the walk. Loop counters bound the work, and a
 * walk that exceeds one is marked failed.
 */
#include "Engine/Path/PathDir.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"

namespace {

const char kSource[] = "PathDir";
constexpr uint32_t kStepLimit = 500;
constexpr uint32_t kWallSearchLimit = 20;
// One past the last side number, so it matches no real side.
constexpr uint32_t kNone = 4;
// Limits the guard message to one per process; the atomic exchange lets just one thread win.
std::atomic<bool> gGuardLogged{false};

// Numbered clockwise with y pointing up, so the opposite of a side is (side + 2) % 4. Each side
// also runs clockwise from its start to its end, which keeps the walkable ground on its right. The
// slide code depends on this order.
enum : uint32_t { SIDE_TOP = 0, SIDE_RIGHT = 1, SIDE_BOTTOM = 2, SIDE_LEFT = 3 };

// Copies the raw bits, so the log holds the exact float rather than a rounded decimal.
uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// The tail is appended to the format, so it must fit in the 96 bytes. With an empty tail the limit
// is a surplus argument, which printf-style formatting ignores.
void LogWalk(const PathDirWalker* w, const char* tail, uint32_t limit) {
    if (PathIsPlayback()) return;
    char format[96] = "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)";
    std::strcat(format, tail);
    LogMsgA(LOG_LEVEL_NOTICE, format, int(PathCurrentMapId()), Bits(w->start.x), Bits(w->start.y),
            int(w->start.plane), Bits(w->dirX), Bits(w->dirY), limit);
}

// A loop counter that fails the walk when it reaches its limit.
bool Guard(PathDirWalker* w, uint32_t* counter, uint32_t limit) {
    // The count goes up before the test: with a limit of 500, 499 calls pass and the 500th fails
    // the walk. A caller that gets false must stop looping.
    if (++*counter < limit) return true;
    if (!gGuardLogged.exchange(true)) LogWalk(w, "  value < %d", limit);
    w->failed = true;
    return false;
}

// Records the current position without repeating it. If the last point has the same x and y, it is
// replaced when the plane differs, as after a portal crossing, and otherwise kept. Once the buffer
// is full further points are dropped, but the walk itself goes on.
void Push(PathDirWalker* w) {
    const PathPoint p{w->x, w->y, w->plane, PathHandleOf(w->trapezoid)};
    if (w->count > 0) {
        PathPoint& last = w->first[w->count - 1];
        if (last.x == p.x && last.y == p.y) {
            if (last.plane != p.plane) last = p;
            return;
        }
    }
    if (w->count < w->limit) w->first[w->count++] = p;
}

// Caches the sides as start plus extent for ChooseExit. It has to run again whenever the walk goes
// on straight from a different trapezoid, or the exit is computed from the old one.
void UpdateSides(PathDirWalker* w) {
    const PathTrapezoid* t = w->trapezoid;
    w->sides[SIDE_TOP] = {t->topLeftX, t->topY, t->topRightX - t->topLeftX, 0};
    w->sides[SIDE_RIGHT] = {t->topRightX, t->topY, t->bottomRightX - t->topRightX, t->bottomY - t->topY};
    w->sides[SIDE_BOTTOM] = {t->bottomRightX, t->bottomY, t->bottomLeftX - t->bottomRightX, 0};
    w->sides[SIDE_LEFT] = {t->bottomLeftX, t->bottomY, t->topLeftX - t->bottomLeftX, t->topY - t->bottomY};
}

void SideOf(const PathTrapezoid* t, uint32_t side, float* sx, float* sy, float* ex, float* ey) {
    switch (side) {
    case SIDE_TOP: *sx = t->topLeftX, *sy = t->topY, *ex = t->topRightX, *ey = t->topY; break;
    case SIDE_RIGHT: *sx = t->topRightX, *sy = t->topY, *ex = t->bottomRightX, *ey = t->bottomY; break;
    case SIDE_BOTTOM: *sx = t->bottomRightX, *sy = t->bottomY, *ex = t->bottomLeftX, *ey = t->bottomY; break;
    default: *sx = t->bottomLeftX, *sy = t->bottomY, *ex = t->topLeftX, *ey = t->topY; break;
    }
}

// Stores a wall and the sense in which to slide along it. Flag 1 heads for the wall's start and 0
// for its end: on a top wall, which runs left to right, direction (-0.6, 0.8) gives a dot of -0.6,
// so flag 1 and a slide to the left. A head-on hit has dot 0 and also gets flag 1.
void SetWall(PathDirWall* wall, float sx, float sy, float ex, float ey, uint32_t side, uint32_t plane,
             PathTrapezoid* t, float dirX, float dirY) {
    wall->startX = sx, wall->startY = sy, wall->endX = ex, wall->endY = ey;
    Vec2 u;
    Vec2Normalize(&u, Vec2{ex - sx, ey - sy});
    wall->vecX = u.x, wall->vecY = u.y;
    wall->side = side;
    wall->plane = plane;
    wall->trapezoid = t;
    wall->slideFlag = u.x * dirX + u.y * dirY <= 0 ? 1 : 0;
}

// The exit side and the distance to it; moves the position.
void ChooseExit(PathDirWalker* w) {
    // entrySide is the side last crossed, seen from the old trapezoid; the new one was entered
    // through the opposite side. After leaving by the top (0), the bottom (2) is excluded, so the
    // walk cannot turn straight back.
    const uint32_t forbidden = w->entrySide == kNone ? kNone : (w->entrySide + 2) % 4;
    // The sign of dirY rules out one horizontal edge, but either slanted side may lie ahead.
    const uint32_t candidates[3] = {w->dirY > 0 ? SIDE_TOP : SIDE_BOTTOM, SIDE_LEFT, SIDE_RIGHT};
    const Vec2 pos{w->x, w->y}, dir{w->dirX, w->dirY};
    float best = -INFINITY;
    uint32_t chosen = kNone, ties = 0;
    bool tied[4] = {};
    float sOf[4] = {}, tOf[4] = {};
    bool hit[4] = {};
    for (uint32_t side : candidates) {
        if (side == forbidden) continue;
        const PathDirSide& e = w->sides[side];
        float s, t;
        if (!Vec2LineIntersect(pos, dir, Vec2{e.x, e.y}, Vec2{e.dx, e.dy}, &s, &t)) continue;
        hit[side] = true;
        // s is the distance along the walk and t the fraction along the side, where 0 to 1 lies on
        // the side itself.
        sOf[side] = s;
        tOf[side] = t;
        if (t < -0.001f || t > 1.001f) continue;
        // The largest s wins, not the smallest. From inside a convex shape the line meets one side
        // behind and one ahead, so of s = -3 and s = 5 the exit is at 5.
        if (s < best - 0.01f) continue;
        if (s <= best + 0.01f) {
            ++ties;
            tied[side] = true;
        } else {
            best = s;
            chosen = side;
            ties = 1;
            std::memset(tied, 0, sizeof tied);
            tied[side] = true;
        }
    }
    // Rounding can leave the line just missing every side. The side missed by least is then taken:
    // t = 1.05 scores 0.05 and beats t = -0.2, which scores 0.2.
    if (chosen == kNone) {
        float bestScore = INFINITY;
        for (uint32_t side : candidates) {
            if (side == forbidden || !hit[side]) continue;
            const float t = tOf[side];
            const float score = t < -0.001f ? -t : t > 1.001f ? t - 1 : 0;
            if (score < bestScore) {
                bestScore = score;
                chosen = side;
            }
        }
        if (chosen == kNone) {
            // Parallel to every candidate: nothing to cross.
            w->x += w->remaining * w->dirX;
            w->y += w->remaining * w->dirY;
            w->remaining = 0;
            return;
        }
        best = sOf[chosen];
    } else if (ties > 1) {
        // Two sides at the same distance mean a corner. The corner nearest the position is looked
        // up, and the tied side that leads away from it most nearly along the walk is chosen.
        const PathTrapezoid* t = w->trapezoid;
        const bool topEdge = std::fabs(w->y - t->bottomY) > std::fabs(w->y - t->topY);
        const float cy = topEdge ? t->topY : t->bottomY;
        const float lx = topEdge ? t->topLeftX : t->bottomLeftX, rx = topEdge ? t->topRightX : t->bottomRightX;
        const float cx = std::fabs(w->x - lx) < std::fabs(w->x - rx) ? lx : rx;
        // In a trapezoid of no height the left and right sides have no usable direction.
        const bool height = t->topY > t->bottomY;
        float bestDot = -INFINITY;
        uint32_t pick = chosen;
        for (uint32_t side = 0; side < 4; ++side) {
            if (!tied[side] || side == forbidden) continue;
            if ((side == SIDE_LEFT || side == SIDE_RIGHT) && !height) continue;
            const PathDirSide& e = w->sides[side];
            Vec2 u;
            Vec2Normalize(&u, Vec2{e.dx, e.dy});
            // Turns the side's vector to point away from the corner when the side ends there
            // instead of starting there.
            if (!(std::fabs(e.x - cx) <= 0.01f && std::fabs(e.y - cy) <= 0.01f)) u.x = -u.x, u.y = -u.y;
            const float dot = u.x * w->dirX + u.y * w->dirY;
            if (dot > bestDot) {
                bestDot = dot;
                pick = side;
            }
        }
        chosen = pick;
        best = sOf[chosen];
    }
    w->entrySide = chosen;
    const PathTrapezoid* t = w->trapezoid;
    float ex = w->x + best * w->dirX, ey = w->y + best * w->dirY;
    bool clamped = false;
    // The point is put exactly on the edge's y and kept between its ends, so rounding errors do
    // not build up from one trapezoid to the next.
    if (chosen == SIDE_TOP || chosen == SIDE_BOTTOM) {
        const float lo = chosen == SIDE_TOP ? t->topLeftX : t->bottomLeftX;
        const float hi = chosen == SIDE_TOP ? t->topRightX : t->bottomRightX;
        const float cx = ex < lo ? lo : ex > hi ? hi : ex;
        clamped = cx != ex;
        ex = cx;
        ey = chosen == SIDE_TOP ? t->topY : t->bottomY;
    } else {
        const bool right = chosen == SIDE_RIGHT;
        if (ey > t->topY) {
            ex = right ? t->topRightX : t->topLeftX, ey = t->topY, clamped = true;
        } else if (ey < t->bottomY) {
            ex = right ? t->bottomRightX : t->bottomLeftX, ey = t->bottomY, clamped = true;
        }
    }
    // A negative distance means the position is already past the side; crossing then costs
    // nothing. When the point was clamped, the real distance moved is charged instead.
    float travel = best > 0 ? best : 0;
    if (clamped) travel = std::sqrt((ex - w->x) * (ex - w->x) + (ey - w->y) * (ey - w->y));
    // With 10 remaining and a travel of 4, the walk stands on the side with 6 left. If travel is
    // the larger, it ends inside the trapezoid.
    if (w->remaining >= travel) {
        w->x = ex, w->y = ey;
        w->remaining -= travel;
    } else {
        w->x += w->remaining * w->dirX;
        w->y += w->remaining * w->dirY;
        w->remaining = 0;
    }
}

// The run of a usable portal of side `number` of the current plane, or null.
const PathPortal* UsablePortal(PathWorld* world, uint32_t plane, uint16_t number) {
    // A missing portal, an unknown plane and a number out of range all give null, which callers
    // treat as a wall.
    if (number == kPathNoPortal || plane >= world->set->maps.size()) return nullptr;
    const PathMap& m = world->set->maps[plane];
    if (number >= m.portalCount) return nullptr;
    const PathPortal* portal = &m.portals[number];
    // An unlinked portal leads nowhere: it stands as a wall.
    if (!portal->linked || PathMapIsDisabled(world, portal->targetPlane)) return nullptr;
    // This is the portal at the far end, so its ownerPlane is the plane being entered.
    return portal->linked;
}

// The trapezoid of the linked run whose side (`side` of it) holds (x, y).
PathTrapezoid* OnSide(PathWorld* world, const PathPortal* linked, uint32_t side, float x, float y) {
    const PathMap& m = world->set->maps[linked->ownerPlane];
    for (uint32_t i = 0; i < linked->trapezoidCount; ++i) {
        PathTrapezoid* n = m.list[linked->firstTrapezoid + i];
        float sx, sy, ex, ey;
        SideOf(n, side, &sx, &sy, &ex, &ey);
        const float dx = ex - sx, dy = ey - sy, len = dx * dx + dy * dy;
        // A side of no length would divide by zero below.
        if (len == 0) continue;
        // Projects the point onto the side: 0 is its start and 1 its end. The one percent of slack
        // below admits points that rounding put just past a corner.
        const float t = ((x - sx) * dx + (y - sy) * dy) / len;
        if (t >= -0.01f && t <= 1.01f) return n;
    }
    return nullptr;
}

// Crosses the chosen side: into a neighbour or a portal's trapezoid (true),
// or onto a wall, which becomes the slide state (false).
bool Cross(PathDirWalker* w, uint32_t side) {
    PathTrapezoid* t = w->trapezoid;
    if (side == SIDE_TOP || side == SIDE_BOTTOM) {
        const bool top = side == SIDE_TOP;
        PathTrapezoid* const* links = top ? t->top : t->bottom;
        const float lo = top ? t->topLeftX : t->bottomLeftX, hi = top ? t->topRightX : t->bottomRightX;
        const float y = top ? t->topY : t->bottomY;
        PathTrapezoid* into = nullptr;
        float into0 = 0;
        // Starts as the whole edge and shrinks to the gap around the position. On an edge 0..10
        // with neighbours over 0..3 and 7..10, a walk at x = 5 meets a wall from 3 to 7.
        float wallLo = lo, wallHi = hi;
        for (uint32_t i = 0; i < 2; ++i) {
            PathTrapezoid* n = links[i];
            if (!n) continue;
            const float a = std::fmax(lo, top ? n->bottomLeftX : n->topLeftX);
            const float b = std::fmin(hi, top ? n->bottomRightX : n->topRightX);
            if (w->x >= a && w->x <= b) {
                // On the boundary of two overlaps: the one the walk moves towards.
                if (!into || (w->dirX > 0 ? a > into0 : a < into0)) into = n, into0 = a;
            } else if (b < w->x && b > wallLo) {
                wallLo = b;
            } else if (a > w->x && a < wallHi) {
                wallHi = a;
            }
        }
        if (into) {
            w->trapezoid = into;
            return true;
        }
        // The ends are passed left to right for the top and right to left for the bottom, keeping
        // the clockwise order that slideFlag relies on.
        if (top) SetWall(&w->slide, wallLo, y, wallHi, y, side, w->plane, t, w->dirX, w->dirY);
        else SetWall(&w->slide, wallHi, y, wallLo, y, side, w->plane, t, w->dirX, w->dirY);
        return false;
    }
    const bool left = side == SIDE_LEFT;
    const PathPortal* linked = UsablePortal(w->world, w->plane, left ? t->leftPortal : t->rightPortal);
    if (linked) {
        // Leaving by a left side means entering through a right side, and the reverse.
        PathTrapezoid* n = OnSide(w->world, linked, left ? SIDE_RIGHT : SIDE_LEFT, w->x, w->y);
        if (n) {
            w->trapezoid = n;
            w->plane = linked->ownerPlane;
            // Portal crossings are recorded because the plane changes; crossing into a plain
            // neighbour adds no point.
            Push(w);
            return true;
        }
    }
    // Reached without a usable portal, or when no trapezoid beyond it holds this position: the
    // whole side is then the wall.
    float sx, sy, ex, ey;
    SideOf(t, side, &sx, &sy, &ex, &ey);
    SetWall(&w->slide, sx, sy, ex, ey, side, w->plane, t, w->dirX, w->dirY);
    return false;
}

// Allows 1024 units beyond the map rectangle on each side; Step leaves out a final point outside
// that.
bool InMapExtents(const PathDirWalker* w) {
    const float* r = w->world->rect;
    return r[0] - 1024 <= w->x && w->x < r[2] + 1024 && r[1] - 1024 <= w->y && w->y < r[3] + 1024;
}

// Straight on until the distance runs out or a wall stops the walk.
void Step(PathDirWalker* w) {
    // A new straight run has no side behind it, so all candidates are open to the first
    // ChooseExit.
    w->entrySide = kNone;
    uint32_t guard = 0;
    for (;;) {
        ChooseExit(w);
        // Tested before Cross, so a walk whose distance ends exactly on a side stays in its
        // trapezoid.
        if (w->remaining == 0) break;
        if (!Cross(w, w->entrySide)) {
            Push(w);
            return;
        }
        // Cross changed the trapezoid, and the next ChooseExit reads the cached sides.
        UpdateSides(w);
        if (!Guard(w, &guard, kStepLimit)) return;
    }
    if (InMapExtents(w)) Push(w);
}

bool Near(float ax, float ay, float bx, float by) { return std::fabs(ax - bx) <= 0.01f && std::fabs(ay - by) <= 0.01f; }

bool EdgeHasLength(const PathTrapezoid* t, bool top) {
    return top ? t->topRightX > t->topLeftX : t->bottomRightX > t->bottomLeftX;
}
bool EdgeHasNeighbour(const PathTrapezoid* t, bool top) {
    return top ? (t->top[0] || t->top[1]) : (t->bottom[0] || t->bottom[1]);
}

// The wall at the position after the current wall: the search walks the
// sides of the trapezoid and its neighbours, `flag` the slide's sense.
bool NextWall(PathDirWalker* w, const PathDirWall& from, PathDirWall* found) {
    // All walls run clockwise, so one flag serves for the whole search, across corners, neighbours
    // and portals.
    const uint32_t flag = from.slideFlag;
    PathTrapezoid* t = from.trapezoid;
    uint32_t plane = from.plane;
    uint32_t kind;
    // Picks the side that meets the current wall at the end the slide reached. A top wall with
    // flag 1 was followed to its left end, so the left side is next.
    switch (from.side) {
    case SIDE_TOP: kind = flag ? SIDE_LEFT : SIDE_RIGHT; break;
    case SIDE_BOTTOM: kind = flag ? SIDE_RIGHT : SIDE_LEFT; break;
    case SIDE_RIGHT: {
        const bool top = flag == 1;
        kind = top ? SIDE_TOP : SIDE_BOTTOM;
        // Where the trapezoid narrows to a point with no neighbour beyond, there is no edge to
        // search, and the opposite slanted side comes next.
        if (!EdgeHasLength(t, top) && !EdgeHasNeighbour(t, top)) kind = SIDE_LEFT;
        break;
    }
    default: {
        const bool top = flag == 0;
        kind = top ? SIDE_TOP : SIDE_BOTTOM;
        if (!EdgeHasLength(t, top) && !EdgeHasNeighbour(t, top)) kind = SIDE_RIGHT;
        break;
    }
    }
    bool throughPortal = false;
    uint32_t guard = 0;
    for (;;) {
        if (!Guard(w, &guard, kWallSearchLimit)) return false;
        if (kind == SIDE_TOP || kind == SIDE_BOTTOM) {
            const bool top = kind == SIDE_TOP;
            const bool slidingRight = top ? flag == 0 : flag == 1;
            PathTrapezoid* const* links = top ? t->top : t->bottom;
            const float lo = top ? t->topLeftX : t->bottomLeftX, hi = top ? t->topRightX : t->bottomRightX;
            const float y = top ? t->topY : t->bottomY;
            // Stretches along the edge: walls between the neighbours' overlaps.
            struct Stretch {
                float          a, b;
                PathTrapezoid* n;
            } st[5];
            uint32_t count = 0;
            float ov[2][2];
            PathTrapezoid* on[2];
            uint32_t k = 0;
            for (uint32_t i = 0; i < 2; ++i) {
                PathTrapezoid* n = links[i];
                if (!n) continue;
                const float a = std::fmax(lo, top ? n->bottomLeftX : n->topLeftX);
                const float b = std::fmin(hi, top ? n->bottomRightX : n->topRightX);
                // This neighbour does not reach the edge, so it gets no stretch.
                if (b < a) continue;
                ov[k][0] = a, ov[k][1] = b, on[k] = n, ++k;
            }
            // The sweep below needs the overlaps from left to right, whatever order the links are
            // in.
            if (k == 2 && ov[1][0] < ov[0][0]) {
                std::swap(ov[0][0], ov[1][0]), std::swap(ov[0][1], ov[1][1]), std::swap(on[0], on[1]);
            }
            // Two overlaps give at most five stretches. An edge 0..10 with neighbours over 0..4
            // and 6..10 becomes wall 0..0, open 0..4, wall 4..6, open 6..10 and wall 10..10.
            float at = lo;
            for (uint32_t i = 0; i < k; ++i) {
                st[count++] = {at, ov[i][0], nullptr};
                st[count++] = {ov[i][0], ov[i][1], on[i]};
                at = ov[i][1];
            }
            st[count++] = {at, hi, nullptr};
            const Stretch* pick = nullptr;
            for (uint32_t i = 0; i < count && !pick; ++i) {
                const uint32_t j = slidingRight ? i : count - 1 - i;
                const Stretch& s = st[j];
                if (!s.n && s.b <= s.a && count > 1) continue;  // a zero-length wall is passed over
                // The stretch is half open on the side the slide comes from. In the example above,
                // x = 4 sliding right picks the wall 4..6, while sliding left it picks the open
                // stretch 0..4.
                if (slidingRight ? (w->x >= s.a && w->x < s.b) : (w->x > s.a && w->x <= s.b)) pick = &s;
            }
            if (!pick) {
                // At the far end of the edge: the stretch that ends there.
                for (uint32_t i = 0; i < count && !pick; ++i)
                    if (w->x >= st[i].a && w->x <= st[i].b) pick = &st[i];
            }
            // The position lies off the edge altogether, so the outermost stretch in the slide's
            // direction is used.
            if (!pick) pick = &st[slidingRight ? count - 1 : 0];
            // An open stretch is no wall. The search moves into that neighbour and tries the side
            // that faces the slide.
            if (pick->n) {
                t = pick->n;
                kind = slidingRight ? SIDE_LEFT : SIDE_RIGHT;
                throughPortal = false;
                continue;
            }
            if (top) {
                found->startX = pick->a, found->endX = pick->b;
            } else {
                found->startX = pick->b, found->endX = pick->a;
            }
            found->startY = found->endY = y;
        } else {
            float sx, sy, ex, ey;
            SideOf(t, kind, &sx, &sy, &ex, &ey);
            const bool atStart = Near(w->x, w->y, sx, sy), atEnd = Near(w->x, w->y, ex, ey);
            const bool right = kind == SIDE_RIGHT;
            if (!atStart && !atEnd) {
                kind = (right ? flag == 0 : flag == 1) ? SIDE_TOP : SIDE_BOTTOM;
                continue;
            }
            // Right after a portal crossing the lookup is skipped; the same portal would lead
            // straight back.
            const PathPortal* linked =
                throughPortal ? nullptr : UsablePortal(w->world, plane, right ? t->rightPortal : t->leftPortal);
            PathTrapezoid* n = linked ? OnSide(w->world, linked, right ? SIDE_LEFT : SIDE_RIGHT, w->x, w->y) : nullptr;
            if (n) {
                t = n;
                plane = linked->ownerPlane;
                kind = right ? SIDE_LEFT : SIDE_RIGHT;
                throughPortal = true;
                continue;
            }
            if (throughPortal) {
                // The side just come through: on along the edge the slide turns to.
                kind = right ? (flag ? SIDE_TOP : SIDE_BOTTOM) : (flag ? SIDE_BOTTOM : SIDE_TOP);
                throughPortal = false;
                continue;
            }
            found->startX = sx, found->startY = sy, found->endX = ex, found->endY = ey;
        }
        // Left unnormalised, so that Slide can recognise a wall of no length by its zero vector.
        found->vecX = found->endX - found->startX;
        found->vecY = found->endY - found->startY;
        found->side = kind;
        found->plane = plane;
        found->trapezoid = t;
        found->slideFlag = flag;
        return true;
    }
}

// Along the current wall, then round the corners that the walk can follow.
void Slide(PathDirWalker* w) {
    uint32_t slides = 0, zeros = 0;
    for (;;) {
        if (!w->slide.trapezoid) {
            // A wall without a trapezoid cannot be followed: the walk fails.
            LogWalk(w, "", 0);
            w->failed = true;
            return;
        }
        const PathDirWall& s = w->slide;
        const bool horizontal = s.side == SIDE_TOP || s.side == SIDE_BOTTOM;
        // The slide heads for the wall's start with flag 1 and for its end with flag 0.
        const float tx = s.slideFlag ? s.startX : s.endX;
        // A horizontal wall keeps the walk's own y, so the slide does not shift it sideways.
        const float ty = horizontal ? w->y : (s.slideFlag ? s.startY : s.endY);
        const float dx = tx - w->x, dy = ty - w->y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (w->remaining >= length) {
            w->x = tx, w->y = ty;
            w->remaining -= length;
        } else {
            // Reached only when length exceeds what remains, so it is not zero. With 3 remaining
            // on a length of 12, k is 0.25.
            const float k = w->remaining / length;
            w->x += dx * k, w->y += dy * k;
            w->remaining = 0;
        }
        if (w->remaining == 0) {
            Push(w);
            return;
        }
        PathDirWall next{};
        // NextWall returns false only when its guard has already marked the walk as failed.
        if (!NextWall(w, w->slide, &next)) return;
        // Walls of no length give no direction to judge, so each becomes the current wall and the
        // search goes on from it. The guard ends a run of them that never stops.
        while (next.vecX == 0 && next.vecY == 0) {
            if (!next.trapezoid) {
                Push(w);
                w->remaining = 0;
                return;
            }
            w->slide = next;
            if (!NextWall(w, w->slide, &next) || !Guard(w, &zeros, kStepLimit)) return;
        }
        // Can the walk follow the new wall?
        const float lengthSq = next.vecX * next.vecX + next.vecY * next.vecY;
        enum { KEEP, LEAVE, BLOCKED } verdict = KEEP;
        // A wall shorter than 0.01 is too short to judge and is simply followed.
        if (lengthSq >= 0.0001f) {
            Vec2 u;
            Vec2Normalize(&u, Vec2{next.vecX, next.vecY});
            float dot = u.x * w->dirX + u.y * w->dirY;
            // With flag 1 the slide runs against the wall's vector, so the sign is turned to
            // measure progress along the slide.
            if (next.slideFlag == 1) dot = -dot;
            // Walkable ground is on a wall's right, so a negative cross product means the
            // direction points away from the wall and the walk is free. Otherwise it must press
            // along the wall: going (0.8, 0.6) from a top wall to a vertical right side, whose
            // vector is (0, -1), gives cross 0.8 and dot -0.6, so the corner blocks it.
            if (u.x * w->dirY - u.y * w->dirX < 0) verdict = LEAVE;
            else if (dot >= 0) verdict = next.plane == w->plane ? KEEP : LEAVE;
            else verdict = BLOCKED;
        }
        if (verdict == KEEP) {
            const float cross = w->slide.vecX * next.vecY - w->slide.vecY * next.vecX;
            w->plane = next.plane;
            w->trapezoid = next.trapezoid;
            if (cross > 0) Push(w);
            w->slide = next;
            Vec2 u;
            Vec2Normalize(&u, Vec2{next.vecX, next.vecY});
            // NextWall's vector is not of unit length; the stored wall gets the unit vector, as
            // SetWall would give it.
            w->slide.vecX = u.x, w->slide.vecY = u.y;
            if (!Guard(w, &slides, kStepLimit)) return;
            continue;
        }
        // The walk takes over the new wall's plane and trapezoid before the point is recorded,
        // because Push reads both.
        w->plane = next.plane;
        w->trapezoid = next.trapezoid;
        Push(w);
        // Zeroing the distance is what tells PathDirWalk to stop. Otherwise a straight Step
        // follows, which needs the cached sides of the new trapezoid.
        if (verdict == BLOCKED) w->remaining = 0;
        else UpdateSides(w);
        return;
    }
}

// Points are written straight into the caller's buffer, which needs room for n of them. Without a
// start trapezoid this returns false but sets no failure, so the walk succeeds with zero points.
bool Begin(PathDirWalker* w, uint32_t n, PathPoint* out) {
    w->first = out;
    w->count = 0;
    w->limit = n;
    w->failed = false;
    if (!w->trapezoid) return false;
    UpdateSides(w);
    return true;
}

}  // namespace

void PathDirInit(PathDirWalker* w, PathWorld* world, const PathPoint& start, const float direction[2],
                 float distance) {
    *w = PathDirWalker{};
    w->world = world;
    w->start = start;
    w->remaining = distance;
    w->entrySide = kNone;
    float dx = direction[0], dy = direction[1];
    // Keeps both components away from zero, so the walk is never exactly parallel to an axis. (1,
    // 0) becomes (0.999999, 0.001). For a nearly level direction dy becomes positive whatever its
    // sign was, so such a walk drifts slightly upwards.
    if (std::fabs(dy) < 0.001f) {
        dx = std::copysign(0.999999f, dx);
        dy = 0.001f;
    } else if (std::fabs(dx) < 0.001f) {
        dx = 0.001f;
        dy = std::copysign(0.999999f, dy);
    }
    // Other directions are stored as given. Distances are measured in multiples of this vector, so
    // it should have unit length for the distance to be in map units.
    w->dirX = dx, w->dirY = dy;
    PathPoint located;
    w->trapezoid = PathLocatePoint(world, start, &located);
    w->x = located.x, w->y = located.y;
    w->plane = start.plane;
}

bool PathDirWalk(PathDirWalker* w, uint32_t n, uint32_t* count, PathPoint* out) {
    if (Begin(w, n, out)) {
        PathTrapezoid* afterSlide = nullptr;
        uint32_t guard = 0;
        for (;;) {
            Step(w);
            if (w->failed || w->remaining == 0) break;
            // The Step ended in the trapezoid where the last Slide left off, so the walk is going
            // back and forth between walls there and is ended.
            if (afterSlide && w->trapezoid == afterSlide) {
                w->remaining = 0;
                break;
            }
            Slide(w);
            if (w->failed || w->remaining == 0) break;
            afterSlide = w->trapezoid;
            if (!Guard(w, &guard, kStepLimit)) break;
        }
    }
    *count = w->count;
    // False only after a guard or a wall that cannot be followed. The count is set either way and
    // covers the points recorded up to then.
    return !w->failed;
}

bool PathDirWalkStraight(PathDirWalker* w, uint32_t n, uint32_t* count, PathPoint* out) {
    if (Begin(w, n, out)) Step(w);
    *count = w->count;
    return !w->failed;
}

void PathWalkDirection(PathWorld* world, const PathPoint& start, const float direction[2], float distance,
                       bool stopAtWall, uint32_t n, uint32_t* count, PathPoint* out) {
    ASSERT_AT(count && out && direction, kSource, __LINE__);
    PathDirWalker w;
    PathDirInit(&w, world, start, direction, distance);
    const bool ok = stopAtWall ? PathDirWalkStraight(&w, n, count, out) : PathDirWalk(&w, n, count, out);
    // The points of a failed walk may already be in the buffer; the zero count tells the caller to
    // ignore them.
    if (!ok) *count = 0;
}
