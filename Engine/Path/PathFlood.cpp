// The terrain flood (see PathFlood.h).
#include "Engine/Path/PathFlood.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Engine/Path/Path.h"
#include "Engine/Services/Partition.h"

namespace {

// Turns height samples into a shuffled list of wall segments, and separately paints path map 0
// into a coarse cell grid. For the walls, a PathFlood object carries the state: the grid is
// classified once, then for each seed a fill sets flags on the triangles and a trace reads them
// back. The trace collects directed boundary edges, hashes them by end points, chains them into
// closed loops, thins the loops and appends the result to the caller's array. The grid must be
// prepared before filling, and filled before tracing. The first failure stops the run, and its
// text is kept in the shared state until it is logged.
const char kSource[] = "PathFlood";

// Slope thresholds by the build word's top byte: flat up to, steep up to,
// and the largest step between neighbours on steep ground.
constexpr float kLimits[2][3] = {
    {0.52359879f, 0.61086524f, 0.26179940f},
    {0.69813174f, 0.78539819f, 0.17453294f},
};

// Larger than both steep limits in kLimits, so a border triangle's angle agrees with its blocked
// flag.
constexpr float kBorderAngle = 1.5707964f;
constexpr float kMaxDistanceSq = 18496.0f;  // 136 units
// Limits the summed distance of all points one straight piece skips: three points 100 units off
// add up to 300 and still pass, while a fourth is refused although each is under 136.
constexpr float kMaxDistanceSum = 300.0f;
// Counts rejections in a row. An accepted end point resets the count, so the search can look past
// a few bad candidates without scanning the whole loop from each point.
constexpr uint32_t kMaxRejections = 7;

// Lattice steps by direction code: (column step, row step).
constexpr int32_t kStep[6][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {-1, 1}};

// The trace's turn tables by direction: the triangles around the end point
// in counter-clockwise order from the walker's, as offsets of rows (times
// the triangles per row) and of triangles within a row; the new directions
// and the lattice moves of turns 0..4.
constexpr int32_t kOffsetRows[6][6] = {{0, 0, 0, -1, -1, -1}, {0, 0, 0, 1, 1, 1}, {0, -1, -1, -1, 0, 0},
                                       {0, 1, 1, 1, 0, 0},    {0, 0, -1, -1, -1, 0}, {0, 0, 1, 1, 1, 0}};
// Entry 0 is the walker's own triangle and entry 5 the one across the edge just walked. For
// direction 0 with 10 columns, entry 3 is -1 * 20 + 3 = -17.
constexpr int32_t kOffsetSteps[6][6] = {{0, 1, 2, 3, 2, 1},    {0, -1, -2, -3, -2, -1}, {0, 1, 0, -1, -2, -1},
                                        {0, -1, 0, 1, 2, 1},   {0, 1, 2, 1, 0, -1},     {0, -1, -2, -1, 0, 1}};
// Turn 2 keeps the direction; lower turns bend right, towards the flooded side, and higher ones
// left. Heading right (0), turn 0 doubles back down-left (5) and turn 4 goes up (2).
constexpr uint32_t kDir[6][5] = {{5, 3, 0, 4, 2}, {4, 2, 1, 5, 3}, {0, 4, 2, 1, 5},
                                 {1, 5, 3, 0, 4}, {3, 0, 4, 2, 1}, {2, 1, 5, 3, 0}};
// Together with kDy this must equal kStep[kDir[dir][turn]]. If the tables disagree, the traced
// edge is not found in the hash and the trace fails.
constexpr int32_t kDx[6][5] = {{-1, 0, 1, 1, 0}, {1, 0, -1, -1, 0}, {1, 1, 0, -1, -1},
                               {-1, -1, 0, 1, 1}, {0, 1, 1, 0, -1}, {0, -1, -1, 0, 1}};
constexpr int32_t kDy[6][5] = {{1, 1, 0, -1, -1}, {-1, -1, 0, 1, 1}, {0, -1, -1, 0, 1},
                               {0, 1, 1, 0, -1}, {1, 0, -1, -1, 0}, {-1, 0, 1, 1, 0}};

// Signed 64-bit, because an offset may be negative and the sum with a triangle index is
// range-checked only afterwards.
int64_t Offset(const PathFlood* f, uint32_t dir, uint32_t i) {
    return int64_t(kOffsetRows[dir][i]) * 2 * int64_t(f->columns) + kOffsetSteps[dir][i];
}

// Keeps the first reason and returns false, so a caller can fail and return in one statement.
bool Fail(PathFlood* f, const char* what) {
    if (!f->failure) f->failure = what;
    return false;
}

float Slope(const Vec3& a, const Vec3& b, const Vec3& c) {
    // With the corner order Classify is given, the normal points down (z is -9216 on level
    // ground), hence the negated z below.
    Vec3 n = Vec3Cross(Vec3Sub(c, b), Vec3Sub(a, b));
    const float inv = MathFastInvSqrtOf(Vec3LengthSq(n));
    n = {n.x * inv, n.y * inv, n.z * inv};
    // The fast inverse square root may overshoot; level ground is 0, not NaN.
    const float z = std::min(1.0f, std::max(-1.0f, -n.z));
    return std::acos(z);
}

// The angle is stored even when the flags stay 0, because the fill compares it with the angles of
// steep neighbours. Parameter a is the height that decides the flatAboveZero shortcut, and that
// shortcut skips both the height test and the slope test.
void Classify(PathFlood* f, PathFloodTriangle* t, float a, const Vec3& A, const Vec3& B, const Vec3& C) {
    t->angle = Slope(A, B, C);
    t->flags = 0;
    if (f->flatAboveZero && a >= 0) return;
    // The height test needs all three corners above 40; one corner at 40 or less leaves the
    // decision to the slope.
    if ((A.z > 40 && B.z > 40 && C.z > 40) || t->angle > f->steepLimit)
        t->flags = PATH_FLOOD_BLOCKED;
    else if (t->angle > f->flatLimit)
        t->flags = PATH_FLOOD_STEEP;
}

// Flags a block of up to 5 x 5 cells as near, clipped to the grid: column 10 marks columns 8 to
// 12, column 1 marks 0 to 3.
void MarkCell(PathFlood* f, uint32_t c, uint32_t r) {
    const uint32_t c0 = c >= 2 ? c - 2 : 0, r0 = r >= 2 ? r - 2 : 0;
    const uint32_t c1 = std::min(c + 3, f->columns), r1 = std::min(r + 3, f->rows);
    for (uint32_t row = r0; row < r1; ++row)
        for (uint32_t col = c0; col < c1; ++col) {
            f->triangles[f->Index(col, row, 0)].flags |= PATH_FLOOD_NEAR_PROTECTED;
            f->triangles[f->Index(col, row, 1)].flags |= PATH_FLOOD_NEAR_PROTECTED;
        }
    if (c < c1 && r < r1) {
        // Plain assignment rather than OR: it drops BLOCKED and STEEP, which is what lets the fill
        // enter a protected cell. A later overlapping call only ORs into it, so the protection
        // stays.
        f->triangles[f->Index(c, r, 0)].flags = PATH_FLOOD_PROTECTED | PATH_FLOOD_NEAR_PROTECTED;
        f->triangles[f->Index(c, r, 1)].flags = PATH_FLOOD_PROTECTED | PATH_FLOOD_NEAR_PROTECTED;
    }
}

// Order is left, bottom, right, top. Rows count downwards from the top, so the bottom is the top
// minus the grid's height.
void GridArea(const PathFlood* f, float area[4]) {
    area[0] = f->left;
    area[1] = f->top - kPathFloodCell * float(f->rows);
    area[2] = f->left + kPathFloodCell * float(f->columns);
    area[3] = f->top;
}

Vec2 LatticePoint(const PathFlood* f, int32_t c, int32_t r) {
    return {f->left + kPathFloodCell * float(c), f->top - kPathFloodCell * float(r)};
}

// The three neighbours of a triangle as the flood and the boundary pass see
// them: before and after it in its row, and across its horizontal edge.
void Neighbours(const PathFlood* f, uint32_t t, int64_t out[3]) {
    // With 10 columns, triangle 44 (row 2, column 2, upper half) gets 43, 45 and 25. The results
    // are not range-checked, and at a row's end they run on into the adjoining row; the blocked
    // border keeps the flood away from there.
    const int64_t w = 2 * int64_t(f->columns);
    out[0] = int64_t(t) - 1;
    out[1] = int64_t(t) + 1;
    out[2] = (t & 1) ? int64_t(t) + w - 1 : int64_t(t) - w + 1;
}

// An index off the grid counts as not flooded, so callers may pass unchecked neighbour sums.
bool Flooded(const PathFlood* f, int64_t t) {
    return t >= 0 && t < int64_t(f->triangles.count) && (f->triangles[uint32_t(t)].flags & PATH_FLOOD_FLOODED);
}

uint32_t HashKey(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    // The sums are the same for an edge and its reverse, so both share a slot; FindEdge tells them
    // apart by comparing start and end separately.
    return ((uint32_t(r0 + r1) << 8) ^ uint32_t(c0 + c1));
}

void AddEdge(PathFlood* f, uint32_t t, int32_t c0, int32_t r0, uint32_t dir) {
    // The end point is derived from the direction, so an edge's dir and its coordinates cannot
    // disagree.
    IPath::TraceEdge e{c0, r0, c0 + kStep[dir][0], r0 + kStep[dir][1], dir, t, nullptr, false};
    ArrayAdd(&f->edges, e);
}

// The edge along the side that triangle t shares with its neighbour k
// (0 before, 1 after, 2 across), t on the right.
void BoundaryEdge(PathFlood* f, uint32_t t, uint32_t k) {
    // Two triangles per cell: halving the index gives the cell, the low bit the half.
    const uint32_t cell = t >> 1;
    const int32_t c = int32_t(cell % f->columns), r = int32_t(cell / f->columns);
    if (!(t & 1)) {  // top-left half: corners (c, r), (c + 1, r), (c, r + 1)
        if (k == 0) AddEdge(f, t, c, r + 1, 2);       // left side, going up
        else if (k == 1) AddEdge(f, t, c + 1, r, 5);  // diagonal, going down-left
        else AddEdge(f, t, c, r, 0);                  // top side, going right
    } else {  // bottom-right half: corners (c + 1, r), (c + 1, r + 1), (c, r + 1)
        if (k == 0) AddEdge(f, t, c, r + 1, 4);           // diagonal, going up-right
        else if (k == 1) AddEdge(f, t, c + 1, r, 3);      // right side, going down
        else AddEdge(f, t, c + 1, r + 1, 1);              // bottom side, going left
    }
}

IPath::TraceEdge* FindEdge(PathFlood* f, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    // The mask works only while the slot count is a power of two, which the table setup in
    // PathFloodTrace ensures.
    const uint32_t slot = HashKey(c0, r0, c1, r1) & (f->hash.count - 1);
    for (IPath::TraceEdge* e = f->hash[slot]; e; e = e->next)
        if (!e->removed && e->c0 == c0 && e->r0 == r0 && e->c1 == c1 && e->r1 == r1) return e;
    return nullptr;
}

// True when the straight line a -> b crosses a cell holding a protected
// triangle.
bool CrossesProtected(const PathFlood* f, Vec2 a, Vec2 b) {
    float area[4];
    GridArea(f, area);
    PartitionWalker w;
    PartitionWalkerInit(&w, area, f->columns, f->rows);
    // A segment the walker cannot start on the grid counts as crossing nothing.
    if (!PartitionWalkerStartSegment(&w, a, b)) return false;
    do {
        const uint32_t c = uint32_t(w.column), r = uint32_t(w.row);
        if (c < f->columns && r < f->rows &&
            ((f->triangles[f->Index(c, r, 0)].flags | f->triangles[f->Index(c, r, 1)].flags) & PATH_FLOOD_PROTECTED))
            return true;
    } while (PartitionWalkerNext(&w));
    return false;
}

// Whether the points strictly between q and s may be replaced by the straight
// piece q -> s.
bool Straight(const PathFlood* f, const PathFloodPoint* p, uint32_t q, uint32_t s) {
    const Vec2 a{p[q].x, p[q].y};
    const float sx = p[s].x - a.x, sy = p[s].y - a.y;
    const float lengthSq = sx * sx + sy * sy;
    // When s lies on q, as the closing point of a loop can, the reciprocal is 0 and distances are
    // measured from q itself.
    const float recip = lengthSq > 0 ? MathFastRecipOf(lengthSq) : 0.0f;
    float sum = 0;
    bool near = false;
    for (uint32_t i = q + 1; i < s; ++i) {
        const float px = p[i].x - a.x, py = p[i].y - a.y;
        // A negative cross product means the point lies right of q -> s. Flooded ground is on the
        // right of the outline, so accepting only points on the line or to its left means a
        // straight piece may cut flooded ground off but not add unflooded ground.
        if (py * sx - sy * px < 0) return false;
        float t = (px * sx + py * sy) * recip;
        t = std::min(1.0f, std::max(0.0f, t));
        const float ex = px - t * sx, ey = py - t * sy;
        const float dSq = ex * ex + ey * ey;
        if (dSq > kMaxDistanceSq) return false;
        sum += std::sqrt(dSq);
        if (sum > kMaxDistanceSum) return false;
        // Only notes that a skipped point is near protection; the costlier cell walk then runs
        // once, after the cheap tests have passed.
        near = near || (p[i].flags & PATH_FLOOD_NEAR_PROTECTED);
    }
    return !near || !CrossesProtected(f, a, Vec2{p[s].x, p[s].y});
}

// Exact comparison, with no tolerance.
bool Same(const PathFloodPoint& a, const PathFloodPoint& b) { return a.x == b.x && a.y == b.y; }

// Appends e to the simplified loop, or lets it replace the last point when
// the last two points and e lie on one line. A replacement that would put e
// back onto the point before (a spur one triangle wide, walked out and
// back) drops the spur's tip instead, so no two points in a row are equal.
void Emit(Array<PathFloodPoint>* out, const PathFloodPoint& e) {
    PathFloodPoint& last = (*out)[out->count - 1];
    if (Same(last, e)) return;
    if (out->count >= 2) {
        const PathFloodPoint& before = (*out)[out->count - 2];
        const float cross = (last.x - before.x) * (e.y - before.y) - (last.y - before.y) * (e.x - before.x);
        if (cross == 0) {
            if (Same(before, e))
                ArrayTruncate(out, out->count - 1);
            else
                last = e;
            return;
        }
    }
    ArrayAdd(out, e);
}

// Blunts sharp corners by moving the corner point to the foot of the perpendicular from its nearer
// neighbour onto the longer leg. With the corner at (0, 0), next (960, 0) and previous (480, 96),
// the scale is 0.5 and the corner moves to (480, 0), a right angle. Points change in place, so the
// next corner sees the moved one. The first and last points stay put, which keeps the loop closed.
void Blunt(Array<PathFloodPoint>* pts) {
    const uint32_t n = pts->count;
    for (uint32_t k = 1; k + 1 < n; ++k) {
        PathFloodPoint& q = (*pts)[k];
        const PathFloodPoint& prev = (*pts)[k - 1];
        // The last point repeats the first, so the first serves as the neighbour of the final
        // corner.
        const PathFloodPoint& next = k + 2 == n ? (*pts)[0] : (*pts)[k + 1];
        const float nx = next.x - q.x, ny = next.y - q.y;
        const float px = prev.x - q.x, py = prev.y - q.y;
        const float u = nx * px + ny * py;
        // Skips right and obtuse angles, and also zero-length legs, which would make the division
        // below 0 / 0.
        if (!(u > 0)) continue;
        const float ln = nx * nx + ny * ny, lp = px * px + py * py;
        // F is the squared cosine of the corner's angle: above 0.75 is sharper than 30 degrees. Up
        // to about 45 degrees is enough when one leg is at most 136 units long.
        const float F = u * u / (ln * lp);
        if (!(F > 0.75f || (F > 0.49999997f && (ln <= kMaxDistanceSq || lp <= kMaxDistanceSq)))) continue;
        const bool toNext = ln >= lp;
        const float ex = toNext ? nx : px, ey = toNext ? ny : py;
        const float scale = u / (toNext ? ln : lp);
        q.x = float(MathRoundToInt(q.x + ex * scale));
        q.y = float(MathRoundToInt(q.y + ey * scale));
    }
}

// Turns n points into n - 1 segments; the loop closes because its last point repeats the first. On
// a zero-length piece it stops, leaving the segments already added in out.
void AppendSegments(const PathFloodPoint* p, uint32_t n, Array<PathBuildSegment>* out, bool* zero) {
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const PathFloodPoint& a = p[i];
        const PathFloodPoint& b = p[i + 1];
        if (Same(a, b)) {
            *zero = true;
            return;
        }
        // Each segment is stored from its upper end to its lower, whatever way the loop ran. On a
        // horizontal piece the right end counts as upper: (0, 0) to (96, 0) gives up = (96, 0) and
        // dx = -96.
        const bool aUpper = a.y > b.y || (a.y == b.y && a.x > b.x);
        const PathFloodPoint& up = aUpper ? a : b;
        const PathFloodPoint& lo = aUpper ? b : a;
        PathBuildSegment s{};
        s.ux = up.x, s.uy = up.y, s.lx = lo.x, s.ly = lo.y;
        s.dx = double(lo.x) - double(up.x), s.dy = double(lo.y) - double(up.y);
        s.plane = 0;
        s.portal = -1;
        ArrayAdd(out, s);
    }
}

}  // namespace

