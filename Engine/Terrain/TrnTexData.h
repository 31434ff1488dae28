// The terrain's material programs (shader model 1.1 pixel and vertex
// programs sharing one list of named constants) and its embedded material
// files, written by Tools/Data/MkShaders/mktrnmat.py. The graphics engine takes them as
// they are.
#pragma once
#include <cstdint>

constexpr uint32_t kTrnTexConstCount = 15;
// Constant register n of every program is entry n.
extern const char* const kTrnTexConstNames[kTrnTexConstCount];

enum TrnTexProgram : uint32_t {
    kTrnProgLayers,        // pixel: atlas x 3, light map
    kTrnProgBaked,         // pixel: chunk texture, light map
    kTrnProgReflect,       // pixel: cube map
    kTrnProgBumped,        // pixel: normal map, cube map
    kTrnProgReflectVs,     // vertex
    kTrnProgBumpedVs,      // vertex
    kTrnTexProgramCount
};
struct TrnTexProgramData {
    int32_t         kind;  // 0 pixel, 1 vertex
    uint32_t        bytes;
    const uint32_t* words;
};
extern const TrnTexProgramData kTrnTexPrograms[kTrnTexProgramCount];

// Files in pairs where the option switch picks the second.
enum TrnTexFileKind : uint32_t {
    kTrnFileDetail, kTrnFileDetailOption,
    kTrnFileDetailShiny6, kTrnFileDetailShiny5,
    kTrnFileBaked, kTrnFileBakedOption,
    kTrnFileBakedShiny4, kTrnFileBakedShiny3,
    kTrnFileDetailAlt, kTrnFileDetailAltOption,
    kTrnFileBakedAlt, kTrnFileBakedAltOption,
    kTrnTexFileCount
};
struct TrnTexFileData {
    uint32_t       bytes;
    const uint8_t* data;
    uint32_t       textures;
};
extern const TrnTexFileData kTrnTexFiles[kTrnTexFileCount];
