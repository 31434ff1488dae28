// The locations layer: two lists of located points, stored compactly in the
// distributed file (angle and value codes) and expanded by the bloat.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

constexpr uint32_t kLocSignature = 0x090923F8;
constexpr uint32_t kLocVersion = 0;
constexpr float    kLocAngleScale = 0.024543693f;   // 2 pi / 256
constexpr float    kLocValueScale = 0.99998474f;    // 65535 / 65536

struct LocEntry {
    float x, y, value, angle;
};
static_assert(sizeof(LocEntry) == 16);

struct LocLayer {
    Array<LocEntry> lists[2]{Array<LocEntry>(16), Array<LocEntry>(16)};
};

LocLayer* LocCreate();
// Reads a bloated Locations payload; none when it is malformed.
LocLayer* LocLoad(uint32_t size, const void* payload);
void      LocDestroy(LocLayer* layer);
// Expands a stripped Locations payload into `out`.
bool      LocBloat(uint32_t size, const void* payload, Array<uint8_t>* out);
