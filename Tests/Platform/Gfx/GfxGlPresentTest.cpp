// Presents without a window: interval one waits for the refreshes of the
// display mode's rate, as a display's vertical blank would, so that a caller
// that leaves its pacing to the display does not draw unbounded; interval
// immediate does not wait.
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

#include <chrono>
#include <functional>
#include <vector>

namespace {

TEST_F(GfxGlTest, HeadlessPresentsOfIntervalOneKeepTheRefreshRate) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000000 / 60);  // a windowed mode refreshes at 60 Hz
    struct Case {
        const char* name;
        uint32_t    interval;
        int         presents;
        bool        paced;
    };
    const Case cases[] = {
        {"interval one", D3DPRESENT_INTERVAL_ONE, 7, true},
        {"immediate", D3DPRESENT_INTERVAL_IMMEDIATE, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DPRESENT_PARAMETERS p = Windowed(16, 16);
        p.PresentationInterval = c.interval;
        GfxDevice* d = Device9(D3DCREATE_HARDWARE_VERTEXPROCESSING, p);
        std::string why;
        ASSERT_TRUE(d && GfxGlAttach(d, GfxExecution::Headless, &why)) << why;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < c.presents; ++i) {
            ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | uint32_t(i), 1, 0), D3D_OK);
            ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        const auto took = Clock::now() - start;
        // The first present starts the count: each later one waits for a
        // refresh of its own.
        if (c.paced) EXPECT_GE(took, (c.presents - 1) * period);
        // Thirty unpaced presents of a 16 x 16 picture take far less than
        // the half second thirty refreshes would.
        else EXPECT_LT(took, (c.presents - 5) * period);
        d->Release();
        m_dev9 = nullptr;
    }
}

// The frame clip: a picture drawn over the last one with a clip changes only
// inside the clip, where it is exactly what a whole redraw gives, and the
// back buffer keeps the rest across the present; through both faces (the
// Direct3D 8 face draws with its own calls).
TEST_F(GfxGlTest, AFrameClipRedrawsOnlyItsRectangleExactlyAsAWholeRedraw) {
    constexpr uint32_t kW = 16, kH = 16;
    using DrawFn = std::function<void(D3DCOLOR background, D3DCOLOR quad, float x0, float y0, float x1, float y1)>;
    auto pictures = [&](GfxDevice* core, const DrawFn& draw) {
        // The picture before, the picture after (whole), and the picture
        // after drawn over the one before through the clip.
        draw(0xFF102040, 0xFFC02010, 2, 2, 10, 10);
        EXPECT_EQ(core->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const std::vector<uint32_t> before = Pixels(core);
        draw(0xFF204010, 0xFF10C020, 4, 5, 15, 13);
        EXPECT_EQ(core->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const std::vector<uint32_t> after = Pixels(core);
        draw(0xFF102040, 0xFFC02010, 2, 2, 10, 10);
        EXPECT_EQ(core->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const GfxRect clip{6, 3, 12, 9};
        core->SetFrameClip(&clip);
        draw(0xFF204010, 0xFF10C020, 4, 5, 15, 13);
        EXPECT_EQ(core->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        core->SetFrameClip(nullptr);
        const std::vector<uint32_t> clipped = Pixels(core);
        ASSERT_EQ(clipped.size(), size_t(kW) * kH);
        ASSERT_NE(before, after);
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                const bool inside = int32_t(x) >= clip.left && int32_t(x) < clip.right && int32_t(y) >= clip.top &&
                                    int32_t(y) < clip.bottom;
                const uint32_t want = (inside ? after : before)[y * kW + x];
                if (clipped[y * kW + x] != want && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " (inside)" : " (outside)") << ": "
                                  << std::hex << clipped[y * kW + x] << " against " << want;
            }
        EXPECT_EQ(wrong, 0u);
    };
    {
        SCOPED_TRACE("Direct3D 9 face");
        GfxDevice* d = GlDevice9(kW, kH);
        ASSERT_NE(d, nullptr);
        pictures(d, [&](D3DCOLOR background, D3DCOLOR quad, float x0, float y0, float x1, float y1) {
            EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1, 0), D3D_OK);
            EXPECT_EQ(d->BeginScene(), D3D_OK);
            Quad(d, x0, y0, x1, y1, quad);
            EXPECT_EQ(d->EndScene(), D3D_OK);
        });
    }
    {
        SCOPED_TRACE("Direct3D 8 face");
        GfxDevice8* d = GlDevice8(kW, kH);
        ASSERT_NE(d, nullptr);
        pictures(d->Core(), [&](D3DCOLOR background, D3DCOLOR quad, float x0, float y0, float x1, float y1) {
            EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1, 0), D3D_OK);
            EXPECT_EQ(d->BeginScene(), D3D_OK);
            const GfxRhwVertex q[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, quad, 0, 0},
                                       {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, quad, 1, 0},
                                       {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, quad, 0, 1},
                                       {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, quad, 1, 1}};
            EXPECT_EQ(d->SetVertexShader(kRhwFvf), D3D_OK);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(GfxRhwVertex)), D3D_OK);
            EXPECT_EQ(d->EndScene(), D3D_OK);
        });
    }
}

}  // namespace
