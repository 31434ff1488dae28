/*
 * Loads cube textures placed at map positions and hands them out by nearest position or, for
 * models, by index. The loader walks the payload with a cursor that is checked against the end
 * before each read, and a structural error discards the whole layer. The layer owns its sample
 * textures and a grey fallback created on demand, and closes them when destroyed. The lookups on
 * the installed map go through the same layer functions, but differ in who owns the returned
 * handle.
 */
#include "Engine/Map/CubeMapApi.h"

#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrCube.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Services/MsChunk.h"

namespace {

const char kSource[] = "CubeMapApi";
// Data size (4 bytes), position (12) and flags (4). The texture data follows.
constexpr uint32_t kSampleHead = 20;

// A cube texture from DDS bytes; none when they do not decode into a cube
// the engine takes (square faces of a supported size).
Handle DecodeCube(const uint8_t* data, uint32_t size) {
    ImgLevels** faces = nullptr;
    ImgFormat format = IMG_FMT_NONE;
    ImgSize dims{0, 0};
    uint32_t levels = 0;
    if (!GrImageDecodeCube(size, data, &faces, &format, &dims, &levels)) return nullptr;
    Handle cube = nullptr;
    // A zero result from the size check lets the picture through. Faces that are not square leave
    // the handle null.
    if (!GrTextureCheckSize(dims, true) && dims.width == dims.height) cube = GrTextureCubeCreate(faces, format, dims, levels, 0);
    // Once decoding has succeeded the faces must be freed here, whether or not a texture was made.
    ImgMemFree(faces);
    return cube;
}

}  // namespace

CubeMapLayer* CubeMapCreate() { return new (MemAlloc(sizeof(CubeMapLayer), 0, kSource, __LINE__)) CubeMapLayer; }

void CubeMapDestroy(CubeMapLayer* layer) {
    if (!layer) return;
    // The textures must be closed before the destructor runs, because the sample array holds the
    // handles.
    for (CubeMapSample& s : layer->samples) HandleClose(s.texture);
    if (layer->grey) HandleClose(layer->grey);
    layer->~CubeMapLayer();
    MemFree(layer);
}

CubeMapLayer* CubeMapLoad(uint32_t size, const void* payload, const char16_t* deps) {
    (void)deps;
    CubeMapLayer* layer = CubeMapCreate();
    const auto* p = static_cast<const uint8_t*>(payload);
    // The words stay zero when the payload is too short, and the test below then rejects it.
    uint32_t head[2] = {0, 0};
    if (p && size >= 8) std::memcpy(head, p, 8);
    const uint8_t* cur = p ? p + 8 : nullptr;
    const uint8_t* end = p ? p + size : nullptr;
    bool ok = p && size >= 8 && head[0] == kCubeMapSignature && head[1] == kCubeMapVersion &&
              MsChunkRead(MAP_STAGE_STRIPPED, &cur, end, 0, nullptr);
    uint16_t count = 0;
    // The count is read only after the first chunk header was accepted. Any earlier failure lands
    // in the else branch and skips the loop.
    if (ok && uint32_t(end - cur) >= 2) {
        std::memcpy(&count, cur, 2);
        cur += 2;
    } else {
        ok = false;
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        if (uint32_t(end - cur) < kSampleHead) {
            ok = false;
            break;
        }
        uint32_t dataSize, flags;
        float xyz[3];
        std::memcpy(&dataSize, cur, 4);
        std::memcpy(xyz, cur + 4, 12);
        std::memcpy(&flags, cur + 16, 4);
        cur += kSampleHead;
        // Comparing with the bytes left, rather than adding to the cursor, keeps a huge size from
        // overflowing the pointer.
        if (uint32_t(end - cur) < dataSize) {
            ok = false;
            break;
        }
        Handle texture = DecodeCube(cur, dataSize);
        // A bad picture does not fail the load. The sample keeps its position, flags and index, so
        // sample 0 stays sample 0 for the models.
        if (!texture) {
            LogMsgA(LOG_LEVEL_ERROR, "Failed to load cubeMap sample cube texture data.");
            texture = GrTexCreateSolidCube(kCubeMapWhite, 0);
        }
        ArrayAdd(&layer->samples, CubeMapSample{xyz[0], xyz[1], xyz[2], texture, flags});
        // The cursor moves by the stated size, so the next sample is found even when this one did
        // not decode.
        cur += dataSize;
    }
    // The closing chunk must follow the last sample; a payload that stops before it is rejected.
    if (ok) ok = MsChunkRead(MAP_STAGE_STRIPPED, &cur, end, 255, nullptr);
    if (ok) return layer;
    // This also closes the textures of the samples read so far.
    CubeMapDestroy(layer);
    return nullptr;
}

Handle CubeMapGetTexture(CubeMapLayer* layer, const float point[3]) {
    ASSERT_AT(layer && point, kSource, __LINE__);
    const CubeMapSample* best = nullptr;
    float bestDistance = 0;
    for (const CubeMapSample& s : layer->samples) {
        const float dx = s.x - point[0], dy = s.y - point[1], dz = s.z - point[2];
        // Squared distances order the same way as real ones, so no root is needed. From the
        // origin, samples at (3,0,0) and (0,2,0) give 9 and 4, and the second wins.
        const float d = dx * dx + dy * dy + dz * dz;
        // The strict comparison keeps the earlier sample on a tie.
        if (!best || d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    if (best) return best->texture;
    // The grey cube is kept in the layer, which is why this takes a non-const layer. Later calls
    // return the same handle.
    if (!layer->grey) layer->grey = GrTexCreateSolidCube(kCubeMapGrey, 0);
    return layer->grey;
}

Handle CubeMapGetForModel(const CubeMapLayer* layer, uint32_t index) {
    if (!layer || index != 1 || layer->samples.count == 0) return nullptr;
    const CubeMapSample& first = layer->samples[0];
    // The caller must close this duplicate, unlike the handle from CubeMapGetTexture, which stays
    // the layer's.
    return (first.flags & 1) ? HandleDuplicate(first.texture) : nullptr;
}

Handle MapGetCubeMapTexture(const float point[3]) {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map && map->cubeMaps, kSource, __LINE__);
    return CubeMapGetTexture(map->cubeMaps, point);
}

Handle MapGetCubeMapForModel(uint32_t index) {
    MapObject* map = MapGetInstalled();
    // Having no map is a normal case here and gives null, whereas the lookup by position asserts.
    return map ? CubeMapGetForModel(map->cubeMaps, index) : nullptr;
}

MAP_LAYER_DEFAULT(CubeMapDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->cubeMaps = CubeMapCreate();
}

MAP_LAYER_DESTROY(CubeMapDestroyLayer) {
    (void)stage;
    CubeMapDestroy(map->cubeMaps);
    map->cubeMaps = nullptr;
}

MAP_LAYER_IMPORT(CubeMapImport) {
    (void)name, (void)kind, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    map->cubeMaps = CubeMapLoad(size, payload, deps);
    return map->cubeMaps != nullptr;
}
