// The render cache after moves: the command list kept or rebuilt from the
// moved frames' entries must always equal the list a rebuild from the whole
// frame order makes, whatever moved, changed layer, showed or hid.
#include <random>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// A command with its frame resolved, so lists built apart compare.
struct Cmd {
    uint32_t kind;
    uint64_t a, b;
    bool operator==(const Cmd&) const = default;
};
struct List {
    std::vector<Cmd> commands;
    std::vector<const HandleRecord*> models;
    bool operator==(const List&) const = default;
};

List Current() {
    List out;
    uint32_t n = 0;
    const FrameCacheCommand* c = FrameCacheGetCommands(&n);
    for (uint32_t i = 0; i < n; ++i)
        out.commands.push_back(c[i].kind == FRAME_CACHE_DRAW ? Cmd{c[i].kind, c[i].a, c[i].b}
                                                             : Cmd{c[i].kind, FrameCacheCommandFrame(c[i].a), 0});
    HandleRecord* const* m = FrameCacheGetModels(&n);
    out.models.assign(m, m + n);
    return out;
}

std::string Describe(const List& l) {
    std::string s;
    for (const Cmd& c : l.commands) s += std::to_string(c.kind) + ":" + std::to_string(c.a) + "," + std::to_string(c.b) + " ";
    return s;
}

class FrCacheIncremental : public CycleTest {
protected:
    HGrMaterial material = nullptr;
    std::vector<FrameId> windows, panels, controls;

    void SetUp() override {
        CycleTest::SetUp();
        material = GrBuildColorMaterial(0xFF00FF00u, 0x3E0, 0);
    }
    void TearDown() override {
        HandleClose(material);
        CycleTest::TearDown();
    }
    // A frame with one quad in each of `layers`.
    FrameId Filled(const std::string& name, FrameId parent, float x, float y, float w, float h, uint32_t style,
                   std::vector<uint32_t> layers) {
        const FrameId f = Box(name, parent, x, y, w, h, style);
        On(f, FRAME_MSG_PAINT, [this, f, layers](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
            auto* r = reinterpret_cast<FrameContentRecord*>(wp);
            for (uint32_t layer : layers) {
                if (!(r->layers & (1u << layer))) continue;
                Handle m = FrameModelQuad({0, 0, 4, 4}, 0, 0, 1, 1, material);
                FrameAddModels(f, 1, &m, layer);
                HandleClose(m);
            }
            return 0;
        });
        return f;
    }
    // Frames as large as their parents on a coarse grid, most of them
    // clipping their children: a move often makes a viewport equal to the
    // one before it in the order, or different again, which changes the
    // commands; some windows are popups.
    void Build() {
        const std::vector<std::vector<uint32_t>> kinds{{0}, {0, 4}, {9}, {}, {2, 6}};
        const uint32_t clip = FRAME_STYLE_CLIP_CHILDREN;
        for (uint32_t w = 0; w < 8; ++w) {
            const uint32_t style = (w % 4 != 3 ? clip : 0u) | (w == 7 ? FRAME_STYLE_POPUP : 0u);
            const FrameId win = Filled("w" + std::to_string(w), 0, float(w % 4) * 100, float(w / 4) * 100, 100, 100,
                                       style, kinds[w % kinds.size()]);
            windows.push_back(win);
            for (uint32_t p = 0; p < 3; ++p) {
                const FrameId panel = Filled("p", win, p == 0 ? 0.0f : 50.0f, 0, 100, 100, p != 2 ? clip : 0u,
                                             kinds[(w + p) % kinds.size()]);
                panels.push_back(panel);
                for (uint32_t c = 0; c < 3; ++c)
                    controls.push_back(Filled("c", panel, c == 0 ? 0.0f : 50.0f, 0, 100, 100, c == 1 ? clip : 0u,
                                              kinds[(w + p + c) % kinds.size()]));
            }
        }
    }
};

TEST_F(FrCacheIncremental, ListsAfterRandomChangesEqualAFullRebuild) {
    Build();
    Tick();
    std::mt19937 rng(31);
    auto pick = [&](const std::vector<FrameId>& v) { return v[rng() % v.size()]; };
    auto grid = [&](int steps, float unit) { return float(int(rng() % uint32_t(steps)) - 1) * unit; };
    std::vector<FrameId> hidden;
    uint32_t pureMoveRounds = 0;
    for (int round = 0; round < 400; ++round) {
        const uint32_t op = rng() % 10;
        if (op < 6) {  // moves only: the incremental path
            ++pureMoveRounds;
            for (uint32_t k = 0, n = 1 + rng() % 3; k < n; ++k) {
                switch (rng() % 3) {
                case 0: FrameSetPos(pick(windows), {grid(4, 100), grid(3, 100)}); break;
                case 1: FrameSetPos(pick(panels), {grid(3, 50), grid(3, 50)}); break;
                default: FrameSetPos(pick(controls), {grid(3, 50), grid(3, 50)}); break;
                }
            }
        } else if (op == 6) {
            FrameSetLayer(pick(rng() % 2 ? windows : panels), int32_t(rng() % 3));
        } else if (op == 7) {
            const FrameId f = pick(rng() % 2 ? panels : controls);
            FrameShow(f, false);
            hidden.push_back(f);
        } else if (op == 8 && !hidden.empty()) {
            FrameShow(hidden.back(), true);
            hidden.pop_back();
        } else {
            FrameSetRect(pick(panels), {grid(3, 50), grid(3, 50)}, {float(50 + rng() % 2 * 50), 100});
        }
        Tick();
        const List kept = Current();
        IFrame::FrCacheDropCommands();
        const List rebuilt = Current();
        ASSERT_EQ(kept, rebuilt) << "round " << round << "\nkept:    " << Describe(kept)
                                 << "\nrebuilt: " << Describe(rebuilt);
    }
    // Most move rounds kept the list; some had to rebuild it (a viewport
    // came to equal its neighbour's or left the screen).
    const FrameCacheStats s = FrameCacheGetStats();
    EXPECT_GT(s.movesKept, pureMoveRounds / 4);
    EXPECT_GT(s.fullBuilds, 400u + 1u + pureMoveRounds / 100);
}

TEST_F(FrCacheIncremental, AMovingWindowDoesNotRebuildTheList) {
    Build();
    Tick();
    const FrameCacheStats before = FrameCacheGetStats();
    std::vector<FrameViewportRecord> notices;
    On(windows[0], FRAME_MSG_VIEWPORT, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        notices.push_back(*reinterpret_cast<FrameViewportRecord*>(w));
        return 0;
    });
    for (int i = 1; i <= 5; ++i) {
        FrameSetPos(windows[0], {float(i * 4), float(i * 2)});
        Tick();
    }
    const FrameCacheStats after = FrameCacheGetStats();
    EXPECT_EQ(after.fullBuilds, before.fullBuilds);
    EXPECT_EQ(after.movesKept, before.movesKept + 5);
    // The kept list still reads the window where it is now.
    ASSERT_EQ(notices.size(), 5u);
    const FrameSize screen = FrameGetScreenSize();
    const FrameRect clip = FrameGetClipRect(windows[0]);
    EXPECT_NEAR(notices.back().viewport[0], clip.left / screen.width, 1e-3);
    EXPECT_NEAR(notices.back().viewport[1], clip.bottom / screen.height, 1e-3);
}

}  // namespace
