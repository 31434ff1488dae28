// The Terrain chunk's payload records shared by the bloat and the import.
#pragma once
#include <cstdint>

constexpr uint32_t kTrnDataSignature = 0x87821134;
constexpr uint32_t kTrnDataVersion = 17;
constexpr uint32_t kTrnBloatedHeaderSize = 26;
constexpr uint32_t kTrnStrippedHeaderSize = 9;
constexpr uint32_t kTrnShinySize = 17;

#pragma pack(push, 1)
struct TrnBloatedHeader {
    uint32_t width;
    uint32_t height;
    float    viewDistance;
    float    sunElevation;
    uint16_t shadowColor;
    float    ambient;
    float    diffuse;
};
#pragma pack(pop)
static_assert(sizeof(TrnBloatedHeader) == kTrnBloatedHeaderSize);