bool PathFloodPrepare(PathFlood* f, uint32_t buildWord, uint32_t nx, uint32_t ny, const float* heights, Vec2 corner,
                      uint32_t seedCount, const Vec2* seeds, uint32_t linkCount, const Vec2* links) {
    ASSERT_AT(heights || nx * ny == 0, kSource, __LINE__);
    ASSERT_AT(seeds || seedCount == 0, kSource, __LINE__);
    ASSERT_AT(links || linkCount == 0, kSource, __LINE__);
    f->failure = nullptr;
    if (nx < 2 || ny < 2) return Fail(f, "terrain smaller than one cell");
    f->nx = nx, f->ny = ny;
    // One extra cell on each side of the samples. For nx = 3, columns 1 and 2 are classified from
    // samples, column 3 copies column 2, and columns 0 and 4 are border.
    f->columns = nx + 2, f->rows = ny + 2;
    f->left = corner.x - kPathFloodCell;
    f->top = corner.y + kPathFloodCell;
    const float* limits = kLimits[(buildWord >> 24) >= 2 ? 1 : 0];
    f->flatLimit = limits[0], f->steepLimit = limits[1], f->stepLimit = limits[2];
    f->flatAboveZero = buildWord & 1;
    ArrayTruncate(&f->triangles, 0);
    const uint32_t count = 2 * f->columns * f->rows;
    // This pointer is used to the end of the function, so the triangle array must not grow after
    // this point.
    PathFloodTriangle* t = ArrayAppend(&f->triangles, count);
    for (uint32_t i = 0; i < count; ++i) t[i] = {0, 0};

    // 1. Slopes.
    auto h = [&](uint32_t i, uint32_t j) { return heights[j * nx + i]; };
    for (uint32_t r = 1; r + 1 <= ny; ++r) {
        for (uint32_t c = 1; c <= nx - 1; ++c) {
            const float a = h(c - 1, r - 1), b = h(c, r - 1), d = h(c - 1, r), e = h(c, r);
            Classify(f, &t[f->Index(c, r, 0)], a, {0, 0, a}, {96, 0, b}, {0, -96, d});
            Classify(f, &t[f->Index(c, r, 1)], b, {96, 0, b}, {96, -96, e}, {0, -96, d});
        }
        if (nx >= 2) {
            // The last sample column has no cell to its right, so it repeats the slope of the one
            // before. Copying columns before the last row also fills the corner cell.
            t[f->Index(nx, r, 0)] = t[f->Index(nx - 1, r, 0)];
            t[f->Index(nx, r, 1)] = t[f->Index(nx - 1, r, 1)];
        }
    }
    if (ny >= 2)
        for (uint32_t c = 0; c < f->columns; ++c) {
            t[f->Index(c, ny, 0)] = t[f->Index(c, ny - 1, 0)];
            t[f->Index(c, ny, 1)] = t[f->Index(c, ny - 1, 1)];
        }

    // 2. Link segments.
    if (linkCount & 1) return Fail(f, "odd number of link points");
    float area[4];
    GridArea(f, area);
    for (uint32_t i = 0; i < linkCount; i += 2) {
        PartitionWalker w;
        PartitionWalkerInit(&w, area, f->columns, f->rows);
        // A link the walker cannot start on the grid protects nothing and is not an error.
        if (!PartitionWalkerStartSegment(&w, links[i], links[i + 1])) continue;
        do {
            if (uint32_t(w.column) < f->columns && uint32_t(w.row) < f->rows)
                MarkCell(f, uint32_t(w.column), uint32_t(w.row));
        } while (PartitionWalkerNext(&w));
    }

    // 3. Seeds.
    for (uint32_t i = 0; i < seedCount; ++i) {
        const float x = std::min(area[2], std::max(area[0], seeds[i].x));
        const float y = std::min(area[3], std::max(area[1], seeds[i].y));
        // A seed clamped to the right edge gives exactly f->columns, one too many, hence the min;
        // rows likewise.
        const uint32_t c = std::min(f->columns - 1, uint32_t(std::floor((x - f->left) * kPathFloodInvCell)));
        const uint32_t r = std::min(f->rows - 1, uint32_t(std::floor((f->top - y) * kPathFloodInvCell)));
        MarkCell(f, c, r);
    }

    // 4. The border.
    auto block = [&](uint32_t c, uint32_t r) {
        // Must come after links and seeds: the assignment wipes any protection on the border. The
        // flood therefore cannot reach the outermost cells, and the trace can look around an
        // outline point without leaving the grid.
        t[f->Index(c, r, 0)] = {kBorderAngle, PATH_FLOOD_BLOCKED};
        t[f->Index(c, r, 1)] = {kBorderAngle, PATH_FLOOD_BLOCKED};
    };
    for (uint32_t c = 0; c < f->columns; ++c) block(c, 0), block(c, f->rows - 1);
    for (uint32_t r = 0; r < f->rows; ++r) block(0, r), block(f->columns - 1, r);
    return true;
}

