// Baking one 1024 x 1024 chunk texture (32 x 32 cells of 8 x 8 blocks, each
// block from a base and two overlay DXT3 tiles) with the terrain's block
// compositor, against the libsquish round trip: decompress the three source
// blocks, blend in RGBA, and compress the picture with squish::CompressImage
// and range fit. Both report their RMS error against an exact float blend
// of the decoded sources ("rms" counter, 8-bit units).
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Terrain/TrnDxt.h"

namespace {

// A cell is kBlocks / kCells = 256 / 32 = 8 blocks wide, and 8 x 8 gives the 64 of kTileBlocks.
// The literal 8s in the block lookups below rest on this, so these constants can't change alone.
constexpr uint32_t kSide = 1024, kBlocks = kSide / 4, kCells = 32, kTileBlocks = 64;
constexpr uint32_t kTextures = 6;

// Both benchmarks and Rms read this one scene, so speed and error are measured on the same input.
struct Scene {
    // 16 tiles per texture, 64 DXT3 blocks each.
    std::vector<uint8_t> tiles;
    // Per cell: base tile, overlay tiles (or -1).
    struct Cell {
        int base, over1, over2;
    };
    std::vector<Cell>    cells;
    // A block whose alpha is all zero, so an absent overlay goes through the same blend with
    // weight 0 and leaves the colour beneath as it was.
    std::vector<uint8_t> zero = std::vector<uint8_t>(16, 0);
    std::vector<float>   model;  // exact blend, RGB floats per texel

