// Image file costs, side by side in one run:
// - decode of 1024 x 1024 files written at start-up by our own writers
//   (ATEX and DDS of a DXT5 texture, DDS, TGA and BMP of the "ARGB 8888" /
//   "RGB 888" picture), through the whole-file decode the client calls;
//   MB/s counts the file's bytes;
// - mip-chain generation of a 1024 x 1024 DXT5 texture (levels 1 to 10);
// - JPEG encode of a 1920 x 1080 screenshot: our writer (libjpeg-turbo
//   behind the platform layer: quality 95, full-resolution colour), the same
//   library called in-process with the settings cjpeg uses for
//   `-quality 95` (its defaults: 4:2:0 colour, integer DCT, no optimised
//   tables) and with those settings plus full-resolution colour (what
//   `-sample 1x1` adds, and what our writer uses), and `cjpeg -quality 95`
//   itself run as a subprocess on a PPM of the same pixels, with and without
//   `-sample 1x1` (its time includes process start and reading the PPM).
//   The "bytes" counter is the size of the JPEG file.
#include "Base/rtl/Array.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Img/ImgMip.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kSide = 1024;
constexpr uint32_t kShotW = 1920, kShotH = 1080;

// A texture-like picture: smooth colour fields, hard-edged shapes, a little
// noise, and alpha that varies in broad bands (so run-length and
// solid-block codings find some, but not most, of the picture).
std::vector<uint32_t> MakePicture(uint32_t w, uint32_t h) {
    std::vector<uint32_t> px(size_t(w) * h);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint32_t noise = (seed >> 16) & 7;
            uint32_t r = (x * 255 / w + noise) & 0xFF, g = (y * 255 / h) & 0xFF;
            uint32_t b = uint32_t(128 + 100 * std::sin(double(x + y) / 37.0)) & 0xFF;
            if (((x / 64) + (y / 48)) % 5 == 0) r = g = b = 200;  // flat tiles
            uint32_t a = ((y / 128) % 3 == 0) ? 0xFF : ((x / 32) % 2 ? 0x80 : 0xFF);
            px[size_t(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

// A screenshot-like picture: a gradient scene with interface panels and
// rows of small glyph-like marks.
std::vector<uint32_t> MakeScreenshot() {
    std::vector<uint32_t> px(size_t(kShotW) * kShotH);
    uint32_t seed = 777;
    for (uint32_t y = 0; y < kShotH; ++y)
        for (uint32_t x = 0; x < kShotW; ++x) {
            seed = seed * 1103515245u + 12345u;
            double fx = double(x) / kShotW, fy = double(y) / kShotH;
            uint32_t r = uint32_t(60 + 120 * fx + 40 * std::sin(fy * 20 + fx * 7)) & 0xFF;
            uint32_t g = uint32_t(90 + 100 * fy + 30 * std::cos(fx * 13)) & 0xFF;
            uint32_t b = uint32_t(140 + 60 * std::sin(fx * 5 + fy * 3) + ((seed >> 20) & 15)) & 0xFF;
            bool panel = (y > 900 && y < 1060) || (x < 300 && y > 100 && y < 700);
            if (panel) {
                r = 20, g = 24, b = 30;
                bool glyph = ((x / 2) * 7 + (y / 3) * 13) % 11 < 4 && (y % 18) < 12 && (x % 9) < 7;
                if (glyph) r = g = b = 230;
            }
            px[size_t(y) * kShotW + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return px;
}

ImgLevels* Convert(const std::vector<uint32_t>& argb, ImgFormat format, const ImgSize& s, uint32_t levels) {
    ImgLevels* out = ImgMemAlloc(format, s, levels, nullptr);
    ImgLevels src[1] = {reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(argb.data()))};
    ImgBltLevels(out, nullptr, format, nullptr, src, nullptr, IMG_FMT_ARGB8888, nullptr, s, 1, 0, nullptr);
    return out;
}

std::vector<uint8_t> Write(const char16_t* ext, ImgFormat format, const std::vector<uint32_t>& argb, uint32_t levels) {
    const ImgSize s{kSide, kSide};
    ImgLevels* image = Convert(argb, format, s, levels);
    if (levels > 1) ImgMipGenerate(image, format, s, nullptr, 1, levels);
    Array<uint8_t> out(0x10000);
    std::vector<uint8_t> file;
    if (ImgFileEncode(&out, ext, image, nullptr, format, s, levels)) file.assign(out.data, out.data + out.count);
    ArrayDestroy(&out);
    ImgMemFree(image);
    return file;
}

struct Files {
    std::vector<uint8_t> atexDxt5, ddsDxt5, ddsArgb, tgaArgb, tgaRgb, bmpRgb, bmpXrgb;
    Files() {
        std::vector<uint32_t> pic = MakePicture(kSide, kSide);
        atexDxt5 = Write(u"atex", IMG_FMT_DXT5, pic, 1);
        ddsDxt5 = Write(u"dds", IMG_FMT_DXT5, pic, 1);
        ddsArgb = Write(u"dds", IMG_FMT_ARGB8888, pic, 1);
        tgaArgb = Write(u"tga", IMG_FMT_ARGB8888, pic, 1);
        tgaRgb = Write(u"tga", IMG_FMT_RGB888, pic, 1);
        bmpRgb = Write(u"bmp", IMG_FMT_RGB888, pic, 1);
        bmpXrgb = Write(u"bmp", IMG_FMT_XRGB8888, pic, 1);
    }
};
const Files& TheFiles() {
    static const Files f;
    return f;
}

void Decode(benchmark::State& state, std::vector<uint8_t> Files::*which) {
    const std::vector<uint8_t>& file = TheFiles().*which;
    if (file.empty()) {
        state.SkipWithError("the writer refused the picture");
        return;
    }
    for (auto _ : state) {
        ImgFormat format;
        ImgSize s;
        uint32_t count;
        ImgLevels* levels = ImgFileDecode(file.data(), uint32_t(file.size()), nullptr, &format, &s, &count);
        if (!levels) {
            state.SkipWithError("the reader refused the file");
            return;
        }
        benchmark::DoNotOptimize(levels[0][0]);
        ImgMemFree(levels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["file_bytes"] = double(file.size());
}

void MipChainDxt5(benchmark::State& state) {
    const ImgSize s{kSide, kSide};
    const uint32_t full = ImgCalcLevelCount(s);
    ImgLevels* image = Convert(MakePicture(kSide, kSide), IMG_FMT_DXT5, s, full);
    for (auto _ : state) {
        ImgMipGenerate(image, IMG_FMT_DXT5, s, nullptr, 1, full);
        benchmark::DoNotOptimize(image[full - 1][0]);
    }
    ImgMemFree(image);
}

const std::vector<uint32_t>& Shot() {
    static const std::vector<uint32_t> px = MakeScreenshot();
    return px;
}

void JpegOurs(benchmark::State& state) {
    const ImgSize s{kShotW, kShotH};
    ImgLevels levels[1] = {reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(Shot().data()))};
    Array<uint8_t> out(0x10000);
    uint32_t bytes = 0;
    for (auto _ : state) {
        if (!ImgFileEncode(&out, u"jpg", levels, nullptr, IMG_FMT_XRGB8888, s, 1)) {
            state.SkipWithError("the JPEG writer refused");
            break;
        }
        bytes = out.count;
    }
    ArrayDestroy(&out);
    state.counters["bytes"] = bytes;
}

// R, G, B rows of the screenshot, as cjpeg reads them from a PPM.
std::vector<uint8_t> ShotRgb() {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(kShotW) * kShotH * 3);
    for (uint32_t p : Shot()) {
        rgb.push_back(uint8_t(p >> 16));
        rgb.push_back(uint8_t(p >> 8));
        rgb.push_back(uint8_t(p));
    }
    return rgb;
}

void JpegLib(benchmark::State& state, bool fullColour) {
    const std::vector<uint8_t> rgb = ShotRgb();
    unsigned long bytes = 0;
    for (auto _ : state) {
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &mem, &size);
        c.image_width = kShotW;
        c.image_height = kShotH;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 95, TRUE);
        if (fullColour)
            for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(c.next_scanline) * kShotW * 3);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        bytes = size;
        free(mem);
    }
    state.counters["bytes"] = double(bytes);
}

std::string TempDir() {
    const char* t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

void JpegCjpegProcess(benchmark::State& state, const char* options) {
    const std::string base = TempDir() + "/vy-bench-shot-" + std::to_string(getpid());
    const std::string ppm = base + ".ppm", jpg = base + ".jpg";
    {
        FILE* f = fopen(ppm.c_str(), "wb");
        if (!f) {
            state.SkipWithError("cannot write the PPM");
            return;
        }
        const std::vector<uint8_t> rgb = ShotRgb();
        fprintf(f, "P6\n%u %u\n255\n", kShotW, kShotH);
        fwrite(rgb.data(), 1, rgb.size(), f);
        fclose(f);
    }
    // Fixed program and options; only our own temporary paths are added.
    const std::string cmd = std::string("cjpeg ") + options + " -outfile '" + jpg + "' '" + ppm + "'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("cjpeg failed (is libjpeg-turbo-progs installed?)");
            break;
        }
    }
    if (FILE* f = fopen(jpg.c_str(), "rb")) {
        fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(ftell(f));
        fclose(f);
    }
    remove(ppm.c_str());
    remove(jpg.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(Decode, Atex_dxt5, &Files::atexDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Dds_dxt5, &Files::ddsDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Dds_argb8888, &Files::ddsArgb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Tga_argb8888, &Files::tgaArgb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Tga_rgb888, &Files::tgaRgb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Bmp_rgb888, &Files::bmpRgb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Bmp_xrgb8888, &Files::bmpXrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(MipChainDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegOurs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JpegLib, cjpeg_settings_q95, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JpegLib, cjpeg_settings_q95_444, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JpegCjpegProcess, cjpeg_q95, "-quality 95")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(JpegCjpegProcess, cjpeg_q95_444, "-quality 95 -sample 1x1")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
