// One radar frame with 1,000 map markers, 8 pings and 20 drawn lines of 40
// points each: the markers' and the canvas's update, which place every
// marker, age the pings and the lines and rebuild the line ribbon and the
// marker quads (the radar's draw lists), against cairo filling the same
// 1,008 discs and stroking the same 20 polylines (3.84 units wide) into an
// ARGB image of the radar's size (192 x 192). Frames per second; the ratio
// is printed at the end (goal: within 2 times the peer, a ratio of at least
// 0.5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Bench/BenchFrameSystem.h"
#include "Bench/BenchRatio.h"
#include "Bench/BenchScratchHome.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/MsCli.h"
#include "Ui/Game/Compass/CompassCanvas.h"
#include "Ui/Game/Compass/CompassMarker.h"

#ifdef VY_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr uint32_t kMarkers = 1000, kPings = 8, kLines = 20, kLinePoints = 40;
constexpr float    kSide = 192;
const CompassRect  kRect{0, 0, kSide, kSide};

// The scene in world units around the centre (0, 0): markers spread over
// twice the radar's range, pings and lines inside it.
struct Scene {
    std::vector<CompassVec> markers, pings;
    std::vector<std::vector<int32_t>> lines;  // map-unit pairs
    Scene() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> far(-9000, 9000), near(-4000, 4000), step(-150, 150);
        for (uint32_t i = 0; i < kMarkers; ++i) markers.push_back({far(random), far(random)});
        for (uint32_t i = 0; i < kPings; ++i) pings.push_back({near(random), near(random)});
        for (uint32_t i = 0; i < kLines; ++i) {
            CompassVec at{near(random), near(random)};
            std::vector<int32_t> pairs;
            for (uint32_t k = 0; k < kLinePoints; ++k) {
                at = {at.x + step(random), at.y + step(random)};
                pairs.push_back(int32_t(std::lround(at.x / 96)));
                pairs.push_back(int32_t(std::lround(at.y / 96)));
            }
            lines.push_back(std::move(pairs));
        }
    }
};

// An event context of the run's own with the character client in it, gone
// again with the run.
struct Context {
    PropBlock* block = nullptr;
    Context() {
        static char home[] = "/tmp/vy-bench-radar-XXXXXX";
        static const bool once = (BenchUseScratchHome(home), true);
        (void)once;
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeUseContextClock();
        TimeSet(0x10000, 1);
        CharCliGet();
        MsCliTestSetInstanceType(1);
    }
    ~Context() {
        MsCliTestSetInstanceType(0);
        TimeUseRealClock();
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
};

void RadarFrame(benchmark::State& state) {
    BenchStartFrameSystem();
    Context context;
    const Scene scene;
    auto& records = CharCliGet()->quests->markers;
    records.assign(kMarkers + 1, CharCliMarkerRecord{});
    for (uint32_t i = 1; i <= kMarkers; ++i)
        records[i] = CharCliMarkerRecord{i, scene.markers[i - 1].x, scene.markers[i - 1].y, 0, 0, 0, 0, 3, u""};
    const FrameId frame = FrameCreate(FrameGetRoot(), 0, 13, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        return r->msg == COMPASS_MSG_ARMED_SLOT ? uint32_t(COMPASS_SLOT_NONE) : FrameCallNext(r, w, l);
    }, 0, nullptr);
    CompassMarker* markers = CompassMarkerCreate(kRect);
    CompassCanvas* canvas = CompassCanvasCreate(frame, kRect, nullptr);
    // Lines older than 5 s go and pings after 3 s: the scene is put back
    // whenever the clock passes a second, as the party keeps drawing.
    const auto refill = [&] {
        while (!CompassCanvasPings(canvas).empty()) TimeAdvance(3100), CompassCanvasUpdate(canvas, {0, 0}, {0, 1});
        TimeAdvance(5100);
        CompassCanvasUpdate(canvas, {0, 0}, {0, 1});
        for (const CompassVec& p : scene.pings) CompassCanvasPingPoint(canvas, p, COMPASS_COLOR_PING);
        for (uint32_t i = 0; i < kLines; ++i)
            CompassCanvasRemoteStroke(canvas, 100 + i, 0, kLinePoints, scene.lines[i].data());
        TimeAdvance(1100);  // every point shown
    };
    refill();
    uint32_t frames = 0;
    float heading = 0;
    for (auto _ : state) {
        if (++frames % 50 == 0) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
        TimeAdvance(16);
        heading += 0.01f;
        const CompassVec d{std::sin(heading), std::cos(heading)};
        CompassMarkerUpdate(markers, {0, 0}, d);
        CompassCanvasUpdate(canvas, {0, 0}, d);
    }
    uint32_t indices = 0;
    benchmark::DoNotOptimize(CompassCanvasRibbon(canvas, &indices).size());
    state.counters["ribbon indices"] = indices;
    state.SetItemsProcessed(int64_t(state.iterations()));
    CompassCanvasDestroy(canvas);
    CompassMarkerDestroy(markers);
    FrameDestroy(frame);
}
BENCHMARK(RadarFrame)->Unit(benchmark::kMicrosecond);

#ifdef VY_BENCH_CAIRO
void CairoFrame(benchmark::State& state) {
    const Scene scene;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kSide), int(kSide));
    cairo_t* cr = cairo_create(surface);
    const double scale = COMPASS_DISC_RADIUS / COMPASS_RANGE * kSide, half = 0.0625 * kSide;
    float heading = 0;
    for (auto _ : state) {
        heading += 0.01f;
        const double dx = std::sin(heading), dy = std::cos(heading);
        const auto place = [&](double x, double y, double* px, double* py) {
            *px = (x * dy - y * dx) * scale + kSide / 2;
            *py = (x * dx + y * dy) * scale + kSide / 2;
        };
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
        for (const CompassVec& m : scene.markers) {
            double x, y;
            place(m.x, m.y, &x, &y);
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, half, 0, 2 * M_PI);
        }
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        for (const CompassVec& p : scene.pings) {
            double x, y;
            place(p.x, p.y, &x, &y);
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, 9.6, 0, 2 * M_PI);
        }
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_set_line_width(cr, 3.84);
        for (const auto& line : scene.lines) {
            for (uint32_t k = 0; k < kLinePoints; ++k) {
                double x, y;
                place(line[2 * k] * 96.0, line[2 * k + 1] * 96.0, &x, &y);
                if (k == 0) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
            }
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(CairoFrame)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"one radar frame, 1,000 markers, 8 pings, 20 lines", "RadarFrame", "CairoFrame"}});
}
