// Presents without a window: interval one waits for the refreshes of the
// display mode's rate, as a display's vertical blank would, so that a caller
// that leaves its pacing to the display does not draw unbounded; interval
// immediate does not wait.
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

#include <chrono>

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

}  // namespace
