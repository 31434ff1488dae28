// Frame cursors: the built-in arrow, selection by hover and by the system
// index, own cursors, overlays, image files that cannot be loaded, the show
// counter, the hardware and the software cursor, the frame attached to the
// pointer and the release of everything with the last frame.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <fstream>
#include <string>

#include "Engine/Dx/DxDrawState.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Gr/GrTexTestUtil.h"
#include "Tests/Support/TestScratch.h"

using namespace frtest;

namespace {

uint32_t Texel(HGrTexture t, uint32_t x, uint32_t y) {
    GrTexturePrepareForced(GrTextureIdObject(t));
    auto* o = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(t));
    return grtex::ToArgb(o->storage[0], o->format, ImgSize{o->width, o->height})[y * o->width + x];
}
std::vector<uint32_t> Pixels(HGrTexture t) {
    GrTexturePrepareForced(GrTextureIdObject(t));
    auto* o = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(t));
    return grtex::ToArgb(o->storage[0], o->format, ImgSize{o->width, o->height});
}

// A 32-bit top-down TGA of w x h: `colour` everywhere, `spot` in the 4 x 4
// square at (16, 16).
void WriteTga(const std::string& path, uint32_t w, uint32_t h, uint32_t colour, uint32_t spot) {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = uint8_t(w);
    b[13] = uint8_t(w >> 8);
    b[14] = uint8_t(h);
    b[15] = uint8_t(h >> 8);
    b[16] = 32;
    b[17] = 0x28;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = (x >= 16 && x < 20 && y >= 16 && y < 20) ? spot : colour;
            for (uint32_t k = 0; k < 4; ++k) b.push_back(uint8_t(c >> (8 * k)));  // B, G, R, A
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kClear = 0x00000000u, kBlack = 0xFF000000u,
                   kWhite = 0xFFFFFFFFu;

class FrCursor : public CycleTest {
protected:
    // A death test's child re-runs the set-up and never the tear-down: its
    // folder goes with the process's scratch root.
    std::optional<TestScratch> scratch;
    std::string dir;
    std::u16string red, blue, spot, big, damaged;
    void SetUp() override {
        CycleTest::SetUp();
        scratch.emplace("frcursor");
        dir = scratch->Dir();
        WriteTga(dir + "/red.tga", 32, 32, kRed, kRed);
        WriteTga(dir + "/blue.tga", 32, 32, kBlue, kBlue);
        WriteTga(dir + "/spot.tga", 32, 32, kClear, kBlue);  // an overlay: only the spot is opaque
        WriteTga(dir + "/big.tga", 64, 64, kRed, kRed);
        std::ofstream(dir + "/damaged.tga") << "not an image";
        red = Path("red.tga");
        blue = Path("blue.tga");
        spot = Path("spot.tga");
        big = Path("big.tga");
        damaged = Path("damaged.tga");
        WindowSized(1024, 768);
    }
    void TearDown() override {
        CycleTest::TearDown();
        scratch.reset();
    }
    std::u16string Path(const std::string& name) const { return grtex::Wide(dir + "/" + name); }
    // The pointer moves; the next frame finds the hover frame.
    static void Hover(float x, float y) {
        Move(x, y);
        Tick();
    }
};

TEST_F(FrCursor, SystemCursorsStartAsTheBuiltInArrow) {
    const FrameCursorInfo i = FrameCursorGetInfo();
    EXPECT_EQ(i.selectedSystem, 0);
    EXPECT_EQ(i.hotX, 0);
    EXPECT_EQ(i.hotY, 0);
    EXPECT_FALSE(i.hardware);  // the test adapter has no cursor capability
    const std::vector<uint32_t> arrow = Pixels(FrameSystemCursorTexture(0));
    ASSERT_EQ(arrow.size(), 32u * 32u);
    struct Case {
        uint32_t x, y, argb;
    };
    // Black outline, white inside, tip at the top-left pixel.
    const Case cases[] = {{0, 0, kBlack}, {1, 0, kClear}, {0, 1, kBlack}, {1, 1, kBlack}, {1, 2, kWhite},
                          {2, 2, kBlack}, {1, 3, kWhite}, {2, 3, kWhite}, {3, 3, kBlack}, {31, 31, kClear},
                          {20, 2, kClear}};
    for (const Case& c : cases) {
        const uint32_t p = arrow[c.y * 32 + c.x];
        EXPECT_EQ(p >> 24 ? p : 0u, c.argb) << c.x << "," << c.y;
    }
    for (uint32_t k = 1; k < FRAME_SYSTEM_CURSOR_COUNT; ++k) EXPECT_EQ(Pixels(FrameSystemCursorTexture(k)), arrow) << k;
}

TEST_F(FrCursor, HoverSelectsTheFramesCursorAndLeavingSelectsTheSystemIndex) {
    FrameSetMouseMask(root, 0, FRAME_MOUSE_HOVER);  // empty space is over no frame
    const FrameId plain = Box("plain", 0, 100, 100, 100, 100);
    const FrameId own = Box("own", 0, 300, 100, 100, 100);
    Tick();
    FrameSetCursor(own, 4);
    // Each step hovers a point, then sets the system index as the nonclient
    // code does over a resize edge (it sets it again whenever the pointer
    // frame changes).
    struct Step {
        float    x, y;
        uint32_t index;
        FrameId  frame;
        int32_t  system;  // -1: the frame's own cursor
    };
    const Step steps[] = {
        {150, 150, 3, plain, 0},  // a frame without its own cursor shows cursor 0, not the index
        {350, 150, 2, own, -1},
        {700, 600, 3, 0, 3},      // over no frame: the system index
        {700, 610, 5, 0, 5},
        {150, 150, 4, plain, 0},
    };
    for (const Step& s : steps) {
        Hover(s.x, s.y);
        FrameCursorSetSystemIndex(s.index);
        const FrameCursorInfo i = FrameCursorGetInfo();
        EXPECT_EQ(i.systemIndex, s.index) << s.x;
        EXPECT_EQ(i.selectedFrame, s.frame) << s.x;
        EXPECT_EQ(i.selectedSystem, s.system) << s.x;
        if (s.system < 0) {
            EXPECT_EQ(i.texture, FrameOwnCursorTexture(own));
        }
    }
    EXPECT_DEATH(FrameCursorSetSystemIndex(6), "");
}

TEST_F(FrCursor, OwnCursorsCopyTheirSourceAndFallBackWhenReset) {
    const FrameId f = Box("f", 0, 100, 100, 100, 100);
    Tick();
    Hover(150, 150);
    FrameSetSystemCursorFile(2, red.c_str(), 3, 4);
    EXPECT_EQ(Texel(FrameSystemCursorTexture(2), 10, 10), kRed);
    EXPECT_EQ(Texel(FrameSystemCursorTexture(0), 0, 0), kBlack);  // the other cursors keep the arrow
    FrameSetCursor(f, 2);
    FrameCursorInfo i = FrameCursorGetInfo();
    EXPECT_EQ(i.selectedSystem, -1);  // the hovered frame's new cursor is selected at once
    EXPECT_EQ(i.hotX, 3);
    EXPECT_EQ(i.hotY, 4);
    EXPECT_EQ(Texel(i.texture, 10, 10), kRed);
    // The copy is the frame's own: a later change of the source leaves it.
    FrameSetSystemCursorFile(2, blue.c_str(), 0, 0);
    EXPECT_EQ(Texel(FrameOwnCursorTexture(f), 10, 10), kRed);
    FrameSetCursorFile(f, blue.c_str(), 7, 8);
    EXPECT_EQ(Texel(FrameOwnCursorTexture(f), 10, 10), kBlue);
    EXPECT_EQ(FrameCursorGetInfo().hotX, 7);
    FrameResetCursor(f);
    EXPECT_EQ(FrameOwnCursorTexture(f), nullptr);
    i = FrameCursorGetInfo();
    EXPECT_EQ(i.selectedSystem, 0);
    EXPECT_EQ(i.selectedFrame, f);
    // A destroyed frame's cursor goes with it; the selection falls back.
    FrameSetCursor(f, 2);
    EXPECT_EQ(FrameCursorGetInfo().selectedSystem, -1);
    FrameDestroy(f);
    EXPECT_EQ(FrameCursorGetInfo().selectedSystem, 0);
    EXPECT_EQ(FrameCursorGetInfo().selectedFrame, 0u);
    EXPECT_DEATH(FrameSetCursor(root, 6), "");
}

TEST_F(FrCursor, AnOverlayOnAFrameWithoutCursorBlendsOverCursorZero) {
    const FrameId f = Box("f", root, 100, 100, 100, 100);
    FrameAddCursorOverlay(f, spot.c_str());
    HGrTexture t = FrameOwnCursorTexture(f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Texel(t, 0, 0), kBlack);   // the arrow under a clear overlay pixel
    EXPECT_EQ(Texel(t, 1, 2), kWhite);
    EXPECT_EQ(Texel(t, 17, 17), kBlue);  // the overlay's opaque spot
    EXPECT_EQ(Texel(FrameSystemCursorTexture(0), 17, 17) >> 24, 0u);  // cursor 0 is untouched
    // A second overlay goes over the first in place.
    FrameAddCursorOverlayTexture(f, FrameSystemCursorTexture(0));
    EXPECT_EQ(FrameOwnCursorTexture(f), t);
    EXPECT_EQ(Texel(t, 17, 17), kBlue);
    EXPECT_EQ(Texel(t, 0, 0), kBlack);
    EXPECT_DEATH(FrameAddCursorOverlayTexture(f, nullptr), "");
}

TEST_F(FrCursor, AnImageThatCannotBeLoadedIsLoggedAndTheCursorKeepsItsImage) {
    const FrameId f = Box("f", root, 100, 100, 100, 100);
    FrameSetSystemCursorFile(1, red.c_str(), 2, 2);
    FrameSetCursorFile(f, red.c_str(), 5, 6);
    const std::u16string missing = Path("missing.tga");
    struct Case {
        const char*           what;
        const std::u16string* file;
        const char*           engineLine;
    };
    const Case cases[] = {
        {"missing", &missing, "file not found"},
        {"damaged", &damaged, "format unrecognized"},
        {"64 x 64", &big, "Cursor dimensions must be 32x32"},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> system1 = Pixels(FrameSystemCursorTexture(1));
        const std::vector<uint32_t> own = Pixels(FrameOwnCursorTexture(f));
        struct Call {
            const char* name;
            void (*run)(FrameId, const char16_t*);
        };
        const Call calls[] = {
            {"system", [](FrameId, const char16_t* p) { FrameSetSystemCursorFile(1, p, 9, 9); }},
            {"file", [](FrameId g, const char16_t* p) { FrameSetCursorFile(g, p, 9, 9); }},
            {"overlay", [](FrameId g, const char16_t* p) { FrameAddCursorOverlay(g, p); }},
        };
        for (const Call& call : calls) {
            LogCapture log;
            call.run(f, c.file->c_str());
            EXPECT_TRUE(LogCapture::Has("image '" + Narrow(*c.file) + "' cannot be loaded; the cursor keeps its image."))
                << c.what << " " << call.name;
            EXPECT_TRUE(LogCapture::Has(c.engineLine)) << c.what << " " << call.name;
        }
        EXPECT_EQ(Pixels(FrameSystemCursorTexture(1)), system1) << c.what;
        EXPECT_EQ(Pixels(FrameOwnCursorTexture(f)), own) << c.what;
        const FrameCursorInfo i = FrameCursorGetInfo();
        EXPECT_EQ(i.hotX, 5) << c.what;
        EXPECT_EQ(i.hotY, 6) << c.what;
        EXPECT_EQ(i.cachedImages, 1u) << c.what;  // only the good file is kept
    }
}

TEST_F(FrCursor, ImagesAreSharedByNameAndReleasedWithTheLastFrame) {
    const uint32_t before = GrTextureLiveCount();
    const FrameId a = Box("a", root, 100, 100, 100, 100);
    const FrameId b = Box("b", root, 300, 100, 100, 100);
    // Three uses of two files: two cache entries.
    FrameSetCursorFile(a, red.c_str(), 0, 0);
    FrameSetCursorFile(b, red.c_str(), 0, 0);
    FrameAddCursorOverlay(b, spot.c_str());
    EXPECT_EQ(FrameCursorGetInfo().cachedImages, 2u);
    EXPECT_EQ(Texel(FrameOwnCursorTexture(a), 17, 17), kRed);  // b's overlay stays on b
    EXPECT_EQ(Texel(FrameOwnCursorTexture(b), 17, 17), kBlue);
    EXPECT_GT(GrTextureLiveCount(), before);
    FrameShutdown();
    FrameReleaseDeadIds();
    const FrameCursorInfo i = FrameCursorGetInfo();
    EXPECT_EQ(i.liveAspects, 0u);
    EXPECT_EQ(i.cachedImages, 0u);
    EXPECT_EQ(i.model, nullptr);
    EXPECT_LE(GrTextureLiveCount(), before);
    FrameInit(device->handle);  // for the fixture's tear-down
}

TEST_F(FrCursor, TheSoftwareQuadPutsTheHotSpotOnThePointer) {
    const float P = FrameGetPixelSize();
    FrameSetSystemCursorFile(0, red.c_str(), 5, 7);
    struct Case {
        float x, y;
    };
    for (const Case& c : {Case{200, 300}, Case{0, 0}, Case{1000, 700}}) {
        Move(c.x, c.y);
        const FrameCursorInfo i = FrameCursorGetInfo();
        ASSERT_NE(i.model, nullptr);
        EXPECT_NEAR(i.modelX, c.x - P * 5.5f, 1e-3f);
        EXPECT_NEAR(i.modelY, c.y - P * (32 - 7 - 0.5f), 1e-3f);
    }
    // The quad blends the image over the UI by its alpha and writes colour
    // (a material that wrote alpha only would leave the pointer invisible).
    {
        GrModel* m = GrModelFromHandle(FrameCursorGetInfo().model);
        ASSERT_EQ(m->parts.count, 1u);
        GrMaterialDrawInfo info{};
        GrMaterialGetDrawInfo(m->parts[0]->material, &info);
        EXPECT_TRUE(info.programFlags & GR_PROGRAM_TRANSLUCENT);
        EXPECT_EQ(DxDrawColourWrites(info.programFlags), 15u) << "all four channels";
    }
    // A new screen size rebuilds the quad with the selected texture.
    const HGrModel old = FrameCursorGetInfo().model;
    WindowSized(640, 480);
    const FrameCursorInfo i = FrameCursorGetInfo();
    EXPECT_NE(i.model, nullptr);
    EXPECT_EQ(i.texture, FrameSystemCursorTexture(0));
    (void)old;
}

// Draw records the device was handed in the runs since `from`.
size_t Draws(size_t from) {
    size_t n = 0;
    for (size_t r = from; r < grtest::runs.size(); ++r)
        for (uint32_t op : grtest::runs[r].Opcodes())
            if (op >= DDI_DRAW_BATCH && op <= DDI_DRAW_PROGRAM) ++n;
    return n;
}

TEST_F(FrCursor, TwoHidesAndOneShowLeaveThePointerHidden) {
    Tick();
    size_t from = grtest::runs.size();
    Tick();
    const size_t shown = Draws(from);
    EXPECT_GT(shown, 0u);  // the software quad is drawn after the UI
    FrameShowCursor(false);
    FrameShowCursor(false);
    FrameShowCursor(true);
    EXPECT_EQ(FrameCursorGetInfo().counter, -1);
    from = grtest::runs.size();
    Tick();
    EXPECT_EQ(Draws(from), shown - 1);
    FrameShowCursor(true);
    from = grtest::runs.size();
    Tick();
    EXPECT_EQ(Draws(from), shown);
}

// The adapter reports the hardware cursor capability.
class FrCursorHardware : public FrCursor {
protected:
    void Start() override {
        DxDdiTestSetHandler(DDI_ADAPTER_INFO, [](DxDevice*, const DdiCommand* cmd) -> uint32_t {
            auto* info = reinterpret_cast<const DdiCmdAdapterInfo*>(cmd);
            if (info->outCaps) *DdiAddrAs<uint32_t>(info->outCaps) = FRAME_CURSOR_HARDWARE_CAP;
            return DDI_OK;
        });
        CycleTest::Start();
    }
    struct Cmd {
        uint32_t texture, hotX, hotY;
        bool operator==(const Cmd&) const = default;
    };
    // The cursor commands in the runs since `from`.
    std::vector<Cmd> Cursors(size_t from) {
        std::vector<Cmd> out;
        for (size_t r = from; r < grtest::runs.size(); ++r) {
            const grtest::RunRec& run = grtest::runs[r];
            for (size_t at = 0; at + 8 <= run.bytes.size();) {
                const uint32_t size = run.Word(at), op = run.Word(at + 4);
                if (op == DDI_CURSOR) out.push_back({run.Word(at + 8), run.Word(at + 12), run.Word(at + 16)});
                at += op == DDI_DRAW_BATCH ? run.Word(at + 12) : size;
            }
        }
        return out;
    }
};

TEST_F(FrCursorHardware, TheSelectedCursorGoesToTheDeviceOncePerChange) {
    const FrameCursorInfo i = FrameCursorGetInfo();
    EXPECT_TRUE(i.hardware);
    EXPECT_EQ(i.model, nullptr);
    size_t from = grtest::runs.size();
    Tick();
    Tick();
    const uint32_t arrow = GrTextureGetId(FrameSystemCursorTexture(0));
    EXPECT_EQ(Cursors(from), (std::vector<Cmd>{{arrow, 0, 0}}));
    const FrameId f = Box("f", 0, 100, 100, 100, 100);
    Tick();
    FrameSetCursorFile(f, red.c_str(), 4, 9);  // selected at once, though not hovered
    from = grtest::runs.size();
    Tick();
    Tick();
    const uint32_t own = GrTextureGetId(FrameOwnCursorTexture(f));
    EXPECT_EQ(Cursors(from), (std::vector<Cmd>{{own, 4, 9}}));
    // Hiding hands the device no texture; nothing goes while hidden; showing
    // hands the cursor again.
    from = grtest::runs.size();
    Hover(150, 150);  // f hovered, then left: system cursor 0
    FrameShowCursor(false);
    FrameSetSystemCursorFile(0, blue.c_str(), 1, 1);
    Hover(700, 600);
    FrameShowCursor(true);
    Tick();
    Tick();
    const uint32_t system0 = GrTextureGetId(FrameSystemCursorTexture(0));
    EXPECT_EQ(Cursors(from), (std::vector<Cmd>{{0xFFFFFFFFu, 0, 0}, {system0, 1, 1}}));
}

// The world draws during message 67 and leaves its scene open, as it does
// every frame; a cursor change or a hide made then (or during the content
// pass) must not reach the device inside that scene: it goes at the next
// frame's update, before message 67, when no scene is open.
TEST_F(FrCursorHardware, ChangesMadeWhileTheWorldsSceneIsOpenWaitForTheNextFrame) {
    const FrameId f = Box("f", 0, 100, 100, 100, 100);
    std::function<void()> during67;
    bool sceneOpenAfter67 = false;
    On(f, FRAME_MSG_BEFORE_RENDER, [&](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        GrDeviceClear(gr, 3, 0xFF102030u);  // the world's part of the frame
        if (during67) during67();
        during67 = nullptr;
        sceneOpenAfter67 = GrDeviceInScene(gr) != 0;
        return 0;
    });
    FrameRegisterBroadcast(f, FRAME_MSG_BEFORE_RENDER);
    size_t from = grtest::runs.size();
    Tick();
    EXPECT_TRUE(sceneOpenAfter67);
    const uint32_t arrow = GrTextureGetId(FrameSystemCursorTexture(0));
    EXPECT_EQ(Cursors(from), (std::vector<Cmd>{{arrow, 0, 0}}));

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<Cmd()> sent;
    };
    const Case cases[] = {
        {"own cursor file", [&] { FrameSetCursorFile(f, red.c_str(), 4, 9); },
         [&] { return Cmd{GrTextureGetId(FrameOwnCursorTexture(f)), 4, 9}; }},
        {"hide", [] { FrameShowCursor(false); }, [] { return Cmd{0xFFFFFFFFu, 0, 0}; }},
        {"show", [] { FrameShowCursor(true); }, [&] { return Cmd{GrTextureGetId(FrameOwnCursorTexture(f)), 4, 9}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        during67 = c.change;
        from = grtest::runs.size();
        Tick();  // changed inside the open scene: nothing handed over yet
        EXPECT_TRUE(Cursors(from).empty());
        from = grtest::runs.size();
        Tick();
        EXPECT_EQ(Cursors(from), (std::vector<Cmd>{c.sent()}));
    }
}

TEST_F(FrCursor, TheAttachedFrameFollowsThePointerAndIsNeverHovered) {
    const FrameId under = Box("under", 0, 100, 100, 200, 200);
    Tick();
    Hover(150, 150);
    const FrameId a = FrameAttachCursorFrame(0, nullptr, 0, 40, 30, 10, 5);
    EXPECT_EQ(FrameCursorGetInfo().attached, a);
    EXPECT_EQ(FrameSetMouseMask(a, 0, 0), 0u);
    const struct {
        float x, y;
    } points[] = {{150, 150}, {200, 220}};
    for (const auto& p : points) {
        Move(p.x, p.y);
        Tick();
        const FrameRect r = FrameGetOuterRect(a);
        EXPECT_NEAR(r.left, p.x - 10, 1e-3f);
        EXPECT_NEAR(r.bottom, p.y - 5, 1e-3f);
        EXPECT_NEAR(r.right - r.left, 40, 1e-3f);
        EXPECT_NEAR(r.top - r.bottom, 30, 1e-3f);
        EXPECT_EQ(FrameCursorGetInfo().selectedFrame, under);  // the frame under it stays hovered
    }
    EXPECT_DEATH(FrameAttachCursorFrame(0, nullptr, 0, 1, 1, 0, 0), "");
    FrameDetachCursorFrame();
    EXPECT_FALSE(FrameIsValid(a));
    EXPECT_EQ(FrameCursorGetInfo().attached, 0u);
    FrameDetachCursorFrame();  // none attached: nothing to do
    // Ending a drag detaches the frame too.
    FrameBeginDrag(under, 0, 0, 1, "data", 5);
    const FrameId b = FrameAttachCursorFrame(0, nullptr, 0, 8, 8, 0, 0);
    FrameEndDrag();
    EXPECT_FALSE(FrameIsValid(b));
    EXPECT_EQ(FrameCursorGetInfo().attached, 0u);
}

}  // namespace
