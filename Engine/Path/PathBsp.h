// The segment tree of one plane's build: it finds where each new wall meets
// the walls inserted before it (crossings, shared vertices, collinear
// overlaps) so that the decomposition only ever sees segments that meet at
// their endpoints. Comparisons are exact; the build's tolerance lives in the
// trapezoid decomposition. Lives from the first segment of a plane to the
// last.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Path/PathBuild.h"

// Fixed-size records handed out from large blocks and released together;
// freed records go to a free list. Records never move.
template <class T>
struct PathPool {
    std::vector<T*> blocks;
    T*              free = nullptr;   // chained through the record's first pointer-sized word
    uint32_t        used = 0;         // records taken from the current block
    static constexpr uint32_t kBlock = 4096;

    PathPool() = default;
    PathPool(const PathPool&) = delete;
    PathPool& operator=(const PathPool&) = delete;
    ~PathPool() { Release(); }

    T* Alloc() {
        if (free) {
            T* t = free;
            free = *reinterpret_cast<T**>(t);
            *t = T{};
            return t;
        }
        if (blocks.empty() || used == kBlock) {
            blocks.push_back(new T[kBlock]);
            used = 0;
        }
        T* t = &blocks.back()[used++];
        *t = T{};
        return t;
    }
    void Free(T* t) {
        static_assert(sizeof(T) >= sizeof(T*));
        *reinterpret_cast<T**>(t) = free;
        free = t;
    }
    void Release() {
        for (T* b : blocks) delete[] b;
        blocks.clear();
        free = nullptr;
        used = 0;
    }
};

namespace IPath {
struct BspNode {
    double   x0, y0, x1, y1, dx, dy;  // the stored (clipped) segment
    uint32_t portal;                  // 1 when the segment is a portal edge
    BspNode* front;
    BspNode* back;
};

// A stretch [start, end] of the new segment's parameter that lies on
// segments inserted before.
struct RangeEntry {
    RangeEntry* next;
    double      start, end;
};
}  // namespace IPath

// A piece boundary along the new segment: its parameter and whether the
// point is a new vertex (1) or already a vertex of an inserted segment (0).
struct PathBspSplit {
    double   t;
    uint32_t fresh;
};

struct PathBspTree {
    IPath::BspNode*             root = nullptr;
    PathPool<IPath::BspNode>    nodes;
    Array<IPath::BspNode**>     open{64};
    Array<IPath::BspNode*>      stack{64};
    Array<PathBspSplit>         splits{16};
    IPath::RangeEntry*          ranges = nullptr;
    PathPool<IPath::RangeEntry> rangePool;
    uint32_t                    plane = 0;
};

PathBspTree* PathBspCreate(uint32_t plane);
void PathBspDestroy(PathBspTree* tree);

// Fills `result` (emptied first) with the sorted piece boundaries of
// `segment` and `clipped` with the part of it between the first and the last
// of them, and stores that part in the tree. An empty result means the whole
// segment lies on segments inserted before; the tree is then unchanged.
void PathBspInsert(PathBspTree* tree, const PathBuildSegment& segment, PathBuildSegment* clipped,
                   Array<PathBspSplit>* result);

// The pieces the insertion is made of, exposed for their own checks.
struct PathBspHit {
    bool   cross;      // the lines cross: s along the new segment, u along the node's
    bool   collinear;  // parallel and on one line
    double s, u;
};
PathBspHit PathBspIntersect(const PathBuildSegment& s, const IPath::BspNode& n);
// The parameters of the node's endpoints along the new segment, ascending.
void PathBspOverlap(const PathBuildSegment& s, const IPath::BspNode& n, double* tMin, double* tMax);
void PathBspAddRange(PathBspTree* tree, double a, double b);
bool PathBspCovered(const PathBspTree* tree, double a, double b);
bool PathBspInRange(const PathBspTree* tree, double t);
void PathBspSortSplits(PathBspSplit* splits, uint32_t count);
