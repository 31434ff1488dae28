// What the control picture tests share: the headless device on the back end
// the test's parameter names (a 1024 x 768 screen, one UI unit a pixel), the
// painter's art in a scratch archive that is the default one while the test
// runs, and a scene frame cleared and read back every frame. A fixture names
// its scratch folder and its reference variable, puts the art its controls
// draw, and starts and stops its own services around the frame system.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"

namespace controlshot {

using namespace frtest;

constexpr uint32_t kScreenW = 1024, kScreenH = 768;

class ControlShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    ControlShot(const char* scratchName, const char* variable) : scratch(scratchName), variable_(variable) {}

    // The painter's images the controls draw, from `refs` into the archive.
    virtual void PutShotArt() = 0;
    // The fixture's services: started once the frame system runs, stopped
    // once it has stopped.
    virtual void StartServices() {}
    virtual void StopServices() {}

    // An interactive property block as the context (the icons' overlays
    // draw on its random generator, the clients live in it), entered after
    // the archive, which is set outside any context, with the clock at a
    // fixed time where the context keeps it. Left before the frame system
    // stops.
    void EnterContext() {
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
    }

    HandleRecord* OpenDevice() override {
        backend = GetParam();
        return OpenShotDevice(kScreenW, kScreenH);
    }
    void CloseDevice() override {
        FrameFlushImageCache();  // the cached textures go before their device
        CloseShotDevice();
    }
    void SetUp() override {
        if (!FindReferences(variable_)) GTEST_SKIP() << variable_ << " names no reference directory";
        archive = FileOpenArchive(scratch.WPath("art.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        PutShotArt();
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        StartServices();
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture, 0xFF202830u);
    }
    void TearDown() override {
        if (archive) FrameDestroyChildren(root);
        if (block) ExeSetContext(nullptr);
        CycleTest::TearDown();
        StopServices();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        if (block) PropDestroy(block);
    }

    // Whether every content model under `f` (its own and its children's)
    // has its material loaded; `models` counts the models seen.
    static bool ModelsReady(FrameId f, size_t* models) {
        const IFrame::CFrame* c = IFrame::FrameFromId(f);
        for (const auto& layer : c->content.layers)
            for (HandleRecord* m : layer) {
                ++*models;
                if (!GrMaterialIsReady(GrModelFromHandle(m)->parts[0]->material)) return false;
            }
        for (FrameId child = FrameEnumChild(f, FRAME_REL_FIRST, 0); child; child = FrameEnumChild(f, FRAME_REL_NEXT, child))
            if (!ModelsReady(child, models)) return false;
        return true;
    }

    // Whether each frame has content models and all their materials have
    // loaded.
    static bool Loaded(const std::vector<FrameId>& frames) {
        for (FrameId f : frames) {
            const IFrame::CFrame* c = IFrame::FrameFromId(f);
            size_t models = 0;
            for (const auto& layer : c->content.layers)
                for (HandleRecord* m : layer) {
                    ++models;
                    for (auto* part : GrModelFromHandle(m)->parts)
                        if (!GrMaterialIsReady(part->material)) return false;
                }
            if (!models) return false;
        }
        return true;
    }

    // The picture once `frames` have loaded (the frames until every model is
    // ready, then one more) against the reference `step`: nothing outside
    // its mask, and most of the screen compared.
    void ExpectLoadedShot(const std::vector<FrameId>& frames, const std::string& step, int tolerance = 6) {
        int ticks = 0;
        for (; ticks < 500 && !Loaded(frames); ++ticks) Tick();
        EXPECT_LT(ticks, 500) << step << ": the images never loaded";
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << step << ": no frame drawn";
        const ShotResult r = CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr, tolerance);
        EXPECT_EQ(r.wrong, 0u) << step << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << step;
    }

    TestScratch scratch;
    HArchive    archive = nullptr;
    PropBlock*  block = nullptr;

private:
    const char* variable_;
};

// The test names of the two back ends a picture test runs on.
inline std::string BackendName(const ::testing::TestParamInfo<int32_t>& info) {
    return info.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8";
}

}  // namespace controlshot
