// The game window: its procedure, the rectangle the properties give, mode
// switches from the keyboard, the texture cursor and the window commands.
#include <gtest/gtest.h>

#include "Base/Os/OsInput.h"
#include "Engine/Dx/DxWindow.h"
#include "Tests/Engine/Dx/DxTestEngine.h"

using namespace dxtest;

namespace {

class DxWindow8 : public DxDeviceFixture {};

// The input-method hooks the device window calls, recorded.
struct ImeHooks {
    // The first number is the hook's position in the table below, the rest are the arguments it
    // was given.
    std::vector<std::vector<uint32_t>> calls;  // {what, arguments...}
};
// Global because the hooks capture nothing and have no other way to reach the record.
ImeHooks g_imeHooks;
const OsImeDevice kRecordingIme = {
    [] { g_imeHooks.calls.push_back({0}); },
    [](uint32_t window) { g_imeHooks.calls.push_back({1, window}); },
    [] { g_imeHooks.calls.push_back({2}); },
    [](uint32_t flag) { g_imeHooks.calls.push_back({3, flag}); },
    [](uint32_t request, uint32_t first, uint32_t second) { g_imeHooks.calls.push_back({4, request, first, second}); },
};

// The configuration of a shown window says the game draws the input-method
// windows itself ({3, 1}).
TEST_F(DxWindow8, TheWindowStartsTheInputMethodAndPassesItsCommands) {
    // The record outlives a test, so calls left by an earlier run are dropped first.
    g_imeHooks = {};
    // Installed before Ready, since the window's creation already calls the first hooks.
    OsInputSetImeDevice(&kRecordingIme);
    DxDevice* d = Ready();
    ASSERT_NE(d->window, nullptr);
    // Read while the window exists; the expected calls need it after the window is destroyed.
    const uint32_t id = DxWindowId(d);
    ASSERT_EQ(Cmds().Words(DDI_IME, {3, 4, 5}).Exec(kId), DDI_OK);
    ASSERT_EQ(Cmds().Words(DDI_IME, {6, 0, 0}).Exec(kId), DDI_OK);
    ASSERT_EQ(Cmds().Words(DDI_DESTROY_WINDOW, {}).Exec(kId), DDI_OK);
    ASSERT_EQ(Cmds().Words(DDI_IME, {1, 0, 0}).Exec(kId), DDI_OK);  // no window: not passed on
    OsInputSetImeDevice(nullptr);
    // Hooks 0, 1 and 3 come from the window's start, the two requests arrive as {4, ...} in order,
    // and {2} comes from its destruction. The request sent afterwards would have shown as {4, 1,
    // 0, 0}.
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1, id}, {3, 1}, {4, 3, 4, 5}, {4, 6, 0, 0}, {2}}), g_imeHooks.calls);
}

TEST_F(DxWindow8, CloseKeepsTheWindowAndTheLastDestroyPostsQuit) {
    DxDevice* d = Ready();
    ASSERT_NE(d->window, nullptr);
    EXPECT_EQ(DxWindowDevice(DxWindowId(d)), d);
    // The result 0 says the message was handled, so the default handling, which would destroy the
    // window, does not follow.
    EXPECT_EQ(DxWindowProc(d, WM_CLOSE, 0, 0), 0u);
    EXPECT_NE(d->window, nullptr);
    // A result of 1 tells Windows that the background needs no erasing.
    EXPECT_EQ(DxWindowProc(d, DX_WM_ERASEBKGND, 0, 0), 1u);
    // The count covers more than this test's window, so it is compared with its own earlier value,
    // and the quit message is expected only if this window was the last visible one.
    const uint32_t visible = DxDeviceVisibleWindows();
    EXPECT_GE(visible, 1u);
    ASSERT_EQ(Cmds().Words(DDI_DESTROY_WINDOW, {}).Exec(kId), DDI_OK);
    EXPECT_EQ(d->window, nullptr);
    EXPECT_EQ(d->windowMode, 1u);
    EXPECT_EQ(DxDeviceVisibleWindows(), visible - 1);
    if (visible == 1) {
        OsInputMsg m{};
        ASSERT_EQ(OsInputPeekThreadMessage(&m), 1u);
        EXPECT_EQ(m.message, WM_QUIT);
    }
    // Without a window the input-method requests do nothing.
    ASSERT_EQ(Cmds().Words(DDI_IME, {1, 0, 0}).Exec(kId), DDI_OK);
}

