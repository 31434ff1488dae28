// The preview doll: the texture work limit lifted while a doll lives and
// restored however the last one goes; pieces whose files are missing wait
// for the downloader with an indicator icon and show once their files are
// in the archive; which pieces show in which state; a sex change clears the
// scene's pieces before the new body; nothing counts as ready while the
// screen waits for the enter-game result.
#include "Ui/Pregame/CrAppearanceDoll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Client/Net/DnApi.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Ui/Pregame/CrStepHarness.h"
#include "Ui/Pregame/CrAppearance.h"

namespace {

// Whether the texture module holds edits back once a frame's work is spent.
bool TextureLimitOn() {
    auto solid = [](uint32_t w, uint32_t h) {
        ImgLevels* img = ImgMemAlloc(IMG_FMT_ARGB8888, ImgSize{w, h}, 1, nullptr);
        return GrTextureCreate(img, IMG_FMT_ARGB8888, ImgSize{w, h}, 1, GR_TEXTURE_EDITABLE | GR_TEXTURE_ADOPT);
    };
    GrTextureResetWork();
    HGrTexture src = solid(128, 32), dst = solid(128, 128);
    for (int i = 0; i < 7; ++i) GrTextureBltRect(dst, ImgPoint{0, 0}, src, ImgRect{0, 0, 4, 4}, 0, 1);
    GrTextureBltRect(dst, ImgPoint{8, 0}, src, ImgRect{0, 0, 4, 4}, 0, 0);
    const bool held = !GrTextureRefIsReady(GrTextureRefFromHandle(dst));
    GrTextureResetWork();
    GrTextureUpdate();
    HandleClose(src);
    HandleClose(dst);
    GrTextureResetWork();
    return held;
}

std::vector<uint32_t>& Asked() {
    static std::vector<uint32_t> v;
    return v;
}

class CrDollTest : public crtest::StepTest {
protected:
    void SetUp() override {
        StepTest::SetUp();
        Asked().clear();
        fc             = DnFc();
        DnFileClient f = fc;
        f.requestFiles = [](const uint32_t* ids, uint32_t count, uint32_t word) -> uint32_t {
            for (uint32_t i = 0; i < count; ++i) Asked().push_back(ids[i]);
            Asked().push_back(0x80000000u | word);
            return 1;
        };
        DnSetFileClient(&f);
        DnSetEnabled(1);
    }
    void TearDown() override {
        DnSetEnabled(0);
        DnSetFileClient(nullptr);
        CpsPlaceholderClear();
        StepTest::TearDown();
        GrTextureSetThrottle(1);
    }
    FrameId Doll(CrContext& c) {
        doll = CrAppearanceDollCreate(root, 4, &c);
        FrameSetRect(doll, {0, 0}, {1024, 768});
        return doll;
    }
    // What the scene was told for an equipment slot last (-1: nothing).
    int64_t LastPiece(uint32_t equip) const {
        for (auto it = sceneHeard.rbegin(); it != sceneHeard.rend(); ++it)
            if (it->msg == CR_SCENE_MSG_EQUIPMENT && it->l == equip) return it->w;
        return -1;
    }
    void PutFile(uint32_t id) {
        char16_t name[4];
        FileNameFromId(id, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        const char bytes[] = "model";
        FileWrite(f, bytes, sizeof bytes);
        HandleClose(f);
    }
    // Frames until `done` holds: the archive reads a file on its disk
    // thread, so a file written here is available a little later. False
    // after ten seconds.
    // Frames of 1 ms at most every 2 ms of waiting, so that the process's
    // model clock, which the doll advances, stays small for later tests.
    static bool TickUntil(const std::function<bool()>& done) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        auto       last     = Clock::now() - std::chrono::milliseconds(2);
        while (!done()) {
            const auto now = Clock::now();
            if (now > deadline) return false;
            if (now - last >= std::chrono::milliseconds(2)) {
                frtest::Tick(1);
                last = now;
            }
            std::this_thread::yield();
        }
        return true;
    }
    // Writes the files and waits until the archive has them available.
    void PutReady(std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) PutFile(id);
        for (uint32_t id : ids) ASSERT_TRUE(TickUntil([id] { return CrFileReady(id); })) << id;
    }
    uint32_t Icons() const {
        CrDownloadIcon icons[9];
        return CrDownloadIcons(FrameGetChild(doll, CR_DOLL_DOWNLOAD_CHILD), icons, 9);
    }
    DnFileClient fc{};
    FrameId      doll = 0;
};

