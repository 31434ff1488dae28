// The "Occluders" chunk: the header, sub-chunk 0 with the occluders and the
// end, read with one-byte sub-chunk headers. Each occluder is a point count,
// the reserved word and the points. A record that runs past the payload, a
// wrong id, signature or version, or a point that is not a finite number
// refuses the chunk.
#include <cmath>
#include <cstring>

#include "Engine/Props/Occluders.h"
#include "Engine/Services/MsChunk.h"

namespace {

struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    bool Take(void* out, size_t n) {
        if (size_t(end - p) < n) return false;
        std::memcpy(out, p, n);
        p += n;
        return true;
    }
};

bool ImportHeader(Cursor* c) {
    uint32_t head[2];
    return c->Take(head, sizeof head) && head[0] == kOccludersSignature && head[1] == kOccludersVersion;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool OccludersImportList(Occluders* layer, Cursor* c) {
    if (!MsChunkRead(MAP_STAGE_STRIPPED, &c->p, c->end, 0, nullptr)) return false;
    uint16_t n;
    if (!c->Take(&n, 2)) return false;
    ArrayReserve(&layer->occluders, layer->occluders.count + n);
    Array<Vec3> points(16);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t count;
        uint32_t reserved;
        if (!c->Take(&count, 1) || !c->Take(&reserved, 4)) return false;
        ArrayAdjustSize(&points, count, count);
        if (count && !c->Take(points.data, size_t(count) * sizeof(Vec3))) return false;
        for (uint32_t k = 0; k < count; ++k)
            if (!Finite(points[k])) return false;
        OccludersAdd(layer, count, points.data, reserved);
    }
    return true;
}

bool ImportEnd(Cursor* c) { return MsChunkRead(MAP_STAGE_STRIPPED, &c->p, c->end, 255, nullptr); }

}  // namespace

static_assert(sizeof(Vec3) == 12);

Occluders* OccludersImport(uint32_t size, const void* payload) {
    static const uint8_t kNothing = 0;
    const uint8_t* p = payload ? static_cast<const uint8_t*>(payload) : &kNothing;
    Cursor c{p, p + (payload ? size : 0)};
    Occluders* layer = OccludersCreateEmpty();
    if (!ImportHeader(&c) || !OccludersImportList(layer, &c) || !ImportEnd(&c)) {
        OccludersDestroy(layer);
        return nullptr;
    }
    return layer;
}
