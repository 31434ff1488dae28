// A small UI on a headless device (Direct3D 8 or 9), driven by a recorded input
// session: a panel with a button that changes colour when clicked and shows
// a tooltip when the pointer rests on it, a timer that lights a lamp, a knob dragged across the panel,
// an edit box that takes the focus on a click and draws a cell for every
// character typed, a panel kept at the screen's top-right corner, and a
// screen resize. The picture drawn after each step is compared with the
// reference painted by Tools/Refs/Engine/Frame/frame-window-shots (its "ui-" pictures), which
// places the same quads from the scene's definition.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameSession.h"
#include "Tests/Engine/Frame/FrameShot.h"

using namespace frtest;

namespace {

HGrMaterial g_tipMaterial = nullptr;

// The tooltip: 80 x 30, one solid quad.
uint32_t TipProc(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = 80;
        q->answer[1] = 30;
        return 0;
    }
    if (r->msg == FRAME_MSG_PAINT) {
        auto* c = reinterpret_cast<FrameContentRecord*>(w);
        if (c->layers & 1u)
            FrameAddImage(r->frame, {0, 0, c->width, c->height}, g_tipMaterial, {1, 1}, {0, 0}, 0, nullptr);
        return 0;
    }
    return FrameCallNext(r, w, l);
}

class FrUiShot : public CycleTest, protected ShotKit {
protected:
    FrameId panel = 0, button = 0, knob = 0, edit = 0, corner = 0;
    bool pressed = false, lamp = false;
    std::u16string typed;
    FramePoint grab{}, knobAt{};
    uint32_t width = 1024, height = 768;  // the back buffer's pixels, one a UI unit
    enum class Fault { None, NoKnob } fault = Fault::None;
    std::vector<ShotResult> results;

    HandleRecord* OpenDevice() override { return OpenShotDevice(width, height); }
    void CloseDevice() override {
        CloseShotDevice();
        g_tipMaterial = nullptr;
    }
    void SetUp() override {
        if (!FindReferences()) GTEST_SKIP() << "VY_FRAME_SHOTS names no reference directory";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
    }
    // Paints a solid quad over the client in layer 0, and whatever `more`
    // adds in the other layers.
    void Solid(FrameId f, const std::function<uint32_t()>& colour,
               std::function<void(FrameMsgRecord*, FrameContentRecord*)> more = {}) {
        On(f, FRAME_MSG_PAINT, [this, colour, more](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
            auto* c = reinterpret_cast<FrameContentRecord*>(w);
            if (c->layers & 1u)
                FrameAddImage(r->frame, {0, 0, c->width, c->height}, Fill(colour()), {1, 1}, {0, 0}, 0, nullptr);
            if (more) more(r, c);
            return 0;
        });
        FrameInvalidateLayers(f, 0xFFFFFFFFu);
    }

