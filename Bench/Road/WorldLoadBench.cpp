// The world map's loads in process, on the data archive Tools/Data/MkData builds
// (the game data's map 65288, stripped as it is downloaded):
//
//   World/ReadAndCrc   the map's bytes read from the archive and their CRC-32
//   World/FirstLoad    the downloader's expansion into the second stream
//                      (the stripped bytes written as they arrive, then
//                      expanded), then the load from it
//   World/SecondLoad   the load from the stored expansion
//
// with the resident memory after the loads as a counter. The goals beside
// them: the first load within 3 times ReadAndCrc, the second within 1.5 times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/Map.h"
#include "Tests/Support/TestScratch.h"

namespace {

constexpr uint32_t kMapFile = 65288;

// The archive of the game data, built once, made the default archive.
struct WorldData {
    std::string dir, path;
    HArchive    archive = nullptr;
    std::vector<uint8_t> stripped;
    char16_t name[4] = {};
    bool ok = false;
    WorldData() {
        dir = TestScratchMake("vy-world-bench", "/tmp");
        path = dir + "/data.dat";
        const std::string make = std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' client '" + path + "'";
        if (dir.empty() || std::system(make.c_str()) != 0) return;
        const std::u16string wide(path.begin(), path.end());
        uint32_t err = 0;
        archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
        if (!archive) return;
        FileSetDefaultArchive(archive);
        FileNameFromId(kMapFile, name);
        stripped = Read(0);
        ok = !stripped.empty();
    }
    ~WorldData() {
        MapInstall(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        if (!dir.empty()) TestScratchRemove(dir);
    }
    std::vector<uint8_t> Read(uint32_t stream) const {
        HFile f = FileOpenStream(nullptr, kMapFile, stream, FILE_FLAG_READ, nullptr);
        if (!f) return {};
        uint32_t size = 0;
        auto* data = static_cast<uint8_t*>(FileReadAll(f, &size));
        std::vector<uint8_t> out(data, data + size);
        FileFreeData(f, data);
        HandleClose(f);
        return out;
    }
};

WorldData& Data() {
    static WorldData d;
    return d;
}

double ResidentMegabytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void ReadAndCrc(benchmark::State& state) {
    WorldData& d = Data();
    if (!d.ok) return state.SkipWithError("the game data could not be built");
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = d.Read(0);
        benchmark::DoNotOptimize(CrcCompute(0, bytes.data(), uint32_t(bytes.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.stripped.size()));
}

void FirstLoad(benchmark::State& state) {
    WorldData& d = Data();
    if (!d.ok) return state.SkipWithError("the game data could not be built");
    GrLightResetAll();
    for (auto _ : state) {
        state.PauseTiming();
        MapInstall(nullptr);
        FileDeleteId(nullptr, kMapFile);
        state.ResumeTiming();
        HFile f = FileOpenStream(nullptr, kMapFile, 0, FILE_FLAG_WRITE, nullptr);
        FileWrite(f, d.stripped.data(), uint32_t(d.stripped.size()));
        HandleClose(f);
        if (!MapBloatFile(kMapFile, d.stripped.data(), uint32_t(d.stripped.size()), nullptr, nullptr, 0) ||
            !MapLoad(d.name, nullptr, 0))
            return state.SkipWithError("the map did not load");
    }
    state.counters["resident MB"] = ResidentMegabytes();
}

void SecondLoad(benchmark::State& state) {
    WorldData& d = Data();
    if (!d.ok) return state.SkipWithError("the game data could not be built");
    GrLightResetAll();
    if (d.Read(1).empty() &&
        !MapBloatFile(kMapFile, d.stripped.data(), uint32_t(d.stripped.size()), nullptr, nullptr, 0))
        return state.SkipWithError("the map did not expand");
    for (auto _ : state) {
        state.PauseTiming();
        MapInstall(nullptr);
        state.ResumeTiming();
        if (!MapLoad(d.name, nullptr, 0)) return state.SkipWithError("the map did not load");
    }
    state.counters["resident MB"] = ResidentMegabytes();
    MapInstall(nullptr);
}

BENCHMARK(ReadAndCrc)->Name("World/ReadAndCrc")->Unit(benchmark::kMillisecond);
BENCHMARK(FirstLoad)->Name("World/FirstLoad")->Unit(benchmark::kMillisecond);
BENCHMARK(SecondLoad)->Name("World/SecondLoad")->Unit(benchmark::kMillisecond);

}  // namespace
