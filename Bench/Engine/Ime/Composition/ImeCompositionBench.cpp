// Composition updates through the input-method front end: each update is
// what one composition message of an input method costs the front end (the
// composition string replaced in an edit text of 200 characters, its runs
// set, the snapshot block built, turned into its input event and freed by
// the receiver). One "frame" carries the updates that 1,000 per second give
// at 60 frames per second (17); the budget is 1 ms per frame, and the
// figure printed at the end is the frame's cost against it. The second case
// takes the whole road of the IMM32 client: the stand-in's composition
// message sent to the window procedure, the client reading the string, its
// attributes and clauses, the snapshot queued with the message, and the
// input layer turning it into the event.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Base/rtl/Mem.h"
#include "Base/Os/OsInput.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Platform/Ime/PlatIme.h"

namespace {

constexpr uint32_t kUpdatesPerFrame = 17;

void Update(uint32_t i) {
    static const char16_t kComp[] = u"\xAC00\xAC01\xAC02\xAC03\xAC04\xAC05\xAC06\xAC07";
    const uint32_t        n = 1 + i % 8;
    const ImeRun          runs[] = {{0, n, IME_ATTR_INPUT}};
    ImeCompReplaceComposition(kComp, n, n, 1);
    ImeCompSetRuns(1, runs);
    OsInputMsg    m = {1, IME_POST_COMPOSITION, 0, 0, reinterpret_cast<uintptr_t>(ImeCompSnapshot())};
    OsInputRecord out;
    ImeConvertEvent(&m, &out);
    MemFree(reinterpret_cast<void*>(out.c));
}

void Start() {
    ImeInit();
    const std::u16string text(200, u'a');
    ImeSetDocumentText(text.c_str(), uint32_t(text.size() + 1));
    ImeSetSelection(100, 100, 100);
}

void BM_CompositionFrame(benchmark::State& state) {
    Start();
    uint32_t i = 0;
    for (auto _ : state)
        for (uint32_t k = 0; k < kUpdatesPerFrame; ++k) Update(i++);
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdatesPerFrame);
    ImeShutdown();
}
BENCHMARK(BM_CompositionFrame);

void ImmUpdate(uint32_t i) {
    static const char16_t kComp[] = u"\x304B\x306A\x3058\x304B\x306A\x3058\x304B\x306A";
    static const uint8_t  kAttributes[8] = {0, 0, 1, 1, 1, 2, 2, 2};
    const uint32_t        n = 1 + i % 8;
    const uint32_t        clauses[2] = {0, n};
    PlatImeCompose(7, kComp, n, n, kAttributes, clauses, 2);
    OsInputRecord r = {};
    while (OsInputGetRecord(&r)) {
        if (r.kind == OS_INPUT_IME_G) MemFree(reinterpret_cast<void*>(r.c));
        r = {};
    }
}

void ImmStart() {
    OsInputReset();
    PlatImeReset();
    ImeUseStandIn();
    ImeInstall();
    PlatImeSetLayout(0xE0010411);
    OsImeDeviceWindowCreated(7);
    OsImeDeviceCommand(1, 0, 0);
    const std::u16string text(200, u'a');
    OsImeSetDocumentText(text.c_str(), uint32_t(text.size() + 1));
    OsImeCall1(100, 100, 100);
}

void ImmStop() {
    OsImeDeviceWindowDestroyed();
    ImeSetPlatform(nullptr);
    PlatImeSetSink(nullptr);
    OsInputReset();
}

void BM_ImmCompositionFrame(benchmark::State& state) {
    ImmStart();
    uint32_t i = 0;
    for (auto _ : state)
        for (uint32_t k = 0; k < kUpdatesPerFrame; ++k) ImmUpdate(i++);
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdatesPerFrame);
    ImmStop();
}
BENCHMARK(BM_ImmCompositionFrame);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The budget check, timed directly over many frames.
    Start();
    constexpr uint32_t kFrames = 2000;
    const auto         t0 = std::chrono::steady_clock::now();
    for (uint32_t f = 0, i = 0; f < kFrames; ++f)
        for (uint32_t k = 0; k < kUpdatesPerFrame; ++k) Update(i++);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
    ImeShutdown();
    std::printf("composition updates: %u per frame cost %.4f ms per frame against a budget of 1 ms (%s)\n",
                kUpdatesPerFrame, ms, ms < 1.0 ? "within" : "over");
    ImmStart();
    const auto t1 = std::chrono::steady_clock::now();
    for (uint32_t f = 0, i = 0; f < kFrames; ++f)
        for (uint32_t k = 0; k < kUpdatesPerFrame; ++k) ImmUpdate(i++);
    const double imm = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count() / kFrames;
    ImmStop();
    std::printf("through the IMM32 client: %u per frame cost %.4f ms per frame against a budget of 1 ms (%s)\n",
                kUpdatesPerFrame, imm, imm < 1.0 ? "within" : "over");
    benchmark::Shutdown();
    return 0;
}
