// The height stream of a 1024 x 1024 terrain (32 x 32 chunks) decoded to
// float32 samples, against zlib's inflate of the same floats deflated at
// level 6; both in samples per second. And a scripted fly-through over the
// same heights: the terrain update's milliseconds per frame and the frames
// until the window around the start is complete (no peer).
#include <zlib.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Bench/BenchRatio.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/TrnPrefs.h"

namespace {

struct Field {
    uint32_t side = 0;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> heights;   // tile-major float32
    std::vector<uint8_t> deflated;  // heights at level 6
};

const Field& Load() {
    static const Field field = [] {
        Field f;
        std::ifstream in(VY_TERRAIN_FIELD, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint32_t length = 0;
        if (file.size() < 8) {
            std::fprintf(stderr, "no height field at %s\n", VY_TERRAIN_FIELD);
            std::exit(1);
        }
        std::memcpy(&f.side, &file[0], 4);
        std::memcpy(&length, &file[4], 4);
        f.stream.assign(file.begin() + 8, file.begin() + 8 + length);
        f.heights.assign(file.begin() + 8 + length, file.end());
        uLongf size = compressBound(uLong(f.heights.size()));
        f.deflated.resize(size);
        compress2(f.deflated.data(), &size, f.heights.data(), uLong(f.heights.size()), 6);
        f.deflated.resize(size);
        // Both sides must give the same samples.
        Array<uint8_t> out;
        const uint8_t* cursor = f.stream.data();
        if (!TrnCodecHeightDecode({f.side, f.side}, &cursor, f.stream.data() + f.stream.size(), &out) ||
            out.count != f.heights.size() || std::memcmp(out.data, f.heights.data(), out.count) != 0) {
            std::fprintf(stderr, "the decoded heights differ from the encoder's\n");
            std::exit(1);
        }
        std::printf("heights %u x %u: stream %zu bytes, deflated %zu bytes\n", f.side, f.side, f.stream.size(),
                    f.deflated.size());
        return f;
    }();
    return field;
}

void HeightDecode(benchmark::State& state) {
    const Field& f = Load();
    Array<uint8_t> out;
    ArrayReserve(&out, uint32_t(f.heights.size()));
    for (auto _ : state) {
        ArrayTruncate(&out, 0);
        const uint8_t* cursor = f.stream.data();
        benchmark::DoNotOptimize(TrnCodecHeightDecode({f.side, f.side}, &cursor, f.stream.data() + f.stream.size(), &out));
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.side * f.side);
}

void ZlibInflate(benchmark::State& state) {
    const Field& f = Load();
    std::vector<uint8_t> out(f.heights.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &size, f.deflated.data(), uLong(f.deflated.size())));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.side * f.side);
}

// A terrain of 32 x 32 chunks with the field's heights (the last row and
// column repeat their neighbours).
Terrain* FieldTerrain(const Field& f) {
    Terrain* t = TrnCreateDefault({0, 0, 96.0f * float(f.side), 96.0f * float(f.side)}, 0);
    std::vector<float> rows(size_t(f.side) * f.side);
    TrnCodecHeightFromTiles({f.side, f.side}, reinterpret_cast<const float*>(f.heights.data()), rows.data());
    for (uint32_t j = 0; j < f.side; ++j)
        for (uint32_t i = 0; i < f.side; ++i) *SampleBlockGridAt(&t->map.heights, i, j) = rows[size_t(j) * f.side + i];
    SampleBlockGridFillEdges(&t->map.heights);
    TrnUpdateAllBounds(t);
    return t;
}

// The camera flies from the north-west corner to the south-east one at 2000
// units above the ground, 150 units a frame (about 9000 units a second at
// 60 frames a second), running the update each frame with its own budget.
void FlyThrough(benchmark::State& state) {
    const Field& f = Load();
    TrnPrefsReset();
    uint64_t frames = 0, fill = 0, runs = 0, behind = 0;
    double   seconds = 0, worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Terrain* t = FieldTerrain(f);
        state.ResumeTiming();
        const float side = 96.0f * float(f.side);
        float eye[3] = {3000, side - 3000, -2000};
        uint32_t frame = 0, complete = 0;
        for (; eye[0] < side - 3000; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            TrnUpdateFrame(t, eye, eye, 1);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds += took;
            worst = took > worst ? took : worst;
            if (!complete && t->tasks.total == 0) complete = frame + 1;
            behind += complete && t->tasks.total != 0;
            eye[0] += 106, eye[1] -= 106;
        }
        frames += frame;
        fill += complete;
        ++runs;
        state.PauseTiming();
        TrnDestroy(t);
        state.ResumeTiming();
    }
    state.counters["ms_per_frame"] = 1000.0 * seconds / double(frames);
    state.counters["worst_ms"] = 1000.0 * worst;
    state.counters["frames"] = double(frames) / double(runs);
    state.counters["frames_to_fill"] = double(fill) / double(runs);
    // Frames after the first fill that ended with chunk work still queued.
    state.counters["frames_behind"] = double(behind) / double(runs);
    state.SetItemsProcessed(int64_t(frames));
}

}  // namespace

BENCHMARK(FlyThrough)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HeightDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<BenchRatioPair> pairs = {{"height decode 1024 x 1024 samples", "HeightDecode", "ZlibInflate"},
                                         {"100000 terrain segments", "TerrainSegments", "EmbreeSegments"}};
    for (int side : {256, 512, 1024}) {
        const std::string n = std::to_string(side);
        pairs.push_back({n + " x " + n + " chunk texture bake", "BakeOurs/" + n, "BakeSquish/" + n});
    }
    return BenchRatioMain(argc, argv, pairs);
}
