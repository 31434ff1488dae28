// The network status widget: its ping cell by the latest ping (249, 250 and
// 750 ms are the edges), its tooltip's lines, the activity icon that
// stays off at creation until the downloader has work, lights while
// background downloads run and for 3 seconds after the last change, and
// the download tracking it starts and that a loading screen (the
// background-download flag cleared) ends at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Game/GameData.h"
#include "Ui/Game/Hud/DnStat.h"

namespace {

using namespace frtest;
using hudtest::Words;

// Stands in for the downloader and the ping figures. The lambdas of kFake capture nothing, so what
// they read and record has to live in the global g_net, which SetUp replaces with a fresh FakeNet
// before each test.
struct FakeNet {
    uint32_t downloading = 0, bytes = 0, latest = 0, average = 0;
    // One pair of arguments per start of the tracking, so the size counts the starts just as ends
    // counts the stops.
    std::vector<std::pair<uint32_t, uint32_t>> begins;
    uint32_t ends = 0;
};
FakeNet g_net;
const DnStatServices kFake = {
    [] { return g_net.downloading; },
    [] { return g_net.bytes; },
    [](uint32_t a, uint32_t b) { g_net.begins.push_back({a, b}); },
    [] { ++g_net.ends; },
    [](uint32_t* l, uint32_t* a) { *l = g_net.latest, *a = g_net.average; },
};

TEST(DnStatPing, CellsByTheLatestPing) {
    // The latest ping picks the cell: 249 gives 0 even with an average of 900, and 750 gives 2
    // with an average of 10. Cell 3 needs both figures at zero, since a latest of 0 with an
    // average of 300 still gives 0.
    const struct {
        uint32_t latest, average, cell;
    } cases[] = {{0, 0, 3}, {1, 0, 0}, {249, 900, 0}, {250, 10, 1}, {749, 0, 1},
                 {750, 10, 2}, {5000, 5000, 2}, {0, 300, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DnStatPingCell(c.latest, c.average), c.cell) << c.latest << " / " << c.average;
}

class DnStatTest : public hudtest::HudTest {
protected:
    FrameId widget = 0;
    void SetUp() override {
        HudTest::SetUp();
        g_net = FakeNet{};
        // The fake has to be in place before Open creates the widget, so this comes ahead of each
        // test body.
        DnStatSetServices(&kFake);
        StoreSetActive(true);
    }
    void TearDown() override {
        if (widget) FrameDestroy(widget);
        // Runs a frame after the widget is destroyed while the fake services are still set; they
        // are taken away only afterwards.
        Tick();
        StoreSetActive(true);
        DnStatSetServices(nullptr);
        CycleTest::TearDown();
    }
    // Called by the tests rather than by SetUp, so that a test can set the figures the widget
    // finds at its creation.
    void Open() {
        widget = FrameCreate(root, 0, 77, DnStatProc, 0, u"DnStat");
        FrameSetRect(widget, {100, 100}, {16, 16});
    }
    bool Icon() const {
        bool shown = false;
        EXPECT_TRUE(DnStatGetState(widget, nullptr, &shown));
        return shown;
    }
    uint32_t Cell() const {
        // 99 is no cell the tests expect, so a state call that wrote nothing would fail the
        // comparison.
        uint32_t cell = 99;
        EXPECT_TRUE(DnStatGetState(widget, &cell, nullptr));
        return cell;
    }
};

TEST_F(DnStatTest, TheActivityIconFollowsBackgroundDownloadsAndStaysThreeSecondsAfterTheLastChange) {
    // These bytes are the starting level and not a change: the icon has to stay off although the
    // count is not zero.
    g_net.bytes = 5000;  // already downloaded before the widget came
    Open();
    Tick();
    EXPECT_FALSE(Icon()) << "on at creation without work";
    EXPECT_TRUE(g_net.begins.empty());
    g_net.downloading = 1;
    Tick();
    EXPECT_TRUE(Icon());
    ASSERT_EQ(g_net.begins.size(), 1u);
    EXPECT_EQ(g_net.begins[0], std::make_pair(0u, 0u));
    EXPECT_TRUE(DnStatIsTracking());
    g_net.bytes = 9000;
    Tick(500);
    g_net.downloading = 0;
    // No change for 3 seconds: still on; past them it goes, and the
    // tracking with it.
    for (int i = 0; i < 5; ++i) Tick(500);
    EXPECT_TRUE(Icon());
    EXPECT_EQ(g_net.ends, 0u);
    // The loop above made 2,500 ms and up to four more ticks reach 4,500 ms. The icon must go out
    // somewhere between, without the test fixing the exact frame.
    for (int i = 0; i < 4 && Icon(); ++i) Tick(500);
    EXPECT_FALSE(Icon());
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(widget, DN_STAT_CHILD_ACTIVITY)));
    EXPECT_EQ(g_net.ends, 1u);
    EXPECT_FALSE(DnStatIsTracking());
}

