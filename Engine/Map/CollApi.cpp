/*
 * Parses collision polygons from a map payload and turns them into outline and link points. The
 * bloat step parses the payload into the bloat context, while the import step gives the map an
 * empty layer through the same loader with parsing off. Shapes hold no points of their own: they
 * index a run in one shared point array, which the edge gathering walks shape by shape. Layers are
 * owned by whoever holds the pointer, and the destroy functions clear that pointer after freeing.
 */
#include "Engine/Map/CollApi.h"

#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Assert.h"
#include "Engine/Map/MapLayers.h"

namespace {

const char kSource[] = "CollApi";
// Four bytes of signature, one of version, then two 16-bit counts: shapes and points.
constexpr uint32_t kHead = 9;
// Two 32-bit integer coordinates and one byte of flags.
constexpr uint32_t kPointSize = 9;
constexpr uint32_t kFirstLink = 0x8000;

}  // namespace

CollLayer* CollCreate() { return new (MemAlloc(sizeof(CollLayer), 0, kSource, __LINE__)) CollLayer; }

void CollDestroy(CollLayer* layer) {
    if (!layer) return;
    // The layer was built by placement new in MemAlloc memory, so its destructor is called by hand
    // before the memory goes back.
    layer->~CollLayer();
    MemFree(layer);
}

CollLayer* CollLoad(uint32_t size, const void* payload, bool parse) {
    CollLayer* layer = CollCreate();
    if (!parse) return layer;
    const auto* p = static_cast<const uint8_t*>(payload);
    uint32_t signature = 0;
    // The size test comes first and the comma expression copies the signature before comparing it,
    // so a short payload is rejected without being read.
    if (!p || size < kHead || (std::memcpy(&signature, p, 4), signature != kCollSignature) || p[4] != kCollVersion) {
        CollDestroy(layer);
        return nullptr;
    }
    uint16_t shapes, total;
    std::memcpy(&shapes, p + 5, 2);
    std::memcpy(&total, p + 7, 2);
    ArrayReserve(&layer->shapes, shapes);
    ArrayReserve(&layer->points, total);
    uint32_t at = kHead;
    for (uint32_t s = 0; s < shapes; ++s) {
        // Since `at` never passes `size`, this unsigned subtraction cannot wrap. The checks below
        // keep it that way.
        if (size - at < 1) goto fail;
        const uint32_t n = p[at++];
        // The start index is taken before the points are appended. A shape added here and then
        // rejected goes away with the whole layer.
        ArrayAdd(&layer->shapes, CollShape{s, n, layer->points.count, 1});
        // The header's total is an upper limit, not an exact count: with 10, shapes of 4 and 6
        // points fit, 4 and 7 fail, and 4 alone is accepted.
        if (layer->points.count + n > total) goto fail;
        // Dividing the bytes left avoids a product: 20 bytes hold 2 whole points, so a count of 3
        // fails.
        if ((size - at) / kPointSize < n) goto fail;
        CollPoint* out = ArrayAppend(&layer->points, n);
        for (uint32_t i = 0; i < n; ++i, at += kPointSize) {
            int32_t x, y;
            std::memcpy(&x, p + at, 4);
            std::memcpy(&y, p + at + 4, 4);
            out[i] = CollPoint{float(x), float(y), p[at + 8]};
        }
    }
    return layer;
fail:
    CollDestroy(layer);
    return nullptr;
}

void CollGatherEdges(const CollLayer* layer, Array<PropOutlinePoint>* outline, Array<CollLinkPoint>* links) {
    ASSERT_AT(outline && links, kSource, __LINE__);
    if (!layer) return;
    // Numbering runs on across the shapes, so each link of one call gets the next number.
    uint32_t link = kFirstLink;
    for (const CollShape& shape : layer->shapes) {
        if (!shape.count) continue;
        bool previousFlagged = false;
        for (uint32_t i = 0; i < shape.count; ++i) {
            const CollPoint& pt = layer->points[shape.first + i];
            PropOutlinePoint o{pt.x, pt.y, 0, 0, 0, 0, 0};
            // Link points come in pairs, start then end. A point that ends one link and starts
            // another is added twice: flags 1, 1, 0 give P0, P1, P1, P2.
            if (previousFlagged) ArrayAdd(links, CollLinkPoint{pt.x, pt.y});
            previousFlagged = (pt.flags & 3) != 0;
            if (pt.flags & 3) {
                // Bit 0 wins when both are set: flags 1 and 3 give 0x0C, flags 2 gives 0x14.
                o.flags |= (pt.flags & 1) ? 0x0C : 0x14;
                o.link = uint16_t(link++);
                ArrayAdd(links, CollLinkPoint{pt.x, pt.y});
            }
            // The outline is one flat list, so this bit on a shape's last point is what separates
            // it from the next shape.
            if (i + 1 == shape.count) o.flags |= 2;
            ArrayAdd(outline, o);
        }
    }
}

MAP_LAYER_DEFAULT(CollDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->collision = CollCreate();
}

MAP_LAYER_DESTROY(CollDestroyLayer) {
    (void)stage;
    CollDestroy(map->collision);
    map->collision = nullptr;
}

MAP_LAYER_IMPORT(CollImport) {
    (void)name, (void)kind, (void)deps, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    map->collision = CollLoad(size, payload, false);
    return true;
}

MAP_LAYER_BLOAT(CollBloatStep) {
    (void)deps, (void)progress, (void)out;
    // Other targets succeed at once, before the kind is looked at.
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind != 0 && kind != 3) EdFatal(kSource, __LINE__, "Cannot bloat server collision data");
    // A layer left from an earlier run is freed before its pointer is replaced. The result lives
    // in the context, and nothing goes to `out`.
    CollDestroy(context->collision);
    context->collision = CollLoad(size, payload, true);
    return context->collision != nullptr;
}

void CollDestroyContext(MapBloatContext* context) {
    CollDestroy(context->collision);
    context->collision = nullptr;
}