TEST_F(DxWindow8, RectangleFollowsThePropertiesWithinTheWorkArea) {
    // The rectangle is left, top, right, bottom: 10 + 300 = 310 and 20 + 200 = 220. In the second
    // case the size is cut, not the far edge, so the right side is 10 + 1024 = 1034.
    struct Case {
        uint32_t x, y, w, h;
        int32_t  rect[4];
    } cases[] = {
        {10, 20, 300, 200, {10, 20, 310, 220}},
        {10, 20, 5000, 5000, {10, 20, 1034, 788}},  // cut to the work area (1024 x 768)
        {uint32_t(-200), 0, 100, 100, {-200, 0, -100, 100}},  // a monitor to the left keeps its x
    };
    DxDevice* d = Ready();
    for (const Case& c : cases) {
        engine.Set(2, 6, c.x);
        engine.Set(2, 7, c.y);
        engine.Set(2, 10, c.w);
        engine.Set(2, 11, c.h);
        DxWindowComputeRect(d);
        EXPECT_EQ(std::vector<int32_t>(d->windowRect, d->windowRect + 4), std::vector<int32_t>(c.rect, c.rect + 4))
            << c.x << " " << c.w;
    }
    // Full screen takes the adapter's mode.
    d->windowMode = 0;
    // With no size in the active set, the adapter's mode is all that is left to take it from.
    engine.has[2][10] = engine.has[2][11] = false;
    DxWindowComputeRect(d);
    // Width and height are packed into one number so that one comparison shows both. The last case
    // left x at -200, so a right edge of 1024 also shows that the stored position is not added.
    EXPECT_EQ(d->windowRect[2] * 10000 + d->windowRect[3], 1024 * 10000 + 768);
}

TEST_F(DxWindow8, AltEnterSwitchesModesAndIsSwallowedWhileHidden) {
    DxDevice* d = Ready();
    // Set 0 holds the full-screen properties and set 2 the windowed ones; the switch selects the
    // set that matches the new mode.
    engine.Set(0, 10, 640);
    engine.Set(0, 11, 480);
    engine.Set(0, 6, 0);
    engine.Set(0, 7, 0);
    // 13 is the code of the Enter key, which comes with the key-menu command when Alt is held.
    EXPECT_EQ(DxWindowProc(d, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13), 0u);
    EXPECT_EQ(d->windowMode, 0u);
    EXPECT_EQ(engine.active, 0u);
    EXPECT_EQ(DxWindowProc(d, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13), 0u);
    EXPECT_EQ(d->windowMode, 2u);
    // Hidden: nothing changes.
    engine.active = 1;
    // Changing the active set alone does not touch the window; the mode follows when the
    // properties are applied.
    ASSERT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x80)).Exec(kId), DDI_OK);
    ASSERT_EQ(d->windowMode, 1u);
    EXPECT_EQ(DxWindowProc(d, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13), 0u);
    EXPECT_EQ(d->windowMode, 1u);
}