TEST_F(CrDollTest, TheTextureLimitIsLiftedWhileADollLivesAndRestoredWhenTheLastGoes) {
    ASSERT_TRUE(TextureLimitOn());
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    // Two dolls: the limit comes back only with the second.
    const FrameId a = Doll(c), b = CrAppearanceDollCreate(root, 5, &c);
    EXPECT_FALSE(TextureLimitOn());
    FrameDestroy(a);
    EXPECT_FALSE(TextureLimitOn());
    FrameDestroy(b);
    EXPECT_TRUE(TextureLimitOn());
}

TEST_F(CrDollTest, TheScreenDestroyedMidDownloadRestoresTheTextureLimit) {
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    Equip(601, 2, 7001);  // its model is not in the archive
    const FrameId screen = Box("screen", root, 0, 0, 1024, 768);
    doll                 = CrAppearanceDollCreate(screen, 4, &c);
    ASSERT_EQ(CrDollPendingSlots(doll), 1u << 2);
    EXPECT_FALSE(TextureLimitOn());
    FrameDestroy(screen);
    EXPECT_TRUE(TextureLimitOn());
}

TEST_F(CrDollTest, TheFrameSystemGoingWithTheDeviceRestoresTheTextureLimit) {
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    Equip(602, 3, 7002);
    Doll(c);
    EXPECT_FALSE(TextureLimitOn());
    // What the UI's shut-down does when the device goes: every frame is
    // destroyed and the procedures released.
    FrameShutdown();
    FrameReleaseDeadIds();
    EXPECT_TRUE(TextureLimitOn());
    EXPECT_EQ(CrDollRequestedFileCount(), 0u);  // the requested-file set went with the procedure
    FrameInit(gr);
    root = FrameGetRoot();
}

TEST_F(CrDollTest, AMissingPieceWaitsWithAnIconAndShowsOnceItsFilesArrive) {
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    Equip(610, 2, 7010);                                   // torso: one model file
    Equip(611, 3, 7011, 1, CR_ITEM_INFO_MANIFEST);         // legs: a composite manifest of two files
    CpsPlaceholderSetManifest(7011, {7020, 7021});
    Doll(c);
    // Both pieces off on the scene, both slots waiting, one icon each.
    EXPECT_EQ(LastPiece(2), 0);
    EXPECT_EQ(LastPiece(3), 0);
    EXPECT_EQ(CrDollPendingSlots(doll), (1u << 2) | (1u << 3));
    EXPECT_EQ(Icons(), 2u);
    // The downloader was asked for each file once, urgently.
    const uint32_t urgent = 0x80000000u | DnRequestWord(CR_DOWNLOAD_FLAGS);
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{7010, urgent, 7020, urgent, 7021, urgent}));
    frtest::Tick(16);
    EXPECT_EQ(Asked().size(), 6u);
    // The torso's model arrives: shown at the next frame, its icon goes.
    PutFile(7010);
    EXPECT_TRUE(TickUntil([this] { return LastPiece(2) == 610; }));
    EXPECT_EQ(CrDollPendingSlots(doll), 1u << 3);
    EXPECT_EQ(Icons(), 1u);
    // Half the manifest is not enough.
    PutReady({7020});
    frtest::Tick(16);
    EXPECT_EQ(LastPiece(3), 0);
    PutFile(7021);
    EXPECT_TRUE(TickUntil([this] { return LastPiece(3) == 611; }));
    EXPECT_EQ(CrDollPendingSlots(doll), 0u);
    EXPECT_EQ(Icons(), 0u);
    // The label fades out with the last icon.
    for (int i = 0; i < 40; ++i) frtest::Tick(16);
    const FrameId text = FrameGetChild(FrameGetChild(doll, CR_DOLL_DOWNLOAD_CHILD), 0);
    EXPECT_FLOAT_EQ(FrameGetAlpha(text), 0.0f);
    // The doll also runs the composite work every frame.
    EXPECT_GT(CpsPlaceholderUpdateRuns(), 0u);
}

TEST_F(CrDollTest, IconsLineUpAfterTheLabelAndCloseUpWhenOneGoes) {
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    for (uint32_t e : {2u, 3u, 6u}) Equip(620 + e, e, 7100 + e);
    Doll(c);
    CrDownloadIcon icons[9];
    const FrameId  ind = FrameGetChild(doll, CR_DOLL_DOWNLOAD_CHILD);
    ASSERT_EQ(CrDownloadIcons(ind, icons, 9), 3u);
    const float w = FrameGetPreferredSize(FrameGetChild(ind, 0)).width;
    for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(icons[k].toX, w + 4 + 28 * float(k)) << k;
    PutFile(7102);
    ASSERT_TRUE(TickUntil([this] { return CrDollPendingSlots(doll) == ((1u << 3) | (1u << 6)); }));
    ASSERT_EQ(CrDownloadIcons(ind, icons, 9), 2u);
    EXPECT_EQ(icons[0].equipSlot, 3u);
    EXPECT_FLOAT_EQ(icons[0].toX, w + 4);
    // It glides there within a second.
    for (int i = 0; i < 70; ++i) frtest::Tick(16);
    CrDownloadIcons(ind, icons, 9);
    EXPECT_FLOAT_EQ(icons[0].fraction, 1.0f);
    const FrameRect r = FrameGetOuterRect(FrameGetChild(ind, 3 + 1)), p = FrameGetClientRect(ind);
    EXPECT_NEAR((r.left - p.left) / FrameGetPixelSize(), w + 4, 0.6f);
}

