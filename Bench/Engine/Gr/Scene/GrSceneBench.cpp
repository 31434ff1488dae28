// The render operation over 5,000 model parts across every sort order: CPU
// time per frame and the share spent sorting the queues, with the queues'
// sort beside std::stable_sort of the same parts by the same comparators;
// and material interning, new and duplicate materials.
#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr uint32_t kModels = 1000, kPartsPerModel = 5;  // 5,000 parts

// Stands in for the driver on each opcode, doing no work and reporting success, so the timings
// hold the engine's own CPU cost and no drawing.
uint32_t Ok(DxDevice*, const DdiCommand*) { return DDI_OK; }

struct Scene {
    HGrDevice device;
    std::vector<Handle> textures, materials, models;
    // The handlers go in before the device is created, so commands sent during creation meet the
    // stub too. The handles gathered here are not closed; they last as long as the process.
    Scene() {
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) DxDdiTestSetHandler(op, Ok);
        device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_DIAGONAL, 1.2f, 2000.0f, 1.0f);
        for (int i = 0; i < 8; ++i) textures.push_back(GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{4, 4}, 0, 0));
        // Every sort order but 16, several programs and texture sets each.
        const uint32_t flagChoices[4] = {0, 0x8, 0x10, 0x40};
        // 15 sort orders x 4 flag values x 2 textures give 120 distinct materials, 8 to a sort
        // order.
        for (uint32_t sort = 1; sort <= 15; ++sort)
            for (uint32_t f = 0; f < 4; ++f)
                for (uint32_t t = 0; t < 2; ++t) {
                    const bool opaque = sort <= 3 || (sort >= 12 && sort <= 14);
                    const int32_t ops[1] = {opaque ? 0 : 3};
                    // Sort 7, f 2, t 1 picks texture 10 % 8 = 2. The two values of t pick
                    // neighbouring textures, so the pair differs even where sort and flags agree.
                    Handle tex = textures[(sort + f + t) % textures.size()];
                    materials.push_back(
                        GrMaterialCreate(1, &tex, ops, nullptr, nullptr, nullptr, flagChoices[f], sort));
                }
        // The fixed seed repeats the same scene from run to run, which keeps results comparable.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> xy(-200.0f, 200.0f), z(300.0f, 1500.0f);
        for (uint32_t m = 0; m < kModels; ++m) {
            Handle g[kPartsPerModel], mats[kPartsPerModel];
            for (uint32_t p = 0; p < kPartsPerModel; ++p) {
                // Separate declarators are evaluated left to right, so the draws come in the order
                // x, y, depth. Passed as arguments of one call, their order would be unspecified.
                const float x = xy(rng), y = xy(rng), d = z(rng);
                const float v[9] = {x - 1, y - 1, d, x + 1, y - 1, d, x, y + 1, d};
                const uint16_t idx[3] = {0, 1, 2};
                g[p] = GrGeosetCreate(3, FvfPosition, v, 3, idx, 0);
                mats[p] = materials[rng() % materials.size()];
            }
            Handle model = GrModelCreate(kPartsPerModel, g, mats, nullptr, nullptr);
            for (Handle h : g) HandleClose(h);
            GrModelSetView(model);
            models.push_back(model);
        }
    }
};

// Built on first use and shared by the benchmarks, which call it ahead of their loops to keep
// construction out of the timing.
Scene& S() {
    static Scene s;
    return s;
}

