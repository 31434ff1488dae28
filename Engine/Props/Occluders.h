// The occluders of a map: flat quads that the graphics engine turns into
// culling planes, so that what lies wholly behind one is not drawn. The
// map's "Occluders" chunk holds them; the layer keeps them in a bisector
// tree keyed by their centroids and, for each view, hands the engine the
// quads whose centroid lies within 20000 units of the camera.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

constexpr uint32_t kOccludersSignature = 0x46554342;  // "BCUF"
constexpr uint32_t kOccludersVersion = 1;
constexpr float    kOccludersGatherRadius = 20000.0f;
// The engine reads every occluder it is given as a quad of this many points.
constexpr uint32_t kOccluderQuadPoints = 4;

struct Occluder {
    uint32_t    reserved = 0;  // from the file, kept and not interpreted
    Array<Vec3> points{4};     // world points in file order
    Vec3        centroid{};    // the mean of the points
};

// Two items with the radius that covers everything stored below each, and
// the child under each item (left under item 0, right under item 1).
struct OccluderTreeNode {
    Occluder*         items[2] = {};
    float             radius[2] = {};
    OccluderTreeNode* children[2] = {};
};

// One open node of a tree walk and the next of its two slots.
struct OccluderWalkFrame {
    const OccluderTreeNode* node;
    int                     slot;
};

struct Occluders {
    Array<Occluder*> occluders{64};  // owned, in file order
    OccluderTreeNode root;
    bool             rebuild = true;  // the tree must be rebuilt before the next query
    uint32_t         builds = 0;      // how many times the tree was built (for checks)
    Array<OccluderWalkFrame> walk{32};  // the query's stack, kept between frames
};

Occluders* OccludersCreateEmpty();
// A new layer from an "Occluders" payload, or null when the payload is
// truncated, carries a wrong signature, version or sub-chunk id, or holds a
// point that is not a finite number. Nothing is logged: the map container
// reports the chunk.
Occluders* OccludersImport(uint32_t size, const void* payload);
void       OccludersDestroy(Occluders* layer);

// Appends an occluder of `count` points; the tree is rebuilt at the next query.
void OccludersAdd(Occluders* layer, uint32_t count, const Vec3* points, uint32_t reserved);
// Drops the tree and inserts every occluder again, in array order. Only
// quads enter it: an occluder of another point count is kept with the
// layer but never handed to the engine, which reads four points each.
void OccludersRebuildTree(Occluders* layer);
// The occluders whose centroid lies within `radius` of the point, in tree
// order; rebuilds the tree first when it is marked.
void OccludersQuery(Occluders* layer, const Vec3& point, float radius, Array<const Occluder*>* out);
// The occluders within 20000 of the point: their points appended to
// `points` in gather order (four per occluder), their number in *count.
void OccludersGather(Occluders* layer, const Vec3& point, Array<Vec3>* points, uint32_t* count);
