/*
 * Projects the current view's frustum straight down onto a grid of cells. Both entry points fetch
 * the same planes and five corners from the view; Lines keeps the edges that form the outline and
 * turns them into normalised 2D lines. GrCullViewFootprint takes its rectangle from the corners
 * alone and uses the lines to narrow each row.
 */
#include "Engine/Gr/GrFootprint.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrView.h"

namespace {

// Frustum edges: the two planes meeting in the edge, its end points, and the
// two corners checked when plane A or plane B is vertical.
struct FootprintEdge {
    uint32_t planeA, planeB, p, q;
    uint32_t checkA[2], checkB[2];
};

// Corner 0 joins four edges; corners 1 to 4 form the ring around plane 4. Check corners are the
// plane's remaining corners: a side plane has just one, so it is listed twice (plane 0 holds 0, 1
// and 4), while plane 4 has two.
constexpr FootprintEdge kEdges[8] = {
    {0, 1, 0, 1, {4, 4}, {2, 2}}, {1, 2, 0, 2, {1, 1}, {3, 3}}, {2, 3, 0, 3, {2, 2}, {4, 4}},
    {3, 0, 0, 4, {3, 3}, {1, 1}}, {0, 4, 1, 4, {0, 0}, {3, 2}}, {1, 4, 2, 1, {0, 0}, {4, 4}},
    {2, 4, 3, 2, {0, 0}, {1, 4}}, {3, 4, 4, 3, {0, 0}, {2, 1}},
};

float Dist2(const Vec3& a, const Vec3& b) {
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A vertical plane bounds the footprint along this edge only when its check
// corners lie within the edge's length of both end points.
bool ChecksFail(const Vec3* corners, const uint32_t check[2], const Vec3& P, const Vec3& Q) {
    float len = Dist2(Q, P);
    for (int i = 0; i < 2; ++i) {
        const Vec3& C = corners[check[i]];
        if (Dist2(C, P) > len || Dist2(C, Q) > len) return true;
    }
    return false;
}

uint32_t Lines(const GrPlane4* planes, const Vec3* corners, float (*out)[3]) {
    uint32_t n = 0;
    for (const FootprintEdge& e : kEdges) {
        const Vec3& P = corners[e.p];
        const Vec3& Q = corners[e.q];
        if (P.x == Q.x && P.y == Q.y) continue;
        const GrPlane4& A = planes[e.planeA];
        const GrPlane4& B = planes[e.planeB];
        // An edge lies on the outline where one plane faces up and the other down. A vertical
        // plane passes here and goes to the corner checks.
        if ((A.nz < 0 && B.nz < 0) || (A.nz > 0 && B.nz > 0)) continue;
        if (A.nz == 0 && ChecksFail(corners, e.checkA, P, Q)) continue;
        if (B.nz == 0 && ChecksFail(corners, e.checkB, P, Q)) continue;
        float a = P.y - Q.y, b = Q.x - P.x;
        float inv = MathFastInvSqrtOf(a * a + b * b);
        a *= inv;
        b *= inv;
        float c = -(a * P.x + b * P.y);
        // Such a line limits y alone, which the row range already does, and the caller divides by
        // a.
        if (a == 0) continue;
        float s1 = (A.nx + B.nx) * (Q.y - P.y) - (A.ny + B.ny) * (Q.x - P.x);
        float s2 = a * (Q.y - P.y) - b * (Q.x - P.x);
        // s2 is negative here, so a positive s1 flips the line towards the side the normals point
        // to. With P (0, 0), Q (0, 2) and normal sum (1, 0), a goes from -1 to 1.
        if ((s1 > 0) != (s2 > 0)) {
            a = -a;
            b = -b;
            c = -c;
        }
        bool seen = false;
        for (uint32_t i = 0; i < n; ++i) seen = seen || (out[i][0] == a && out[i][1] == b && out[i][2] == c);
        if (seen) continue;
        ASSERT(n < 5);
        out[n][0] = a;
        out[n][1] = b;
        out[n][2] = c;
        ++n;
    }
    return n;
}

}  // namespace

uint32_t GrCullFootprintLines(float (*lines)[3]) {
    const GrPlane4* planes;
    const Vec3* corners;
    GrViewGetPlanes(GrTransGetView(), &planes, &corners);
    return Lines(planes, corners, lines);
}

void GrCullViewFootprint(float sx, float sy, int32_t first, int32_t end, int32_t (*rowSpans)[2], int32_t rect[4]) {
    ASSERT(sx > 0 && sy > 0);
    ASSERT(rowSpans || (first == end && rect));
    const GrPlane4* planes;
    const Vec3* corners;
    GrViewGetPlanes(GrTransGetView(), &planes, &corners);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 5; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    int32_t r[4] = {MathFloorToInt(minX / sx), MathFloorToInt(minY / sy), MathCeilToInt(maxX / sx),
                    MathCeilToInt(maxY / sy)};
    if (rect) std::copy(r, r + 4, rect);
    if (!rowSpans) return;

    float lines[5][3];
    uint32_t n = Lines(planes, corners, lines);
    for (int32_t row = first; row < end; ++row) {
        int32_t* span = rowSpans[row - first];
        if (row < r[1] || row >= r[3]) {
            span[0] = span[1] = 0;
            continue;
        }
        float y0 = float(row) * sy, y1 = y0 + sy;
        float lo = minX, hi = maxX;
        for (uint32_t i = 0; i < n; ++i) {
            float a = lines[i][0], b = lines[i][1], c = lines[i][2];
            ASSERT(a != 0);
            // Picks the row edge with the widest bound. For a 0.6, b 0.8, c -6 and a row from 0 to
            // 2, y 0 gives X 10, where y 2 would give 7.33.
            float y = b > 0 ? y0 : y1;
            float X = (-b * y - c) / a;
            if (a >= 0) hi = std::min(hi, X);
            else lo = std::max(lo, X);
        }
        ASSERT(hi + 0.1f >= lo);
        span[0] = MathFloorToInt(lo / sx);
        span[1] = MathCeilToInt(hi / sx);
    }
}
