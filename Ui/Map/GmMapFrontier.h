// Frontier lines between territory owners on the world map: each owner's
// influence field around its locations, the border as the zero line of the
// difference of the fields found on a sampling grid by marching squares, and
// the chains of border nodes the owners' bands are drawn along. Positions
// are map units with y negated (model space). UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Handle.h"

struct MapFrontierSource {
    uint32_t key;    // map id
    uint32_t owner;
    float    x, y;
};

struct MapFrontierSample {
    float value;      // fa - fb - offset: positive on the owner's side
    float dir[2];     // towards the other owners' side
    float strength;   // the other owners' summed influence
};

struct MapFrontierNode {
    float   x, y;
    float   dir[2];
    float   strength;
    int32_t link[2];  // neighbouring nodes of the chain, -1 none
};

struct MapFrontierChain {
    std::vector<uint32_t> nodes;  // indices into the node list, in chain order
    bool                  closed;
};

// Vertex of a band: position, ARGB colour, texture coordinates (format
// 265).
struct MapFrontierVertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(MapFrontierVertex) == 24);
constexpr uint32_t MAP_FRONTIER_FVF = 0x109;

struct MapFrontierOwner {
    uint32_t id = 0;
    Handle   material = nullptr;  // owned reference
    float    textureScale = 1;
    Handle   model = nullptr;
};

struct CMapFrontier {
    std::vector<MapFrontierSource> sources;
    std::vector<MapFrontierOwner>  records;
    std::vector<uint32_t>          dirtyOwners;  // owners whose band must be rebuilt
    std::vector<uint32_t>          owners;
    float k = 1, inner = 0, outer = 1000, offset = 0;
    float outerSquared = 1000 * 1000, slope = 0, intercept = 0, innerValue = 1;
    float step = 100, fadeLow = 0, fadeHigh = 0;
};

// Defaults: grid step 100, fade 0 to 0, parameters (x 1, inner 0, outer
// 1000, offset 0).
void MapFrontierInitDefaults(CMapFrontier* f);
void MapFrontierAddOwner(CMapFrontier* f, uint32_t owner);
// inner < outer is the caller's contract.
void MapFrontierSetParams(CMapFrontier* f, float x, float inner, float outer, float offset);
void MapFrontierSetStep(CMapFrontier* f, float step);
void MapFrontierSetFade(CMapFrontier* f, float low, float high);
void MapFrontierSetSource(CMapFrontier* f, uint32_t key, uint32_t owner, float x, float y);
void MapFrontierRemoveSource(CMapFrontier* f, uint32_t key);
bool MapFrontierIsDirty(const CMapFrontier* f, uint32_t owner);

MapFrontierSample MapFrontierSampleAt(const CMapFrontier* f, uint32_t owner, float px, float py);
// The border of the owner's territory: the crossing nodes of the sampling
// grid and their chains.
void MapFrontierTrace(const CMapFrontier* f, uint32_t owner, std::vector<MapFrontierNode>* nodes,
                      std::vector<MapFrontierChain>* chains);
// A node's band alpha from the other owners' strength and the fade range.
uint32_t MapFrontierAlpha(const CMapFrontier* f, float strength);
// The band along every chain, 32 map units wide on the owner's side of the
// border, u along it in texture scale units (strips restart every 1000).
void     MapFrontierBuildBand(const CMapFrontier* f, const std::vector<MapFrontierNode>& nodes,
                              const std::vector<MapFrontierChain>& chains, float textureScale,
                              std::vector<MapFrontierVertex>* vertices, std::vector<uint16_t>* indices);
// The owner's material; texture scale 1 / value; set on an existing model.
void     MapFrontierSetOwnerMaterial(CMapFrontier* f, uint32_t owner, Handle material, float value);
// The owner's band model (a new reference, or null without a band), rebuilt
// first when the owner is dirty.
Handle   MapFrontierGetModel(CMapFrontier* f, uint32_t owner);
void     MapFrontierReleaseAll(CMapFrontier* f);

// What the tiled view keeps: the frontier of its row with the row's owners
// (world row 2 only: owners 0 and 1 with their textures).
struct MapFrontierHolder {
    CMapFrontier frontier;
    uint32_t     row = 0;
};
void MapFrontierInit(MapFrontierHolder* holder, uint32_t row);
// Appends the model of every owner of the row that has one; the list must
// be empty.
void MapFrontierCollectModels(MapFrontierHolder* holder, std::vector<Handle>* models);
void MapFrontierRelease(MapFrontierHolder* holder);