bool PathFloodFill(PathFlood* f, Vec2 seed) {
    const float u = (seed.x - f->left) * kPathFloodInvCell;
    const float v = (f->top - seed.y) * kPathFloodInvCell;
    // Downloaded seed points may lie anywhere: one off the grid is refused.
    if (!(u >= 0 && v >= 0 && u < float(f->columns) && v < float(f->rows))) return Fail(f, "seed point off the map");
    const float cu = std::floor(u), cv = std::floor(v);
    // The diagonal runs where the two fractions add up to 1. Fractions 0.7 and 0.6 give 1.3, the
    // lower right half; a point exactly on the diagonal goes to the upper left half.
    const uint32_t half = (u - cu) + (v - cv) > 1 ? 1 : 0;
    const uint32_t start = f->Index(uint32_t(cu), uint32_t(cv), half);
    PathFloodTriangle* t = f->triangles.data;
    // A blocked start is not a failure: nothing is flooded and the run goes on.
    if (t[start].flags & PATH_FLOOD_BLOCKED) return true;
    ArrayTruncate(&f->queue, 0);
    ArrayAdd(&f->queue, start);
    // The queue is read by index and nothing is removed, because it grows while being read.
    for (uint32_t head = 0; head < f->queue.count; ++head) {
        const uint32_t cur = f->queue[head];
        // Several neighbours may queue the same triangle before its turn comes; only the first
        // visit counts.
        if (t[cur].flags & PATH_FLOOD_FLOODED) continue;
        t[cur].flags |= PATH_FLOOD_FLOODED;
        int64_t n[3];
        Neighbours(f, cur, n);
        for (int64_t k : n) {
            if (k < 0 || k >= int64_t(f->triangles.count)) continue;
            const PathFloodTriangle& nb = t[uint32_t(k)];
            if (nb.flags & (PATH_FLOOD_BLOCKED | PATH_FLOOD_FLOODED)) continue;
            // Steep ground is entered only from a triangle of similar slope. With the first
            // limits, a neighbour at 0.55 is refused from level ground but entered from 0.4, a
            // difference of 0.15. Being refused from one side does not rule out entry from
            // another.
            if ((nb.flags & PATH_FLOOD_STEEP) && !(std::fabs(nb.angle - t[cur].angle) < f->stepLimit)) continue;
            ArrayAdd(&f->queue, uint32_t(k));
        }
    }
    return true;
}

