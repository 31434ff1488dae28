// DXT encoding and decoding against libsquish, on the same pictures in one
// run: the fixture pictures of the image tests (a photograph, UI art, a
// texture, an icon with transparency, the photograph with an alpha ramp).
//
// Encode: blocks per second and the PSNR of the decoded result, for our
// encoder and for libsquish's range fit and cluster fit. Decode: megapixels
// per second of our span decoders and of libsquish, block by block on
// one thread and through its OpenMP DecompressImage.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgDxt.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSide = 64;
constexpr uint32_t kBlocksPerPicture = (kSide / 4) * (kSide / 4);
const char* const kPictures[] = {"rose", "logo", "granite", "icon", "rosea"};

// All pictures as blocks of 16 "ARGB 8888" pixels, and as RGBA bytes for libsquish.
struct Corpus {
    std::vector<uint32_t> blocks;  // 16 words per block
    std::vector<uint8_t> rgba;     // 64 bytes per block
    Corpus() {
        for (const char* name : kPictures) {
            std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Img/fixtures/dxt/" + name + ".rgba",
                            std::ios::binary);
            const std::vector<uint8_t> px((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            if (px.size() != kSide * kSide * 4)
                continue;
            for (uint32_t b = 0; b < kBlocksPerPicture; ++b)
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint8_t* p = &px[((4 * (b / 16) + i / 4) * kSide + 4 * (b % 16) + i % 4) * 4];
                    blocks.push_back(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
                    rgba.insert(rgba.end(), p, p + 4);
                }
        }
    }
    size_t Count() const { return blocks.size() / 16; }
};
const Corpus& Pictures() {
    static const Corpus c;
    return c;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool alpha) {
    double se = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < (alpha ? 4u : 3u); ++c) {
            if (!alpha && a[i + 3] < 128)
                break;
            const double d = double(a[i + c]) - double(b[i + c]);
            se += d * d, ++n;
        }
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

// RGBA bytes of our decoding of `blocks`.
std::vector<uint8_t> DecodeOurs(const std::vector<uint8_t>& blocks, ImgFormat format) {
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(format);
    const size_t bb = format == IMG_FMT_DXT1 ? 8 : 16;
    std::vector<uint8_t> out;
    for (size_t b = 0; b < blocks.size() / bb; ++b) {
        uint32_t px[16];
        ImgDxtDecodeBlock(px, &blocks[b * bb], tk.type, tk.kind);
        for (uint32_t p : px) {
            const uint8_t q[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
            out.insert(out.end(), q, q + 4);
        }
    }
    return out;
}

void EncodeOurs(benchmark::State& state, ImgFormat format) {
    const Corpus& c = Pictures();
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(format);
    const size_t bb = format == IMG_FMT_DXT1 ? 8 : 16;
    std::vector<uint8_t> out(c.Count() * bb);
    for (auto _ : state) {
        for (size_t b = 0; b < c.Count(); ++b) {
            uint32_t px[16], words[4], n;
            std::memcpy(px, &c.blocks[16 * b], 64);
            ImgDxtEncodeBlock(words, &n, px, tk.type, tk.kind);
            std::memcpy(&out[b * bb], words, n * 4);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * c.Count()));
    state.counters["PSNR"] = Psnr(c.rgba, DecodeOurs(out, format), format != IMG_FMT_DXT1);
}

void EncodeSquish(benchmark::State& state, int flags) {
    const Corpus& c = Pictures();
    const size_t bb = flags & squish::kDxt1 ? 8 : 16;
    std::vector<uint8_t> out(c.Count() * bb);
    for (auto _ : state) {
        for (size_t b = 0; b < c.Count(); ++b)
            squish::Compress(&c.rgba[64 * b], &out[b * bb], flags);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * c.Count()));
    std::vector<uint8_t> back(c.rgba.size());
    for (size_t b = 0; b < c.Count(); ++b)
        squish::Decompress(&back[64 * b], &out[b * bb], flags);
    state.counters["PSNR"] = Psnr(c.rgba, back, !(flags & squish::kDxt1));
}

// A 512 x 512 level of blocks (the corpus encoded by libsquish, repeated).
std::vector<uint8_t> Level(int flags) {
    const Corpus& c = Pictures();
    const size_t bb = flags & squish::kDxt1 ? 8 : 16, count = 128 * 128;
    std::vector<uint8_t> out(count * bb);
    for (size_t b = 0; b < count; ++b)
        squish::Compress(&c.rgba[64 * (b % c.Count())], &out[b * bb], flags | squish::kColourRangeFit);
    return out;
}

void DecodeOurs(benchmark::State& state, ImgFormat format, int flags) {
    const std::vector<uint8_t> level = Level(flags);
    const ImgConverter* conv = ImgConverterFind(IMG_FMT_ARGB8888, format, 0);
    std::vector<uint32_t> out(512 * 512);
    const ImgSize size{512, 512};
    const int32_t pitch = int32_t(128 * (flags & squish::kDxt1 ? 8 : 16));
    for (auto _ : state) {
        conv->ImgSpanConvert(out.data(), nullptr, nullptr, 512 * 4, level.data(), nullptr, pitch, &size);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * 512 * 512 / 1e6, benchmark::Counter::kIsRate);
}

// libsquish's whole-image call (which spreads the blocks over OpenMP threads).
void DecodeSquishImage(benchmark::State& state, int flags) {
    const std::vector<uint8_t> level = Level(flags);
    std::vector<uint8_t> out(512 * 512 * 4);
    for (auto _ : state) {
        squish::DecompressImage(out.data(), 512, 512, level.data(), flags);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * 512 * 512 / 1e6, benchmark::Counter::kIsRate);
}

// libsquish block by block on one thread, as our span decoder runs: each
// block decoded into 16 RGBA pixels and its four rows copied into the level.
void DecodeSquishBlocks(benchmark::State& state, int flags) {
    const std::vector<uint8_t> level = Level(flags);
    const size_t bb = flags & squish::kDxt1 ? 8 : 16;
    std::vector<uint8_t> out(512 * 512 * 4);
    for (auto _ : state) {
        const uint8_t* b = level.data();
        for (size_t by = 0; by < 128; ++by)
            for (size_t bx = 0; bx < 128; ++bx, b += bb) {
                uint8_t rgba[64];
                squish::Decompress(rgba, b, flags);
                for (size_t r = 0; r < 4; ++r)
                    std::memcpy(&out[((4 * by + r) * 512 + 4 * bx) * 4], rgba + 16 * r, 16);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * 512 * 512 / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(EncodeOurs, Dxt1_ours, IMG_FMT_DXT1);
BENCHMARK_CAPTURE(EncodeSquish, Dxt1_squish_range, squish::kDxt1 | squish::kColourRangeFit);
BENCHMARK_CAPTURE(EncodeSquish, Dxt1_squish_cluster, squish::kDxt1 | squish::kColourClusterFit);
BENCHMARK_CAPTURE(EncodeOurs, Dxt5_ours, IMG_FMT_DXT5);
BENCHMARK_CAPTURE(EncodeSquish, Dxt5_squish_range, squish::kDxt5 | squish::kColourRangeFit);
BENCHMARK_CAPTURE(EncodeSquish, Dxt5_squish_cluster, squish::kDxt5 | squish::kColourClusterFit);
BENCHMARK_CAPTURE(DecodeOurs, Dxt1_ours, IMG_FMT_DXT1, squish::kDxt1);
BENCHMARK_CAPTURE(DecodeSquishBlocks, Dxt1_squish_blocks, squish::kDxt1);
BENCHMARK_CAPTURE(DecodeSquishImage, Dxt1_squish_image_openmp, squish::kDxt1)->UseRealTime();
BENCHMARK_CAPTURE(DecodeOurs, Dxt3_ours, IMG_FMT_DXT3, squish::kDxt3);
BENCHMARK_CAPTURE(DecodeSquishBlocks, Dxt3_squish_blocks, squish::kDxt3);
BENCHMARK_CAPTURE(DecodeSquishImage, Dxt3_squish_image_openmp, squish::kDxt3)->UseRealTime();
BENCHMARK_CAPTURE(DecodeOurs, Dxt5_ours, IMG_FMT_DXT5, squish::kDxt5);
BENCHMARK_CAPTURE(DecodeSquishBlocks, Dxt5_squish_blocks, squish::kDxt5);
BENCHMARK_CAPTURE(DecodeSquishImage, Dxt5_squish_image_openmp, squish::kDxt5)->UseRealTime();

BENCHMARK_MAIN();
