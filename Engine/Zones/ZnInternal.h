// The zones layer's records: definitions, the zone set with its polygons,
// trees and masks, placed instances and the streaming grid.
#pragma once
#include <cstdint>
#include <unordered_set>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Services/Partition.h"
#include "Engine/Zones/Zones.h"

struct Terrain;

// ---------------------------------------------------------------- model flags
constexpr uint32_t kZnFlagUnderwater = 0x001;
constexpr uint32_t kZnFlagNoShadow = 0x002;
constexpr uint32_t kZnFlagContour = 0x004;
constexpr uint32_t kZnFlagSteep = 0x008;
constexpr uint32_t kZnFlagFlat = 0x010;
constexpr uint32_t kZnFlagContourLite = 0x020;
constexpr uint32_t kZnFlagFloat = 0x040;
constexpr uint32_t kZnFlagWaterOnly = 0x080;
constexpr uint32_t kZnFlagWaterDeep = 0x100;
constexpr uint32_t kZnFlagOverrideNoProp = 0x200;
constexpr uint32_t kZnFlagSpecialOnly = 0x400;
constexpr uint32_t kZnFlagScaleDown = 0x800;

constexpr uint32_t kZnLevels = 5;
constexpr uint32_t kZnMaxVertices = 100;
// Definition ids above this are refused: an id grows the table to id + 1
// slots, so an unbounded id from a file could demand gigabytes.
constexpr uint32_t kZnDefMaxId = 65536;
constexpr uint32_t kZnMaxModelsPerEntry = 256;

// ---------------------------------------------------------------- definitions
struct ZnModelFile;

struct ZoneDefEntry {
    uint32_t level;
    uint32_t fadeBand;
    float    fadeDistance;
    float    radiusSelf;
    float    radiusLower;
    float    density;
    float    scale;
    uint32_t noise;
    uint32_t modelCount;
    float*           weights;
    uint32_t*        flags;
    const char16_t** names;
    void**           models;  // ZnModelFile* (levels 1..4) or ZnClusterModel* (level 0), looked up on first use
    float*           impostor;
};

struct ZoneDef {
    uint32_t        id;
    const char16_t* name;  // null for definitions read from a chunk
    uint32_t        refs;
    uint32_t        entryCount;
    ZoneDefEntry*   entries;
};

struct ZnDefTable {
    Array<ZoneDef*> slots{64};
    Array<uint32_t> freeIds{64};
    Array<ZoneDef*> named{64};  // the name index
    uint32_t        quality = 1;
};

// The per-entry arrays of one definition, as the chunk carries them.
struct ZnDefInput {
    uint32_t        entryCount;
    const uint32_t* fadeBand;
    const float*    radiusSelf;
    const float*    radiusLower;
    const float*    density;
    const float*    scale;
    const uint32_t* noise;
    const uint32_t* modelCount;
    const float*    weights;  // all entries' models, entry after entry
    const uint32_t* flags;
    const char16_t* const* names;
};

void     ZnDefTableInit(ZnDefTable* table, uint32_t quality);
// Null (logged at level 2) when the id is past the bound, already used, or an
// entry's scale lies outside 0..0.5 or it names more than 256 models or a
// noise kind above 4.
ZoneDef* ZnDefAdd(ZnDefTable* table, uint32_t id, const char16_t* name, const ZnDefInput& in);
void     ZnDefAddRef(ZoneDef* def);
void     ZnDefRelease(ZoneDef* def);
void     ZnDefPurge(ZnDefTable* table);
void     ZnDefTableDestroy(ZnDefTable* table);
ZoneDef* ZnDefLookup(const ZnDefTable* table, uint32_t id);
void     ZnDefClusterModelNames(const ZnDefTable* table, bool referencedOnly, Array<const char16_t*>* out);
uint32_t ZnDefLevel(float radiusSelf);
float    ZnDefFadeDistance(uint32_t quality, uint32_t level, uint32_t fadeBand);
// The level multipliers of the grid (3840 for level 0 above quality 1).
uint32_t ZnLevelMult(uint32_t quality, uint32_t level);