// Greedy: from each kept point it takes the farthest end point that Straight accepts before seven
// refusals in a row, or else simply the next point. The input is read in full before the loop is
// truncated and rebuilt from out.
void PathFloodSimplify(const PathFlood* f, Array<PathFloodPoint>* loop) {
    const uint32_t n = loop->count;
    const PathFloodPoint* p = loop->data;
    Array<PathFloodPoint> out(64);
    if (n <= 2) {
        ArrayTruncate(loop, 0);
        return;
    }
    ArrayAdd(&out, p[0]);
    for (uint32_t q = 0;;) {
        uint32_t e = 0, rejections = 0;
        bool any = false;
        for (uint32_t s = q + 2; s < n; ++s) {
            if (Straight(f, p, q, s)) {
                e = s, any = true, rejections = 0;
            } else if (++rejections == kMaxRejections) {
                break;
            }
        }
        if (!any) e = q + 1;
        Emit(&out, p[e]);
        if (e + 1 >= n) break;
        q = e;
    }
    ArrayTruncate(loop, 0);
    // Three points with the last repeating the first leave two distinct corners, which enclose no
    // area.
    if (out.count <= 3) return;
    Blunt(&out);
    for (const PathFloodPoint& pt : out)
        if (loop->count == 0 || !Same((*loop)[loop->count - 1], pt)) ArrayAdd(loop, pt);
    if (loop->count < 4) ArrayTruncate(loop, 0);
}

