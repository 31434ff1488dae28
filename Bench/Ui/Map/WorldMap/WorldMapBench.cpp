// Shading one continent's explored mask, the largest world row (32 x 16
// detail tiles, 512 x 256 cells, a random half explored in blobs): every
// detail tile's 1,024 vertices with their coverage (GmMapTileBuildVertices)
// and the whole overview's DXT3 coverage blocks (GmMapOverviewBlockImage and
// GmMapEncodeCoverageBlocks tile by tile, as the view shades it when built);
// against a numpy vectorised shading of the same mask by the same rule
// (shade_numpy.py, a process of its own started once, which times each of
// its runs and reports the seconds: manual time). Goal: within 2 times the
// bound, a ratio of at least 0.5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Client/Const/ConstWorld.h"
#include "Ui/Map/GmMapShade.h"

namespace {
const WorldDef& Row() { return *ConstWorldGet(0); }

struct Mask {
    uint32_t              w = Row().detailColumns * 16, h = Row().detailRows * 16;
    std::vector<uint32_t> words;
    Mask() : words(size_t(w / 32) * h, 0) {
        std::mt19937 rng(113);
        for (int blob = 0; blob < 400; ++blob) {
            const int cx = int(rng() % w), cy = int(rng() % h), r = 4 + int(rng() % 24);
            for (int y = std::max(0, cy - r); y < std::min(int(h), cy + r); ++y)
                for (int x = std::max(0, cx - r); x < std::min(int(w), cx + r); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
                        words[size_t(y) * (w / 32) + size_t(x >> 5)] |= 1u << (x & 31);
        }
    }
    GmMapMask View() const { return {words.data(), words.size(), w, h}; }
};
const Mask& TheMask() {
    static const Mask m;
    return m;
}

void BM_ShadeOurs(benchmark::State& state) {
    const GmMapMask               mask = TheMask().View();
    const WorldDef&               w = Row();
    const uint32_t                s = w.detailColumns * 64 / w.overviewColumns, tw = s * w.overviewColumns,
                   th = s * w.overviewRows;
    std::vector<GmMapShadeVertex> v(GM_MAP_TILE_VERTICES);
    std::vector<uint16_t>         idx(GM_MAP_TILE_INDICES);
    std::vector<uint8_t>          blocks(size_t(s / 4) * (s / 4) * GM_MAP_DXT3_BLOCK_BYTES);
    for (auto _ : state) {
        for (uint32_t ty = 0; ty < w.detailRows; ++ty)
            for (uint32_t tx = 0; tx < w.detailColumns; ++tx) {
                GmMapTileBuildVertices(512.f * float(tx), 512.f * float(ty), mask, 16 * tx, 16 * ty, v.data(),
                                       idx.data());
                benchmark::DoNotOptimize(v.data());
            }
        for (uint32_t i = 0; i < w.overviewRows; ++i)
            for (uint32_t j = 0; j < w.overviewColumns; ++j) {
                GmMapBlockImage b;
                if (!GmMapOverviewBlockImage(i, j, s, tw, th, {0, 0, tw, th}, &b)) continue;
                GmMapEncodeCoverageBlocks(mask, b.left, b.top, b.width, b.height, blocks.data());
                benchmark::DoNotOptimize(blocks.data());
            }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * mask.width * mask.height);
}
BENCHMARK(BM_ShadeOurs)->Unit(benchmark::kMillisecond);

void BM_ShadeNumpy(benchmark::State& state) {
    const Mask& m = TheMask();
    char        path[] = "/tmp/vy-worldmap-maskXXXXXX";
    const int   fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    FILE* f = fdopen(fd, "wb");
    fwrite(&m.w, 4, 1, f);
    fwrite(&m.h, 4, 1, f);
    fwrite(m.words.data(), 4, m.words.size(), f);
    fclose(f);
    // Two pipes: "go" lines in, seconds out.
    int toPeer[2], fromPeer[2];
    if (pipe(toPeer) || pipe(fromPeer)) {
        state.SkipWithError("no pipes");
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toPeer[0], 0);
        dup2(fromPeer[1], 1);
        close(toPeer[1]);
        close(fromPeer[0]);
        const std::string script = VY_SOURCE_DIR "/Bench/Ui/Map/WorldMap/shade_numpy.py";
        execl("/usr/bin/python3", "python3", script.c_str(), path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toPeer[0]);
    close(fromPeer[1]);
    FILE* in = fdopen(fromPeer[0], "r");
    FILE* out = fdopen(toPeer[1], "w");
    char  line[64];
    if (!fgets(line, sizeof line, in) || std::string(line) != "ready\n") {
        state.SkipWithError("the numpy peer did not start (python3-numpy)");
    } else {
        for (auto _ : state) {
            fputs("go\n", out);
            fflush(out);
            if (!fgets(line, sizeof line, in)) {
                state.SkipWithError("the numpy peer stopped");
                break;
            }
            state.SetIterationTime(strtod(line, nullptr));
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * m.w * m.h);
    }
    fclose(out);
    fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(path);
}
BENCHMARK(BM_ShadeNumpy)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"Shading a continent's explored mask", "BM_ShadeOurs", "BM_ShadeNumpy/manual_time"}});
}
