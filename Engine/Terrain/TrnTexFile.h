// Terrain texture files: a 256 x 256 DXT3 picture whose alpha holds the
// transition shapes of its four quadrants. Before first use a file is
// expanded once into the picture re-encoded as "attx", a chunked file (type
// 7) with a 128 x 128 picture of 16 ready-made blend tiles (chunk 1, "dds")
// and the texture's 5:6:5 colour (chunk 2), and a 12-byte trailer {offset of
// the chunked file, 0, "XTTA"}. A file that cannot be used gives the solid
// white texture.
#pragma once
#include <cstdint>

#include "Base/rtl/File.h"
#include "Base/rtl/List.h"
#include "Engine/Img/ImgMem.h"

template <class T> struct Array;

constexpr uint32_t kTrnTexSide = 256;       // full picture
constexpr uint32_t kTrnTexLevels = 9;       // its whole mip chain
constexpr uint32_t kTrnTexTileSide = 128;   // tile picture
constexpr uint32_t kTrnTexTileLevels = 4;
constexpr uint32_t kTrnTexTileCount = 16;   // 32 x 32 tiles, 4 x 4
constexpr uint32_t kTrnTexTrailerBytes = 12;

struct TrnTexFile {
    virtual ~TrnTexFile();
    char16_t*  name = nullptr;  // owned copy, or none
    ListLink   hashLink;        // the texturing state's name hash chain
    ListLink   listLink;
    ImgLevels* tiles = nullptr;  // DXT3 128 x 128, 4 levels, stored tile by tile
    ImgLevels* full = nullptr;   // DXT3 256 x 256, 9 levels, until the blend atlas takes it
    float      atlasU = 0, atlasV = 0;
    uint16_t   colour = 0xFFFF;  // 5:6:5
    // An archive entry the archive does not hold yet (a partly downloaded
    // archive): the solid pictures stand in until it arrives.
    bool       waiting = false;
};

// First and second pattern of each corner mask (bit 15: quadrant turned by
// 180 degrees; second 0xFFFF: none). Mask k also names tile k of the tile
// picture.
struct TrnTexPattern {
    uint16_t first, second;
};
extern const TrnTexPattern kTrnTexPatterns[16];
constexpr uint16_t kTrnTexNoPattern = 0xFFFF;
constexpr uint16_t kTrnTexTurned = 0x8000;

// A texture loaded from an open file (the name may be none); on failure the
// solid pictures, with the failure logged. A name that is an archive file id
// must come with the entry open for reading and writing: its expanded form is
// written back.
TrnTexFile* TrnTexFileCreate(const char16_t* name, HFile file);
// The texture named "SolidWhite" with the solid pictures.
TrnTexFile* TrnTexFileCreateSolid();
// Frees the pictures and the name and unlinks both links; the object stays.
void TrnTexFileDestroy(TrnTexFile* tex);

// Loads the texture from a file's bytes: the expanded form is used as it is;
// anything else is expanded first. When the expansion succeeds and `file` is
// an archive entry open for writing, the expanded bytes replace the entry's
// content; a disk file is never written. False (and the solid pictures) when
// the bytes cannot be used.
bool TrnTexFileLoadBytes(TrnTexFile* tex, const void* data, uint32_t size, HFile file);
// Loads from the whole file (`TrnTexFileLoadBytes` on its content).
bool TrnTexFileLoad(TrnTexFile* tex, HFile file);
// The solid pictures: every block opaque white.
void TrnTexFileSolid(TrnTexFile* tex);

// The expanded form of a texture file's bytes appended to `out`; false when
// they are not a 256 x 256 DXT3 picture.
bool TrnTexFileBloat(const void* data, uint32_t size, Array<uint8_t>* out);
// The texture's colour from one DXT3 block: its first texel, decoded, packed
// as 5:6:5 with rounding.
uint16_t TrnTexFileBlockColour(const void* block);
// Whether the bytes end with the trailer of an expanded file.
bool TrnTexFileHasTrailer(const void* data, uint32_t size);
// Block offset of tile k at tile-picture level L.
inline uint32_t TrnTexTileBlock(uint32_t k, uint32_t level) { return k * (8u >> level) * (8u >> level); }
