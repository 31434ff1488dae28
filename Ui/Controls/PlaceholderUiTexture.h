// Placeholder of the models' composite interface textures (the icon of an
// item's model with its flags and dye), until the models work builds them:
// the texture is the archive image of the model file itself (flags and dye
// ignored), or a plain white texture for file 0. The PvP item and upgrade
// definitions carry no file here yet: a test sets one per index.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"

Handle   LoadUiTexture(uint32_t fileId, uint32_t flags, const uint32_t dye[2]);
uint32_t UiTexturePlaceholderPvpItemFile(uint32_t index);
uint32_t UiTexturePlaceholderPvpUpgradeFile(uint32_t index);
