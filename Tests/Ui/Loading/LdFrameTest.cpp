// The loading screen: its picture by mission type, the progress lines it
// builds from the downloader's polls (at most every 100 ms, only on a new
// token, a state the downloader never reports refused), the server address
// line, the layout of the bar, its texts and the banner, the device
// property it holds while up, the downloader tracking it starts and ends,
// and the fade-out on message 70. Under the picture the screen is cleared
// black, and a still screen is not drawn again until something changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Tests/Ui/Game/GameData.h"
#include "Ui/Controls/UiCtlProgress.h"
#include "Ui/Loading/LdFrame.h"

namespace {

using namespace frtest;
using hudtest::Words;
using skintest::SolidTga;

// The downloader and clock the screen sees.
struct FakeDownloader {
    // In order: the token, the percentage, the state, the bytes, the rate and the files left,
    // where -1 means the number of files is not known.
    LdFrameProgress progress{0, 0, 0, 0, 0, -1};
    // A hand-moved clock in milliseconds. It stands still unless a test adds to it, so the
    // screen's 100 ms limit can be tested to the millisecond.
    uint32_t        now = 1000;
    uint32_t        polls = 0, cancels = 0, manifests = 0, ends = 0;
    // The argument pairs of each begin call, in call order: the wait-for-first flag, then the flag
    // that holds back background requests.
    std::vector<std::pair<uint32_t, uint32_t>> begins;
};
// Global because the service lambdas capture nothing and have no other way to reach it. SetUp
// replaces it with a fresh one, so counts do not carry over between tests.
FakeDownloader g_dn;

// The initialisers are matched to the service members by position, so their order here has to
// follow the struct's: cancel, manifest, begin, end, poll, clock.
const LdFrameServices kFake = {
    [] { ++g_dn.cancels; },
    [] { ++g_dn.manifests; },
    [](uint32_t a, uint32_t b) { g_dn.begins.push_back({a, b}); },
    [] { ++g_dn.ends; },
    [](LdFrameProgress* out) {
        // A poll hands out the same answer until a test changes it, so a tick without a new token
        // looks like a downloader that has nothing new to say.
        ++g_dn.polls;
        *out = g_dn.progress;
    },
    [] { return g_dn.now; },
};

// Runs the real screen procedure against the fake downloader. A test opens the screen with a
// record, moves it with Poll or Tick, and reads the result back from the child controls.
class LdFrameTest : public hudtest::HudTest {
protected:
    // The screen opened last. Open overwrites it without destroying the one before, so a test that
    // opens twice destroys the first screen itself.
    FrameId screen = 0;

