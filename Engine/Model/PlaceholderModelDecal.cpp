/*
 * Builds a flat disc as a triangle list and replaces the caller's geometry when the disc's key
 * changes. The caller keeps geometry and key between calls and passes both back in.
 */
#include "Engine/Model/PlaceholderModelDecal.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrGeoset.h"

namespace {
constexpr uint32_t kSegments = 16;
ModelDecalCall gLast{};
}  // namespace

const ModelDecalCall& ModelLastDecalCall() { return gLast; }

void ModelBuildPartDecal(HModel model, const Vec3& point, uint32_t part, float radius, Handle* geometry,
                         uint32_t* key, uint32_t* result) {
    ASSERT_AT(model && part >= 1 && geometry && key && result, "Model", __LINE__);
    gLast = ModelDecalCall{model, part, point, radius};
    // Written as a negated comparison so that a NaN radius lands here too, along with zero,
    // negative and infinite ones.
    if (!(radius > 0) || !std::isfinite(radius)) {
        if (*geometry) HandleClose(*geometry);
        *geometry = nullptr;
        *key = 0;
        *result = 0;
        return;
    }
    // A fan of triangles as a list: centre, rim k, rim k + 1.
    Vec3 v[3 * kSegments];
    for (uint32_t k = 0; k < kSegments; ++k) {
        const float a0 = 6.2831853f * float(k) / kSegments, a1 = 6.2831853f * float(k + 1) / kSegments;
        v[3 * k] = point;
        v[3 * k + 1] = Vec3{point.x + radius * std::cos(a0), point.y + radius * std::sin(a0), point.z};
        v[3 * k + 2] = Vec3{point.x + radius * std::cos(a1), point.y + radius * std::sin(a1), point.z};
    }
    const uint32_t n = 3 * kSegments;
    // The key mixes vertex count, vertex bytes and part, so moving the point or changing the
    // radius changes the hash.
    const uint32_t k = n ^ HashBytes(v, sizeof v) ^ part;
    *result = 1;
    if (k == *key && *geometry) return;
    *key = k;
    // The old geoset is closed just when a new one follows.
    if (*geometry) HandleClose(*geometry);
    auto* indices = static_cast<uint16_t*>(MemAlloc(n * sizeof(uint16_t), 0, "Model", __LINE__));
    for (uint32_t i = 0; i < n; ++i) indices[i] = uint16_t(i);
    *geometry = GrGeosetCreate(n, 1, v, n, indices, GR_GEOSET_ADOPT_INDICES);
}
