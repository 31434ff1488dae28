// The height stream of a 1024 x 1024 terrain (32 x 32 chunks) decoded to
// float32 samples, against zlib's inflate of the same floats deflated at
// level 6; both in samples per second.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Base/rtl/Array.h"
#include "Bench/BenchRatio.h"
#include "Engine/Terrain/TrnCodecHeight.h"

namespace {

// Compares our height decoder with zlib on one terrain, loaded and checked before anything is
// timed. Load reads the encoded stream and the expected floats from a prepared file, deflates the
// floats itself and ends the program if our decoder does not reproduce them byte for byte. Both
// benchmarks then decode from memory into a buffer allocated ahead of their loops, and count side
// * side samples per iteration.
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
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint32_t length = 0;
        if (file.size() < 8) {
            std::fprintf(stderr, "no height field at %s\n", VY_TERRAIN_FIELD);
            std::exit(1);
        }
        // The file starts with two 4-byte values in the machine's byte order, the side and the
        // stream's length. The stream follows, and the rest is the floats: 1024 * 1024 * 4 =
        // 4,194,304 bytes for a side of 1024.
        std::memcpy(&f.side, &file[0], 4);
        std::memcpy(&length, &file[4], 4);
        f.stream.assign(file.begin() + 8, file.begin() + 8 + length);
        f.heights.assign(file.begin() + 8 + length, file.end());
        // compressBound gives the worst case. compress2 then sets size to the bytes really
        // written, and the second resize cuts the buffer to that.
        uLongf size = compressBound(uLong(f.heights.size()));
        f.deflated.resize(size);
        compress2(f.deflated.data(), &size, f.heights.data(), uLong(f.heights.size()), 6);
        f.deflated.resize(size);
        // Both sides must give the same samples.
        Array<uint8_t> out;
        // The decoder takes the cursor by address, so it works on a copy of the start pointer,
        // here and in the timed loop.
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
        // Each round starts from an empty array, while the room reserved above spares the decoder
        // from growing it.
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
        // uncompress reads size as the room available and overwrites it with the length produced,
        // so it is set anew in each round.
        uLongf size = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &size, f.deflated.data(), uLong(f.deflated.size())));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.side * f.side);
}

}  // namespace

BENCHMARK(HeightDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"height decode 1024 x 1024 samples", "HeightDecode", "ZlibInflate"},
                                       {"100000 terrain segments", "TerrainSegments", "EmbreeSegments"}});
}
