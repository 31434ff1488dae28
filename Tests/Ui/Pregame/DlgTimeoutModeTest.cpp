// A display mode confirmed by the countdown dialog, on the frame timers'
// clock (no real wait): the owner applies a new full-screen mode to the
// device, opens the countdown from 15 seconds, and restores the mode it
// remembered when the countdown answers 9 (run out or "revert"), keeping the
// new one on 11. The owner stands in for the graphics options page, which
// comes later: it does what that page does with the countdown's answers and
// nothing else. Both modes are chosen from the adapter's mode list as the
// UI's start-up chooses the saved one. The device is the recording test back end; each time the
// engine hands it a property change, the mode it would reset to is noted.
#include <string>
#include <vector>

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Gr/GrDevice.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/UiApi.h"

using namespace frtest;
using namespace pregametest;

namespace {

constexpr uint32_t kFullScreen = 0, kDepth = 0, kRefresh = 8, kWidth = 10, kHeight = 11;
constexpr uint32_t kCountdownChild = 8;

struct Mode {
    uint32_t width, height, refresh;
    bool operator==(const Mode&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Mode& m) {
    return o << m.width << " x " << m.height << " at " << m.refresh;
}

// The modes the back end was told to take, in order.
std::vector<Mode> g_applied;
uint32_t OnApply(DxDevice* device, const DdiCommand*) {
    Mode m{};
    DdiDeviceGetProp(device->deviceId, kWidth, &m.width);
    DdiDeviceGetProp(device->deviceId, kHeight, &m.height);
    DdiDeviceGetProp(device->deviceId, kRefresh, &m.refresh);
    g_applied.push_back(m);
    return DDI_OK;
}

class DlgTimeoutModeTest : public DialogTest {
protected:
    FrameId owner = 0, countdown = 0;
    Mode remembered{}, saved{}, chosen{};
    uint32_t elapsedMs = 0;
    std::vector<uint16_t> question;

    void SetUp() override {
        DialogTest::SetUp();
        g_applied.clear();
        DxDdiTestSetHandler(DDI_APPLY_PROPS, OnApply);
        UiDisplayModes modes;
        for (const Mode& m : {Mode{1024, 768, 60}, Mode{1024, 768, 75}, Mode{1280, 1024, 75}})
            modes.Add(m.width, m.height, 24, m.refresh);
        const UiScreenMode a = UiChooseScreenMode(modes, 1024, 768, 60, false);
        const UiScreenMode b = UiChooseScreenMode(modes, 1280, 1024, 75, false);
        saved = {a.width, a.height, a.refresh};
        chosen = {b.width, b.height, b.refresh};
        ASSERT_EQ(saved, (Mode{1024, 768, 60}));
        ASSERT_EQ(chosen, (Mode{1280, 1024, 75}));
        GrDeviceSetProp(gr, kFullScreen, kDepth, 24);
        Take(saved);
        GrDeviceSetActivePropSet(gr, kFullScreen);
        ASSERT_EQ(GrDeviceValidate(gr), 1u);
        remembered = saved;
        owner = Box("options", root, 0, 0, 1000, 700);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == kCountdownChild && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            if (n->childId == kCountdownChild && n->code == DLG_TIMEOUT_RESULT_EXPIRED) {
                Take(remembered);
                EXPECT_EQ(GrDeviceValidate(gr), 1u);
            } else if (n->childId == kCountdownChild && n->code == DLG_TIMEOUT_RESULT_KEEP) {
                remembered = Current();
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        DxDdiTestSetHandler(DDI_APPLY_PROPS, nullptr);
        DialogTest::TearDown();
    }
    void Take(const Mode& m) {
        GrDeviceSetProp(gr, kFullScreen, kWidth, m.width);
        GrDeviceSetProp(gr, kFullScreen, kHeight, m.height);
        GrDeviceSetProp(gr, kFullScreen, kRefresh, m.refresh);
    }
    Mode Current() const {
        return {GrDeviceGetProp(gr, kFullScreen, kWidth), GrDeviceGetProp(gr, kFullScreen, kHeight),
                GrDeviceGetProp(gr, kFullScreen, kRefresh)};
    }
    // The new mode takes effect at once; the countdown then asks to keep it.
    void ApplyAndConfirm(const Mode& m) {
        Take(m);
        ASSERT_EQ(GrDeviceValidate(gr), 1u);
        question.clear();
        for (const TextWord* t = TextEncodeId(1373); *t; ++t) question.push_back(*t);
        question.push_back(0);
        countdown = DlgTimeout(owner, 0x20, kCountdownChild, question.data(), 15);
        FrameSetRect(countdown, {300, 300}, {400, 150});
        DlgMsgSetTextId(countdown, DLG_MSG_SET_BUTTON4, 30);
        DlgMsgSetTextId(countdown, DLG_MSG_SET_BUTTON6, 1374);
    }
    // Frames of 125 ms until the countdown is gone or `limitMs` passed.
    void RunWhileOpen(uint32_t limitMs) {
        while (FrameIsValid(countdown) && elapsedMs < limitMs) {
            Tick(125);
            elapsedMs += 125;
            if (FrameIsValid(countdown)) {
                EXPECT_EQ(Current(), chosen) << "at " << elapsedMs << " ms";
                EXPECT_TRUE(told.empty()) << "at " << elapsedMs << " ms";
            }
        }
    }
};

TEST_F(DlgTimeoutModeTest, TheCountdownRunningOutPutsThePreviousModeBackOnTheDevice) {
    ApplyAndConfirm(chosen);
    ASSERT_EQ(g_applied.back(), chosen);
    RunWhileOpen(60000);
    EXPECT_EQ(told, std::vector<uint32_t>{DLG_TIMEOUT_RESULT_EXPIRED});
    EXPECT_FALSE(FrameIsValid(countdown));
    // The first tick comes with the first frame, the last fifteen seconds on.
    EXPECT_EQ(elapsedMs, 15125u);
    EXPECT_EQ(Current(), saved);
    ASSERT_FALSE(g_applied.empty());
    EXPECT_EQ(g_applied.back(), saved);
}

TEST_F(DlgTimeoutModeTest, KeepingTheModeBeforeTheCountEndsLeavesItOnTheDevice) {
    ApplyAndConfirm(chosen);
    RunWhileOpen(9000);
    ASSERT_TRUE(FrameIsValid(countdown));
    const size_t appliedBefore = g_applied.size();
    FrameNotifyParent(FrameGetChild(countdown, DLG_MSG_CHILD_BUTTON6), FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_FALSE(FrameIsValid(countdown));
    for (int i = 0; i < 160; ++i) Tick(125);  // well past the fifteen seconds
    EXPECT_EQ(told, std::vector<uint32_t>{DLG_TIMEOUT_RESULT_KEEP});
    EXPECT_EQ(Current(), chosen);
    for (size_t i = appliedBefore; i < g_applied.size(); ++i) EXPECT_EQ(g_applied[i], chosen) << i;
    EXPECT_EQ(remembered, chosen);
}

}  // namespace
