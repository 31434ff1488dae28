// Cube textures: six square faces with one format, size and level count,
// made from caller pixels or from DDS cube-map files (shared by path and
// loaded over frames like 2-D texture files). They reach the back ends
// through the texture callbacks, callback 33 delivering one face level.
#pragma once
#include <cstdint>

#include "Engine/Gr/GrTexture.h"

class CIGrTextureCube;

// Takes the six faces (adopted with flag 0x1, else copied).
HGrTextureCube GrTextureCubeCreate(ImgLevels** faces, ImgFormat format, const ImgSize& size, uint32_t levelCount,
                                   uint32_t flags);
HGrTextureCube GrTextureCubeCreateFromFile(const char16_t* path, uint32_t flags);
// A cube of one solid colour (0xAARRGGBB), 4 x 4 texels per face.
HGrTextureCube GrTexCreateSolidCube(uint32_t color, uint32_t flags);
// End of frame, after GrTextureUpdate: the cube files' pump.
void           GrTextureCubeUpdate();
void           DdiTextureCubeBlt(uint32_t id, uint32_t face, const DdiTextureCubeLevel* target);
// Live cube texture objects, for diagnosis and tests.
uint32_t       GrTextureCubeLiveCount();

// Installs faces (see CIGrTexture2dData::Install), and the placeholder faces
// after a failed file load.
void GrCubeInstall(CIGrTexture* cube, ImgLevels** faces, ImgFormat format, const ImgSize& size,
                   uint32_t available, uint32_t requested, uint32_t adopt, uint32_t* rejected);
void GrCubeInstallPlaceholder(CIGrTexture* cube);