// ---------------------------------------------------------------- zone set
struct ZnBspNode {
    float   x, y, dx, dy;
    int32_t front, back;
};
static_assert(sizeof(ZnBspNode) == 24);

namespace IZones {
struct Zone {
    uint32_t       maskOffset;
    int32_t        maskX0, maskY0, maskX1, maskY1;
    int32_t        bspRoot;
    ZoneDef*       def;
    PartitionEntry entry;
    uint32_t       seed;
    float          waterHeight;
    uint32_t       vertexCount;
    uint32_t       firstVertex;
};

struct CPlacementChunk {
    uint32_t level;
    int32_t  x, y;
};
}  // namespace IZones

constexpr uint32_t kZnComputeMask = 0xFFFFFFFFu;

struct ZnCandidate {
    IZones::Zone*       zone;
    const ZoneDefEntry* entry;
    uint32_t            coverage;
};

struct ZnSegItem {
    int32_t node;
    Vec2    o, d;
};

struct ZnZoneSet {
    Array<uint8_t>   masks{16384};
    Array<ZnBspNode> nodes{16384};
    const void*      environment = nullptr;
    Partition        partition;
    bool             hasPartition = false;
    Array<ZnCollectRecord>* collector = nullptr;
    bool                    scaledOnly = false;
    std::unordered_set<uint64_t> placed;  // collect mode: the (level, x, y) keys of the recorded cells
    Array<ZnSegItem>        segStack{64};
    Array<int32_t>          nodeStack{64};
    Array<IZones::Zone*>    queryZones{64};
    Array<ZnCandidate>      candidates{64};
    const Terrain*          terrain = nullptr;
    Array<Vec2>             vertices{16384};
    Array<IZones::Zone*>    zones{64};
    float                   rect[4] = {0, 0, 0, 0};
};

void          ZnZoneSetInit(ZnZoneSet* set, const float rect[4], bool withPartition);
void          ZnZoneSetClear(ZnZoneSet* set, ZnDefTable* table);
// Null when a named definition id has no definition (the caller logs).
IZones::Zone* ZnZoneCreate(ZnZoneSet* set, ZnDefTable* table, uint32_t defId, uint32_t n, const Vec2* vertices,
                           uint32_t seed, float waterHeight, uint32_t maskOffset, const int32_t maskRect[4]);
void          ZnZoneAddToPartition(ZnZoneSet* set, IZones::Zone* zone);
void          ZnZoneSetSetMask(ZnZoneSet* set, const uint8_t* bytes, uint32_t size);
void          ZnZoneSetCompact(ZnZoneSet* set);
void          ZnZoneBuildMask(ZnZoneSet* set, IZones::Zone* zone);
uint32_t      ZnZoneClassifySquare(ZnZoneSet* set, const IZones::Zone* zone, int32_t x, int32_t y);
// The 2-bit value of square (x, y) of the zone's mask; 0 outside the mask
// rectangle or past the pool's end.
uint32_t      ZnZoneMaskAt(const ZnZoneSet* set, const IZones::Zone* zone, int32_t x, int32_t y);

// ---------------------------------------------------------------- tree
void ZnBspBuild(ZnZoneSet* set, IZones::Zone* zone);
bool ZnBspPointInside(const ZnZoneSet* set, const IZones::Zone* zone, Vec2 p);
bool ZnBspCircleInside(ZnZoneSet* set, const IZones::Zone* zone, Vec2 p, float r);
// Whether some part of the segment o..o+d lies inside; *allInside whether all of it does.
bool ZnBspSegmentTest(ZnZoneSet* set, const IZones::Zone* zone, Vec2 o, Vec2 d, bool* allInside);

// ---------------------------------------------------------------- models
struct ZnModelFile {
    const char16_t* name;
    float           collisionRadius;
    float           boundingRadius;
    float           impostor;
    bool            noOcclusion;
};

struct ZnClusterModel {
    const char16_t* name;
    uint32_t        index;
    uint32_t        width, height;
    uint32_t        entry;  // its entry in the grid's cluster-model table, 0 before the atlas is built
};

struct ZnModelTables {
    Array<ZnModelFile*>    files{64};
    Array<ZnClusterModel*> clusters{64};
};

