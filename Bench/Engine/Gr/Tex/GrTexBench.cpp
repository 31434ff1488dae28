// Texture benchmarks.
//
// Packing: 10,000 random rectangles (4 to 64 texels a side) placed one by
// one on a 2048 x 2048 sheet by the texture sheets' packer and by
// stb_rect_pack (skyline, its default heuristic) on the same sequence;
// occupancy (packed area over sheet area) and refusals as counters, the
// speed ratio printed at the end.
//
// Loading: 500 "DXT5" textures (64 x 64, full chain, 5.6 KB files) named by
// content-file id, requested before their files are in the archive; then
// the files arrive and the end-of-frame pump runs until every texture is
// resident (frames paced at 60 per second, as the client runs them): frames
// taken, and the longest frame's time over an idle frame.
#include <benchmark/benchmark.h>
#include <stb_rect_pack.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Bench/BenchRatio.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrSheet.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgDxt.h"

namespace {

constexpr uint32_t kSheet = 2048;
constexpr int      kRects = 10000;

std::vector<std::pair<uint32_t, uint32_t>> Requests() {
    std::mt19937                               rng(12345);
    std::vector<std::pair<uint32_t, uint32_t>> r(kRects);
    for (auto& [w, h] : r) {
        w = 4 + rng() % 61;
        h = 4 + rng() % 61;
    }
    return r;
}

void BM_PackOurs(benchmark::State& state) {
    const auto req = Requests();
    uint64_t   area = 0, refused = 0;
    for (auto _ : state) {
        CIGrRectangleSheet sheet(kSheet, kSheet);
        area = refused = 0;
        for (const auto& [w, h] : req) {
            if (sheet.Alloc(w, h)) {
                area += w * h;
            } else {
                ++refused;
            }
        }
        benchmark::DoNotOptimize(area);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRects);
    state.counters["occupancy"] = double(area) / (double(kSheet) * kSheet);
    state.counters["refused"] = double(refused);
}

void BM_PackStb(benchmark::State& state) {
    const auto              req = Requests();
    std::vector<stbrp_node> nodes(kSheet);
    uint64_t                area = 0, refused = 0;
    for (auto _ : state) {
        stbrp_context ctx;
        stbrp_init_target(&ctx, int(kSheet), int(kSheet), nodes.data(), int(nodes.size()));
        area = refused = 0;
        for (const auto& [w, h] : req) {
            stbrp_rect r{};
            r.w = int(w);
            r.h = int(h);
            stbrp_pack_rects(&ctx, &r, 1);
            if (r.was_packed) {
                area += w * h;
            } else {
                ++refused;
            }
        }
        benchmark::DoNotOptimize(area);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRects);
    state.counters["occupancy"] = double(area) / (double(kSheet) * kSheet);
    state.counters["refused"] = double(refused);
}

// ------------------------------------------------------------------ loading

std::vector<uint8_t> Dxt5File() {
    const ImgSize size{64, 64};
    ImgLevels*    img = ImgMemAlloc(IMG_FMT_DXT5, size, 0, nullptr);
    for (uint32_t l = 0; l < ImgCalcLevelCount(size); ++l) {
        const uint32_t blocks = ImgCalcLevelBytes(IMG_FMT_DXT5, size, l) / 16;
        for (uint32_t b = 0; b < blocks; ++b) {
            ImgDxtSolidAlphaBlock(img[l] + b * 16, (b * 37) & 0xFF);
            ImgDxtSolidColorBlock(img[l] + b * 16 + 8, 0x102030u * (b % 7), 1);
        }
    }
    Array<uint8_t> out(256);
    GrImageEncode(&out, u"dds", img, nullptr, IMG_FMT_DXT5, size, 0);
    ImgMemFree(img);
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_LoadArchive500(benchmark::State& state) {
    char        dirName[] = "/tmp/vy-bench-grtex-XXXXXX";
    const char* dir = mkdtemp(dirName);
    if (!dir) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string    path = std::string(dir) + "/data.dat";
    const std::u16string wpath(path.begin(), path.end());
    HArchive             archive = FileOpenArchive(wpath.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
    FileSetDefaultArchive(archive);
    const std::vector<uint8_t> file = Dxt5File();
    uint32_t                   nextId = 1;
    double                     frames = 0, worst = 0, idle = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<HGrTexture> textures;
        std::vector<uint32_t>   ids;
        for (int i = 0; i < 500; ++i) {
            char16_t name[4];
            FileNameFromId(nextId, name);
            ids.push_back(nextId++);
            textures.push_back(GrTextureCreateFromFile(name, 0));
        }
        // The files arrive.
        for (uint32_t id : ids) {
            char16_t name[4];
            FileNameFromId(id, name);
            HFile w = FileOpen(name, FILE_FLAG_WRITE, nullptr);
            FileWrite(w, file.data(), uint32_t(file.size()));
            HandleClose(w);
        }
        state.ResumeTiming();
        auto resident = [&] {
            for (HGrTexture t : textures)
                if (!static_cast<CIGrTexture2dData*>(GrTextureFromHandle(t))->storage) return false;
            return true;
        };
        uint32_t n = 0;
        double   longest = 0;
        // Frames at 60 per second: the archive's reads go on between them.
        auto next = std::chrono::steady_clock::now();
        while (!resident() && n < 100000) {
            const auto start = std::chrono::steady_clock::now();
            GrTextureResetWork();
            GrTextureUpdate();
            const double took = Seconds(std::chrono::steady_clock::now() - start);
            longest = took > longest ? took : longest;
            ++n;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        // An idle frame for comparison (nothing pending).
        const auto start = std::chrono::steady_clock::now();
        GrTextureResetWork();
        GrTextureUpdate();
        idle = Seconds(std::chrono::steady_clock::now() - start);
        frames = n;
        worst = longest;
        bytes = double(file.size()) * 500;
        state.PauseTiming();
        for (HGrTexture t : textures) HandleClose(t);
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = worst * 1e3;
    state.counters["extra_ms"] = (worst - idle) * 1e3;
    state.counters["MB"] = bytes / 1e6;
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    unlink(path.c_str());
    rmdir(dir);
}

}  // namespace

BENCHMARK(BM_PackOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackStb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArchive500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"Pack 10,000 rectangles", "BM_PackOurs", "BM_PackStb"}});
}
