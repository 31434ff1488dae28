// The occluders layer's lifetime and its gather for a view.
#include "Base/rtl/Assert.h"
#include "Engine/Props/Occluders.h"

void OccluderTreeFree(OccluderTreeNode* root);

Occluders* OccludersCreateEmpty() { return new Occluders; }

void OccludersDestroy(Occluders* layer) {
    if (!layer) return;
    // Frees only the nodes; the occluders belong to the array, which also holds those that never
    // entered the tree.
    OccluderTreeFree(&layer->root);
    for (uint32_t i = 0; i < layer->occluders.count; ++i) delete layer->occluders[i];
    delete layer;
}

void OccludersGather(Occluders* layer, const Vec3& point, Array<Vec3>* points, uint32_t* count) {
    ASSERT(layer && points && count);
    Array<const Occluder*> found(64);
    OccludersQuery(layer, point, kOccludersGatherRadius, &found);
    *count = found.count;
    // The tree holds only quads, so three found occluders append twelve points while *count, which
    // is overwritten rather than added to, becomes 3.
    for (uint32_t i = 0; i < found.count; ++i) {
        const Occluder* o = found[i];
        Vec3* out = ArrayAppend(points, o->points.count);
        for (uint32_t k = 0; k < o->points.count; ++k) out[k] = o->points[k];
    }
}
