// The occluders' bisector tree: each node holds two occluders and, under
// each, a child with everything nearer to that one, bounded by a covering
// radius about its centroid. The tree is built lazily on the first query
// after a change. Every walk is iterative: a chunk of occluders at one
// point makes a chain as long as the chunk.
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Engine/Props/Occluders.h"

namespace {

constexpr const char* kSource = "Occluders";

float DistanceSq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void Insert(OccluderTreeNode* node, Occluder* p) {
    for (;;) {
        float d0 = 0, d1 = 0;
        if (node->items[1]) {
            ASSERT_AT(node->items[0], kSource, __LINE__);
            d0 = DistanceSq(p->centroid, node->items[0]->centroid);
            d1 = DistanceSq(p->centroid, node->items[1]->centroid);
        }
        if (!node->items[0]) {
            node->items[0] = p;
            return;
        }
        if (!node->items[1]) {
            node->items[1] = p;
            return;
        }
        const int side = d0 >= d1 ? 1 : 0;
        const float d = side ? d1 : d0;
        if (!node->children[side]) node->children[side] = new OccluderTreeNode;
        if (d > node->radius[side] * node->radius[side]) node->radius[side] = std::sqrt(d);
        node = node->children[side];
    }
}

}  // namespace

// Frees every node below the root and clears the root.
void OccluderTreeFree(OccluderTreeNode* root) {
    Array<OccluderTreeNode*> todo(64);
    for (OccluderTreeNode* c : root->children)
        if (c) ArrayAdd(&todo, c);
    while (todo.count) {
        OccluderTreeNode* n = ArrayPopBack(&todo);
        for (OccluderTreeNode* c : n->children)
            if (c) ArrayAdd(&todo, c);
        delete n;
    }
    *root = OccluderTreeNode{};
}

void OccludersAdd(Occluders* layer, uint32_t count, const Vec3* points, uint32_t reserved) {
    ASSERT_AT(layer && (points || !count), kSource, __LINE__);
    auto* o = new Occluder;
    ArrayAdd(&layer->occluders, o);
    Vec3 sum{0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        ArrayAdd(&o->points, points[i]);
        sum.x += points[i].x, sum.y += points[i].y, sum.z += points[i].z;
    }
    if (count) o->centroid = Vec3{sum.x / float(count), sum.y / float(count), sum.z / float(count)};
    o->reserved = reserved;
    layer->rebuild = true;
}

void OccludersRebuildTree(Occluders* layer) {
    layer->rebuild = false;
    ++layer->builds;
    OccluderTreeFree(&layer->root);
    for (uint32_t i = 0; i < layer->occluders.count; ++i) {
        Occluder* o = layer->occluders[i];
        if (o->points.count == kOccluderQuadPoints) Insert(&layer->root, o);
    }
}

void OccludersQuery(Occluders* layer, const Vec3& point, float radius, Array<const Occluder*>* out) {
    ASSERT_AT(layer && out, kSource, __LINE__);
    if (layer->rebuild) OccludersRebuildTree(layer);
    // The walk of the recursive form (item 0, the subtree under it, item 1,
    // the subtree under it) with the next slot of each open node on a stack.
    Array<OccluderWalkFrame>& stack = layer->walk;
    ArrayTruncate(&stack, 0);
    ArrayAdd(&stack, OccluderWalkFrame{&layer->root, 0});
    const float r2 = radius * radius;
    while (stack.count) {
        OccluderWalkFrame& f = stack[stack.count - 1];
        if (f.slot == 2) {
            ArrayTruncate(&stack, stack.count - 1);
            continue;
        }
        const int i = f.slot++;
        const OccluderTreeNode* node = f.node;
        const Occluder* item = node->items[i];
        if (!item) continue;
        const float d2 = DistanceSq(item->centroid, point);
        if (r2 >= d2) ArrayAdd(out, item);
        if (node->children[i] && radius + node->radius[i] >= MathFastSqrtOf(d2))
            ArrayAdd(&stack, OccluderWalkFrame{node->children[i], 0});
    }
}