TEST_F(CrDollTest, WeaponsAndTheHelmShowOnlyInTheBodyStateAndTheHelmFollowsTheToggle) {
    struct Case {
        uint32_t state;
        bool     helmFlag;
        int64_t  mainHand, head, torso;
    };
    const Case cases[] = {
        {3, true, 0, 0, 630}, {5, true, 0, 0, 630}, {4, false, 631, 0, 630}, {4, true, 631, 632, 630},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "state " << k.state << " helm " << k.helmFlag);
        CrContext& c = Make(k.state);
        PutReady({7200, 7201, 7202});
        Equip(630, 2, 7200);
        Equip(631, 0, 7201);
        Equip(632, 4, 7202);
        if (k.helmFlag) c.SetFlags(CR_FLAG_SHOW_HELM);
        Doll(c);
        EXPECT_EQ(LastPiece(0), k.mainHand);
        EXPECT_EQ(LastPiece(4), k.head);
        EXPECT_EQ(LastPiece(2), k.torso);
        FrameDestroy(doll);
        context.reset();
        sceneHeard.clear();
    }
    // The toggle switched while the doll is up.
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    Doll(c);
    EXPECT_EQ(LastPiece(4), 0);
    c.SetFlags(CR_FLAG_SHOW_HELM);
    EXPECT_EQ(LastPiece(4), 632);
    c.ClearFlags(CR_FLAG_SHOW_HELM);
    EXPECT_EQ(LastPiece(4), 0);
    // Leaving the body state takes the weapons off.
    EXPECT_EQ(LastPiece(0), 631);
    c.SetState(5);
    EXPECT_EQ(LastPiece(0), 0);
}

TEST_F(CrDollTest, ASexChangeClearsEveryPieceBeforeTheNewBodyAndPieces) {
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    PutReady({7300});
    Equip(640, 2, 7300);
    Doll(c);
    sceneHeard.clear();
    c.SetSex(1 - c.GetSex());
    std::vector<SceneMsg> expect;
    for (uint32_t e = 0; e < 9; ++e) expect.push_back({CR_SCENE_MSG_EQUIPMENT, 0, e});
    expect.push_back({CR_SCENE_MSG_APPEARANCE, c.GetAppearance(), 0});
    ASSERT_GE(sceneHeard.size(), expect.size());
    EXPECT_EQ(std::vector<SceneMsg>(sceneHeard.begin(), sceneHeard.begin() + long(expect.size())), expect);
    EXPECT_EQ(LastPiece(2), 640);
    // A field change of the same body sends the word only.
    sceneHeard.clear();
    c.SetAppearanceField(CR_FIELD_FACE, 1);
    EXPECT_EQ(sceneHeard, (std::vector<SceneMsg>{{CR_SCENE_MSG_APPEARANCE, c.GetAppearance(), 0}}));
}

TEST_F(CrDollTest, NothingIsReadyWhileTheScreenWaitsForTheEnterGameResult) {
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    uint32_t waiting = 0;
    const FrameId screen = Box("waiting screen", root, 0, 0, 10, 10);
    FrameRegisterBroadcast(screen, CR_QUERY_WAITING);
    frtest::On(screen, CR_QUERY_WAITING, [&waiting](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        *reinterpret_cast<uint32_t*>(w) = waiting;
        return 0;
    });
    PutReady({7400});  // asked for with nobody waiting
    waiting = 0x2;
    Equip(650, 2, 7400);
    Doll(c);
    EXPECT_FALSE(CrItemFilesReady(650));
    EXPECT_EQ(LastPiece(2), 0);
    frtest::Tick(16);
    EXPECT_EQ(LastPiece(2), 0);
    waiting = 0;
    frtest::Tick(16);
    EXPECT_EQ(LastPiece(2), 650);  // the file was there all along
}

TEST_F(CrDollTest, TheEnabledStateGoesToTheScene) {
    CrContext& c = Make(CR_DOLL_BODY_STATE);
    Doll(c);
    sceneHeard.clear();
    FrameEnable(doll, false);
    FrameEnable(doll, true);
    EXPECT_EQ(sceneHeard, (std::vector<SceneMsg>{{CR_SCENE_MSG_SHOW, 0, 0}, {CR_SCENE_MSG_SHOW, 1, 0}}));
}

}  // namespace
