// The mission picture on a headless device of each back end, against the
// reference Tools/Refs/Ui/Pregame/offer-shots paints: created with mission 877 it shows no
// picture yet, its caption centred beneath the half-transparent boxed
// background; created with mission 0 it shows the default picture (top row
// up) stretched over the box's client, covering the caption. The picture
// comes from the archive, so the downloader is not asked.
#include "Tests/Ui/Pregame/OfferShotScene.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiMissionImage.h"

using namespace offershot;

namespace {

class MissionImageShot : public OfferShotTest {
protected:
    MissionImageShot() : OfferShotTest("missionshot", {UI_ART_PANEL_1 + 1, UI_MISSION_IMAGE_DEFAULT_FILE}) {}
};

TEST_P(MissionImageShot, CTEST_TheEmptyOneShowsItsCaptionAndMissionZeroTheDefaultPicture) {
    const FrameId none = FrameCreate(root, 0, 1, UiMissionImageProc, UI_MISSION_IMAGE_NONE, nullptr);
    FrameSetRect(none, {100, 300}, {260, 260});
    const FrameId standard = FrameCreate(root, 0, 2, UiMissionImageProc, 0, nullptr);
    FrameSetRect(standard, {500, 300}, {260, 260});
    Expect(Shoot("mission"), "mission", uint64_t(kScreenW) * kScreenH * 9 / 10);
    FrameDestroy(none);
    FrameDestroy(standard);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, MissionImageShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
