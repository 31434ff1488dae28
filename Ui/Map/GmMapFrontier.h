// Frontier lines between territory owners on the world map: each owner's
// influence field around its locations, the border as the zero line of the
// difference of the fields found on a sampling grid by marching squares, and
// the chains of border nodes the owners' bands are drawn along. Positions
// are map units with y negated (model space). UI thread only.
#pragma once
#include <cstdint>
#include <vector>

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

struct CMapFrontier {
    std::vector<MapFrontierSource> sources;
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
