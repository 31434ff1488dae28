// The damage monitor: rows summed per skill and faded, checked against a
// Python replay of the same notifications and frames; a hit after a row
// faded reusing it afresh; a hovered icon holding its row; skill 0
// changing nothing; shrinking keeping one row more than fits; the view's
// monitor.
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "Client/Const/ConstSkill.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Hud/GmDmgMonitor.h"
#include "Ui/Game/PlaceholderGmHelpGuideNoteSkill.h"

namespace {

using namespace attest;

class GmDmgMonitorTest : public OverlayFixture {
protected:
    FrameId monitor = 0;
    float   rowH = 0;
    void SetUp() override {
        OverlayFixture::SetUp();
        GmHelpGuidePlaceholderRecord(true);
    }
    void TearDown() override {
        if (monitor && FrameIsValid(monitor)) FrameDestroy(monitor);
        GmHelpGuidePlaceholderRecord(false);
        OverlayFixture::TearDown();
    }
    // A monitor `rows` row heights high; the view's own monitor goes, so that
    // what is noted is this one's.
    void Monitor(float rows) {
        if (const FrameId own = FrameGetChild(view, GM_DMG_MONITOR_CHILD_ID)) FrameDestroy(own);
        // The view's HUD windows, which would stand over this monitor's
        // corner of the screen and take the pointer (this fixture has no
        // form to place them: some cover the whole view).
        while (const FrameId child = FrameEnumChild(view, FRAME_REL_FIRST, 0)) FrameDestroy(child);
        monitor = FrameCreate(root, 0, 9, GmDmgMonitorProc, 0, nullptr);
        rowH = FrameGetFontHeight(monitor) * 0.5f + 32;
        FrameSetRect(monitor, {10, 10}, {300, rows * rowH});
        frtest::Tick();
    }
    static void Hit(uint32_t amount, uint32_t skill) { FrameBroadcast(0x1000000Bu, amount, skill); }
    std::vector<FrameId> Rows() const { return GmDmgMonitorRows(monitor); }
    GmDmgRowState Row(size_t i) const {
        GmDmgRowState s{};
        const auto rows = Rows();
        EXPECT_LT(i, rows.size());
        if (i < rows.size()) {
            EXPECT_TRUE(GmDmgRowGet(rows[i], &s));
        }
        return s;
    }
    std::string State() const {
        std::string out;
        for (FrameId f : Rows()) {
            GmDmgRowState s{};
            GmDmgRowGet(f, &s);
            if (!out.empty()) out += " ";
            out += std::to_string(s.skill) + ":" + std::to_string(s.amount) + ":" + std::to_string(s.hits);
        }
        return out;
    }
    static void Frames(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) frtest::Tick(50);
    }
};

// A script of hits and 50 ms frames, replayed by the Python model: the
// rows, their summed amounts, their hit counts and when each frees.
TEST_F(GmDmgMonitorTest, CTEST_SumsAndFadesFollowThePythonReplay) {
#ifndef VY_HUD_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    Monitor(3);
    const std::string dir = TestScratchMake("dmgreplay");
    ASSERT_FALSE(dir.empty());
    const std::string in = dir + "/script", out = dir + "/rows";
    std::vector<std::string> seen;
    {
        std::ofstream f(in);
        f << "rows 3\n";
        std::mt19937 rng(77);
        for (int step = 0; step < 400; ++step) {
            const uint32_t pick = rng() % 10;
            if (pick < 2) {
                const uint32_t amount = 1 + rng() % 50, skill = 1 + rng() % 5;
                Hit(amount, skill);
                f << "hit " << amount << " " << skill << "\n";
            } else {
                frtest::Tick(50);
                f << "frame 0.05\n";
            }
            if (step % 10 == 9) {
                seen.push_back(State());
                f << "check\n";
            }
        }
    }
    const std::string cmd = std::string(VY_HUD_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Hud/damage-replay-model '" + in + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream model(out);
    std::vector<std::string> want;
    for (std::string line; std::getline(model, line);) want.push_back(line);
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(seen[i], want[i]) << "check " << i;
    TestScratchRemove(dir);
#endif
}

// Three hits within 4.75 s: one row, the amounts summed, the count shown
// for 3; after it faded the next hit of that skill takes it afresh.
TEST_F(GmDmgMonitorTest, HitsOfOneSkillSumInOneRowWhichIsReusedAfreshOnceFaded) {
    Monitor(3);
    Hit(10, 300);
    EXPECT_FALSE(Row(0).countShown);
    Frames(20);
    Hit(5, 300);
    Frames(20);
    Hit(7, 300);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Row(0).amount, 22u);
    EXPECT_EQ(Row(0).hits, 3u);
    EXPECT_TRUE(Row(0).countShown);
    Frames(95);  // 4.75 s: not yet
    EXPECT_EQ(Row(0).skill, 300u);
    Frames(10);
    EXPECT_EQ(Row(0).skill, 0u);
    EXPECT_LT(FrameGetAlpha(Rows()[0]), 0.05f);
    Hit(4, 300);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Row(0).amount, 4u);
    EXPECT_EQ(Row(0).hits, 1u);
    EXPECT_FALSE(Row(0).countShown);
    Frames(2);
    EXPECT_FLOAT_EQ(FrameGetAlpha(Rows()[0]), 1.0f);
    EXPECT_EQ(GmHelpGuidePlaceholderNotes(), (std::vector<uint32_t>{300, 300, 300, 300}));
}

