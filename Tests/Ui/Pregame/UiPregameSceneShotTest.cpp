// The pre-game scene drawn by the whole stack on headless OpenGL through
// both back ends: character select shows one figure standing on the scene
// model's anchor, lit by the scene light and its zone, beside the sky seen
// from above the origin, and once the camera
// springs have settled the picture must match the one
// Tools/Refs/Ui/Pregame/pregame-scene-shots paints with numpy from the settled camera values, the projection
// and the lighting formula: the boxes within one pixel, its colour within 3
// per channel. Run by the CTest entry Pregame.SceneShot, which names the
// painter's output folder (VY_PREGAME_SCENE_SHOTS).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/State/MsCli.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiChModel.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameCamera.h"

using namespace frtest;

namespace {

constexpr uint32_t kW = 1024, kH = 768;
// The scene model carries only the anchor, and the sky is one box seen
// from above the origin; nothing else of the scene is in the archive, so
// the two stand alone before the fog colour.
constexpr char kSceneModel[] = "link 36543 5 -10 20\n";
constexpr char kSkyModel[] = "box 150 -400 -100 250 -380 0 0x66AA44\n";

class UiPregameSceneShot : public pregametest::DialogTest, protected ShotKit,
                           public ::testing::WithParamInterface<int32_t> {
protected:
    UiPregameSceneShot() : DialogTest("pregamesceneshot") {}
    std::optional<logintest::PregameFrameEnv> env;  // context, clock, quiet login layer, preferences
    FrameId    pregame = 0;
    CUiChModel* figure = nullptr;
    HandleRecord* OpenDevice() override {
        backend = GetParam();
        return OpenShotDevice(kW, kH);
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_PREGAME_SCENE_SHOTS")) GTEST_SKIP() << "VY_PREGAME_SCENE_SHOTS names no folder";
#ifndef VY_UI_PYTHON
        GTEST_SKIP() << "no Python to paint the reference";
#endif
        DialogTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        env.emplace();
        CpsPlaceholderSetPlayerModel("");
        for (const auto& [id, text] : {std::pair{301007u, kSceneModel}, std::pair{301069u, kSkyModel}}) {
            uint32_t error = 0;
            HFile f = FileOpenStream(archive, id, 0, FILE_FLAG_WRITE, &error);
            ASSERT_NE(f, nullptr) << error;
            FileWrite(f, text, uint32_t(std::strlen(text)));
            HandleClose(f);
        }
    }
    void TearDown() override {
        if (!env) return;
        if (pregame) FrameDestroy(pregame);
        if (figure) HandleObjectRelease(figure);
        MsCliResetChapterMasks();
        env.reset();
        DialogTest::TearDown();
    }
    static bool Settled(const UiSpring& s) { return std::fabs(s.current - s.target) < 1e-5f && std::fabs(s.velocity) < 1e-5f; }
};

TEST_P(UiPregameSceneShot, CTEST_TheFigureOnTheAnchorLitByTheSceneMatchesItsReference) {
    pregame = FrameCreate(root, 128, 5, UiPregameProc, reinterpret_cast<uintptr_t>(u""), u"Pregame");
    ASSERT_NE(pregame, 0u);
    FrameSetRect(pregame, {0, 0}, FrameGetScreenSize());
    ClearAndCaptureEachFrame(Box("capture", root, 0, 0, 1, 1), real.get(), &picture);
    // The picture is the scene's: character select stays up (nothing is
    // open to create, so the empty account does not go on to creation) but
    // hidden, and its free slots are dropped; the test adds its own figure.
    MsCliTestSetChapterMasks(0, 0);
    FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
    figure = UiChModelCreate();
    UiChModelSetAppearance(figure, 0);
    const UiPregameSlotRecord r{u"Ada", 0, nullptr, figure};
    const FrameId select = FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT);
    FrameShow(select, false);
    FrameNotifyParent(select, 9, 0, 0);
    FrameNotifyParent(select, 7, reinterpret_cast<uintptr_t>(&r), 0);
    FrameNotifyParent(select, 15, reinterpret_cast<uintptr_t>(u"Ada"), 0);
    // The camera frames the figure once it was drawn and then settles.
    const UiPregameCamera& c = *UiPregameGetCamera();
    bool settled = false;
    for (int i = 0; i < 400 && !settled; ++i) {
        Tick(250);
        settled = Settled(c.pitch) && Settled(c.lookX) && Settled(c.lookY) && Settled(c.distance) &&
                  Settled(c.fov) && Settled(c.heading) && c.height > 0;
    }
    ASSERT_TRUE(settled);
    picture.clear();
    Tick(250);
    ASSERT_EQ(picture.size(), size_t(kW) * kH * 3);

    const std::string dir = refs + "/" + (GetParam() == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
    char args[400];
    std::snprintf(args, sizeof args, " %s %u %u %.9g %.9g %.9g %.9g %.9g %.9g 5 -10 20", dir.c_str(), kW, kH,
                  double(c.pitch.current), double(c.lookX.current), double(c.lookY.current),
                  double(c.distance.current), double(c.fov.current), double(c.heading.current));
#ifdef VY_UI_PYTHON
    const std::string cmd = std::string(VY_UI_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/pregame-scene-shots" + args;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    unsigned covered = 0;
    EXPECT_EQ(std::fscanf(p, "%u", &covered), 1);
    ASSERT_EQ(pclose(p), 0) << cmd;
    EXPECT_GT(covered, 5000u);  // the figure fills a good part of the picture
#endif
    const Picture want = ReadPnm(dir + "/scene.ppm"), mask = ReadPnm(dir + "/scene.pgm");
    ASSERT_EQ(want.width * want.height, kW * kH);
    ASSERT_EQ(mask.width * mask.height, kW * kH);
    uint32_t bad = 0;
    for (uint32_t i = 0; i < kW * kH; ++i) {
        if (!mask.bytes[i]) continue;
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(picture[i * 3 + k]) - int(want.bytes[i * 3 + k])) > 3) {
                if (bad++ < 8)
                    ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << ": " << int(picture[i * 3]) << " "
                                  << int(picture[i * 3 + 1]) << " " << int(picture[i * 3 + 2]) << ", want "
                                  << int(want.bytes[i * 3]) << " " << int(want.bytes[i * 3 + 1]) << " "
                                  << int(want.bytes[i * 3 + 2]);
                break;
            }
    }
    EXPECT_EQ(bad, 0u);
    if (bad || std::getenv("VY_FRAME_SHOTS_KEEP")) WritePpm(dir + "/scene.got.ppm", kW, kH, picture);
}

INSTANTIATE_TEST_SUITE_P(Backends, UiPregameSceneShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
