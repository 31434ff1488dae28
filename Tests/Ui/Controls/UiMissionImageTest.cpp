// The mission picture on a started frame system: which image file each
// mission id shows (and asks the downloader for), the magenta square of a
// mission without one, the creation id that waits for message 70, the
// caption and box styles, and the square it asks for.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Net/DnApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlImg.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiMissionImage.h"

using namespace skintest;

namespace {

constexpr uint32_t kPictureLayer = 5;  // the image control's
// kMission is entered in the mission table with a picture of its own, kBare with file 0, so
// between them they cover both outcomes of a known mission.
constexpr uint32_t kMission = 12, kMissionImage = 170001, kBare = 40;

// The file ids requested so far, in order. The list lives outside the fixture because the
// requestFiles callback captures nothing, and it outlasts a single test, so SetUp has to empty it.
std::vector<uint32_t>& Asked() {
    static std::vector<uint32_t> v;
    return v;
}

class MissionImage : public SkinTest {
protected:
    FrameId owner = 0;
    DnFileClient saved{};
    std::vector<const CtlImgImage*> shown;
    // The base runs first because the art store and the root frame are used below. Both pictures,
    // both missions and the recording client are in place before a test creates its frame.
    void SetUp() override {
        SkinTest::SetUp();
        art->Put(UI_MISSION_IMAGE_DEFAULT_FILE, SolidTga(8, 8, 0x336699));
        art->Put(kMissionImage, SolidTga(8, 8, 0x993366));
        ConstMissionPlaceholderSet(kMission, MissionDef{0, 0, 2, 0, kMissionImage});
        ConstMissionPlaceholderSet(kBare, MissionDef{0, 0, 2, 0, 0});
        Asked().clear();
        saved = DnFc();
        // Starting from a copy of the current client means only requestFiles is replaced and the
        // other entries stay as they were.
        DnFileClient f = saved;
        f.requestFiles = [](const uint32_t* ids, uint32_t count, uint32_t) -> uint32_t {
            Asked().insert(Asked().end(), ids, ids + count);
            return 1;
        };
        DnSetFileClient(&f);
        DnSetEnabled(1);
        owner = Box("owner", root, 0, 0, 800, 600);
    }
    // The file client and the mission table are global, so they are put back before the base
    // fixture ends and do not reach the next test.
    void TearDown() override {
        DnSetEnabled(0);
        DnSetFileClient(nullptr);
        ConstMissionPlaceholderReset();
        SkinTest::TearDown();
    }
    // The mission id travels as the creation parameter. The batch is flushed here so that requests
    // made during creation are already in Asked() when the test looks.
    FrameId Create(uint32_t mission, uint32_t style = 0) {
        const FrameId f = FrameCreate(owner, style, 1, UiMissionImageProc, mission, nullptr);
        FrameSetRect(f, {10, 10}, {256, 256});
        DnFlushBatch();
        return f;
    }
    // The texture the picture draws, null for none.
    static CIGrTextureRef* PictureTexture(FrameId f) {
        const FrameId picture = FrameGetChild(f, UI_MISSION_IMAGE_CHILD_PICTURE);
        // Returns on the first model of the layer; with no models the loop body never runs and the
        // result is null.
        for (HandleRecord* m : Models(picture, kPictureLayer)) return TextureOf(m);
        return nullptr;
    }
};

// Ids 876 and 877 sit on either side of the table's end: 876 gives file 0 silently, while 877
// gives the default file and logs one line. Id 0 also gives the default, but without a log line.
TEST(UiMissionImageFile, EachMissionIdChoosesItsPictureAndAWindowsStrayIdTheDefault) {
    ConstMissionPlaceholderSet(kMission, MissionDef{0, 0, 2, 0, kMissionImage});
    LogLines log;
    struct Case {
        uint32_t mission, file;
        int      logged;
    } cases[] = {{0, UI_MISSION_IMAGE_DEFAULT_FILE, 0}, {kMission, kMissionImage, 0}, {kBare, 0, 0},
                 {876, 0, 0}, {877, UI_MISSION_IMAGE_DEFAULT_FILE, 1}, {0xFFFFFFFFu, UI_MISSION_IMAGE_DEFAULT_FILE, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        // Counting before and after isolates the lines of this one call, since the log keeps those
        // of earlier cases.
        const int before = log.Count("not in the mission table");
        EXPECT_EQ(UiMissionImageFileId(c.mission), c.file);
        EXPECT_EQ(log.Count("not in the mission table") - before, c.logged);
    }
    // This test runs without the fixture, so it has to undo its own table entry.
    ConstMissionPlaceholderReset();
}

TEST_F(MissionImage, ThePictureIsAskedForAndDrawnAndAMissionWithoutOneIsMagenta) {
    const FrameId f = Create(0);
    Repaint(FrameGetChild(f, UI_MISSION_IMAGE_CHILD_PICTURE));
    EXPECT_EQ(Asked(), std::vector<uint32_t>{UI_MISSION_IMAGE_DEFAULT_FILE});
    CIGrTextureRef* first = PictureTexture(f);
    ASSERT_NE(first, nullptr);

    FrameSendMessage(f, UI_MISSION_IMAGE_SHOW, kMission, 0);
    DnFlushBatch();
    Repaint(FrameGetChild(f, UI_MISSION_IMAGE_CHILD_PICTURE));
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{UI_MISSION_IMAGE_DEFAULT_FILE, kMissionImage}));
    CIGrTextureRef* second = PictureTexture(f);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    // No image file: nothing to download, a plain square.
    FrameSendMessage(f, UI_MISSION_IMAGE_SHOW, kBare, 0);
    DnFlushBatch();
    Repaint(FrameGetChild(f, UI_MISSION_IMAGE_CHILD_PICTURE));
    // Still the two requests from before: file 0 is never passed to the downloader.
    EXPECT_EQ(Asked().size(), 2u);
    CIGrTextureRef* magenta = PictureTexture(f);
    // A texture must exist here, unlike the empty picture of UI_MISSION_IMAGE_NONE, where the
    // result is null.
    ASSERT_NE(magenta, nullptr);
    EXPECT_NE(magenta, second);
}

