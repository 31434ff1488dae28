// The sight layer: whether the straight path between two points of a map
// is blocked by its props and zone models, and how far along it the first
// block lies. Its data are the map's "Sight" chunk: a kd tree over the map
// whose nodes list blockers, each blocker a transform into its model space
// and a list of convex parts (planes {nx, ny, nz, d}; inside where every
// n.q + d <= 0). Parts are selected by the query's mask (kinds 4 and 8) and
// by the blocker's state (parts that count only in state 1 or 2). Every
// offset and index of the chunk is checked when it is imported, so a trace
// never reads outside it.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Base/rtl/RtlMath.h"

constexpr uint32_t kSightSignature = 0x53474854;  // "THGS"
constexpr uint32_t kSightVersion = 2;
constexpr uint32_t kSightBlockerSize = 56;
// The deepest tree a chunk may hold: the trace recurses once per level.
constexpr uint32_t kSightMaxDepth = 256;

// Part flags.
constexpr uint32_t SIGHT_PART_STATE1 = 0x1;
constexpr uint32_t SIGHT_PART_STATE2 = 0x2;
constexpr uint32_t SIGHT_PART_KIND4 = 0x4;
constexpr uint32_t SIGHT_PART_KIND8 = 0x8;

struct SightBlocker {
    uint32_t shapes;   // offset of its shape list in the shapes blob
    float    m[3][4];  // world to model: rows (m0, m1, m2, t)
    int32_t  id;       // -1: none
};
static_assert(sizeof(SightBlocker) == kSightBlockerSize);

struct SightIdEntry {
    int32_t  id;  // the key, first word
    uint32_t index;
    HashLink link;
};

struct SightData {
    uint32_t                  refs = 1;
    uint32_t                  guid[4] = {};
    float                     rect[4] = {};
    std::vector<uint8_t>      tree;
    std::vector<SightBlocker> blockers;
    std::vector<uint8_t>      shapes;
    std::vector<SightIdEntry> idEntries;
    Hash                      ids;
    SightData();
    virtual ~SightData();
};

struct Sight {
    SightData*            data = nullptr;
    std::vector<uint32_t> stamps;  // per blocker: the last query that tested it
    std::vector<uint32_t> states;  // per blocker, set by StSetBlockerState
    uint32_t              queries = 0;
};

Sight* StCreateEmpty(const uint32_t guid[4], const float rect[4]);
// Null when the payload is not a well-formed "Sight" chunk of stage 2.
Sight* StImport(const uint32_t guid[4], const float rect[4], uint32_t size, const void* payload);
void   StDestroy(Sight* layer);

// The payload of a stage-2 chunk without blockers (28 bytes): the header,
// empty sub-chunks 0 to 2 and the end.
constexpr uint32_t kSightEmptyPayloadSize = 28;

// 1 when the path from -> to is blocked; `fraction` gets the smallest
// entry fraction found (1.0 when none). Mask 0 means 8. A layer without a
// tree answers 0 and leaves the fraction alone.
uint32_t StTrace(Sight* layer, const Vec3& from, const Vec3& to, uint32_t mask, float* fraction, float radius);
// Stores the state of the blocker with that id; an unknown id does nothing.
void StSetBlockerState(Sight* layer, int32_t id, uint32_t state);

// One convex part of `planes` planes against the segment a -> b (in model
// space): true with the entry fraction on a hit.
bool StSegmentConvex(const float* planes, uint32_t count, const Vec3& a, const Vec3& b, float* fraction);
bool StSphereConvex(const float* planes, uint32_t count, const Vec3& a, const Vec3& b, float radius, float* fraction);