bool PathFloodTrace(PathFlood* f, Array<PathBuildSegment>* out) {
    ArrayTruncate(&f->edges, 0);
    ArrayTruncate(&f->loops, 0);
    const PathFloodTriangle* t = f->triangles.data;
    // 3. Boundary edges of everything flooded so far.
    for (uint32_t r = 1; r <= f->ny; ++r)
        for (uint32_t c = 1; c <= f->nx; ++c)
            for (uint32_t half = 0; half < 2; ++half) {
                // The border cells are left out of the scan because they are blocked and so never
                // flooded.
                const uint32_t i = f->Index(c, r, half);
                if (!(t[i].flags & PATH_FLOOD_FLOODED)) continue;
                int64_t n[3];
                Neighbours(f, i, n);
                for (uint32_t k = 0; k < 3; ++k)
                    if (!Flooded(f, n[k])) BoundaryEdge(f, i, k);
            }
    uint32_t slots = 256;
    while (slots < f->edges.count) slots <<= 1;
    ArrayTruncate(&f->hash, 0);
    // The chains point into f->edges, so no edge may be added once the table is built. With 1000
    // edges it has 1024 slots.
    IPath::TraceEdge** table = ArrayAppend(&f->hash, slots);
    for (uint32_t i = 0; i < slots; ++i) table[i] = nullptr;
    for (IPath::TraceEdge& e : f->edges) {
        const uint32_t slot = HashKey(e.c0, e.r0, e.c1, e.r1) & (slots - 1);
        e.next = table[slot];
        table[slot] = &e;
    }

    // 4. Loops.
    Array<PathFloodPoint> loop(256);
    for (uint32_t first = 0; first < f->edges.count; ++first) {
        IPath::TraceEdge& start = f->edges[first];
        if (start.removed) continue;
        // Taken off at once, because the walk stops on returning to this edge and never looks it
        // up.
        start.removed = true;
        int32_t pc = start.c0, pr = start.r0, cc = start.c1, cr = start.r1;
        uint32_t dir = start.dir;
        int64_t tri = start.triangle;
        ArrayTruncate(&loop, 0);
        auto record = [&](int32_t c, int32_t r, int64_t at) {
            const Vec2 w = LatticePoint(f, c, r);
            ArrayAdd(&loop, PathFloodPoint{w.x, w.y, t[uint32_t(at)].flags});
        };
        record(pc, pr, tri);
        for (uint32_t steps = 0;; ++steps) {
            record(cc, cr, tri);
            // The first unflooded triangle counter-clockwise about the end
            // point decides the turn; the walker keeps the flooded one before it.
            uint32_t turn = 5;
            for (uint32_t i = 0; i < 5; ++i)
                if (!Flooded(f, tri + Offset(f, dir, i + 1))) {
                    turn = i;
                    break;
                }
            // The step limit ends a walk that fails to return to its start edge; a closed loop
            // cannot have more steps than there are edges.
            if (turn == 5 || steps > f->edges.count) return Fail(f, "No adjacent edge");
            tri += Offset(f, dir, turn);
            if (tri < 0 || tri >= int64_t(f->triangles.count)) return Fail(f, "No adjacent edge");
            const uint32_t next = kDir[dir][turn];
            pc = cc, pr = cr;
            cc += kDx[dir][turn], cr += kDy[dir][turn];
            dir = next;
            // Both end points are compared, since an outline that touches itself at a corner
            // passes the same point more than once.
            if (pc == start.c0 && pr == start.r0 && cc == start.c1 && cr == start.r1) break;
            IPath::TraceEdge* walked = FindEdge(f, pc, pr, cc, cr);
            if (!walked) return Fail(f, "edge missing while tracing");
            walked->removed = true;
        }
        // 5. Simplify and keep.
        PathFloodSimplify(f, &loop);
        if (loop.count >= 4) {
            for (const PathFloodPoint& p : loop) ArrayAdd(&f->loops, p);
            ArrayAdd(&f->loops, PathFloodPoint{0, 0, PATH_FLOOD_LOOP_END});
        }
    }
    // Each boundary edge must have been used by a loop; a leftover means the outlines are
    // incomplete.
    for (const IPath::TraceEdge& e : f->edges)
        if (!e.removed) return Fail(f, "edges left over after tracing");

    // 6. Walls.
    uint32_t begin = 0;
    for (uint32_t i = 0; i < f->loops.count; ++i) {
        if (!(f->loops[i].flags & PATH_FLOOD_LOOP_END)) continue;
        bool zero = false;
        AppendSegments(f->loops.data + begin, i - begin, out, &zero);
        // Walls appended before this point remain in out, so a caller must not use the list after
        // a false result.
        if (zero) return Fail(f, "zero-length wall");
        begin = i + 1;
    }
    return true;
}