    void SetUp() override {
        HudTest::SetUp();
        // The bar's art, the banner and type 0's picture.
        for (uint32_t id = UI_PROGRESS_BAR_FILE_FIRST; id < UI_PROGRESS_BAR_FILE_FIRST + 4; ++id)
            Put(id, SolidTga(256, 16, 0x405060));
        for (uint32_t id : {UI_PROGRESS_BAR_BORDER_FILE, UI_PROGRESS_BAR_PULSE0_FILE, UI_PROGRESS_BAR_PULSE1_FILE})
            Put(id, SolidTga(32, 32, 0x303030));
        Put(LD_FRAME_BANNER_FILE, SolidTga(1024, 128, 0x302010));
        Put(LdFramePictureFile(0), SolidTga(1024, 512, 0x4080C0));
        g_dn = FakeDownloader{};
        // Has to come before Open: the screen already calls the downloader while it is being
        // created.
        LdFrameSetServices(&kFake);
        // All zero bytes stand for an address that is not known yet, so the address line starts
        // out disabled.
        const uint8_t none[24] = {};
        MsCliTestSetGameServerAddress(none);
        ConstMissionPlaceholderReset();
    }
    void TearDown() override {
        // Some tests destroy the screen themselves or let it fade away, so it is destroyed here
        // only if it is still alive and not already on its way out.
        if (screen && FrameIsValid(screen) && !FrameIsDestroying(screen)) FrameDestroy(screen);
        // Gives the destruction a frame to finish while the fake services are still installed.
        Tick();
        LdFrameSetServices(nullptr);
        ConstMissionPlaceholderReset();
        CycleTest::TearDown();
    }
    // The record is usually a temporary that is gone after the calling statement, so the screen
    // procedure may use the pointer only during creation. Its first field is the map id and its
    // third the download set; the second is 1 where a test asks for the snapshot.
    FrameId Open(const LdFrameRecord& record) {
        screen = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 0, LdFrameProc, reinterpret_cast<uintptr_t>(&record),
                             u"LdFrame");
        FrameSetRect(screen, {0, 0}, FrameGetScreenSize());
        return screen;
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(screen, id); }
    // Writes the bytes under the file name made from the id, which is how the screen's pictures
    // get into the test's files. The ASSERT leaves only this function, so after a failed open the
    // calling test still runs on.
    static void Put(uint32_t id, const std::vector<uint8_t>& bytes) {
        char16_t name[4];
        FileNameFromId(id, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    std::u16string Source(uint32_t child) const { return hudtest::SourceOf(Child(child)); }
    uint32_t Percent() const {
        uint32_t value = 0, maximum = 0;
        FrameSendMessage(Child(LD_FRAME_CHILD_PROGRESS), CTL_PROGRESS_MSG_GET_VALUE, 0,
                         reinterpret_cast<uintptr_t>(&value));
        FrameSendMessage(Child(LD_FRAME_CHILD_PROGRESS), CTL_PROGRESS_MSG_GET_MAXIMUM, 0,
                         reinterpret_cast<uintptr_t>(&maximum));
        // Rounds down, and gives 0 when the maximum is 0, which is also what remains if neither
        // message was answered.
        return maximum ? value * 100 / maximum : 0;
    }
    // One frame with a new poll answer, `ms` after the last.
    void Poll(const LdFrameProgress& p, uint32_t ms) {
        g_dn.progress = p;
        // The answer and the clock are both set before the tick, so the screen sees them together.
        // This moves only the downloader's clock; the fade is driven by the time passed to Tick.
        g_dn.now += ms;
        Tick();
    }
};

// The table goes past the last type on purpose: 26 still has its own picture, while 27, 28 and the
// largest 32-bit value fall back to 134761, the file of type 0.
TEST(LdFramePicture, ByMissionTypeAndTypesAbove26UseType0s) {
    const struct {
        uint32_t type, file;
    } cases[] = {{0, 134761}, {1, 134767}, {7, 134765}, {8, 164522}, {11, 164518}, {12, 205497},
                 {16, 205499}, {17, 283969}, {20, 283973}, {21, 293929}, {25, 337359}, {26, 369352},
                 {27, 134761}, {28, 134761}, {0xFFFFFFFFu, 134761}};
    for (const auto& c : cases) EXPECT_EQ(LdFramePictureFile(c.type), c.file) << "type " << c.type;
}

// Kilobytes are 1024 bytes and round down: 1023999 / 1024 gives 999. From 1000 KB the line changes
// to megabytes of 1024 * 1000 bytes with tenths of 102400 bytes, so 16076800 bytes give 15 and 7.
// The rate is rounded to the nearest kilobyte; adding 512 to 0xFFFFFFFF in 32 bits would wrap to
// 511 and show 0 instead of 4194304.
TEST(LdFrameProgressLine, TextsByStateWithKilobytesAndMegabytes) {
    const struct {
        const char* what;
        uint32_t    state, bytes, rate;
        bool        ok;
        // The numbers in the order the text takes them: kilobytes and rate, or whole megabytes,
        // tenths and rate.
        uint32_t    id, argc, args[3];
    } cases[] = {
        {"idle", 0, 5000, 100, true, 680, 0, {}},
        {"1,023,999 bytes: 999 KB", 2, 1023999, 2048, true, 681, 2, {999, 2}},
        {"1,024,000 bytes: 1.0 MB", 2, 1024000, 2048, true, 682, 3, {1, 0, 2}},
        {"tenths of megabytes", 2, 15 * 1024 * 1000 + 7 * 102400, 0, true, 682, 3, {15, 7, 0}},
        {"a rate of 511 rounds down", 2, 0, 511, true, 681, 2, {0, 0}},
        {"a rate of 512 rounds up", 2, 0, 512, true, 681, 2, {0, 1}},
        {"the largest rate does not wrap", 2, 0, 0xFFFFFFFFu, true, 681, 2, {0, 4194304}},
        {"state 3", 3, 1, 1, true, 683, 0, {}},
        {"state 4", 4, 1, 1, true, 684, 0, {}},
        {"state 5", 5, 1, 1, true, 685, 0, {}},
        {"state 1 is never reported", 1, 0, 0, false, 0, 0, {}},
        {"state 6", 6, 0, 0, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LdFrameProgress p{1, 0, c.state, c.bytes, c.rate, -1};
        uint32_t id = 0, args[3] = {}, argc = 0;
        ASSERT_EQ(LdFrameProgressText(p, &id, args, &argc), c.ok);
        // For a refused state only the return value counts; the id and the numbers are not looked
        // at.
        if (!c.ok) continue;
        EXPECT_EQ(id, c.id);
        // Stops the case on a wrong count, because the loop below indexes both three-element
        // arrays by it.
        ASSERT_EQ(argc, c.argc);
        for (uint32_t k = 0; k < argc; ++k) EXPECT_EQ(args[k], c.args[k]) << "number " << k + 1;
    }
}

// The wait-for-first flag comes from the record: download set 7 gives 1, and set 0, which names
// nothing to wait for, gives 0.
TEST_F(LdFrameTest, TracksTheRecordsDownloadsWhileUpAndEndsTheTracking) {
    const struct {
        uint32_t downloadSet, waitForFirst;
    } cases[] = {{7, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downloadSet);
        // The second case needs counters that start at zero again, or its single calls would be
        // counted on top of the first case's.
        g_dn = FakeDownloader{};
        Open({12, 0, c.downloadSet});
        EXPECT_EQ(LdFrameGetRecord(screen).mapId, 12u);
        EXPECT_EQ(LdFrameGetRecord(screen).downloadSet, c.downloadSet);
        EXPECT_EQ(g_dn.cancels, 1u);
        EXPECT_EQ(g_dn.manifests, 1u);
        ASSERT_EQ(g_dn.begins.size(), 1u);
        EXPECT_EQ(g_dn.begins[0].first, c.waitForFirst);
        EXPECT_EQ(g_dn.begins[0].second, 1u);  // no background requests while loading
        EXPECT_EQ(g_dn.ends, 0u);
        FrameDestroy(screen);
        Tick();
        EXPECT_EQ(g_dn.ends, 1u);
        // The record goes with the screen: asking a destroyed frame gives map id 0 instead of the
        // old 12.
        EXPECT_EQ(LdFrameGetRecord(screen).mapId, 0u);
    }
}

TEST_F(LdFrameTest, ProgressLinesFollowNewTokensAtMostEvery100Ms) {
    Open({12, 0, 0});
    const std::u16string idle = Words(TextEncodeId(LD_TEXT_IDLE));
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT), idle);
    EXPECT_EQ(Source(LD_FRAME_CHILD_FILES_TEXT), idle);

    // The clock goes from 1000 to 1100, just enough for the first update. 1023999 bytes show as
    // 999 KB and a rate of 2048 as 2.
    Poll({11, 40, 2, 1023999, 2048, 3}, 100);
    EXPECT_EQ(Percent(), 40u);
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT),
              Words(TextEncodeIdArgs(LD_TEXT_KB, TEXT_PARAM_NUM1, 999u, TEXT_PARAM_NUM2, 2u, TEXT_PARAM_END)));
    EXPECT_EQ(Source(LD_FRAME_CHILD_FILES_TEXT),
              Words(TextEncodeIdArgs(LD_TEXT_FILES_LEFT, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_END)));
    const std::u16string kb = Source(LD_FRAME_CHILD_PROGRESS_TEXT);

    // A new token 99 ms later waits; the same token later changes nothing.
    Poll({12, 60, 2, 1024000, 2048, 2}, 99);
    EXPECT_EQ(Percent(), 40u);
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT), kb);
    // Takes the clock back from 1199 to 1100, the time of the last accepted update, so the next
    // poll comes at 1600. By then the time limit is long past, and only the repeated token 11 can
    // hold the update back.
    g_dn.now -= 99;  // the last update stays where it was
    Poll({11, 60, 2, 1024000, 2048, 2}, 500);
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT), kb);

    // Token 12 was offered before, at 99 ms, and is still taken as new here. A token that came too
    // early must therefore not be remembered as already shown.
    Poll({12, 60, 2, 1024000, 2048, -1}, 100);
    EXPECT_EQ(Percent(), 60u);
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT),
              Words(TextEncodeIdArgs(LD_TEXT_MB, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_NUM2, 0u, TEXT_PARAM_NUM3, 2u,
                                       TEXT_PARAM_END)));
    // Files left not known: the second line is empty.
    EXPECT_EQ(Source(LD_FRAME_CHILD_FILES_TEXT), Words(TextEncodeId(TEXT_ID_NONE)));

    // State 4 has a text without numbers, so the byte count in this poll does not appear.
    Poll({13, 100, 4, 1024000, 0, 0}, 200);
    EXPECT_EQ(Percent(), 100u);
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT), Words(TextEncodeId(LD_TEXT_STATE4)));
}

