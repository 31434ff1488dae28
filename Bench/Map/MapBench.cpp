// MapLoadData of a bloated procedural map of 32 x 32 blocks, whose later
// layers (terrain, zones, props, path ...) are left to their defaults,
// against one pass of zlib's crc32 over the same bytes: the floor for
// touching every byte once.
#include <zlib.h>

#include <cstring>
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

// The map's side in blocks. It is even, so the integer halving in MakeMap is exact (16 blocks to
// each side of the origin), and its square, 1024, is the entry count of most lists below.
constexpr uint32_t kBlocks = 32;

// Appends the raw bytes of v, so the type of the argument decides the width in the image and the
// host decides the byte order. That is why callers cast: a bare int would take four bytes where a
// uint16_t count is meant.
template <class T>
void Put(std::vector<uint8_t>* out, const T& v) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out->insert(out->end(), b, b + sizeof v);
}

// ArrayAppend hands back room for the bytes inside the open chunk's array, so the copy must fall
// between the begin and the end call, both under the same id.
void Chunk(Handle riff, uint32_t id, const std::vector<uint8_t>& bytes) {
    Array<uint8_t>* c = RiffBeginChunk(riff, id);
    std::memcpy(ArrayAppend(c, uint32_t(bytes.size())), bytes.data(), bytes.size());
    RiffEndChunk(riff, id);
}

// One marker, light, location and collision point per block (or more), in
// the map of kBlocks x kBlocks blocks.
std::vector<uint8_t> MakeMap() {
    Handle riff = RiffCreate(3);
    const float half = kBlocks / 2 * kMapBlockSize;
    std::vector<uint8_t> p;
    Put(&p, kMapHeaderSignature);
    Put(&p, kMapHeaderVersion);
    Chunk(riff, MapChunkId(MAP_CHUNK_HEADER, 2), p);

    p.clear();
    Put(&p, kMapParamsSignature);
    p.push_back(uint8_t(kMapParamsVersion));
    // Two opposite corners of a square centred on the origin, from -half to half on both axes.
    for (float v : {-half, -half, half, half}) Put(&p, v);
    Put(&p, uint32_t(0x02000000));
    for (uint32_t g : {1u, 2u, 3u, 4u}) Put(&p, g);
    Chunk(riff, MapChunkId(MAP_CHUNK_PARAMETERS, 2), p);

    const uint32_t cells = kBlocks * kBlocks;
    p.clear();
    Put(&p, kMapMissionSignature);
    p.push_back(uint8_t(kMapMissionVersion));
    for (float v : {0.0f, 0.0f, -7000.0f, 0.0f, 1.0f, 0.0f}) Put(&p, v);
    // Both lists get the same content: a two-byte count, then 1024 entries of 4 + 4 + 1 + 4 = 13
    // bytes.
    for (int list = 0; list < 2; ++list) {
        Put(&p, uint16_t(cells));
        for (uint32_t i = 0; i < cells; ++i) {
            // Column and row of the cell, 3072 units apart: i = 33 gives 1 and 1, so the point
            // (3072, 3072).
            Put(&p, int32_t(i % kBlocks * 3072));
            Put(&p, int32_t(i / kBlocks * 3072));
            // The byte wraps every 256 entries (i = 257 stores 1), while the next field keeps the
            // whole index.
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
        // The offset in at links this call to MsChunkEnd, which gets it back once the body has
        // been appended to sub.
        MsChunkWrite(2, list, 0, &at, &sub);
        std::vector<uint8_t> body;
        // 4096 entries fit the 16-bit count. A side of 128 blocks would make 65536, which wraps to
        // 0.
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
    // Each set is a count byte and eight points of 9 bytes. With 1024 sets the total is 8192
    // points, so the 16-bit cap is not reached. The first coordinate runs 0 to 7, then 10 to 17,
    // so no two points share one.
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
    // Copied out because the array that RiffWrite filled ends with this function.
    return std::vector<uint8_t>(out.begin(), out.end());
}

const std::vector<uint8_t>& Image() {
    // Built on the first call and kept, so both benchmarks read the same bytes, and neither times
    // the building because they fetch the image before their loops.
    static const std::vector<uint8_t> image = MakeMap();
    return image;
}

void BM_MapLoadData(benchmark::State& state) {
    const auto& image = Image();
    for (auto _ : state) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapObject* map = MapLoadData(0, u"bench.map", image.data(), uint32_t(image.size()), &progress);
        if (!map) {
            state.SkipWithError("the map did not load");
            break;
        }
        // Inside the timed loop, so the figure covers loading and freeing, and memory does not
        // grow with the iteration count.
        MapDestroy(map);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_MapLoadData)->Unit(benchmark::kMicrosecond);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& image = Image();
    for (auto _ : state) {
        uLong crc = crc32(0, image.data(), uInt(image.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The two names must match the registered benchmarks exactly, ours first and the peer second.
    return BenchRatioMain(argc, argv, {{"MapLoadData 32 x 32 blocks", "BM_MapLoadData", "BM_ZlibCrc32"}});
}
