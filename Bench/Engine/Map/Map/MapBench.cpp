// MapLoadData of a bloated procedural map of N x N blocks (8 to 64, the
// measured size 32 and areas 4 and 16 times smaller and 4 times larger),
// whose later layers (terrain, zones, props, path ...) are left to their
// defaults, against one pass of zlib's crc32 over the same bytes: the floor
// for touching every byte once. Both sides grow with the area.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/util/Riff.h"
#include "Bench/BenchRatio.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/CollApi.h"
#include "Engine/Map/CubeMapApi.h"
#include "Engine/Map/LocApi.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/MapPath.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"

namespace {

template <class T>
void Put(std::vector<uint8_t>* out, const T& v) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out->insert(out->end(), b, b + sizeof v);
}

void Chunk(Handle riff, uint32_t id, const std::vector<uint8_t>& bytes) {
    Array<uint8_t>* c = RiffBeginChunk(riff, id);
    std::memcpy(ArrayAppend(c, uint32_t(bytes.size())), bytes.data(), bytes.size());
    RiffEndChunk(riff, id);
}

// One marker, light, location and collision point per block (or more), in
// the map of kBlocks x kBlocks blocks.
std::vector<uint8_t> MakeMap(uint32_t kBlocks) {
    Handle riff = RiffCreate(3);
    const float half = kBlocks / 2 * kMapBlockSize;
    std::vector<uint8_t> p;
    Put(&p, kMapHeaderSignature);
    Put(&p, kMapHeaderVersion);
    Chunk(riff, MapChunkId(MAP_CHUNK_HEADER, 2), p);

    p.clear();
    Put(&p, kMapParamsSignature);
    p.push_back(uint8_t(kMapParamsVersion));
    for (float v : {-half, -half, half, half}) Put(&p, v);
    Put(&p, uint32_t(0x02000000));
    for (uint32_t g : {1u, 2u, 3u, 4u}) Put(&p, g);
    Chunk(riff, MapChunkId(MAP_CHUNK_PARAMETERS, 2), p);

    const uint32_t cells = kBlocks * kBlocks;
    p.clear();
    Put(&p, kMapMissionSignature);
    p.push_back(uint8_t(kMapMissionVersion));
    for (float v : {0.0f, 0.0f, -7000.0f, 0.0f, 1.0f, 0.0f}) Put(&p, v);
    for (int list = 0; list < 2; ++list) {
        Put(&p, uint16_t(cells));
        for (uint32_t i = 0; i < cells; ++i) {
            Put(&p, int32_t(i % kBlocks * 3072));
            Put(&p, int32_t(i / kBlocks * 3072));
            p.push_back(uint8_t(i));
            Put(&p, i);
        }
    }
    Put(&p, uint16_t(cells));
    for (uint32_t i = 0; i < cells; ++i) {
        Put(&p, float(i));
        Put(&p, float(-float(i)));
    }
    Chunk(riff, MapChunkId(MAP_CHUNK_MISSION, 2), p);

    p.clear();
    Put(&p, kLocSignature);
    Put(&p, kLocVersion);
    for (uint8_t list = 0; list < 2; ++list) {
        Array<uint8_t> sub;
        uint32_t at = 0;
        MsChunkWrite(2, list, 0, &at, &sub);
        std::vector<uint8_t> body;
        Put(&body, uint16_t(cells * 4));
        for (uint32_t i = 0; i < cells * 4; ++i) Put(&body, LocEntry{float(i), float(i), 1, 2});
        std::memcpy(ArrayAppend(&sub, uint32_t(body.size())), body.data(), body.size());
        MsChunkEnd(2, at, &sub);
        p.insert(p.end(), sub.begin(), sub.end());
    }
    p.push_back(255);
    Put(&p, uint32_t(0));
    Chunk(riff, MapChunkId(MAP_CHUNK_LOCATIONS, 2), p);

    p.clear();
    Put(&p, kCollSignature);
    p.push_back(uint8_t(kCollVersion));
    Put(&p, uint16_t(cells));
    Put(&p, uint16_t(cells * 8 > 65535 ? 65535 : cells * 8));
    for (uint32_t s = 0; s < cells && (s + 1) * 8 <= 65535; ++s) {
        p.push_back(8);
        for (int k = 0; k < 8; ++k) {
            Put(&p, int32_t(s * 10 + k));
            Put(&p, int32_t(k));
            p.push_back(uint8_t(k & 1));
        }
    }
    Chunk(riff, MapChunkId(MAP_CHUNK_COLLISION, 2), p);

    Array<uint8_t> out;
    RiffWrite(riff, &out);
    HandleClose(riff);
    return std::vector<uint8_t>(out.begin(), out.end());
}

const std::vector<uint8_t>& Image(uint32_t blocks) {
    static std::map<uint32_t, std::vector<uint8_t>> images;
    auto it = images.find(blocks);
    if (it == images.end()) it = images.emplace(blocks, MakeMap(blocks)).first;
    return it->second;
}

constexpr uint32_t kSizes[] = {8, 16, 32, 64};

void Sizes(benchmark::internal::Benchmark* b) {
    for (uint32_t n : kSizes) b->Arg(n);
    b->Complexity(benchmark::oAuto)->Unit(benchmark::kMicrosecond);
}

void BM_MapLoadData(benchmark::State& state) {
    const auto& image = Image(uint32_t(state.range(0)));
    for (auto _ : state) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapObject* map = MapLoadData(0, u"bench.map", image.data(), uint32_t(image.size()), &progress);
        if (!map) {
            state.SkipWithError("the map did not load");
            break;
        }
        MapDestroy(map);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_MapLoadData)->Apply(Sizes);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& image = Image(uint32_t(state.range(0)));
    for (auto _ : state) {
        uLong crc = crc32(0, image.data(), uInt(image.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_ZlibCrc32)->Apply(Sizes);

// The floor the default terrain sets: a map without a Terrain chunk gets a
// flat terrain over its extent, whose layers hold (W + 1) x (H + 1) samples
// of 4 + 1 + 1 bytes (W = 32 x blocks). Writing them once, into memory
// already mapped, is the least any load can do; the map file itself is some
// 30 times smaller.
void BM_TerrainLayersFill(benchmark::State& state) {
    const size_t side = size_t(state.range(0)) * 32 + 1, samples = side * side;
    std::vector<float>   heights(samples);
    std::vector<uint8_t> bytes(2 * samples);
    for (auto _ : state) {
        std::fill(heights.begin(), heights.end(), -100.0f);
        std::fill(bytes.begin(), bytes.end(), uint8_t(255));
        benchmark::DoNotOptimize(heights.data());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Image(uint32_t(state.range(0))).size()));
    state.counters["layer_MB"] = double(samples * 6) / 1e6;
    state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_TerrainLayersFill)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    std::vector<BenchRatioPair> pairs;
    for (uint32_t n : kSizes) {
        const std::string arg = "/" + std::to_string(n);
        pairs.push_back({"MapLoadData " + std::to_string(n) + " x " + std::to_string(n) + " blocks",
                         "BM_MapLoadData" + arg, "BM_ZlibCrc32" + arg});
    }
    // How far the terrain's layers alone keep the load from the crc.
    for (uint32_t n : kSizes) {
        const std::string arg = "/" + std::to_string(n);
        pairs.push_back({"terrain layers written once, " + std::to_string(n) + " x " + std::to_string(n),
                         "BM_TerrainLayersFill" + arg, "BM_ZlibCrc32" + arg});
    }
    return BenchRatioMain(argc, argv, pairs);
}
