// Typing 4,000 characters one by one into a multi-line edit box 400 units
// wide with wrapping (each character inserted, then the box's lines and
// visible window settled as its draw does), against laying out the whole
// text once per character with FrameLayoutText into the same width (the
// bound). Time per character; the ratio is printed at the end (goal: above
// 1, faster than the bound).
#include <benchmark/benchmark.h>

#include <string>

#include "Bench/BenchRatio.h"
#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditMulti.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/FrText.h"

namespace {

constexpr uint32_t kChars = 4000;
constexpr float    kWidth = 400, kHeight = 300;

struct Side {
    FrameId root = 0;
    Side() {
        root = FrameRootCreate();
        FrameComputeScreen(1024, 768);
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
    }
};
Side& TheSide() {
    static Side s;
    return s;
}

// Words of 1 to 9 letters with a newline now and then.
char16_t CharAt(uint32_t i) {
    static std::u16string text;
    if (text.empty()) {
        uint32_t seed = 4000;
        while (text.size() < kChars) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t letters = 1 + (seed >> 12) % 9;
            for (uint32_t k = 0; k < letters; ++k) text.push_back(char16_t(u'a' + (seed >> (k + 3)) % 26));
            text.push_back((seed >> 24) % 23 == 0 ? u'\n' : u' ');
        }
    }
    return text[i];
}

void BM_EditTypingMultiLine(benchmark::State& state) {
    const Side& side = TheSide();
    for (auto _ : state) {
        state.PauseTiming();
        const FrameId box = FrameCreate(side.root, CTL_EDIT_MULTILINE, 1, CtlEditProc, 0, nullptr);
        auto* s = static_cast<CtlEditMultiState*>(CtlEditGetState(box));
        s->contentWidth = kWidth;
        s->contentHeight = kHeight;
        state.ResumeTiming();
        for (uint32_t i = 0; i < kChars; ++i) {
            const uint32_t rec[3] = {CharAt(i), 0, 0};
            FrameDispatch(box, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
            s->Layout();
        }
        benchmark::DoNotOptimize(s->lines.size());
        state.PauseTiming();
        FrameDestroy(box);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}

void BM_LayoutWholeTextPerChar(benchmark::State& state) {
    const Side& side = TheSide();
    const FrameId frame = FrameCreate(side.root, 0, 2, nullptr, 0, nullptr);
    Array<FrameTextLine> lines(64);
    std::u16string text;
    for (auto _ : state) {
        text.clear();
        for (uint32_t i = 0; i < kChars; ++i) {
            text.push_back(CharAt(i));
            ArrayTruncate(&lines, 0);
            FrameTextResults r{FRAME_RESULT_LINES, {}, 0, &lines, {0, 0}};
            FrameLayoutText(frame, text.c_str(), uint32_t(text.size()), {0, 0, kWidth, 1e7f}, 0, -1, 0, 0, &r,
                            nullptr);
        }
        benchmark::DoNotOptimize(lines.count);
    }
    state.SetItemsProcessed(state.iterations() * kChars);
    FrameDestroy(frame);
}

BENCHMARK(BM_EditTypingMultiLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutWholeTextPerChar)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"Typing 4,000 characters, wrapped", "BM_EditTypingMultiLine", "BM_LayoutWholeTextPerChar"}});
}
