// Device commands: a frame of 5,000 draw records (in batches of 50 with
// their program and texture records) written into a device's command buffer
// and flushed through the Direct3D 8 entry, against memcpy of the same
// bytes (the bound for writing them). Prints the ratio of throughputs, for
// batches reserved whole (the render operation's way) and, for comparison,
// for records appended one at a time.
//
// The entry's handlers are the stand-ins, with create-device and the draw
// batch answering 0, so the flush measures the engine's buffers and the
// entry's walk over the records, not a renderer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrDevice.h"

namespace {

constexpr uint32_t kDraws = 5000, kPerBatch = 50;

uint32_t Ok(DxDevice*, const DdiCommand*) { return DDI_OK; }

HGrDevice Device() {
    static HGrDevice d = [] {
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) DxDdiTestSetHandler(op, Ok);
        HGrDevice h = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        GrDeviceSetActivePropSet(h, 2);
        GrDeviceValidate(h);
        return h;
    }();
    return d;
}

uint32_t WriteFrame(uint32_t dev) {
    uint32_t bytes = 0;
    for (uint32_t b = 0; b < kDraws / kPerBatch; ++b) {
        const uint32_t at = GrDeviceCommandOffset(dev, 2);
        auto* batch = static_cast<DdiCmdDrawBatch*>(GrDeviceAppendCommand(dev, 2, sizeof(DdiCmdDrawBatch)));
        batch->hdr.opcode = DDI_DRAW_BATCH;
        batch->ambient = 0;
        auto* prog = static_cast<DdiCmdDrawProgram*>(GrDeviceAppendCommand(dev, 2, sizeof(DdiCmdDrawProgram)));
        prog->hdr.opcode = DDI_DRAW_PROGRAM;
        prog->programId = b + 1;
        prog->programFlags = 0;
        auto* tex = static_cast<DdiCmdDrawTextures*>(GrDeviceAppendCommand(dev, 2, sizeof(DdiCmdDrawTextures)));
        tex->hdr.opcode = DDI_DRAW_TEXTURES;
        tex->textureSetId = b + 1;
        tex->priority = float(b);
        for (uint32_t i = 0; i < kPerBatch; ++i) {
            auto* d = static_cast<DdiCmdDraw*>(GrDeviceAppendCommand(dev, 2, sizeof(DdiCmdDraw)));
            d->hdr.opcode = DDI_DRAW_GEOSET;
            d->modelId = i + 1;
            d->part = 0;
            d->geometryId = i + 1;
            d->vertexDataId = i + 1;
            d->viewId = 1;
            d->materialFlags = 0;
            d->color = 0xFFFFFFFFu;
            d->groupKey = i + 1;
            d->lightMask = 0;
            d->constants = 0;
            d->constantCount = 0;
        }
        const uint32_t length = GrDeviceCommandOffset(dev, 2) - at;
        static_cast<DdiCmdDrawBatch*>(GrDeviceCommandAt(dev, 2, at))->length = length;
        bytes += length;
    }
    return bytes;
}

// The same frame with each batch reserved whole and its records written in
// place, as the render operation writes a batch it has laid out.
uint32_t WriteFrameReserved(uint32_t dev) {
    constexpr uint32_t length = sizeof(DdiCmdDrawBatch) + sizeof(DdiCmdDrawProgram) + sizeof(DdiCmdDrawTextures) +
                                kPerBatch * sizeof(DdiCmdDraw);
    for (uint32_t b = 0; b < kDraws / kPerBatch; ++b) {
        auto* p = static_cast<uint8_t*>(GrDeviceReserveCommands(dev, 2, length));
        auto* batch = reinterpret_cast<DdiCmdDrawBatch*>(p);
        *batch = {{sizeof(DdiCmdDrawBatch), DDI_DRAW_BATCH}, 0, length};
        auto* prog = reinterpret_cast<DdiCmdDrawProgram*>(batch + 1);
        *prog = {{sizeof(DdiCmdDrawProgram), DDI_DRAW_PROGRAM}, b + 1, 0};
        auto* tex = reinterpret_cast<DdiCmdDrawTextures*>(prog + 1);
        *tex = {{sizeof(DdiCmdDrawTextures), DDI_DRAW_TEXTURES}, b + 1, float(b)};
        auto* d = reinterpret_cast<DdiCmdDraw*>(tex + 1);
        for (uint32_t i = 0; i < kPerBatch; ++i)
            d[i] = {{sizeof(DdiCmdDraw), DDI_DRAW_GEOSET}, i + 1, 0, i + 1, i + 1, 1, 0, 0xFFFFFFFFu, i + 1, 0, 0, 0};
    }
    return (kDraws / kPerBatch) * length;
}

uint32_t g_frameBytes = 0;
double   g_ours = 0, g_memcpy = 0, g_perRecord = 0;

void BM_WriteAndFlush(benchmark::State& state) {
    HGrDevice      d = Device();
    const uint32_t dev = GrDeviceGetId(d);
    for (auto _ : state) {
        GrDeviceClear(d, 1, 0);
        g_frameBytes = WriteFrameReserved(dev) + sizeof(DdiCmdClear);
        GrDeviceEndScene(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_frameBytes);
    state.counters["draws/s"] = benchmark::Counter(double(kDraws), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_WriteAndFlushPerRecord(benchmark::State& state) {
    HGrDevice      d = Device();
    const uint32_t dev = GrDeviceGetId(d);
    for (auto _ : state) {
        GrDeviceClear(d, 1, 0);
        benchmark::DoNotOptimize(WriteFrame(dev));
        GrDeviceEndScene(d);
    }
    state.counters["draws/s"] = benchmark::Counter(double(kDraws), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MemcpySameBytes(benchmark::State& state) {
    const uint32_t    n = g_frameBytes ? g_frameBytes : kDraws * 52 + (kDraws / kPerBatch) * 48 + 16;
    std::vector<char> src(n, 1), dst(n);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const double t = r.GetAdjustedRealTime();
            if (r.benchmark_name() == "BM_WriteAndFlush") g_ours = t;
            if (r.benchmark_name() == "BM_WriteAndFlushPerRecord") g_perRecord = t;
            if (r.benchmark_name().find("Memcpy") != std::string::npos) g_memcpy = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_WriteAndFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteAndFlushPerRecord)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_ours > 0 && g_memcpy > 0)
        printf("frame of %u draw records (%u bytes): write and flush at %.3f of memcpy (goal 0.25)\n", kDraws,
               g_frameBytes, g_memcpy / g_ours);
    if (g_perRecord > 0 && g_memcpy > 0)
        printf("the same frame appended record by record: %.3f of memcpy\n", g_memcpy / g_perRecord);
    return 0;
}