TEST_F(LdFrameTest, AProgressStateWithoutTextIsLoggedAndLeavesTheLines) {
    Open({12, 0, 0});
    // Puts known text and 10 percent on the screen first, so that the refused polls below have
    // something they could wrongly overwrite.
    Poll({11, 10, 3, 0, 0, 5}, 100);
    const std::u16string line = Source(LD_FRAME_CHILD_PROGRESS_TEXT), files = Source(LD_FRAME_CHILD_FILES_TEXT);
    ASSERT_EQ(line, Words(TextEncodeId(LD_TEXT_STATE3)));
    for (uint32_t state : {1u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(state);
        LogCapture log;
        // The tokens differ from each other and from 11, so each poll counts as new: states 1 and
        // 7 give 21 and 27, and the largest value wraps around to 19.
        Poll({20 + state, 90, state, 0, 0, 1}, 100);
        EXPECT_TRUE(log.Has("progress state")) << "not logged";
        EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT), line);
        EXPECT_EQ(Source(LD_FRAME_CHILD_FILES_TEXT), files);
        // The refused poll carried 90 percent. The bar staying at 10 shows that the poll is
        // dropped as a whole, not just its text.
        EXPECT_EQ(Percent(), 10u);
        // Said once for its token, not every frame.
        LogCapture again;
        Tick();
        EXPECT_FALSE(again.Has("progress state"));
    }
    // The screen goes on with the next good poll.
    Poll({40, 100, 5, 0, 0, -1}, 100);
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT), Words(TextEncodeId(LD_TEXT_STATE5)));
}

