// The Path chunk's expansion. Maps are distributed with a small Path chunk
// (the "Stripped" stage) holding only the seed points of the walkable ground
// and a checksum; when the client expands a map, every path map is rebuilt
// from the map's other layers and the expanded chunk (the "Bloated" stage,
// read by PathWorldImport) is written. The rebuild is deterministic, and the
// CRC-32s of what it wrote, XORed together, are compared with the checksum
// that came with the map: the expanded chunk records a mismatch byte, which
// PathIsDataInSync reports.
//
// The stripped payload is downloaded data: a short or malformed payload, a
// seed too far out, a flood or a plane that cannot be built fails the
// expansion with the reason logged and never stops the process.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Path/PathBuild.h"

struct MsProgress;
struct PropOutlinePoint;
struct ZnCollectRecord;

constexpr uint32_t kPathStrippedHeaderSize = 9;  // u32 signature, u8 version, u32 stamp
constexpr float    kPathSeedLimit = 131071.0f;  // seed coordinates must stay below this in magnitude

// Sub-chunk ids of the Path chunk at both stages.
enum : uint8_t {
    PATH_SUB_SEEDS = 7, PATH_SUB_MAPS = 8, PATH_SUB_PROPS = 12, PATH_SUB_OBSTACLES = 13, PATH_SUB_CHECKSUM = 14,
    PATH_SUB_END = 255,
};

// What the map bloat has loaded of the map's other layers, as the path build
// reads it. The outline points and link points are the collision layer's
// followed by the props'; the link points come in pairs, one segment each.
struct PathBloatSources {
    const float*            heights = nullptr;  // across x down, row by row from the top
    uint32_t                across = 0, down = 0;
    const PropOutlinePoint* outline = nullptr;
    uint32_t                outlineCount = 0;
    const Vec2*             links = nullptr;
    uint32_t                linkCount = 0;
    const uint16_t*         owners = nullptr;  // the props' outline owner list: the prop table
    uint32_t                ownerCount = 0;
    const ZnCollectRecord*  obstacles = nullptr;  // the zones' placed models
    uint32_t                obstacleCount = 0;
};

// The checksum accumulator: the CRC-32 of a sub-chunk's bytes XORed in.
uint32_t PathChecksumAdd(uint32_t accumulator, const uint8_t* bytes, uint32_t size);

// Expands the stripped payload (rect = {x0, y0, x1, y1}) into `out`. False,
// with the reason logged, when any step fails; `out` then holds a partial
// chunk the caller drops.
bool PathWorldBloat(uint32_t buildWord, const float rect[4], uint32_t size, const void* data,
                    const PathBloatSources& sources, MsProgress* progress, Array<uint8_t>* out);

// Fills the four build input arrays: the flood's plane-0 walls, then the
// outline walls and portals of every plane; the seed records; the prop table.
bool PathBloatGather(uint32_t buildWord, const float rect[4], uint32_t seedCount, const Vec2* seeds,
                     const PathBloatSources& sources, MsProgress* progress, Array<PathBuildSegment>* segments,
                     Array<PathBuildPortal>* portals, Array<PathSeedRecord>* seedRecords, Array<uint16_t>* props);

// Builds and writes every plane (the map count, then each plane's
// sub-chunks); false on the first failure.
bool PathBloatWriteMaps(uint32_t stage, uint32_t propCount, const Array<PathBuildSegment>& segments,
                        const Array<PathBuildPortal>& portals, const Array<PathSeedRecord>& seeds,
                        MsProgress* progress, Array<uint8_t>* out);
