// The map title: which maps and instances show it, the kind line by
// location type (and a guild's), its timeline (the title fades in after
// 3 s, the kind line a second later, the label fades out 9 s after it was
// made), a new title fading the old one, and a cinematic fading titles.
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/GmLabel.h"
#include "Ui/Game/GmViewNotify.h"

namespace {

using namespace attest;

class GmLabelTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
    }
    void TearDown() override {
        MsCliTestSetMap(0);
        MsCliTestSetInstanceType(0);
        ConstMissionPlaceholderReset();
        GuCliPlaceholderSetHostGuild(0);
        GuCliReset();
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    static void Map(uint32_t map, uint32_t type, uint32_t instance) {
        MissionDef def{};
        def.nameTextId = 819;
        def.locationType = type;
        ConstMissionPlaceholderSet(map, def);
        MsCliTestSetMap(map);
        MsCliTestSetInstanceType(instance);
    }
    static FrameId Label() { return GmLabelCount() ? GmLabelList()[GmLabelCount() - 1] : 0; }
    static void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50) frtest::Tick(50);
    }
};

TEST(GmLabelKinds, TheKindTextOfEachLocationType) {
    const struct {
        uint32_t type, text;
    } cases[] = {{0, 819},    {1, 23682},  {12, 23682}, {15, 23682}, {2, 23681}, {14, 23681}, {4, 510},
                 {5, 31435},  {6, 31435},  {7, 818},    {8, 1213},   {9, 820},   {10, 32240}, {11, 31434},
                 {13, 32241}, {18, 71287}, {19, 77605}, {3, 0},      {16, 0},    {17, 0},     {20, 0}};
    const auto texts = GameDataTexts();
    for (const auto& c : cases) {
        EXPECT_EQ(GmLabelKindTextId(c.type), c.text) << c.type;
        if (c.text) {
            EXPECT_TRUE(texts.count(c.text)) << c.text;
        }
    }
    EXPECT_TRUE(texts.count(GM_LABEL_GUILD_MAP_TEXT));
}

// Types 2, 14 and 18 show their title in every instance, the others only
// in an outpost or town; map 646 never.
TEST_F(GmLabelTest, WhichMapsShowTheirTitle) {
    const struct {
        uint32_t map, type, instance;
        bool     shown;
    } cases[] = {{20, 1, 1, false}, {20, 2, 1, true}, {20, 14, 1, true}, {20, 18, 1, true},
                 {20, 1, 0, true},  {20, 3, 0, true}, {646, 2, 0, false}};
    for (const auto& c : cases) {
        Map(c.map, c.type, c.instance);
        EXPECT_EQ(GmLabelShouldShow(c.map, c.instance), c.shown) << c.map << " " << c.type << " " << c.instance;
    }
}

// The view shows the title when it is made; the title fades in at 3 s, the
// kind line a second later, and the label fades out at 9 s.
TEST_F(GmLabelTest, TheViewShowsTheTitleWithItsTimeline) {
    FrameDestroy(view);
    Map(20, 2, 1);
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    ASSERT_EQ(GmLabelCount(), 1u);
    const FrameId label = Label();
    frtest::TextStub::CompleteAll();
    const FrameId title = FrameGetChild(label, 0), kind = FrameGetChild(label, 1);
    ASSERT_NE(title, 0u);
    ASSERT_NE(kind, 0u);
    Run(2900);
    EXPECT_FLOAT_EQ(FrameGetAlpha(title), 0.0f);
    Run(600);
    EXPECT_GT(FrameGetAlpha(title), 0.0f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(kind), 0.0f);
    Run(1000);
    EXPECT_GT(FrameGetAlpha(kind), 0.0f);
    Run(4300);  // 8.8 s
    EXPECT_FLOAT_EQ(FrameGetAlpha(label), 1.0f);
    Run(500);
    ASSERT_TRUE(FrameIsValid(label));
    EXPECT_LT(FrameGetAlpha(label), 1.0f);
    for (int i = 0; i < 100 && FrameIsValid(label); ++i) frtest::Tick(50);
    EXPECT_FALSE(FrameIsValid(label));
    EXPECT_EQ(GmLabelCount(), 0u);
}

