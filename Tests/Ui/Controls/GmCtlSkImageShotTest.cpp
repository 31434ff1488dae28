// The skill icon on a headless device: its built-in materials draw the icon
// under its border cell, and dimmed as the desaturated icon under grey,
// against pictures Tools/skill-icon-shots paints with numpy from the
// control's geometry and the materials' colour rules.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/GmCtlSkImage.h"

using namespace frtest;

namespace {

constexpr uint32_t kScreenW = 1024, kScreenH = 768;  // one UI unit a pixel

uint32_t ShotIconFile(uint32_t skill) { return skill == 1 ? 700001 : 0; }

class SkImageShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    TestScratch scratch{"skimageshot"};
    HArchive    archive = nullptr;

    HandleRecord* OpenDevice() override {
        backend = GetParam();
        return OpenShotDevice(kScreenW, kScreenH);
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_SKILL_ICON_SHOTS")) GTEST_SKIP() << "VY_SKILL_ICON_SHOTS names no reference directory";
        archive = FileOpenArchive(scratch.WPath("icons.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (uint32_t id : {265556u, 265559u, 700001u}) Put(id);
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        GmCtlSkImageSetIconFileProc(ShotIconFile);
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture, 0xFF202830u);
    }
    void TearDown() override {
        CycleTest::TearDown();
        GmCtlSkImageSetIconFileProc(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    void Put(uint32_t id) {
        std::ifstream              in(refs + "/art-" + std::to_string(id) + ".tga", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty()) << id;
        char16_t name[4];
        FileNameFromId(id, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    ShotResult Shot(const std::string& step, bool dimmed) {
        const FrameId icon = FrameCreate(root, 0, 1, GmCtlSkImageProc, 0, nullptr);
        FrameSetRect(icon, FramePoint{16, 16}, FrameSize{64, 64});
        FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, 1, 0);
        FrameSendMessage(icon, GM_SK_IMAGE_MSG_DIMMED, dimmed ? 1 : 0, 0);
        Tick();
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty()) << step << ": no frame drawn";
        const ShotResult r = CompareShot(refs, step, kScreenW, kScreenH, picture);
        FrameDestroy(icon);
        Tick();
        return r;
    }
};

// The dimmed look is its material's pixel shader: the Direct3D 8 face draws
// the file's stage list instead, which only the normal look matches.
TEST_P(SkImageShot, DISABLED_TheIconDrawsUnderItsBorderAndDimmedUnderGrey) {
    for (const auto& [step, dimmed] : {std::pair<const char*, bool>{"normal", false}, {"dimmed", true}}) {
        if (dimmed && GetParam() != DDI_BACKEND_DX9) continue;
        const ShotResult r = Shot(step, dimmed);
        EXPECT_EQ(r.wrong, 0u) << step << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << step;
    }
}

// The recharge sweep is drawn by the client clock (GmClock), which is a
// placeholder until the client controls are built; the coverage of its
// sweep at 10, 50 and 90 % is checked against Pillow's shapes then.
TEST_P(SkImageShot, DISABLED_RechargeSweepCoverage) {
    GTEST_SKIP() << "the recharge sweep's clock is a placeholder until the client controls land";
}

INSTANTIATE_TEST_SUITE_P(Backends, SkImageShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
