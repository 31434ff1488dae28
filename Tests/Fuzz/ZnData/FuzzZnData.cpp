// Fuzz target of the Zones chunk. The first byte chooses the stage: bit 0
// clear reads the rest as a stored payload, set expands it as a raw payload
// and reads the result. The payload lies in an exact-size heap buffer so the
// sanitizer sees any read past its end. Whatever the bytes, the layer is
// refused, or it loads, places its ground cover around a moving view and in
// a collect walk without failing an assertion, and is freed.
#include <cstdint>
#include <vector>

#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Zones/Zones.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 1 || length > (1u << 20)) return 0;
    const float rect[4] = {-3072, -3072, 6144, 3072};
    std::vector<uint8_t> bytes(input + 1, input + length);
    const void* payload = bytes.empty() ? nullptr : bytes.data();
    Array<uint8_t> stored;
    uint32_t size = uint32_t(bytes.size());
    if (input[0] & 1) {
        if (!ZnBloat(rect, 0, size, payload, &stored)) return 0;
        payload = stored.count ? stored.data : nullptr;
        size = stored.count;
    }
    ZnZones* zn = ZnImport(rect, 0, size, payload, u"a\0b\0c\0d\0e\0f\0g\0h\0");
    if (!zn) return 0;
    const Vec3 views[3] = {{0, 0, -300}, {2500, -2000, -300}, {-9000, 9000, -300}};
    for (const Vec3& v : views) ZnUpdate(zn, v, Vec3{0, 0, 0});
    Array<ZnCollectRecord> records;
    ZnCollect(zn, 1, true, &records);
    ZnDestroy(zn);
    return 0;
}
