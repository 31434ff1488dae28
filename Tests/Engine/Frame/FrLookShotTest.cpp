// The frame system's drawn looks on a headless device (Direct3D 8 or 9): an image
// file, a nine-slice bordered image, an outline, a fade half-way through and
// a child cut by its parent's clip rectangle, compared with the picture
// Tools/Refs/Engine/Frame/frame-look-shots paints from the scene's definition (it also writes
// the two image files drawn here).
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"

using namespace frtest;

namespace {

// A region of the picture, in pixels (y down, ends exclusive), that one
// look owns (its margin of skipped pixels included).
struct Region {
    const char* look;
    uint32_t x0, y0, x1, y1;
};
constexpr uint32_t kWidth = 1024, kHeight = 768;
const Region kRegions[] = {
    {"image", 97, 137, 231, 271},   {"border", 297, 105, 543, 271}, {"outline", 597, 165, 803, 271},
    {"fade", 97, 465, 303, 571},    {"clip", 650, 428, 920, 618},
};

// Faults the scene can be built with, each breaking one look.
enum class Fault { None, BorderDrawnWhole, ReadLater, NoClip };

class FrLookShot : public CycleTest, protected ShotKit {
protected:
    std::u16string blocks, border;
    FrameId fader = 0;
    Fault fault = Fault::None;

    HandleRecord* OpenDevice() override { return OpenShotDevice(kWidth, kHeight); }
    void CloseDevice() override {
        FrameFlushImageCache();
        CloseShotDevice();
    }
    void SetUp() override {
        if (!FindReferences("VY_FRAME_LOOK_SHOTS")) GTEST_SKIP() << "VY_FRAME_LOOK_SHOTS names no reference directory";
        blocks = std::u16string(refs.begin(), refs.end()) + u"/blocks.tga";
        border = std::u16string(refs.begin(), refs.end()) + u"/border.tga";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
    }
    // `draw` fills the layers of each paint.
    void Paint(FrameId f, std::function<void(FrameMsgRecord*, FrameContentRecord*)> draw) {
        On(f, FRAME_MSG_PAINT, [draw](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
            draw(r, reinterpret_cast<FrameContentRecord*>(w));
            return 0;
        });
        FrameInvalidateLayers(f, 0xFFFFFFFFu);
    }

