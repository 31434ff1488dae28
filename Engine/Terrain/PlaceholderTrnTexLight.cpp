/*
 * Answers each light-map request with a null handle and level 0, after asserting that the sample
 * lies inside the terrain's grid.
 */
#include "Engine/Terrain/PlaceholderTrnTexLight.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

Handle TrnTexLightGetMap(const Terrain* terrain, const TrnSample& sample, int32_t* level) {
    ASSERT_AT(terrain && sample.i >= 0 && sample.j >= 0 && uint32_t(sample.i) < terrain->width &&
                  uint32_t(sample.j) < terrain->height,
              "TrnTexLight", __LINE__);
    if (level) *level = 0;
    return nullptr;
}
