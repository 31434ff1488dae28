// Fuzz target of the map file container and the payload readers it drives.
// The first byte chooses what reads the rest:
//   0  a map image loaded for the client (stage 2)
//   1  a stripped client map expanded, and the result loaded
//   2  a dependency list
//   3  a stripped locations payload expanded, and the result read
//   4  a collision payload parsed, and its edges gathered
//   5  a cube-map payload
// The rest lies in an exact-size heap buffer so that the sanitizer sees any
// read past its end. Whatever the bytes, nothing may fail an assertion, and
// whatever is built is released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Map/CollApi.h"
#include "Engine/Map/CubeMapApi.h"
#include "Engine/Map/LocApi.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapPath.h"
#include "Engine/Services/MsProgress.h"

namespace {

const char16_t kName[] = u"fuzz.map";

void LoadImage(const uint8_t* data, uint32_t size) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    if (MapObject* map = MapLoadData(0, kName, data, size, &progress)) MapDestroy(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 2 || length > (1u << 24)) return 0;
    const uint8_t selector = input[0];
    const uint32_t size = uint32_t(length - 1);
    std::vector<uint8_t> bytes(input + 1, input + length);
    const uint8_t* data = bytes.data();
    switch (selector % 6) {
    case 0:
        LoadImage(data, size);
        break;
    case 1: {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        Array<uint8_t> out;
        if (MapBloat(kName, data, size, 0, MAP_STAGE_BLOATED, &progress, &out) && out.count) {
            std::vector<uint8_t> image(out.begin(), out.end());
            LoadImage(image.data(), uint32_t(image.size()));
        }
        break;
    }
    case 2: {
        Array<char16_t> names;
        MapPathRead(size, data, &names);
        break;
    }
    case 3: {
        Array<uint8_t> out;
        if (LocBloat(size, data, &out)) {
            std::vector<uint8_t> bloated(out.begin(), out.end());
            if (LocLayer* layer = LocLoad(uint32_t(bloated.size()), bloated.data())) LocDestroy(layer);
        }
        if (LocLayer* layer = LocLoad(size, data)) LocDestroy(layer);
        break;
    }
    case 4:
        if (CollLayer* layer = CollLoad(size, data, true)) {
            Array<PropOutlinePoint> outline;
            Array<CollLinkPoint> links;
            CollGatherEdges(layer, &outline, &links);
            CollDestroy(layer);
        }
        break;
    case 5:
        if (CubeMapLayer* layer = CubeMapLoad(size, data, nullptr)) CubeMapDestroy(layer);
        break;
    }
    return 0;
}
