// Terrains of known heights for the query tests: W x H cells over a
// rectangle whose top-left corner is (x0, y1), heights from a function of
// the sample or from a row-major (W + 1) x (H + 1) array.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Terrain/Trn.h"

namespace trnquery {

struct TerrainPtr {
    Terrain* t = nullptr;
    TerrainPtr() = default;
    explicit TerrainPtr(Terrain* terrain) : t(terrain) {}
    TerrainPtr(TerrainPtr&& o) noexcept : t(o.t) { o.t = nullptr; }
    TerrainPtr& operator=(TerrainPtr&& o) noexcept {
        std::swap(t, o.t);
        return *this;
    }
    ~TerrainPtr() {
        if (t) TrnDestroy(t);
    }
    Terrain* operator->() const { return t; }
    operator Terrain*() const { return t; }
};

inline TerrainPtr MakeTerrain(uint32_t w, uint32_t h, float x0, float y1,
                              const std::function<float(uint32_t i, uint32_t j)>& height, uint32_t flags = 0) {
    const TrnRect rect{x0, y1 - 96.0f * float(h), x0 + 96.0f * float(w), y1};
    TerrainPtr t(TrnCreateEmpty(rect, flags, w, h));
    for (uint32_t j = 0; j <= h; ++j)
        for (uint32_t i = 0; i <= w; ++i) *SampleBlockGridAt(&t->map.heights, i, j) = height(i, j);
    TrnUpdateAllBounds(t);
    return t;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace trnquery