TEST_F(DnStatTest, ALoadingScreenEndsTheTrackingAtOnceAndTheIconGoesTheNextFrame) {
    Open();
    g_net.downloading = 1;
    Tick();
    ASSERT_TRUE(Icon());
    StoreSetActive(false);
    // Checked before any Tick: the end comes from within the flag change itself, while the icon
    // waits for the next frame.
    EXPECT_EQ(g_net.ends, 1u);
    EXPECT_FALSE(DnStatIsTracking());
    EXPECT_TRUE(Icon());
    Tick();
    EXPECT_FALSE(Icon());
    // The icon going out must not end the tracking a second time.
    EXPECT_EQ(g_net.ends, 1u);
    // While the flag is clear nothing is tracked, downloads or not.
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(g_net.begins.size(), 1u);
    // The downloader still reports work, so one frame with the flag set again is enough for a
    // second start.
    StoreSetActive(true);
    Tick();
    EXPECT_EQ(g_net.begins.size(), 2u);
    EXPECT_TRUE(Icon());
}

TEST_F(DnStatTest, TheTimerReadsThePingEverySecondAndTheCellFollows) {
    Open();
    EXPECT_EQ(Cell(), DN_STAT_CELL_NONE);
    g_net.latest = 249, g_net.average = 100;
    // 1,100 ms passes the one-second timer once, with some margin.
    Tick(1100);
    EXPECT_EQ(Cell(), 0u);
    g_net.latest = 750;
    Tick(1100);
    EXPECT_EQ(Cell(), 2u);
    EXPECT_TRUE(FrameHasTooltip(widget));
}

TEST_F(DnStatTest, TheTooltipListsFrameRatePingAddressAndDownloads) {
    SockAddr addr{};
    ASSERT_TRUE(ExeAddrParse(&addr, u"192.168.7.9", 6112));
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&addr);
    // Passed where a case has no address; those cases expect no address line.
    const uint8_t none[24] = {};
    const std::u16string fps = Words(TextEncodeIdArgs(47357, TEXT_PARAM_NUM1, 30u, TEXT_PARAM_END));
    // Each further line joined with text 2 twice.
    auto joined = [&](const std::vector<std::u16string>& lines) {
        std::u16string t = fps;
        for (const auto& l : lines) {
            // Points into t, which stays valid because t is assigned only after Words has built
            // the longer text.
            const auto* words = reinterpret_cast<const uint16_t*>(t.c_str());
            t = Words(TextConcat(TextConcatId(TextConcatId(words, 2), 2), reinterpret_cast<const uint16_t*>(l.c_str())));
        }
        return t;
    };
    const std::u16string ping = Words(TextEncodeIdArgs(47339, TEXT_PARAM_NUM1, 120u, TEXT_PARAM_NUM2, 90u, TEXT_PARAM_END));
    const std::u16string where = Words(TextEncodeIdArgs(47338, TEXT_PARAM_STR1, u"192.168.7.9", TEXT_PARAM_END));
    // Sizes are cut, not rounded: 1,023,999 / 1,024 is 999.99, shown as 999 KB. From 1,024,000
    // bytes the text changes to MB with one decimal, a tenth being 102,400 bytes, so 3 * 1,024,000
    // + 5 * 102,400 gives 3 and 5. The lines of a case are in the order the tooltip must show
    // them.
    const struct {
        const char*                 what;
        DnStatFigures               f;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"frame rate only", {30, 0, 0, 0, none}, {}},
        {"a ping", {30, 120, 90, 0, none}, {ping}},
        {"an address", {30, 0, 0, 0, a}, {where}},
        {"1,023,999 bytes: 999 KB", {30, 0, 0, 1023999, none},
         {Words(TextEncodeIdArgs(47336, TEXT_PARAM_NUM1, 999u, TEXT_PARAM_END))}},
        {"1,024,000 bytes: 1.0 MB", {30, 0, 0, 1024000, none},
         {Words(TextEncodeIdArgs(47337, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_NUM2, 0u, TEXT_PARAM_END))}},
        {"everything", {30, 120, 90, 3 * 1024000 + 5 * 102400, a},
         {ping, where, Words(TextEncodeIdArgs(47337, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_NUM2, 5u, TEXT_PARAM_END))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Words(DnStatTooltipText(c.f)), joined(c.lines));
    }
}

TEST(DnStatData, TheGameDataHoldsTheWidgetsTextsAndImages) {
    const auto texts = GameDataTexts();
    // Text 2 is the one the tooltip joins its lines with. Only the presence of an entry is checked
    // here, not that its text has content.
    for (uint32_t id : {2u, 8u, 47336u, 47337u, 47338u, 47339u, 47357u, uint32_t(GM_VIEW_CLOCK_TITLE),
                        uint32_t(GM_VIEW_NET_STATUS_TITLE)})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
    const auto images = GameDataImageIds();
    EXPECT_TRUE(images.count(DN_STAT_PING_FILE));
    EXPECT_TRUE(images.count(DN_STAT_ACTIVITY_FILE));
}

}  // namespace