    // The scene; `fadeFor` the fade's length in seconds.
    void Build(float fadeFor) {
        const FrameId image = Box("image", 0, 100, 500, 128, 128);
        Paint(image, [this](FrameMsgRecord* r, FrameContentRecord* c) {
            const uint32_t whole[4] = {0, 0, 64, 64};
            if (c->layers & 1u)
                FrameAddImageFile(r->frame, {0, 0, c->width, c->height}, blocks.c_str(), {64, 64}, whole, 0, 0, 0,
                                  nullptr);
        });
        const FrameId bordered = Box("bordered", 0, 300, 500, 240, 160);
        Paint(bordered, [this](FrameMsgRecord* r, FrameContentRecord* c) {
            if (!(c->layers & 1u)) return;
            const float b[4] = {16, 16, 16, 16};
            const uint32_t whole[4] = {0, 0, 64, 64};
            if (fault == Fault::BorderDrawnWhole)
                FrameAddImageFile(r->frame, {0, 0, c->width, c->height}, border.c_str(), {64, 64}, whole, 0, 0, 0,
                                  nullptr);
            else
                FrameAddBorderImage(r->frame, {0, 0, c->width, c->height}, b, border.c_str(), {64, 64}, 0, 0, 0,
                                    nullptr);
        });
        const FrameId outlined = Box("outlined", 0, 600, 500, 200, 100);
        Paint(outlined, [](FrameMsgRecord* r, FrameContentRecord* c) {
            if (c->layers & 1u)
                FrameAddOutline(r->frame, {0, 0, c->width, c->height}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, nullptr);
        });
        fader = Box("fader", 0, 100, 200, 200, 100);
        Paint(fader, [this](FrameMsgRecord* r, FrameContentRecord* c) {
            if (!(c->layers & 1u)) return;
            // Blended (stage op 7) with the texture's alpha modulated by
            // the part colour (stage flags 0x12), as the UI's own image
            // materials are, so the frame's opacity shows.
            HGrTexture t = GrBuildColorTexture(0xFFE0E020u, 0);
            const int32_t op = 7;
            const uint32_t stageFlags = 0x12;
            HGrMaterial m = GrMaterialCreate(1, &t, &op, &stageFlags, nullptr, nullptr, 0x3E0, 0);
            HandleClose(t);
            fills.push_back(m);
            FrameAddImage(r->frame, {0, 0, c->width, c->height}, m, {1, 1}, {0, 0}, 0, nullptr);
        });
        // A panel that clips its children, and a child reaching past its
        // right and top edges with a frame-viewport layer (0) and a
        // client-viewport layer (5).
        const FrameId clipper =
            Box("clipper", 0, 650, 150, 200, 150, fault == Fault::NoClip ? 0u : uint32_t(FRAME_STYLE_CLIP_CHILDREN));
        Paint(clipper, [this](FrameMsgRecord* r, FrameContentRecord* c) {
            if (c->layers & 1u)
                FrameAddImage(r->frame, {0, 0, c->width, c->height}, Fill(0x3050A0), {1, 1}, {0, 0}, 0, nullptr);
        });
        const FrameId spill = Box("spill", clipper, 120, 90, 150, 100);
        Paint(spill, [this](FrameMsgRecord* r, FrameContentRecord* c) {
            if (c->layers & 1u)
                FrameAddImage(r->frame, {0, 0, c->width, c->height}, Fill(0xF09030), {1, 1}, {0, 0}, 0, nullptr);
            if (c->layers & (1u << 5))
                FrameAddImage(r->frame, {0, 20, c->width, 40}, Fill(0xE0E0E0), {1, 1}, {0, 0}, 5, nullptr);
        });
        ClearAndCaptureEachFrame(image, real.get(), &picture);
        // The image files load in the background: frames until both
        // textures are in, each as long as the one read, so the frame
        // clock's smoothing carries nothing into it.
        HGrMaterial probes[2] = {FrameModelFileMaterial(blocks.c_str(), 7, 0),
                                 FrameModelFileMaterial(border.c_str(), 7, 0)};
        int frames = 0;
        for (; frames < 100 && !(GrMaterialIsLoaded(probes[0]) && GrMaterialIsLoaded(probes[1])); ++frames) Tick(250);
        for (HGrMaterial m : probes) HandleClose(m);
        ASSERT_LT(frames, 100) << "the image files never loaded";
        Tick(250);
        FrameFade(fader, 1, 0, fadeFor, 0);
    }
    // White pixels along each edge of the outline (bottom, right, top, left),
    // within a pixel of its line.
    std::vector<uint32_t> OutlineInk() const {
        const uint32_t x0 = 600, x1 = 800, top = kHeight - 600, bottom = kHeight - 500;
        auto white = [this](uint32_t x, uint32_t y) {
            const uint8_t* p = &picture[(size_t(y) * kWidth + x) * 3];
            return p[0] > 0xF0 && p[1] > 0xF0 && p[2] > 0xF0;
        };
        std::vector<uint32_t> ink(4, 0);
        for (uint32_t x = x0 + 2; x < x1 - 2; ++x) {
            ink[0] += white(x, bottom - 1) || white(x, bottom);
            ink[2] += white(x, top - 1) || white(x, top);
        }
        for (uint32_t y = top + 2; y < bottom - 2; ++y) {
            ink[1] += white(x1 - 1, y) || white(x1, y);
            ink[3] += white(x0 - 1, y) || white(x0, y);
        }
        return ink;
    }
    // Pixels that differ from the reference, per look and elsewhere (the
    // last entry); the shot read `ms` after the fade began.
    std::vector<uint64_t> WrongPerLook(uint32_t ms) {
        picture.clear();
        Tick(ms);
        EXPECT_FALSE(picture.empty()) << "no frame drawn";
        if (picture.empty()) return {};
        const ShotResult r = CompareShot(refs, "look", kWidth, kHeight, picture);
        EXPECT_GT(r.compared, uint64_t(kWidth) * kHeight * 9 / 10);
        const Picture want = ReadPnm(refs + "/look.ppm"), mask = ReadPnm(refs + "/look.pgm");
        std::vector<uint64_t> wrong(std::size(kRegions) + 1, 0);
        if (want.bytes.size() != picture.size() || mask.bytes.size() * 3 != picture.size()) return wrong;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + x;
                if (mask.bytes[i] != 255) continue;
                bool bad = false;
                for (int k = 0; k < 3; ++k) bad |= std::abs(int(picture[i * 3 + k]) - int(want.bytes[i * 3 + k])) > 3;
                if (!bad) continue;
                size_t n = 0;
                while (n < std::size(kRegions) && !(x >= kRegions[n].x0 && x < kRegions[n].x1 &&
                                                    y >= kRegions[n].y0 && y < kRegions[n].y1))
                    ++n;
                ++wrong[n];
            }
        EXPECT_EQ(r.wrong, std::accumulate(wrong.begin(), wrong.end(), uint64_t(0)));
        return wrong;
    }
};