TEST_F(MissionImage, CreatedWithNoneItStaysEmptyUntilAMissionIsShown) {
    const FrameId f = Create(UI_MISSION_IMAGE_NONE);
    Repaint(FrameGetChild(f, UI_MISSION_IMAGE_CHILD_PICTURE));
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(PictureTexture(f), nullptr);
    FrameSendMessage(f, UI_MISSION_IMAGE_SHOW, kMission, 0);
    DnFlushBatch();
    Repaint(FrameGetChild(f, UI_MISSION_IMAGE_CHILD_PICTURE));
    EXPECT_EQ(Asked(), std::vector<uint32_t>{kMissionImage});
    EXPECT_NE(PictureTexture(f), nullptr);
}

TEST_F(MissionImage, StylesDropTheCaptionOrTheBoxAndTheAnswerIsASquare) {
    struct Case {
        uint32_t style;
        bool     caption, box;
    } cases[] = {{0, true, true},
                 {UI_MISSION_IMAGE_STYLE_NO_CAPTION, false, true},
                 {UI_MISSION_IMAGE_STYLE_NO_BOX, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const FrameId f = Create(UI_MISSION_IMAGE_NONE, c.style);
        EXPECT_EQ(FrameGetChild(f, UI_MISSION_IMAGE_CHILD_CAPTION) != 0, c.caption);
        const FrameId picture = FrameGetChild(f, UI_MISSION_IMAGE_CHILD_PICTURE);
        Repaint(picture);
        const std::vector<uint32_t> art = ArtOn(picture, 0);
        // The art id UI_ART_PANEL_1 + 1 among the picture's layer 0 art serves as the sign that
        // the box is drawn.
        EXPECT_EQ(std::count(art.begin(), art.end(), uint32_t(UI_ART_PANEL_1 + 1)) > 0, c.box);
        float answer[2] = {0, 0};
        // Offered 300 by 180, the frame answers 180 by 180, the shorter side for both. The answer
        // starts at zero, so a query left unanswered would fail.
        FrameSizeQuery q{300, 180, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_EQ(answer[0], 180.0f);
        EXPECT_EQ(answer[1], 180.0f);
        // Create gives each frame child id 1 under the same owner, so this one goes before the
        // next case makes its own.
        FrameDestroy(f);
    }
}

}  // namespace