// A map whose record names no text shows no title (the placeholder mission
// table leaves most maps without names: the title asked the data for text
// id 0 on entering them).
TEST_F(GmLabelTest, AMapWithoutANameTextShowsNoTitle) {
    FrameDestroy(view);
    Map(20, 2, 1);
    MissionDef unnamed{};
    unnamed.locationType = 2;
    ConstMissionPlaceholderSet(20, unnamed);
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    EXPECT_EQ(GmLabelCount(), 0u);
}

// A new title fades out the one before over a second; the list keeps only
// the new one.
TEST_F(GmLabelTest, ANewTitleFadesThePreviousOne) {
    const uint16_t a[] = {u'a', 0}, b[] = {u'b', 0};
    GmLabelShow(view, 0, GmLabelShowParams{a, nullptr, 0, 0, 0});
    const FrameId first = Label();
    GmLabelShow(view, 0, GmLabelShowParams{b, b, 1, 5, 0});
    const FrameId second = Label();
    ASSERT_NE(first, second);
    EXPECT_EQ(GmLabelCount(), 1u);
    Run(300);
    EXPECT_LT(FrameGetAlpha(first), 1.0f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(second), 1.0f);
    for (int i = 0; i < 60 && FrameIsValid(first); ++i) frtest::Tick(50);
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_TRUE(FrameIsValid(second));
}

// A guild hall without its host guild shows the name alone (and says so);
// with one, the kind line names the guild.
TEST_F(GmLabelTest, AGuildHallNamesItsHostGuild) {
    frtest::LogCapture log;
    Map(30, 4, 0);
    GmLabelRefresh(view);
    EXPECT_TRUE(log.Has("without a host guild"));
    frtest::TextStub::Get().pending.clear();
    GuCliPlaceholderSetGuild(7, u"TAG", 0, 0);
    GuCliFeed(charclitest::R(GUCLI_MSG_STATE).U(0).U(0));
    GuCliFeed(GuCliGuildRecord(7, u"Guild"));
    GuCliPlaceholderSetHostGuild(7);
    GmLabelRefresh(view);
    const FrameId kind = FrameGetChild(Label(), 1);
    Array<char16_t> source;
    CtlTextGetSource(kind, &source);
    EXPECT_GT(source.count, 1u);
}

// The view shows a caller's title broadcast as 0x10000029 as a label of its
// own, fading the one before; a record without a title is logged and shows
// nothing.
TEST_F(GmLabelTest, TheViewShowsALabelTextItIsSentAndRefusesOneWithoutATitle) {
    const uint16_t title[] = {u'T', 0}, empty[] = {0};
    frtest::LogCapture log;
    for (const uint16_t* bad : {static_cast<const uint16_t*>(nullptr), static_cast<const uint16_t*>(empty)}) {
        const GmLabelShowParams p{bad, nullptr, 0, 0, 0};
        FrameBroadcast(GM_VIEW_MSG_LABEL_TEXT, reinterpret_cast<uintptr_t>(&p), 0);
    }
    FrameBroadcast(GM_VIEW_MSG_LABEL_TEXT, 0, 0);
    EXPECT_EQ(GmLabelCount(), 0u);
    EXPECT_TRUE(log.Has("label text without a title"));
    const GmLabelShowParams p{title, nullptr, 0, 2, 0};
    FrameBroadcast(GM_VIEW_MSG_LABEL_TEXT, reinterpret_cast<uintptr_t>(&p), 0);
    ASSERT_EQ(GmLabelCount(), 1u);
    EXPECT_EQ(FrameGetParent(Label()), view);
}

}  // namespace
