// Expansion of downloaded resources.
#include "Client/Net/DnBloat.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/util/Riff.h"
#include "Engine/Map/Map.h"
#include "Engine/Img/ImgFile.h"

uint32_t DnBloatGetType(uint32_t size, const void* data) {
    switch (RiffGetType(size, data)) {
    case 0: break;
    case 1: return DN_TYPE_SERVER_MAP;
    case 2: return DN_TYPE_MODEL;
    case 3: return DN_TYPE_MODEL2;
    case 5: return DN_TYPE_MAP;
    case 8: return DN_TYPE_PLAIN_CHUNKED;
    default: return DN_TYPE_INVALID;
    }
    if (size >= 4 && std::memcmp(data, "ATEX", 4) == 0) return DN_TYPE_TEXTURE;
    if (size >= 4 && std::memcmp(data, "ATTX", 4) == 0) return DN_TYPE_TERRAIN_TEXTURE;
    return DN_TYPE_NONE;
}

uint32_t DnBloatGetFlags(uint32_t size, const void* data) {
    return DnBloatGetType(size, data) == DN_TYPE_MAP ? 3u : 0u;
}

void DnBloatFile(uint32_t fileId, uint32_t size, const void* data, uint32_t* failed, Array<uint8_t>* output,
                 void** continuation) {
    *failed = 0;
    uint32_t type = DnBloatGetType(size, data);
    uint32_t ok = 1;
    switch (type) {
    case DN_TYPE_NONE:
    case DN_TYPE_PLAIN_CHUNKED:
        return;
    case DN_TYPE_TEXTURE:
        ok = ImgAtexExpandStep(size, data, output, reinterpret_cast<ImgAtexExpandState**>(continuation));
        break;
    case DN_TYPE_SERVER_MAP:
        // The servers never send their own maps: the data is not what was asked for.
        LogMsgA(LOG_LEVEL_ERROR, "DnBloat: Server map received as %#x; refused", fileId);
        *failed = 1;
        return;
    case DN_TYPE_MAP:
        // The map writes its expanded copy into the entry's second stream itself.
        ok = MapBloatFile(fileId, data, size, nullptr, nullptr, 0);
        break;
    case DN_TYPE_MODEL:
    case DN_TYPE_MODEL2:
        ok = MdlBloatFile(fileId, size, data, continuation);
        break;
    case DN_TYPE_TERRAIN_TEXTURE:
        // A picture the expansion refuses is kept as it came; loading it
        // later gives the solid texture.
        if (!MapBloatTerrainTextureFile(data, size, output))
            LogMsgA(LOG_LEVEL_ERROR, "DnBloat: Terrain texture %#x is not a 256 x 256 DXT3 picture; kept as it is",
                    fileId);
        ok = 1;
        break;
    default:
        LogMsgA(LOG_LEVEL_ERROR, "DnBloat: Invalid riff type in %#x; refused", fileId);
        *failed = 1;
        return;
    }
    if (continuation && *continuation) return;  // more steps to come
    if (!ok) {
        *failed = 1;
        return;
    }
    if (output->count && (output->count < size || std::memcmp(output->data, data, size) != 0))
        LogMsgA(LOG_LEVEL_ERROR, "Bloating mismatch %#x type %u", fileId, type);
}