ZnModelFile*    ZnModelFileGet(ZnModelTables* t, const char16_t* name);
void            ZnModelFileLoad(ZnModelFile* record);
void            ZnClusterModelsRegister(ZnModelTables* t, uint32_t n, const char16_t* const* names, const uint8_t* sizes);
ZnClusterModel* ZnClusterModelFind(const ZnModelTables* t, const char16_t* name);
void            ZnModelTablesDestroy(ZnModelTables* t);
// The size of atlas class c (0..16).
void            ZnAtlasClassSize(uint32_t c, uint32_t* w, uint32_t* h);

// ---------------------------------------------------------------- instances and grid
struct ZnInstance {
    uintptr_t           model;  // HModel for levels 1..4, the cluster-model index for level 0
    uint8_t             level;
    uint8_t             modelIndex;
    float               pos[3];
    float               forward[3];
    float               up[3];
    float               fadeTimer;
    float               opacity;
    const ZoneDefEntry* entry;
    uint32_t            frame;
};

struct ZnGridLevel {
    int32_t          winX0 = 0, winY0 = 0, winX1 = 0, winY1 = 0;
    int32_t          mapX0 = 0, mapY0 = 0, mapX1 = 0, mapY1 = 0;
    Array<uint32_t>  ring{64};
    int32_t          width = 0, height = 0;
    int32_t          originX = 0, originY = 0;
    int32_t          offsetX = 0, offsetY = 0;
};


struct ZnAtlasSize {
    uint32_t width = 0, height = 0;
};

// One level-0 model in the cluster table: its geoset and the rows that map
// its texture coordinates into its rectangle of the atlas.
struct ZnClusterModelEntry {
    Handle   geoset = nullptr;
    float    u[3] = {0, 0, 0};
    float    v[3] = {0, 0, 0};
    uint32_t flags = 0;
};

struct ZnCluster {
    float    centreX = 0, centreY = 0;
    float    meanHeight = 0;
    float    lightU = 0, lightV = 0;
    Handle   model = nullptr;
    uint8_t  opacity = 255;
    uint32_t flags = 0;
};

struct ZnGrid {
    float       rect[4] = {0, 0, 0, 0};
    uint32_t    mapFlags = 0;
    ZnGridLevel levels[kZnLevels];
    Vec3        view{0, 0, 0}, target{0, 0, 0}, dir{0, 0, 0};
    float       distance = 0;
    Array<ZnInstance> pools[5]{Array<ZnInstance>(8192), Array<ZnInstance>(8192), Array<ZnInstance>(8192),
                               Array<ZnInstance>(8192), Array<ZnInstance>(8192)};
    int32_t     freeHead[5] = {-1, -1, -1, -1, -1};
    bool        dirty = true;
    bool        occlusionFadeOff = false;
    uint32_t    quality = 1;
    float       windPhase = 0;
    bool        built = false;
    Array<ZnInstance*> viewList{64}, reflList{64};
    Array<ZnCluster*>  viewClusters{64}, reflClusters{64};
    ZnVisTableFn visTable = nullptr;
    ZnLightTextureFn lightTexture = nullptr;
    Handle       atlas = nullptr;
    ZnAtlasSize  atlasSize;
    // The clusters' shader programs: 1 before they were tried on the device,
    // 2 once prepared, 0 after the device refused them.
    uint32_t     programState = 1;
    Handle       pixelProgram = nullptr, vertexProgram = nullptr;
    uint32_t     afsIndex = 0xFFFFFFFFu;  // "znAfs", looked up on the first wind step
    Array<ZnClusterModelEntry> clusterModels{8};
    Array<ZnCluster>           clusters{64};
};

struct ZnZones {
    ZnDefTable    defs;
    ZnModelTables models;
    ZnGrid        grid;
    ZnZoneSet     set;
};