TEST_F(DxWindow8, FullScreenRefusedAtItsRefreshRateRetriesWithTheDefault) {
    DxDevice* d = Ready();
    // Property 8 is the refresh rate, here one that the failing resets below refuse.
    engine.Set(0, 8, 85);
    engine.Set(0, 6, 0);
    engine.Set(0, 7, 0);
    // The first full-screen reset fails with both depth formats, the retry succeeds.
    GfxFaultFail(GfxMethod::Reset, D3DERR_NOTAVAILABLE, 1, 2);
    DxWindowProc(d, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
    EXPECT_EQ(d->windowMode, 0u);
    // The successful retry leaves its default rate, 0, in the property set.
    EXPECT_EQ(engine.props[0][8], 0u);
    EXPECT_EQ(d->lost, 0u);
    // The retry asked for the full-screen size, not the old back buffer's.
    EXPECT_EQ(d->backBufferDesc.Width * 10000 + d->backBufferDesc.Height, 1024u * 10000 + 768);
    // Refused every time: back to windowed, the old rate put back.
    DxWindowProc(d, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
    // The second part has to start from windowed mode, or the next key press would leave full
    // screen instead of entering it.
    ASSERT_EQ(d->windowMode, 2u);
    engine.Set(0, 8, 85);
    // Four failures cover both attempts, the one at 85 and the one at the default rate, with two
    // depth formats each.
    GfxFaultFail(GfxMethod::Reset, D3DERR_NOTAVAILABLE, 1, 4);
    DxWindowProc(d, DX_WM_SYSCOMMAND, DX_SC_KEYMENU, 13);
    EXPECT_EQ(d->windowMode, 2u);
    EXPECT_EQ(engine.props[0][8], 85u);
}

// A set mask bit means a transparent pixel. The limit lies between alpha 0x7F, which gives bytes
// of 0xFF, and 0x80, which gives 0x00.
TEST_F(DxWindow8, CursorMaskMarksAlphaBelowHalfTransparent) {
    DxDevice* d = Ready();
    struct Case {
        uint32_t argb;
        uint8_t  maskByte;
    } cases[] = {{0x7F00FF00, 0xFF}, {0x8000FF00, 0x00}, {0xFF000000, 0x00}, {0x00FFFFFF, 0xFF}};
    for (const Case& c : cases) {
        engine.textures[9] = Texture{32, 32, 1, 0, 0, {{IMG_FMT_ARGB8888, 32}}, c.argb};
        DdiCmdCursor cur = {{sizeof cur, DDI_CURSOR}, 9, 3, 4};
        ASSERT_EQ(Cmds().Add(cur).Exec(kId), DDI_OK);
        const uint8_t* mask = DxCursorMask(d);
        ASSERT_NE(mask, nullptr);
        // 32 x 32 pixels at one bit each make 128 bytes, and a texture of one colour makes them
        // all equal.
        for (int i = 0; i < 128; ++i) ASSERT_EQ(mask[i], c.maskByte) << std::hex << c.argb;
        EXPECT_EQ(d->cursorHotspotX * 10 + d->cursorHotspotY, 34u);
    }
    // The texture id 0xFFFFFFFF stands for no cursor and drops the mask.
    DdiCmdCursor none = {{sizeof none, DDI_CURSOR}, 0xFFFFFFFFu, 0, 0};
    ASSERT_EQ(Cmds().Add(none).Exec(kId), DDI_OK);
    EXPECT_EQ(DxCursorMask(d), nullptr);
    // No hardware device: refused, the old cursor stays.
    DdiCmdCursor again = {{sizeof again, DDI_CURSOR}, 9, 0, 0};
    d->adapter.capFlags &= ~DX_CAP_HAL;
    EXPECT_EQ(Cmds().Add(again).Exec(kId), DDI_NOT_AVAILABLE);
    // Still the -1 left by the record without a texture, not the refused 9.
    EXPECT_EQ(d->cursorTexture, -1);
}

TEST_F(DxWindow8, MovesAndSizesAreReportedUnlessMinimisedOrMaximised) {
    DxDevice* d = Ready();
    // The low word is x and the high word y, both signed 16-bit values. -30 travels as 0xFFE2 and
    // has to be sign-extended, or the property would read 65506.
    DxWindowProc(d, WM_MOVE, 0, (uint32_t(uint16_t(-30)) << 16) | 40);
    EXPECT_EQ(engine.props[2][6], 40u);
    EXPECT_EQ(engine.props[2][7], uint32_t(-30));
    DxWindowProc(d, WM_SIZE, 0, 200u << 16 | 300);
    EXPECT_EQ(engine.props[2][10] * 10000 + engine.props[2][11], 300u * 10000 + 200);
    // The 9 x 9 of a maximised window must not replace the stored size, which is the one to return
    // to.
    DxWindowProc(d, WM_SIZE, DX_SIZE_MAXIMIZED, 9u << 16 | 9);
    EXPECT_EQ(engine.props[2][10], 300u);
    void* window = nullptr;
    Cmds  run;
    DdiCmdGetWindow g = {{sizeof g, DDI_GET_WINDOW}, run.Addr(&window)};
    ASSERT_EQ(run.Add(g).Exec(kId), DDI_OK);
    EXPECT_EQ(window, static_cast<void*>(d->window));
}

}  // namespace