    void Build() {
        g_tipMaterial = Fill(0xF0A040);
        panel = Box("panel", 0, 100, 100, 400, 260);
        Solid(panel, [] { return 0x405070u; });
        button = Box("button", panel, 20, 20, 100, 40);
        Solid(button, [this] { return pressed ? 0x30A030u : 0x903030u; });
        On(button, FRAME_MSG_MOUSE_DOWN, [this](FrameMsgRecord* r, uintptr_t, uintptr_t) -> uint32_t {
            pressed = !pressed;
            FrameInvalidateLayers(r->frame, 1u);
            return 0;
        });
        FrameSetTooltip(button, 0, TipProc, nullptr, 0);
        edit = Box("edit", panel, 20, 100, 200, 30);
        Solid(edit, [] { return 0x183818u; }, [this](FrameMsgRecord* r, FrameContentRecord* c) {
            if (!(c->layers & (1u << 2))) return;
            for (size_t i = 0; i < typed.size(); ++i)
                FrameAddImage(r->frame, {4.0f + 14 * float(i), 7, 14.0f + 14 * float(i), 23}, Fill(0xE0E0C0), {1, 1},
                              {0, 0}, 2, nullptr);
        });
        On(edit, FRAME_MSG_MOUSE_DOWN, [](FrameMsgRecord* r, uintptr_t, uintptr_t) -> uint32_t {
            FrameSetFocus(r->frame);
            return 0;
        });
        On(edit, FRAME_MSG_CHAR, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
            typed += char16_t(*reinterpret_cast<const uint32_t*>(w));  // the character's record
            FrameInvalidateLayers(r->frame, 1u << 2);
            return 0;
        });
        if (fault != Fault::NoKnob) {
            knob = Box("knob", panel, 250, 40, 40, 40);
            Solid(knob, [] { return 0xE0E020u; });
            // Follows the pointer while the left button is held (the mouse
            // records give points in the knob's own coordinates).
            On(knob, FRAME_MSG_MOUSE_DOWN, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
                auto* m = reinterpret_cast<FrameMouseRecord*>(w);
                const FrameRect o = FrameGetOuterRect(r->frame), p = FrameGetClientRect(panel);
                grab = {o.left + m->x, o.bottom + m->y};
                knobAt = {o.left - p.left, o.bottom - p.bottom};
                return 0;
            });
            On(knob, FRAME_MSG_MOUSE_MOVE, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
                auto* m = reinterpret_cast<FrameMouseRecord*>(w);
                const FrameRect o = FrameGetOuterRect(r->frame);
                if (m->held & FRAME_MOUSE_LEFT)
                    FrameSetPos(r->frame, {knobAt.x + o.left + m->x - grab.x, knobAt.y + o.bottom + m->y - grab.y});
                return 0;
            });
        }
        // Placed against the root's laid-out size (before the first layout
        // pass the root measures 0 x 0).
        Tick();
        corner = Make("corner", 0);
        FrameSetRectAnchored(corner, {854, 648}, {150, 100}, FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_TOP);
        // A timer lights a lamp in the corner panel after 0.15 s.
        Solid(corner, [] { return 0x3090B0u; }, [this](FrameMsgRecord* r, FrameContentRecord* c) {
            if ((c->layers & (1u << 2)) && lamp)
                FrameAddImage(r->frame, {10, 10, 30, 30}, Fill(0xFFFFFF), {1, 1}, {0, 0}, 2, nullptr);
        });
        On(corner, FRAME_MSG_TIMER, [this](FrameMsgRecord* r, uintptr_t, uintptr_t) -> uint32_t {
            FrameKillTimer(r->frame, 1);
            lamp = true;
            FrameInvalidateLayers(r->frame, 1u << 2);
            return 0;
        });
        FrameSetTimer(corner, 1, 0.15f);
        ClearAndCaptureEachFrame(panel, real.get(), &picture);
    }
    void Shot(const char* step) {
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << step << ": no frame drawn";
        const ShotResult r = CompareShot(refs, std::string("ui-") + step, width, height, picture);
        results.push_back(r);
        if (fault != Fault::None) return;
        EXPECT_EQ(r.wrong, 0u) << step << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(width) * height * 9 / 10) << step;
    }
    void Scenario() {
        Build();
        Tick();
        {
            const FrameRect c = FrameGetOuterRect(corner);
            EXPECT_EQ((std::vector<float>{c.left, c.bottom, c.right, c.top}), (std::vector<float>{854, 648, 1004, 748}));
        }
        Shot("start");
        // A click on the button, the pointer then moved away: the button
        // changes colour, no tooltip stays.
        Session click;
        click.Click({170, 140});
        click.MoveTo({700, 300});
        click.Play();
        EXPECT_TRUE(pressed);
        Shot("clicked");
        EXPECT_FALSE(lamp);  // 80 ms in
        // The knob dragged by (+60, +96) in steps.
        Session drag;
        drag.Drag({{370, 160}, {380, 176}, {390, 192}, {400, 208}, {410, 224}, {420, 240}, {430, 256}});
        drag.MoveTo({700, 300});
        drag.Play();
        if (knob) {
            const FrameRect k = FrameGetOuterRect(knob);
            EXPECT_EQ((std::vector<float>{k.left, k.bottom, k.right, k.top}),
                      (std::vector<float>{410, 236, 450, 276}));
        }
        Shot("dragged");
        EXPECT_TRUE(lamp);
        // A click on the edit box gives it the focus; three characters.
        Session type;
        type.Click({200, 215});
        type.Type(u"abc");
        type.MoveTo({700, 300});
        type.Play();
        EXPECT_EQ(FrameGetFocus(), edit);
        EXPECT_EQ(typed, u"abc");
        Shot("typed");
        // The pointer rests on the button: its tooltip at the top-right.
        Session hover;
        hover.MoveTo({170, 140});
        hover.Play();
        const FrameId tip = FrameGetChild(root, 0xFFFFFFFFu);
        ASSERT_NE(tip, 0u);
        const FrameRect t = FrameGetOuterRect(tip);
        EXPECT_EQ((std::vector<float>{t.left, t.bottom, t.right, t.top}), (std::vector<float>{220, 160, 300, 190}));
        Shot("tooltip");
        // The window grows to 1280 x 800: the device resets to a back
        // buffer of that size, and the screen of as many UI units keeps the
        // corner panel at its distances from the top and the right, the rest
        // at its place.
        Session away;
        away.MoveTo({700, 300});
        away.Play();
        width = 1280;
        height = 800;
        real->Resize(width, height);
        Evt().width = width;
        Evt().height = height;
        WindowSized(width, height);
        Shot("resized");  // its tick lays the frames out again
        const FrameRect c = FrameGetOuterRect(corner);
        EXPECT_EQ((std::vector<float>{c.left, c.bottom, c.right, c.top}), (std::vector<float>{1110, 680, 1260, 780}));
    }
};

// Run by CTest as Frame.UiShots.* (see CMakeLists.txt).
TEST_F(FrUiShot, CTEST_EveryStepDrawsItsReferencePicture) { Scenario(); }

// The same scenario on the Direct3D 9 back end, against the same references.
class FrUiShotDx9 : public FrUiShot {
protected:
    FrUiShotDx9() { backend = DDI_BACKEND_DX9; }
};
TEST_F(FrUiShotDx9, CTEST_EveryStepDrawsItsReferencePicture) { Scenario(); }

// Without the knob, every picture differs from its reference.
TEST_F(FrUiShot, CTEST_AMissingKnobDiffers) {
    fault = Fault::NoKnob;
    Scenario();
    ASSERT_EQ(results.size(), 6u);
    for (const ShotResult& r : results) EXPECT_GT(r.wrong, 1000u);
}

}  // namespace