void BM_Render(benchmark::State& state) {
    Scene& s = S();
    // The reading is thrown away: sort time gathered by earlier renders must not count in the
    // reading after the loop.
    GrRenderTakeSortTime();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GrDeviceRender(s.device, uint32_t(s.models.size()), s.models.data(), 0);
        GrDeviceEndScene(s.device);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Nanoseconds to seconds, the unit of total. With 0.02 s of sorting in 0.1 s over 100 frames,
    // the share is 0.2 and sort_us is 200.
    const double sorting = double(GrRenderTakeSortTime()) * 1e-9;
    state.counters["sort_share"] = total > 0 ? sorting / total : 0;
    state.counters["sort_us"] = benchmark::Counter(sorting * 1e6 / double(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kModels * kPartsPerModel);
}
BENCHMARK(BM_Render)->Unit(benchmark::kMicrosecond);

// The queues of one render call, unsorted (enqueue order).
std::vector<std::vector<GrModelPart*>>& Queues() {
    // Filled once. The pointers belong to the scene's models and stay valid because those are not
    // closed. 17 slots let a sort order from 1 to 16 index directly, leaving slot 0 spare.
    static std::vector<std::vector<GrModelPart*>> q = [] {
        Scene& s = S();
        GrDeviceRender(s.device, uint32_t(s.models.size()), s.models.data(), 0);
        // The render call sorted them: take the parts back in enqueue order.
        std::vector<std::vector<GrModelPart*>> out(17);
        // Walking models and then their parts rebuilds the order from before the sort, which
        // matters for ties in a stable sort.
        for (Handle h : s.models)
            for (GrModelPart* p : GrModelFromHandle(h)->parts) out[p->sortOrder].push_back(p);
        GrDeviceEndScene(s.device);
        return out;
    }();
    return q;
}

template <class Sort>
void SortAll(benchmark::State& state, Sort sort) {
    const auto& src = Queues();
    std::vector<std::vector<GrModelPart*>> work = src;
    // The depth tables of the call are still in place (the render call set them).
    for (auto _ : state) {
        for (uint32_t q = 1; q <= 16; ++q) {
            // Sorting works in place, so without a fresh copy every round after the first would
            // get sorted input. The copy is timed for both sorts alike, which draws their ratio
            // slightly towards 1.
            std::copy(src[q].begin(), src[q].end(), work[q].begin());
            sort(work[q].data(), uint32_t(work[q].size()), GrRenderSortKind(q));
        }
        benchmark::DoNotOptimize(work[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kModels * kPartsPerModel);
}

void BM_SortOurs(benchmark::State& state) {
    Scene& s = S();
    // Runs ahead of the timed loop, and in both sort benchmarks, so either can be run alone
    // through a filter.
    GrDeviceRender(s.device, uint32_t(s.models.size()), s.models.data(), 0);  // depth tables of this scene
    GrDeviceEndScene(s.device);
    SortAll(state, [](GrModelPart** a, uint32_t n, uint32_t kind) { GrRenderSort(a, n, kind); });
}
BENCHMARK(BM_SortOurs)->Unit(benchmark::kMicrosecond);

void BM_SortStdStable(benchmark::State& state) {
    Scene& s = S();
    GrDeviceRender(s.device, uint32_t(s.models.size()), s.models.data(), 0);
    GrDeviceEndScene(s.device);
    SortAll(state, [](GrModelPart** a, uint32_t n, uint32_t kind) {
        auto cmp = kind == 1 ? GrRenderCompareNearGroups : kind == 2 ? GrRenderCompareBackToFront : GrRenderCompareByIds;
        // x goes first when y compares as the later one. Equal parts give 0, hence false both
        // ways, as a strict weak ordering requires, and keep their enqueue order.
        std::stable_sort(a, a + n, [cmp](const GrModelPart* x, const GrModelPart* y) { return cmp(y, x) >= 1; });
    });
}
BENCHMARK(BM_SortStdStable)->Unit(benchmark::kMicrosecond);

// Material interning: a new description each time (texture pair, op and
// flags not met before; closed again so the next round is new too), and the
// same description again.
void BM_MaterialCreateNew(benchmark::State& state) {
    Scene& s = S();
    constexpr uint32_t kBatch = 512;
    std::vector<Handle> made(kBatch);
    for (auto _ : state) {
        // The index is split into digits: 8 x 8 textures x 2 ops x 4 flag values = 512, so no
        // description repeats within a batch. For i = 300: textures 4 and 5, op 3, flags 0x10.
        for (uint32_t i = 0; i < kBatch; ++i) {
            Handle tex[2] = {s.textures[i % 8], s.textures[(i / 8) % 8]};
            const int32_t ops[2] = {0, int32_t(i / 64 % 2 ? 13 : 3)};
            const uint32_t sf[2] = {0, 0};
            made[i] = GrMaterialCreate(2, tex, ops, sf, nullptr, nullptr, (i / 128) << 3, 0);
        }
        // Closing waits until the batch is complete, so its 512 materials exist side by side while
        // they are being created.
        for (Handle h : made) HandleClose(h);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_MaterialCreateNew)->Unit(benchmark::kMicrosecond);

void BM_MaterialCreateDuplicate(benchmark::State& state) {
    Scene& s = S();
    Handle tex[2] = {s.textures[0], s.textures[1]};
    const int32_t ops[2] = {0, 13};
    // Held open across the loop so that the description stays interned. Otherwise closing h would
    // drop the last handle, and the next round would measure a new material.
    Handle keep = GrMaterialCreate(2, tex, ops, nullptr, nullptr, nullptr, 0, 0);
    for (auto _ : state) {
        Handle h = GrMaterialCreate(2, tex, ops, nullptr, nullptr, nullptr, 0, 0);
        benchmark::DoNotOptimize(h);
        HandleClose(h);
    }
    HandleClose(keep);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MaterialCreateDuplicate);

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks are looked up by name, so renaming either function means changing its string
    // here.
    return BenchRatioMain(argc, argv, {{"queue sort, 5,000 parts", "BM_SortOurs", "BM_SortStdStable"}});
}
