// Markup text layout beside Pango in the same run: a 20 KB chat log with
// coloured time stamps, player links and line breaks, measured by the markup
// text control (its size query lays out every run through the frame
// system's text layout, built-in DejaVu Sans at 21 pixels, 600 units wide),
// against Pango laying out the same text without its tags (DejaVu Sans at 21
// pixels, 600 pixels wide, through the FreeType font map). Layouts per
// second; the ratio is printed at the end (goal: within 2 times Pango's
// time, a ratio of at least 0.5).
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"

namespace {

constexpr float kWidth = 600;

struct ChatLog {
    std::u16string markup;
    std::string    plain;  // UTF-8, tags removed, breaks as line feeds
};

ChatLog MakeLog() {
    static const char* const kWords[] = {"anyone", "up", "for", "the", "northern", "gate", "run", "tonight", "need",
                                         "a", "healer", "and", "two", "more", "bring", "amber", "stones", "meet",
                                         "at", "the", "market", "lantern", "old", "harbour", "ok"};
    ChatLog log;
    uint32_t seed = 7;
    for (int line = 0; log.markup.size() < 20 * 1024; ++line) {
        char stamp[16];
        snprintf(stamp, sizeof stamp, "[%02d:%02d] ", 12 + line / 60 % 12, line % 60);
        const std::string name = "Player" + std::to_string(line % 37);
        std::string words;
        const int n = 4 + line % 11;
        for (int w = 0; w < n; ++w) {
            seed = seed * 1103515245u + 12345u;
            words += std::string(w ? " " : "") + kWords[(seed >> 16) % 25];
        }
        const std::string m = std::string("<c=@Label>") + stamp + "</c><a=" + std::to_string(line % 37) + ">" + name +
                              "</a>: " + words + "<br>";
        log.markup.append(m.begin(), m.end());
        log.plain += stamp + name + ": " + words + "\n";
    }
    return log;
}

const ChatLog& Log() {
    static const ChatLog log = MakeLog();
    return log;
}

// The test-style text service: holds each request until the bench completes it.
struct PendingDecode {
    FrameTextDoneProc done = nullptr;
    uintptr_t         user = 0;
    std::u16string    text;
};
PendingDecode g_pending;
void* Decode(const uint16_t* encoded, FrameTextDoneProc done, uintptr_t user) {
    g_pending = {done, user, {}};
    for (; *encoded; ++encoded) g_pending.text.push_back(char16_t(*encoded));
    return &g_pending;
}
void Cancel(FrameTextDoneProc, uintptr_t) { g_pending.done = nullptr; }

FrameId MarkupControl() {
    static FrameId control = [] {
        FrameRootCreate();
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
        static const FrameTextServices services{Decode, Cancel};
        FrameSetTextServices(&services);
        const FrameId parent = FrameCreate(0, 0, 1, nullptr, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {1000, 1e6f});
        std::vector<uint16_t> encoded(Log().markup.begin(), Log().markup.end());
        encoded.push_back(0);
        const uint16_t* record[1] = {encoded.data()};
        const FrameId c = FrameCreate(parent, 0, 2, CtlTextMlProc, reinterpret_cast<uintptr_t>(record), nullptr);
        FrameSetRect(c, {0, 0}, {kWidth, 1000});
        if (g_pending.done) g_pending.done(g_pending.user, g_pending.text.c_str());
        return c;
    }();
    return control;
}

void BM_MarkupLayout(benchmark::State& state) {
    const FrameId c = MarkupControl();
    FrameSize size{};
    for (auto _ : state) {
        size = FrameMeasure(c, {kWidth, 1e6f});
        benchmark::DoNotOptimize(size);
    }
    const double height = size.height;
    state.SetItemsProcessed(state.iterations());
    state.counters["height"] = height;
}
BENCHMARK(BM_MarkupLayout);

void BM_PangoLayout(benchmark::State& state) {
    PangoFontMap* map = pango_ft2_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(font, 21 * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, int(kWidth) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int height = 0;
    for (auto _ : state) {
        // Setting the text drops the previous layout; the extents make Pango lay it out again.
        pango_layout_set_text(layout, Log().plain.c_str(), int(Log().plain.size()));
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        benchmark::DoNotOptimize(logical);
        height = logical.height;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["height"] = height;
    state.counters["lines"] = pango_layout_get_line_count(layout);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(BM_PangoLayout);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"Markup layout, 20 KB chat log vs Pango", "BM_MarkupLayout", "BM_PangoLayout"}});
}