// The generator starts from a constant seed, so equal input gives an equal order. Each draw spans
// the whole list, not just the part still to do; changing the range or the loop direction changes
// the resulting order.
void PathFloodShuffle(Array<PathBuildSegment>* segments) {
    const uint32_t n = segments->count;
    if (n == 0) return;
    RandLcg lcg;
    RandLcgSeed(&lcg, 0);
    for (uint32_t k = n; k-- > 0;) {
        const uint32_t j = RandLcgNext(&lcg) % n;
        std::swap((*segments)[k], (*segments)[j]);
    }
}

bool PathFloodRun(uint32_t buildWord, const uint32_t size[2], const float* heights, Vec2 corner, uint32_t seedCount,
                  const Vec2* seeds, uint32_t linkCount, const Vec2* links, Array<PathBuildSegment>* out) {
    ASSERT_AT(size && out, kSource, __LINE__);
    PathFlood flood;
    bool ok = PathFloodPrepare(&flood, buildWord, size[0], size[1], heights, corner, seedCount, seeds, linkCount,
                                links);
    // Each trace covers the ground of earlier seeds as well, so their outlines are appended again
    // with each later seed. With no seeds the run succeeds and adds no walls.
    for (uint32_t i = 0; ok && i < seedCount; ++i)
        ok = PathFloodFill(&flood, seeds[i]) && PathFloodTrace(&flood, out);
    if (!ok) {
        LogMsgA(LOG_LEVEL_ERROR, "PathFlood: %s", flood.failure);
        return false;
    }
    PathFloodShuffle(out);
    return true;
}