void     ZnGridInit(ZnZones* zn, const float rect[4], uint32_t mapFlags, bool build);
void     ZnGridDestroy(ZnZones* zn);
void     ZnGridUpdate(ZnZones* zn, const Vec3& view, const Vec3& target);
void     ZnGridDraw(ZnZones* zn, uint32_t pass, float dt, float rate, uint32_t frame, Array<Handle>* list);
void     ZnGridCollect(ZnZones* zn, uint32_t firstLevel, bool flag, Array<ZnCollectRecord>* out);
void     ZnGridRepopulate(ZnZones* zn);
void     ZnGridStoreBlock(ZnZones* zn, uint32_t level, int32_t cx, int32_t cy, uint32_t n, uint32_t mask,
                          const ZnInstance* instances);
uint32_t ZnGridAllocBlock(ZnGrid* g, uint32_t n);
void     ZnGridMoveWindow(ZnZones* zn, uint32_t level, int32_t cx, int32_t cy);
void     ZnGridPopulateRect(ZnZones* zn, uint32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void     ZnGridClearRect(ZnZones* zn, uint32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void     ZnGridBuildVisibleSets(ZnZones* zn);
// The cell word of (x, y) at the level; 0 outside the window.
uint32_t ZnGridCellWord(const ZnGrid* g, uint32_t level, int32_t x, int32_t y);
// The instances of a cell (count in *n); null for an empty cell.
const ZnInstance* ZnGridCellInstances(const ZnGrid* g, uint32_t level, int32_t x, int32_t y, uint32_t* n);
int32_t  ZnGridRadius(uint32_t quality, uint32_t level);
float    ZnGridRange(uint32_t quality, uint32_t level);
void     ZnVisRebase(const int32_t rect[4], const int32_t viewChunk[2], uint32_t k, int32_t out[4]);
float    ZnInstanceInitFade(const ZnGrid* g, const ZnInstance* inst);
void     ZnInstanceUpdateFade(ZnZones* zn, ZnInstance* inst, float dt, const Handle* models, uint32_t count);

// ---------------------------------------------------------------- clusters
// Packs n textures of sizes (w, h) into one atlas: positions out, atlas size back.
ZnAtlasSize ZnAtlasPack(uint32_t n, const uint32_t (*sizes)[2], uint32_t (*positions)[2]);
Handle      ZnClusterPlaceholderGeoset();
void        ZnClusterBuildAtlas(ZnZones* zn);
void        ZnClusterBuild(ZnZones* zn, int32_t bx, int32_t by, ZnCluster* cluster);
Handle      ZnClusterMaterial(ZnZones* zn, Handle light, ZnCluster* cluster, bool animated);
void        ZnClusterRelease(ZnCluster* cluster);
void        ZnClusterUpdateFade(const ZnGrid* g, ZnCluster* cluster);
void        ZnClusterLightTransform(ZnCluster* cluster);
void        ZnWindAdvance(ZnGrid* g, float dt, float rate);
void        ZnClusterReleasePrograms(ZnGrid* g);
void        ZnClusterReleaseAll(ZnZones* zn);
// The cluster of the level-0 block whose first cell is (x, y).
ZnCluster*  ZnGridClusterAt(ZnGrid* g, int32_t x, int32_t y);

// ---------------------------------------------------------------- population
void  ZnPopulateCell(ZnZones* zn, uint32_t level, int32_t cx, int32_t cy);
uint32_t ZnZoneCoverage(const ZnZoneSet* set, const IZones::Zone* zone, uint32_t level, int32_t cx, int32_t cy);
float ZnValueNoise(int32_t a, int32_t b, float f);
float ZnDensityNoise(uint32_t kind, int32_t a, int32_t b, RandLcg* g);
void  ZnSetCollector(ZnZoneSet* set, Array<ZnCollectRecord>* out, bool scaledOnly);
void  ZnInstanceOrient(const Vec3& n, uint32_t flags, float angle, float forward[3], float up[3]);

// ---------------------------------------------------------------- data
ZnZones* ZnDataRead(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, const char16_t* deps);
bool     ZnDataExpand(const float rect[4], uint32_t mapFlags, uint32_t size, const void* payload, Array<uint8_t>* out);
ZnZones* ZnZonesNew(const float rect[4], uint32_t mapFlags, bool build);
void     ZnZonesFree(ZnZones* zn);

constexpr uint32_t kZnMagic = 0x59220320u;
constexpr uint32_t kZnVersion = 10;