TEST_F(LdFrameTest, TheServerAddressShowsOnceKnownAndStays) {
    Open({12, 0, 0});
    Tick();
    EXPECT_FALSE(FrameIsEnabled(Child(LD_FRAME_CHILD_SERVER_IP)));
    SockAddr addr{};
    // The port is part of the address but not of the line: the text expected below is the bare
    // 10.1.2.3.
    ASSERT_TRUE(ExeAddrParse(&addr, u"10.1.2.3", 6112));
    MsCliTestSetGameServerAddress(reinterpret_cast<const uint8_t*>(&addr));
    Tick();
    ASSERT_TRUE(FrameIsEnabled(Child(LD_FRAME_CHILD_SERVER_IP)));
    EXPECT_EQ(Source(LD_FRAME_CHILD_SERVER_IP),
              Words(TextEncodeIdArgs(LD_TEXT_ADDRESS, TEXT_PARAM_STR1, u"10.1.2.3", TEXT_PARAM_END)));
    const uint8_t none[24] = {};
    // Forgetting the address again must not take away a line that is already showing.
    MsCliTestSetGameServerAddress(none);
    Tick();
    EXPECT_TRUE(FrameIsEnabled(Child(LD_FRAME_CHILD_SERVER_IP)));
}

TEST_F(LdFrameTest, Message70StopsUpdatesAtOnceAndTheScreenFadesOut) {
    Open({12, 0, 0});
    FrameSendMessage(screen, FRAME_MSG_FIRST_USER, 0, 0);
    // With a new token and 100 ms passed, this poll would be shown on a screen that was not
    // closing. The idle text and 0 percent prove that the message stopped updates before the fade
    // had ended.
    Poll({11, 50, 2, 4096, 0, 2}, 100);
    EXPECT_EQ(Source(LD_FRAME_CHILD_PROGRESS_TEXT), Words(TextEncodeId(LD_TEXT_IDLE)));
    EXPECT_EQ(Percent(), 0u);
    // The fade takes 1.5 s and then destroys the screen.
    Tick(100);
    ASSERT_TRUE(FrameIsValid(screen) && !FrameIsDestroying(screen));
    EXPECT_LT(FrameGetAlpha(screen), 1.0f);
    // Allows up to 4 s in steps of 100 ms, well over the length of the fade, and stops as soon as
    // the screen is going away.
    for (int i = 0; i < 40 && FrameIsValid(screen) && !FrameIsDestroying(screen); ++i) Tick(100);
    EXPECT_FALSE(FrameIsValid(screen) && !FrameIsDestroying(screen));
    Tick();
    // Fading out ends the tracking just as a direct destroy does, and only once.
    EXPECT_EQ(g_dn.ends, 1u);
}

