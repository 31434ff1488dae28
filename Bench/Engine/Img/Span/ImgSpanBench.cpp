// Span conversion throughput, this library against pixman's SRC composite
// on the same buffers, in megapixels per second ("MP/s"), and our speed over
// pixman's for each pair. "Img/..." runs on the span path picked for this CPU;
// "ImgBase/..." forces the baseline path where a wider one exists.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgPal.h"

#include <benchmark/benchmark.h>
#include "Bench/BenchRatio.h"
#include <pixman.h>

#include <cstring>
#include <vector>

namespace {

// At 1024 pixels a row is a whole number of 4-byte words in 8, 16, 24 and 32 bits (1024, 2048,
// 3072 and 4096 bytes); pixman requires a stride that is a multiple of 4.
constexpr uint32_t kWidth = 1024, kHeight = 512;

// `narrow` has 4 bytes per pixel, so it holds a picture in any format of up to 32 bits; the
// narrower ones fill only its start.
struct Buffers {
    std::vector<uint32_t> argb, narrow, back;
    Buffers() : argb(kWidth * kHeight), narrow(kWidth * kHeight), back(kWidth * kHeight) {
        uint32_t x = 1;
        for (uint32_t& p : argb) {
            // A fixed start value gives the same pixels in every run, with alpha varying as well
            // as colour.
            x = x * 1664525u + 1013904223u;
            p = x;
        }
    }
};

// Built on the first call and then reused by both sides. Each benchmark overwrites `narrow`, so
// none may rely on what an earlier one left there.
Buffers& Shared() {
    static Buffers b;
    return b;
}

uint32_t Pitch(ImgFormat f) { return kWidth * ImgFmtGetBitsPerPixel(f) / 8; }

void Report(benchmark::State& state) {
    // kIsRate divides the total by the measured time. One iteration counts 1024 * 512 = 524288
    // pixels, about 0.524 MP.
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// `toNarrow`: "ARGB 8888" into the format, else the format into "ARGB 8888".
void Ours(benchmark::State& state, ImgFormat format, bool toNarrow, ImgSpanPath path) {
    // The selected path outlasts this call, so the end of the function selects the best one again.
    if (!ImgSpanSelectPath(path)) {
        state.SkipWithError("path not on this CPU");
        return;
    }
    Buffers& b = Shared();
    const ImgConverter* down = ImgConverterFind(format, IMG_FMT_ARGB8888, 0);
    const ImgConverter* up = ImgConverterFind(IMG_FMT_ARGB8888, format, 0);
    static uint32_t palette[256];
    // The odd multiplier keeps the 256 colours distinct modulo 2^24, all of them opaque: entry 2
    // is 0x13C6EF2 cut to 24 bits, giving 0xFF3C6EF2.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x9E3779u & 0xFFFFFF);
    // Built before the timed loop, so its cost stays out of the figure.
    ImgPaletteIndex* index = ImgPalBuildLookup(palette);
    const ImgSize size{kWidth, kHeight};
    // Fills `narrow` in this format, untimed; without it the widening direction would read zeros
    // or another format's pixels.
    down->ImgSpanConvert(b.narrow.data(), palette, index, int32_t(Pitch(format)), b.argb.data(), nullptr,
                         int32_t(kWidth * 4), &size);
    for (auto _ : state) {
        if (toNarrow)
            down->ImgSpanConvert(b.narrow.data(), palette, index, int32_t(Pitch(format)), b.argb.data(), nullptr,
                                 int32_t(kWidth * 4), &size);
        else
            up->ImgSpanConvert(b.back.data(), nullptr, nullptr, int32_t(kWidth * 4), b.narrow.data(), palette,
                               int32_t(Pitch(format)), &size);
        // Makes the compiler treat the written pixels as observed, so the stores stay.
        benchmark::ClobberMemory();
    }
    ImgPalFreeLookup(index);
    ImgSpanSelectPath(ImgSpanBestPath());
    Report(state);
}

void Pixman(benchmark::State& state, pixman_format_code_t format, bool toNarrow) {
    Buffers& b = Shared();
    const int pitch = int(kWidth * PIXMAN_FORMAT_BPP(format) / 8);
    // The images only wrap the shared buffers; the unrefs below release the wrappers, not the
    // pixels.
    pixman_image_t* argb = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.argb.data(), kWidth * 4);
    pixman_image_t* narrow = pixman_image_create_bits(format, kWidth, kHeight, b.narrow.data(), pitch);
    pixman_image_t* back = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.back.data(), kWidth * 4);
    // Same untimed priming as in Ours, here done by pixman itself.
    pixman_image_composite32(PIXMAN_OP_SRC, argb, nullptr, narrow, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    for (auto _ : state) {
        if (toNarrow)
            pixman_image_composite32(PIXMAN_OP_SRC, argb, nullptr, narrow, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        else
            pixman_image_composite32(PIXMAN_OP_SRC, narrow, nullptr, back, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(argb);
    pixman_image_unref(narrow);
    pixman_image_unref(back);
    Report(state);
}

struct Pair {
    const char* name;
    ImgFormat ours;
    pixman_format_code_t theirs;  // 0: pixman has no such format
};

const Pair kPairs[] = {
    {"RGB565", IMG_FMT_RGB565, PIXMAN_r5g6b5},     {"ARGB4444", IMG_FMT_ARGB4444, PIXMAN_a4r4g4b4},
    {"ARGB1555", IMG_FMT_ARGB1555, PIXMAN_a1r5g5b5}, {"RGB888", IMG_FMT_RGB888, PIXMAN_r8g8b8},
    {"A8", IMG_FMT_A8, PIXMAN_a8},                 {"L8", IMG_FMT_L8, pixman_format_code_t(0)},
    {"AL8", IMG_FMT_AL8, pixman_format_code_t(0)}, {"AL44", IMG_FMT_AL44, pixman_format_code_t(0)},
    {"P8", IMG_FMT_P8, pixman_format_code_t(0)},
};

std::vector<BenchRatioPair> Register() {
    std::vector<BenchRatioPair> pairs;
    // Nine formats in two directions give 18 "Img/" runs; the five with a pixman format add 10
    // "Pixman/" runs.
    for (const Pair& p : kPairs) {
        for (bool down : {true, false}) {
            std::string dir = down ? std::string("ARGB8888_to_") + p.name : std::string(p.name) + "_to_ARGB8888";
            // Captured by value, because the lambda runs after these loop variables are gone.
            benchmark::RegisterBenchmark(("Img/" + dir).c_str(), [p, down](benchmark::State& s) {
                Ours(s, p.ours, down, ImgSpanBestPath());
            });
            const bool wider = down && p.ours == IMG_FMT_RGB565;  // the loops with an AVX2 form
            if (wider)
                benchmark::RegisterBenchmark(("ImgBase/" + dir).c_str(), [p, down](benchmark::State& s) {
                    Ours(s, p.ours, down, IMG_SPAN_PATH_BASE);
                });
            if (p.theirs) {
                benchmark::RegisterBenchmark(("Pixman/" + dir).c_str(),
                                             [p, down](benchmark::State& s) { Pixman(s, p.theirs, down); });
                // The last two strings must match the registered names exactly.
                pairs.push_back({dir, "Img/" + dir, "Pixman/" + dir});
                if (wider) pairs.push_back({dir + ", baseline path", "ImgBase/" + dir, "Pixman/" + dir});
            }
        }
    }
    return pairs;
}

}  // namespace

// Register() is evaluated as an argument, so every benchmark is registered before BenchRatioMain
// starts.
int main(int argc, char** argv) { return BenchRatioMain(argc, argv, Register()); }