    // Blocks are 16 bytes, laid out tile after tile: tile 17, block 3 starts at (17 * 64 + 3) * 16
    // = 17456. Any negative tile gives the zero block.
    const uint8_t* Block(int tile, uint32_t b) const { return tile < 0 ? zero.data() : &tiles[(size_t(tile) * kTileBlocks + b) * 16]; }
};

const Scene& Build() {
    static const Scene scene = [] {
        Scene s;
        std::mt19937 rng(1247);
        s.tiles.resize(size_t(kTextures) * 16 * kTileBlocks * 16);
        for (uint32_t t = 0; t < kTextures * 16; ++t) {
            // Each bit of the tile's number within its texture marks one corner as opaque, so tile
            // 0 has no alpha at all and tile 15 has all four corners.
            const uint32_t mask = t % 16;
            const int hue[3] = {int(rng() % 32), int(rng() % 64), int(rng() % 32)};
            for (uint32_t b = 0; b < kTileBlocks; ++b) {
                uint8_t* p = &s.tiles[(size_t(t) * kTileBlocks + b) * 16];
                uint64_t a = 0;
                for (uint32_t k = 0; k < 16; ++k) {
                    // a transition shape: alpha falls off from the tile's masked corners
                    const float x = float(4 * (b % 8) + k % 4) / 31, y = float(4 * (b / 8) + k / 4) / 31;
                    float w = 0;
                    const float cx[4] = {0, 1, 0, 1}, cy[4] = {0, 0, 1, 1};
                    // Weight is 1 at a marked corner and falls to 0 at distance 1.2. The strongest
                    // corner wins. The opposite corner is 1.41 away and would go negative, but w
                    // starts at 0 and max keeps it there.
                    for (int c = 0; c < 4; ++c)
                        if (mask & (1u << c))
                            w = std::max(w, 1 - std::hypot(x - cx[c], y - cy[c]) / 1.2f);
                    // DXT3 holds explicit 4-bit alpha, texel k in nibble k: w = 0.5 gives int(7.5
                    // + 0.5) = 8.
                    a |= uint64_t(std::clamp(int(w * 15 + 0.5f), 0, 15)) << (4 * k);
                }
                memcpy(p, &a, 8);
                // Moves a channel by -4 to +4 and clamps it, since a value past its 5 or 6 bits
                // would spill into the neighbouring channel when packed: 30 + 4 becomes 31, not
                // 34.
                auto near = [&](int v, int top) { return uint16_t(std::clamp(v + int(rng() % 9) - 4, 0, top)); };
                const uint16_t c0 = uint16_t(near(hue[0], 31) << 11 | near(hue[1], 63) << 5 | near(hue[2], 31));
                // The second endpoint is about half as bright. For dark hues the jitter may leave
                // c0 below c1, which is harmless because DXT3 colour blocks use four colours in
                // either order.
                const uint16_t c1 = uint16_t(near(hue[0] / 2, 31) << 11 | near(hue[1] / 2, 63) << 5 | near(hue[2] / 2, 31));
                memcpy(p + 8, &c0, 2);
                memcpy(p + 10, &c1, 2);
                // Two bits per texel choose among the four palette colours, so any 32-bit value is
                // a valid index word.
                const uint32_t idx = uint32_t(rng());
                memcpy(p + 12, &idx, 4);
            }
        }
        for (uint32_t c = 0; c < kCells * kCells; ++c) {
            // The base is tile 12 of a random texture (12, 28, 44 and so on). The blend below
            // ignores the base's alpha.
            const int base = int(rng() % kTextures) * 16 + 12;
            // Adding 1 to 15 skips tile 0 of the texture, which is fully transparent and would
            // make the overlay do nothing.
            const int over1 = int(rng() % kTextures) * 16 + 1 + int(rng() % 15);
            // About half the cells have no second overlay; -1 selects the zero block in Block.
            const int over2 = rng() % 2 ? int(rng() % kTextures) * 16 + 1 + int(rng() % 15) : -1;
            s.cells.push_back({base, over1, over2});
        }
        // the exact blend of the libsquish-decoded sources
        s.model.resize(size_t(kSide) * kSide * 3);
        for (uint32_t by = 0; by < kBlocks; ++by)
            for (uint32_t bx = 0; bx < kBlocks; ++bx) {
                // Block (bx, by) = (17, 9) lies in cell 1 * 32 + 2 = 34, and within the tile it is
                // block 1 * 8 + 1 = 9. Both benchmarks repeat this lookup and must agree with it,
                // or their error is taken against the wrong texels.
                const Scene::Cell& cell = s.cells[(by / 8) * kCells + bx / 8];
                const uint32_t b = (by % 8) * 8 + bx % 8;
                uint8_t dec[3][64];
                const int src[3] = {cell.base, cell.over1, cell.over2};
                for (int l = 0; l < 3; ++l) squish::Decompress(dec[l], s.Block(src[l], b), squish::kDxt3);
                for (uint32_t k = 0; k < 16; ++k)
                    for (int ch = 0; ch < 3; ++ch) {
                        float v = dec[0][4 * k + ch];
                        for (int l = 1; l < 3; ++l) {
                            const float w = dec[l][4 * k + 3] / 255.0f;
                            // Overlays go on in order, the second over the result of the first.
                            // Base 100 under 200 with alpha 51 gives 200 * 0.2 + 100 * 0.8 = 120.
                            // Nothing is rounded here, so the model carries no 8-bit error of its
                            // own.
                            v = dec[l][4 * k + ch] * w + v * (1 - w);
                        }
                        s.model[(size_t(4 * by + k / 4) * kSide + 4 * bx + k % 4) * 3 + ch] = v;
                    }
            }
        return s;
    }();
    return scene;
}

// The error of the top-left side x side texels, coded in (side / 4)-block rows.
double Rms(const Scene& s, const std::vector<uint8_t>& dxt1, uint32_t side) {
    // The coded blocks are packed for this side, while the model keeps the full kSide stride. So
    // side must be a multiple of 4, at most kSide, and dxt1 must hold 8 bytes for each block.
    const uint32_t blocks = side / 4;
    double e = 0;
    for (uint32_t b = 0; b < blocks * blocks; ++b) {
        uint8_t rgba[64];
        squish::Decompress(rgba, &dxt1[size_t(b) * 8], squish::kDxt1);
        const uint32_t bx = b % blocks, by = b / blocks;
        for (uint32_t k = 0; k < 16; ++k)
            for (int ch = 0; ch < 3; ++ch) {
                const double d = rgba[4 * k + ch] - s.model[(size_t(4 * by + k / 4) * kSide + 4 * bx + k % 4) * 3 + ch];
                e += d * d;
            }
    }
    // The mean is over the three colour channels of each texel; alpha isn't scored.
    return std::sqrt(e / (double(side) * side * 3));
}

// Both bake the top-left side x side texels of the chunk texture (its whole
// 1024 and a quarter and a sixteenth of its area), for how each grows.
void BakeOurs(benchmark::State& state) {
    // The first call builds the scene, so it stays ahead of the timed loop, as does the table
    // setup.
    const Scene& s = Build();
    const uint32_t side = uint32_t(state.range(0)), blocks = side / 4;
    TrnDxtInitTables();
    // DXT1 takes 8 bytes per 4 x 4 block: side 256 has 64 x 64 blocks, 32768 bytes.
    std::vector<uint8_t> out(size_t(blocks) * blocks * 8);
    for (auto _ : state) {
        for (uint32_t by = 0; by < blocks; ++by)
            for (uint32_t bx = 0; bx < blocks; ++bx) {
                const Scene::Cell& cell = s.cells[(by / 8) * kCells + bx / 8];
                const uint32_t b = (by % 8) * 8 + bx % 8;
                TrnDxtBlendLayers(s.Block(cell.base, b), s.Block(cell.over1, b), s.Block(cell.over2, b),
                                  &out[(size_t(by) * blocks + bx) * 8]);
            }
        benchmark::DoNotOptimize(out.data());
    }
    // Scored after the timed loop, on the blocks the last iteration left in out.
    state.counters["rms"] = Rms(s, out, side);
    state.SetItemsProcessed(int64_t(state.iterations()) * blocks * blocks);
    // The fit runs over the number of blocks, not the side, so a constant cost per block shows as
    // linear growth.
    state.SetComplexityN(int64_t(blocks) * blocks);
}

void BakeSquish(benchmark::State& state) {
    const Scene& s = Build();
    const uint32_t side = uint32_t(state.range(0)), blocks = side / 4;
    std::vector<uint8_t> rgba(size_t(side) * side * 4), out(size_t(blocks) * blocks * 8);
    for (auto _ : state) {
        for (uint32_t by = 0; by < blocks; ++by)
            for (uint32_t bx = 0; bx < blocks; ++bx) {
                const Scene::Cell& cell = s.cells[(by / 8) * kCells + bx / 8];
                const uint32_t b = (by % 8) * 8 + bx % 8;
                uint8_t dec[3][64];
                const int src[3] = {cell.base, cell.over1, cell.over2};
                for (int l = 0; l < 3; ++l) squish::Decompress(dec[l], s.Block(src[l], b), squish::kDxt3);
                for (uint32_t k = 0; k < 16; ++k) {
                    uint8_t* px = &rgba[(size_t(4 * by + k / 4) * side + 4 * bx + k % 4) * 4];
                    for (int ch = 0; ch < 3; ++ch) {
                        uint32_t v = dec[0][4 * k + ch];
                        for (int l = 1; l < 3; ++l) {
                            const uint32_t w = dec[l][4 * k + 3];
                            // Adding 127 before the division rounds to nearest: (200 * 51 + 100 *
                            // 204 + 127) / 255 = 120. The second overlay blends over this rounded
                            // value, so the result can drift slightly from the float model.
                            v = (dec[l][4 * k + ch] * w + v * (255 - w) + 127) / 255;
                        }
                        px[ch] = uint8_t(v);
                    }
                    // In DXT1, squish treats texels with alpha below 128 as transparent, so the
                    // picture must be opaque.
                    px[3] = 255;
                }
            }
        // The whole picture is blended before it is compressed. The blocks come out row by row,
        // the order Rms reads.
        squish::CompressImage(rgba.data(), int(side), int(side), out.data(), squish::kDxt1 | squish::kColourRangeFit);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rms"] = Rms(s, out, side);
    state.SetItemsProcessed(int64_t(state.iterations()) * blocks * blocks);
    state.SetComplexityN(int64_t(blocks) * blocks);
}

}  // namespace

void BakeSides(benchmark::internal::Benchmark* b) {
    // These sides become part of the benchmark names, such as BakeOurs/256, which the ratio pairs
    // in TerrainBench.cpp look up, so the two lists must match. Each doubling of the side gives
    // four times the blocks.
    for (int side : {256, 512, 1024}) b->Arg(side);
    b->Complexity(benchmark::oAuto)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BakeOurs)->Apply(BakeSides);
BENCHMARK(BakeSquish)->Apply(BakeSides);
