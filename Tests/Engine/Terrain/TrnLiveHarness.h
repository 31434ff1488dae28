// Terrains with chosen heights for the live-terrain tests, the headless
// device their geosets and models need, and the update driven to idle.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Log.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnPrefs.h"
#include "Engine/Terrain/TrnTable.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace trnlive {

struct Live {
    Terrain* t = nullptr;
    Live(uint32_t columns, uint32_t rows, const std::function<float(uint32_t, uint32_t)>& height = nullptr) {
        TrnPrefsReset();
        TrnSetLodScale(nullptr, 1.0f);
        TrnUpdateSetRadiusScale(1);
        t = TrnCreateDefault({0, 0, 3072.0f * float(columns), 3072.0f * float(rows)}, 0);
        if (height) {
            for (uint32_t j = 0; j <= t->height; ++j)
                for (uint32_t i = 0; i <= t->width; ++i) *SampleBlockGridAt(&t->map.heights, i, j) = height(i, j);
            TrnUpdateAllBounds(t);
        }
    }
    ~Live() {
        TrnDestroy(t);
        TrnSetLodScale(nullptr, 1.0f);
        TrnUpdateSetRadiusScale(1);
    }
    Terrain* operator->() const { return t; }
    TerrainChunk* Chunk(uint32_t c, uint32_t r) const { return TrnUpdateChunk(t, c, r); }
    // World position over chunk-local sample (x, y) of chunk (c, r).
    void At(uint32_t c, uint32_t r, float x, float y, float z, float out[3]) const {
        out[0] = t->rect.x0 + 3072.0f * float(c) + 96.0f * x;
        out[1] = t->rect.y1 - 3072.0f * float(r) - 96.0f * y;
        out[2] = z;
    }
    // One frame at the eye, then runs until no task is left (a bounded
    // number of runs: the bound failing is a fault of the update).
    void Settle(const float eye[3], uint32_t units = 0) {
        TrnUpdateFrame(t, eye, eye, 1);
        for (int k = 0; k < 10000 && t->tasks.total; ++k) TrnUpdateRun(t, units);
        ASSERT_EQ(t->tasks.total, 0u);
    }
    grtest::TestDevice device;
};

// Rolling hills and a ridge: every quadtree level sees error somewhere.
inline float Hills(uint32_t i, uint32_t j) {
    const float x = float(i), y = float(j);
    return -200.0f * std::sin(x * 0.05f) * std::cos(y * 0.037f) - 600.0f * std::exp(-std::pow((x - y) * 0.03f, 2.0f)) -
           40.0f * std::sin(x * 0.9f + y * 0.4f);
}

class LogLines {
public:
    LogLines() { LogAddSink(&Sink); Lines().clear(); }
    ~LogLines() { LogRemoveSink(&Sink); }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : Lines()) n += l.find(text) != std::string::npos;
        return n;
    }

private:
    static void Sink(int32_t, const char16_t* text) {
        std::string s;
        for (; *text; ++text) s += char(*text < 0x80 ? *text : '?');
        Lines().push_back(s);
    }
};

}  // namespace trnlive