std::string LookOf(size_t n) { return n < std::size(kRegions) ? kRegions[n].look : "elsewhere"; }

// Run by CTest as Frame.LookShot.* (see CMakeLists.txt).
TEST_F(FrLookShot, CTEST_ImageBorderOutlineFadeAndClipDrawTheirReferencePicture) {
    Build(0.5f);
    const std::vector<uint64_t> wrong = WrongPerLook(250);
    EXPECT_FLOAT_EQ(FrameGetAlpha(fader), 0.5f);
    for (size_t n = 0; n < wrong.size(); ++n) EXPECT_EQ(wrong[n], 0u) << LookOf(n);
    EXPECT_EQ(OutlineInk(), (std::vector<uint32_t>{196, 96, 196, 96}));
}

// The same scene on the Direct3D 9 back end, against the same reference.
class FrLookShotDx9 : public FrLookShot {
protected:
    FrLookShotDx9() { backend = DDI_BACKEND_DX9; }
};
TEST_F(FrLookShotDx9, CTEST_ImageBorderOutlineFadeAndClipDrawTheirReferencePicture) {
    Build(0.5f);
    const std::vector<uint64_t> wrong = WrongPerLook(250);
    EXPECT_FLOAT_EQ(FrameGetAlpha(fader), 0.5f);
    for (size_t n = 0; n < wrong.size(); ++n) EXPECT_EQ(wrong[n], 0u) << LookOf(n);
    EXPECT_EQ(OutlineInk(), (std::vector<uint32_t>{196, 96, 196, 96}));
}

// Each fault breaks its own look and leaves the others as they are: the
// reference tells them apart.
class FrLookShotFault : public FrLookShot {
protected:
    void SetUp() override {}
    void TearDown() override {
        if (started) FrLookShot::TearDown();
    }
    void ExpectOnlyBroken(Fault f, const std::string& look, uint32_t ms, uint64_t atLeast) {
        fault = f;
        FrLookShot::SetUp();
        started = true;
        if (IsSkipped() || HasFatalFailure()) return;
        Build(0.5f);
        const std::vector<uint64_t> wrong = WrongPerLook(ms);
        ASSERT_FALSE(wrong.empty());
        for (size_t n = 0; n < wrong.size(); ++n) {
            if (LookOf(n) == look)
                EXPECT_GE(wrong[n], atLeast) << look;
            else
                EXPECT_EQ(wrong[n], 0u) << LookOf(n) << " with the " << look << " broken";
        }
    }
    bool started = false;
};

// The border's image stretched whole: its corners grow with the frame.
TEST_F(FrLookShotFault, CTEST_ABorderImageDrawnWholeDiffers) {
    ExpectOnlyBroken(Fault::BorderDrawnWhole, "border", 250, 5000);
}
// Read at 350 ms (alpha 0.3): every pixel of the fading frame differs.
TEST_F(FrLookShotFault, CTEST_AFadeReadLaterDiffers) { ExpectOnlyBroken(Fault::ReadLater, "fade", 350, 200 * 100); }
// A parent that does not clip: the child's part past the edges shows.
TEST_F(FrLookShotFault, CTEST_AnUnclippedChildDiffers) {
    ExpectOnlyBroken(Fault::NoClip, "clip", 250, 70 * 100 + 80 * 40);
}

}  // namespace