// The vertical axis points up, so heights are measured from the bottom edge. On a screen of 1024
// by 768 the bar is 819.2 wide, starts 102.4 from the left and 16 above the bottom, and the banner
// is 100 high.
TEST_F(LdFrameTest, LayoutPlacesTheBarItsTextsAndTheBanner) {
    const struct {
        uint32_t w, h;
    } sizes[] = {{1024, 768}, {1280, 720}, {800, 600}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        WindowSized(s.w, s.h);
        Tick();
        const FrameSize screenSize = FrameGetScreenSize();
        // The screen is created for the first size only. The later sizes check that an existing
        // screen is laid out again when its rectangle changes.
        if (!screen) Open({12, 0, 0});
        FrameSetRect(screen, {0, 0}, screenSize);
        Tick();
        const float W = screenSize.width, H = screenSize.height;
        const FrameRect screenRect = FrameGetClientRect(screen);
        const FrameRect bar = FrameGetOuterRect(Child(LD_FRAME_CHILD_PROGRESS));
        EXPECT_NEAR(bar.right - bar.left, 0.8f * W, 0.5f);
        EXPECT_NEAR(bar.left - screenRect.left, 0.1f * W, 0.5f);
        EXPECT_NEAR(bar.bottom - screenRect.bottom, H / 48, 0.5f);
        const FrameRect line = FrameGetOuterRect(Child(LD_FRAME_CHILD_PROGRESS_TEXT));
        EXPECT_NEAR(line.left, bar.left, 0.5f);
        EXPECT_NEAR(line.bottom, bar.top + 4, 0.5f);
        const FrameRect banner = FrameGetOuterRect(Child(LD_FRAME_CHILD_BANNER));
        EXPECT_NEAR(banner.left - screenRect.left, 0, 0.5f);
        EXPECT_NEAR(banner.bottom - screenRect.bottom, 0, 0.5f);
        EXPECT_NEAR(banner.right - banner.left, W, 0.5f);
        EXPECT_NEAR(banner.top - banner.bottom, H * 25 / 192, 0.5f);
    }
}

TEST_F(LdFrameTest, HoldsDeviceProperty3At60WhileUp) {
    // The two sets start with different values so that the end shows which one was saved: set 0
    // does not get its 9 back but takes the 7 of set 2.
    GrDeviceSetProp(nullptr, 2, 3, 7);
    GrDeviceSetProp(nullptr, 0, 3, 9);
    Open({12, 0, 0});
    EXPECT_EQ(GrDeviceGetProp(nullptr, 0, 3), 60u);
    EXPECT_EQ(GrDeviceGetProp(nullptr, 2, 3), 60u);
    FrameDestroy(screen);
    Tick();
    // Both sets get back what set 2 held.
    EXPECT_EQ(GrDeviceGetProp(nullptr, 0, 3), 7u);
    EXPECT_EQ(GrDeviceGetProp(nullptr, 2, 3), 7u);
}

