// The downloader's entry for terrain texture files.
#include "Engine/Map/Map.h"
#include "Engine/Terrain/TrnTexFile.h"

bool MapBloatTerrainTextureFile(const void* data, uint32_t size, Array<uint8_t>* out) {
    return TrnTexFileBloat(data, size, out);
}
