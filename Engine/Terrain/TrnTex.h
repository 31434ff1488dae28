// The texturing state of a terrain: the light parameters, the texture layers
// and the blend atlas, the work buffers of the Texture task, and the choice
// of material for each chunk by the device's abilities and the texture
// quality. Interactive thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Engine/Terrain/TrnTexBlend.h"
#include "Engine/Terrain/TrnTexLight.h"

struct Terrain;
struct TerrainChunk;
struct TrnTexFile;
struct TrnHighVertex;

struct TrnTexState {
    uint32_t option;
    uint32_t mode;  // display mode 0 to 4
    uint32_t quality;
    float    ambient;
    float    diffuse;
    uint32_t shadowColor;  // 5:6:5 colour in both halves
    float    sunElevation;
    float    sunCos;
    float    sunSin;
    float    shinyStrength, shinyScale, normalScale, shinyHeight;
    Array<char16_t> shinyName;     // with its terminator; empty when none
    Array<char16_t> textureFiles;  // names with their terminators, back to back
    uint32_t        textureFileCount;
    RandLcg         random;  // seeded per chunk for the cell blending
    uint32_t        materialsBuilt;
    TrnTexLightWork light;  // the light steps' buffers and the light image until stage 5
    // Texture layers by type, their colours, and every texture loaded by name
    // (each once); the solid texture stands in for a type without a layer.
    Array<TrnTexFile*> layers;
    Array<uint16_t>    layerColours;
    Array<TrnTexFile*> loaded;
    TrnTexFile*        solid;
    // Corner order bytes of one chunk, one per cell, rows first.
    int32_t  orderColumn, orderRow;
    uint8_t  orders[1024];
    TrnTexAtlas atlas;         // the shader path's blend atlas
    ImgLevels* bakeImage;      // DXT1 chunk texture being baked, until stage 5
    uint32_t   bakeLevel;      // texture level of the bake image
    uint32_t   fourKeyCells;   // cells whose fourth corner group was dropped
    uint32_t   missingLayers;  // cells drawn with the solid texture for a type past the layers
    uint32_t   bakeMissing;    // missingLayers when the running bake began
    Handle     overlay;        // display mode 1's overlay texture, or none
    Handle     shinyTexture;   // the shiny texture, or none
    Handle     solidTexture;   // 4 x 4 of colour 0 (fully transparent black), made at first use
    // Stand-ins for a missing shiny texture, made once: the shader path's
    // and the bake's.
    Handle     shinyStandIn[2];
    // One word per program-built material kind (the shader path's normal
    // and alternative, the bake's normal): kTrnTrialTry while the device
    // has not been asked, kTrnTrialWorks once it accepted one.
    uint8_t    trial[3];
    // The material programs and embedded material data, made at first use.
    Handle     programs[6];
};
enum : uint8_t { kTrnTrialTry = 1, kTrnTrialWorks = 2 };
enum : uint32_t { kTrnTrialDetail = 0, kTrnTrialDetailAlt = 1, kTrnTrialBaked = 2 };

// Builds the texture layers from `count` terminated file names (each loaded
// once; an archive entry is expanded in place when it is not yet, a disk
// file only in memory); with none, one "SolidWhite" layer. Names that are
// not archive entries are refused (solid texture) unless disk paths are
// allowed, a developer setting the map passes on.
void TrnTexSetDiskPathsAllowed(bool allowed);
void TrnTexSetFiles(TrnTexState* tex, uint32_t count, const char16_t* const* names);
const uint16_t* TrnTexGetLayerColours(const TrnTexState* tex, uint32_t* count);
// Reads the texture files that were not in the archive when the layers were
// built and have arrived since, and rebuilds the layers' atlas and the
// window's chunks with them; true when one arrived. The terrain's frame
// update calls it.
bool TrnTexPollArrivals(Terrain* terrain);

void TrnTexInit(TrnTexState* tex, uint32_t quality);
void TrnTexSetQuality(TrnTexState* tex, uint32_t quality);
void TrnTexDestroy(TrnTexState* tex);
// The shiny texture (name may be null: only the parameters change; loaded
// through the graphics engine's texture files when a device exists, archive
// entries only unless disk paths are allowed) and its parameters; with a
// device the shiny constants are set. Then the terrain's texture file names
// (a list of terminated names, `count` of them).
void TrnTexSetShiny(TrnTexState* tex, const char16_t* name, float strength, float scale, float normalScale,
                    float height);
// The six shiny constants (four floats each) in the order "trnShinyScale",
// "trnShinyStrength", "trnShinyHeight", "trnNScale", "trnConst0",
// "trnShinyStep".
void TrnTexShinyConstants(const TrnTexState* tex, float out[6][4]);
void TrnTexSetTextureFiles(TrnTexState* tex, const char16_t* names, uint32_t units, uint32_t count);

// The texturing steps of a chunk's Texture task. Each takes its place in
// `progress` and returns false when the budget refuses it; the material is
// none when refused.
// Texture stage 5: the light map, the chunk texture and the material of a
// high-detail (500 units) or an ordinary chunk (1300, 900, 90 or 50 by its
// texture level; refused below the lesser of that and 1000); none when
// refused. The material follows the display mode, the device's capability
// word and the texture quality.
Handle TrnTexEndDetail(Terrain* terrain, TerrainChunk* chunk);
Handle TrnTexEndBaked(Terrain* terrain, TerrainChunk* chunk);
// The process-wide stage sampling word: 0x180 below texture quality 3,
// 0x2180 from 3 on.
uint32_t TrnTexStageSampling();
// The source of a shiny chunk's cube map: the map's cube-map layer at a
// point (a texture the caller does not close), set by the map that owns the
// terrain; without one no chunk is drawn shiny.
using TrnTexCubeSource = Handle (*)(const float point[3]);
void     TrnTexSetCubeMapSource(TrnTexCubeSource source);
// The atlas's device texture.
Handle   TrnTexAtlasTexture(TrnTexState* tex);
void     TrnTexSetShadowColour(Terrain* terrain, uint16_t colour);
void     TrnTexSetShadowRgb(Terrain* terrain, const uint8_t bgr[3]);
void     TrnTexSetSunElevation(Terrain* terrain, float elevation);
void     TrnTexSetAmbient(Terrain* terrain, float level);
void     TrnTexSetDiffuse(Terrain* terrain, float level);
void     TrnTexSetMode(Terrain* terrain, uint32_t mode);
void     TrnTexSetOption(Terrain* terrain, uint32_t option);
// Keeps a new handle to the overlay texture (none allowed) and rebuilds.
void     TrnTexSetOverlay(Terrain* terrain, Handle texture);
// The per-frame light constants from the environment's light (colour bytes
// blue, green, red): "lightAmbient" and "lightDiffusePlusAmbient", given to
// the default device when there is one, and returned.
void TrnTexSetLightConstants(const uint8_t diffuse[3], float diffuseIntensity, const uint8_t ambient[3],
                             float ambientIntensity, const float sunDirection[3], float lightAmbient[4],
                             float lightDiffusePlusAmbient[4]);
void   TrnTexForgetChunk(TrnTexState* tex, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1);
void   TrnTexDropWork(TrnTexState* tex);