TEST_F(LdFrameTest, AMapIdOutsideTheMissionTableShowsTypeZerosPictureAndNoName) {
    MissionDef named{};
    named.nameTextId = 1234;
    ConstMissionPlaceholderSet(12, named);
    Open({12, 0, 0});
    // Shows that the name lookup works for a map in the table, so the empty name further down can
    // only come from the id being outside it.
    EXPECT_EQ(Source(LD_FRAME_CHILD_MISSION), Words(TextEncodeId(1234)));
    FrameDestroy(screen);
    Tick();
    Open({MSCLI_NO_MAP + 5000, 1, 0});
    ASSERT_TRUE(FrameIsValid(screen));
    EXPECT_EQ(Source(LD_FRAME_CHILD_MISSION), Words(TextEncodeId(TEXT_ID_NONE)));
}

TEST_F(LdFrameTest, ASnapshotWithoutAMapWorldShowsTheTypePicture) {
    // Has to exist before Open, since the message is logged while the screen is being created.
    LogCapture log;
    Open({12, 1, 0});
    EXPECT_TRUE(log.Has("without a loaded map world"));
    EXPECT_NE(Child(LD_FRAME_CHILD_BACKGROUND), 0u);
}

// Does not use the fixture, whose made-up pictures would say nothing about the real data: the ids
// are looked up in the game data itself.
TEST(LdFrameData, TheGameDataHoldsTheTextsAndImagesTheScreenAsksFor) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {1u, uint32_t(LD_TEXT_ADDRESS), 680u, 681u, 682u, 683u, 684u, 685u, 686u})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
    const auto images = GameDataImageIds();
    EXPECT_TRUE(images.count(LD_FRAME_BANNER_FILE));
    for (uint32_t type = 0; type < LD_FRAME_PICTURE_TYPES; ++type)
        EXPECT_TRUE(images.count(LdFramePictureFile(type))) << "type " << type;
}

// Under its picture the screen is cleared black each frame, so that the
// screen before it does not show through the back buffer.
struct Cleared {
    uint32_t flags, color;
};
// Global because the hook below captures nothing.
std::vector<Cleared> g_cleared;

TEST_F(LdFrameTest, ClearsTheScreenBlackEachFrame) {
    grtest::onClear = [](DxDevice*, const DdiCommand* cmd) {
        const auto* c = reinterpret_cast<const DdiCmdClear*>(cmd);
        g_cleared.push_back({c->flags, c->color});
    };
    Open({12, 1, 7});
    for (int frame = 1; frame <= 2; ++frame) {
        // Drops what the frame before recorded, so that the count below is that of a single tick.
        g_cleared.clear();
        Tick();
        ASSERT_EQ(g_cleared.size(), 1u) << "frame " << frame;
        EXPECT_EQ(g_cleared[0].flags, 3u);  // colour and depth
        EXPECT_EQ(g_cleared[0].color, 0xFF000000u);
    }
    grtest::onClear = nullptr;
}

TEST_F(LdFrameTest, AStillLoadScreenIsNotDrawnAgainUntilSomethingChanges) {
    FrameSetStillFrames(true);
    Open({12, 0, 0});
    // The bar's colour flash runs first, and the pictures' files arrive from
    // the file tasks' threads, which may take many frames on a busy machine.
    // (A file the test's archive lacks stays asked for, unread, and changes
    // nothing.)
    const bool settled = TickUntilSettled();
    ASSERT_TRUE(settled) << "the load screen is drawn every frame";
    // Read only after the screen has settled. From here the fake clock and the poll answer stand
    // still, so nothing in the downloads gives a reason to draw.
    const uint32_t drawn = FrameGetDrawCounts().drawn;
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, drawn);
    FrameNoteChange();
    Tick();
    // One noted change is worth exactly one drawn frame; it does not set the screen drawing
    // continuously again.
    EXPECT_EQ(FrameGetDrawCounts().drawn, drawn + 1);
    FrameDestroy(screen);
    Tick();
    FrameSetStillFrames(false);
}

}  // namespace