bool PathRasterize(const PathWorld* world, uint32_t size[2], Array<uint8_t>* out) {
    ASSERT_AT(world && size && out, kSource, __LINE__);
    if (world->set->maps.empty()) {
        LogMsgA(LOG_LEVEL_ERROR, "PathFlood: no plane to rasterise");
        return false;
    }
    const float x0 = world->rect[0], y0 = world->rect[1], x1 = world->rect[2], y1 = world->rect[3];
    const uint32_t columns = MathRoundToUnsigned(std::max(0.0f, (x1 - x0) * kPathFloodInvCell));
    const uint32_t rows = MathRoundToUnsigned(std::max(0.0f, (y1 - y0) * kPathFloodInvCell));
    size[0] = columns, size[1] = rows;
    ArrayTruncate(out, 0);
    uint8_t* grid = ArrayAppend(out, columns * rows);
    for (uint32_t i = 0; i < columns * rows; ++i) grid[i] = 1;
    const PathMap& plane = world->set->maps[0];
    for (uint32_t i = 0; i < plane.trapezoidCount; ++i) {
        const PathTrapezoid& z = plane.trapezoids[i];
        const float corners[6] = {z.topY, z.bottomY, z.topLeftX, z.topRightX, z.bottomLeftX, z.bottomRightX};
        // A flat trapezoid would divide by zero in the steps below, and a corner that is not
        // finite would spoil the row and column arithmetic.
        if (z.topY == z.bottomY || !std::all_of(corners, corners + 6, [](float v) { return std::isfinite(v); }))
            continue;
        // From here on y is measured downwards from the rectangle's top and x from its left side,
        // matching the grid's row and column order.
        float t = y1 - z.topY;
        const float tb = y1 - z.bottomY;
        float L = z.topLeftX - x0, R = z.topRightX - x0;
        const float height = z.topY - z.bottomY;
        const float stepL = 96.0f * (z.bottomLeftX - z.topLeftX) / height;
        const float stepR = 96.0f * (z.bottomRightX - z.topRightX) / height;
        // Rows and columns outside the map rectangle are clipped, so a
        // trapezoid reaching far out costs no more than the grid.
        if (t < 0) {
            // Jumps whole rows at once and moves both sides along with them: t = -200 skips 3 rows
            // and starts at 88, in row 0.
            const float skip = std::ceil(-t * kPathFloodInvCell);
            t += 96.0f * skip, L += stepL * skip, R += stepR * skip;
        }
        const float end = std::min(tb, 96.0f * float(rows));
        // Bounded by the grid's rows, however far out the corners lie.
        for (uint32_t n = 0; t < end && n < rows + 2; ++n, t += 96.0f, L += stepL, R += stepR) {
            const float row = std::floor(t * kPathFloodInvCell);
            if (row < 0 || row >= float(rows) || !(R - L >= 0)) continue;
            const float first = std::floor(L * kPathFloodInvCell);
            // L = 100 and R = 400 give first = 1 and last = 1 + 3 = 4. A width under 96 still
            // clears one column.
            const float last = first + std::floor((R - L) * kPathFloodInvCell);
            // The column stays a float until it is known to be on the grid, since a far-out corner
            // could give a value too large for an integer.
            for (float column = std::max(first, 0.0f); column <= last && column < float(columns); column += 1)
                grid[uint32_t(row) * columns + uint32_t(column)] = 0;
        }
    }
    return true;
}
