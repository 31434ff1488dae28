// Helpers of the path builder's tests: walls from polygons, a whole
// expanded Path chunk around built planes (so the path layer's own reader
// takes them), and a record of the log lines a build writes.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathBuild.h"
#include "Engine/Path/PathBuildInternal.h"
#include "Engine/Path/PathObstacle.h"
#include "Engine/Services/MapStage.h"
#include "Engine/Services/MsChunk.h"

namespace buildtest {

inline PathBuildSegment Seg(double ax, double ay, double bx, double by, int16_t portal = -1, uint16_t plane = 0) {
    if (ay < by || (ay == by && ax < bx)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    return PathBuildSegment{ax, ay, bx, by, bx - ax, by - ay, plane, portal};
}

using Poly = std::vector<std::pair<double, double>>;

inline void AddPolygon(std::vector<PathBuildSegment>* out, const Poly& p, uint16_t plane = 0) {
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        out->push_back(Seg(a.first, a.second, b.first, b.second, -1, plane));
    }
}

inline Poly Box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// One plane's build, run through the public entry.
struct PlaneInput {
    std::vector<PathBuildSegment> segments;
    std::vector<PathBuildPortal>  portals;
    std::vector<PathSeedRecord>   seeds;
};

inline bool Build(const PlaneInput& p, uint32_t plane, PathPortalRegistry* registry, Array<uint8_t>* out) {
    return PathBuildPlane(MAP_STAGE_BLOATED, plane, uint32_t(p.segments.size()), p.segments.data(),
                          uint32_t(p.portals.size()), p.portals.data(), uint32_t(p.seeds.size()), p.seeds.data(),
                          nullptr, registry, out);
}

// The expanded Path chunk around the planes' bytes, as the path layer
// reads it: header, world seeds, maps, a one-entry prop table, an empty
// obstacle grid, the checksum and the end.
inline std::vector<uint8_t> Wrap(const Array<uint8_t>& planes, uint32_t planeCount) {
    Array<uint8_t> out(4096);
    auto put = [&](const void* d, uint32_t n) { std::memcpy(ArrayAppend(&out, n), d, n); };
    const uint32_t head[3] = {kPathSignature, kPathVersion, 1};
    put(head, 12);
    MsChunkWrite(MAP_STAGE_BLOATED, 7, 2, nullptr, &out);
    const uint16_t none = 0;
    put(&none, 2);
    uint32_t pos = 0;
    MsChunkWrite(MAP_STAGE_BLOATED, 8, 0, &pos, &out);
    put(&planeCount, 4);
    put(planes.data, planes.count);
    MsChunkEnd(MAP_STAGE_BLOATED, pos, &out);
    MsChunkWrite(MAP_STAGE_BLOATED, 12, 0, &pos, &out);
    const uint16_t props[2] = {1, 0};
    put(props, 4);
    MsChunkEnd(MAP_STAGE_BLOATED, pos, &out);
    MsChunkWrite(MAP_STAGE_BLOATED, 13, 0, &pos, &out);
    PathObstacleGrid* grid = PathObstacleGridCreate();
    PathObstacleWrite(grid, &out);
    PathObstacleGridDestroy(grid);
    MsChunkEnd(MAP_STAGE_BLOATED, pos, &out);
    MsChunkWrite(MAP_STAGE_BLOATED, 14, 5, nullptr, &out);
    const uint8_t sum[5] = {};
    put(sum, 5);
    MsChunkWrite(MAP_STAGE_BLOATED, 255, 0, nullptr, &out);
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

inline PathWorld* Import(const std::vector<uint8_t>& chunk) {
    static const uint32_t guid[4] = {1, 2, 3, 4};
    return PathWorldImport(guid, uint32_t(chunk.size()), chunk.data(), nullptr);
}

// Log lines at level 2 and above while it lives.
struct ErrorLog {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(int32_t level, const char16_t* text) {
        if (level < LOG_LEVEL_ERROR) return;
        std::string s;
        for (const char16_t* c = text; *c; ++c) s += char(*c);
        Lines().push_back(s);
    }
    ErrorLog() {
        Lines().clear();
        LogAddSink(Sink);
    }
    ~ErrorLog() { LogRemoveSink(Sink); }
    bool Has(const std::string& part) const {
        for (const std::string& s : Lines())
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
};

// The builder after its three phases, for checks of its internals.
struct Built {
    PathBuilder* b;
    bool         ok;
    explicit Built(const PlaneInput& p, uint32_t plane = 0, PathPortalRegistry* registry = nullptr)
        : b(PathBuilderInit(plane, registry)) {
        ok = PathBuilderRun(b, plane, uint32_t(p.segments.size()), p.segments.data(), uint32_t(p.portals.size()),
                            p.portals.data(), uint32_t(p.seeds.size()), p.seeds.data(), nullptr, registry);
    }
    ~Built() { PathBuilderDestroy(b); }
    std::vector<IPath::IBuild::Trapezoid*> Trapezoids() const {
        std::vector<IPath::IBuild::Trapezoid*> v;
        for (auto* t = b->first; t; t = t->next) v.push_back(t);
        return v;
    }
};

}  // namespace buildtest