// A hit while the row fades stops the fade: the row stays fully shown.
TEST_F(GmDmgMonitorTest, AHitWhileFadingShowsTheRowFullyAgain) {
    Monitor(3);
    Hit(10, 300);
    Frames(97);  // fading
    ASSERT_LT(FrameGetAlpha(Rows()[0]), 1.0f);
    Hit(1, 300);
    Frames(4);
    EXPECT_FLOAT_EQ(FrameGetAlpha(Rows()[0]), 1.0f);
    EXPECT_EQ(Row(0).skill, 300u);
}

TEST_F(GmDmgMonitorTest, ASkillOf0ChangesNothing) {
    Monitor(3);
    Hit(10, 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(GmHelpGuidePlaceholderNotes().empty());
}

// With the pointer over a row's icon the row does not fade.
TEST_F(GmDmgMonitorTest, AHoveredIconKeepsItsRow) {
    Monitor(3);
    Hit(10, 300);
    frtest::Tick();
    const FrameId icon = FrameGetChild(Rows()[0], GM_DMG_ROW_CHILD_ICON);
    ASSERT_NE(icon, 0u);
    const FrameRect r = FrameGetOuterRect(icon);
    const FrameSize screen = FrameGetScreenSize();
    frtest::Move((r.left + r.right) / 2, (r.bottom + r.top) / 2);
    frtest::Tick();
    ASSERT_TRUE(FrameIsMouseOver(icon));
    Frames(140);
    EXPECT_EQ(Row(0).skill, 300u);
    EXPECT_FLOAT_EQ(FrameGetAlpha(Rows()[0]), 1.0f);
    frtest::Move(screen.width - 1, 1);
    Frames(10);
    EXPECT_EQ(Row(0).skill, 0u);
}

// New rows come while they fit; then the oldest is taken. Shrunk to two
// rows' height, a monitor with three keeps all three (one more than fits).
TEST_F(GmDmgMonitorTest, RowsComeWhileTheyFitAndShrinkingKeepsOneMore) {
    Monitor(3);
    Hit(1, 301);
    Frames(2);
    Hit(2, 302);
    Frames(2);
    Hit(3, 303);
    Frames(2);
    Hit(4, 304);  // no room: the oldest (301's row) is taken
    EXPECT_EQ(State(), "304:4:1 302:2:1 303:3:1");
    FrameSetRect(monitor, {10, 10}, {300, 2 * rowH});
    frtest::Tick();
    EXPECT_EQ(Rows().size(), 3u);
    FrameSetRect(monitor, {10, 10}, {300, 1 * rowH});
    frtest::Tick();
    EXPECT_EQ(State(), "304:4:1 302:2:1");
}

TEST_F(GmDmgMonitorTest, TheViewMakesTheMonitor) {
    const FrameId m = FrameGetChild(view, GM_DMG_MONITOR_CHILD_ID);
    ASSERT_NE(m, 0u);
    EXPECT_TRUE(FrameHasHandler(m, GmDmgMonitorProc));
}

TEST(GmDmgMonitorData, TheMonitorsTextsAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {uint32_t(GM_DMG_MONITOR_TITLE), uint32_t(GM_DMG_HIT_TEXT)}) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
