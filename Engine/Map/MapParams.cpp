/*
 * Fills in the map's rectangle, format word and GUID, from a size for a default map or from a
 * stored payload for import and bloat. Import and bloat share one reader, which checks the
 * payload, raises a zero level to 1 and mixes a name into the GUID. The level occupies the top
 * byte of the format word, and setting it also switches the global model mode.
 */
#include "Engine/Map/MapParams.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

const char kSource[] = "MapParams";
const char16_t kBloatName[] = u"FILT";

bool SideIsValid(float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    if (!(a < b) || std::fabs(a) > kMapCoordLimit || std::fabs(b) > kMapCoordLimit) return false;
    // The side must span a whole number of blocks: 6144 / 3072 gives 2 and passes, while 4608 /
    // 3072 gives 1.5 and is refused.
    const float blocks = (b - a) / kMapBlockSize;
    return blocks == std::floor(blocks) && blocks <= float(kMapMaxBlocks);
}

}  // namespace

void MapParamsSetModelMode(uint32_t mode) { ModelSetPreviewMode(mode); }

void MapParamsApplyModelMode(const MapParams* params) {
    MapParamsSetModelMode(MapParamsGetLevel(params) >= 3 ? 1 : 0);
}

uint32_t MapParamsGetLevel(const MapParams* params) { return params->format >> kMapFormatLevelShift; }

void MapParamsSetLevel(MapParams* params, uint32_t level) {
    ASSERT_AT(level < 256, kSource, __LINE__);
    // Only the low 24 bits are kept, so the level has the remaining eight; hence the limit of 255.
    params->format = (params->format & 0x00FFFFFFu) | level << kMapFormatLevelShift;
    if (level >= 3) params->format |= kMapFormatHighLevel;
    MapParamsApplyModelMode(params);
}

void MapParamsSetDefault(MapParams* params, float width, float height) {
    const int32_t bx = int32_t(std::lround(width / kMapBlockSize));
    const int32_t by = int32_t(std::lround(height / kMapBlockSize));
    // Multiplying the rounded count back catches sizes that are not whole blocks: 4000 rounds to 1
    // block, which is 3072 again, and the assertion fires.
    ASSERT_AT(float(bx) * kMapBlockSize == width && float(by) * kMapBlockSize == height, kSource, __LINE__);
    std::memset(params, 0, sizeof(*params));
    // A width of 9216 makes bx 3, so x0 is -3072 and x1 is 6144.
    params->x0 = -float(bx / 2) * kMapBlockSize;
    params->x1 = float(bx - bx / 2) * kMapBlockSize;
    params->y0 = -float(by / 2) * kMapBlockSize;
    params->y1 = float(by - by / 2) * kMapBlockSize;
    MapParamsSetLevel(params, 3);
}

bool MapParamsLoad(MapParams* params, const char16_t* name, uint32_t size, const void* payload) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (!p || size < 5) return false;
    uint32_t signature;
    std::memcpy(&signature, p, 4);
    if (signature != kMapParamsSignature || p[4] != kMapParamsVersion || size < kMapParamsPayloadSize) return false;
    // Filled apart from the caller's record, so a refused rectangle leaves that record as it was.
    MapParams loaded;
    // One copy fills all four rectangle floats, so they must stay adjacent in MapParams.
    std::memcpy(&loaded.x0, p + 5, 16);
    std::memcpy(&loaded.format, p + 21, 4);
    std::memcpy(loaded.guid, p + 25, 16);
    // Later layers size their grids from the rectangle.
    if (!SideIsValid(loaded.x0, loaded.x1) || !SideIsValid(loaded.y0, loaded.y1)) return false;
    ASSERT_AT(name && *name, kSource, __LINE__);
    *params = loaded;
    const uint32_t level = MapParamsGetLevel(params);
    if (level == 0) MapParamsSetLevel(params, 1);
    else if (level >= 3) params->format |= kMapFormatHighLevel;
    // The GUID depends on the name as well as the payload, so both must match for two loads to
    // agree.
    const uint32_t k = StrHashI(name) ^ (StrHashI(name + 1) << 1);
    for (uint32_t& word : params->guid) word ^= k;
    return true;
}

MAP_LAYER_DEFAULT(MapParamsDefault) {
    (void)kind, (void)stage, (void)progress;
    MapParamsSetDefault(&map->params, width, height);
}

MAP_LAYER_IMPORT(MapParamsImport) {
    (void)stage, (void)kind, (void)deps, (void)progress;
    return MapParamsLoad(&map->params, name, size, payload);
}

MAP_LAYER_BLOAT(MapParamsBloat) {
    (void)kind, (void)deps, (void)progress, (void)out;
    if (target != MAP_STAGE_BLOATED) return true;
    // The payload is copied unchanged by the container; the context gets the
    // loaded form under the bloat's own name.
    return MapParamsLoad(&context->params, kBloatName, size, payload);
}
