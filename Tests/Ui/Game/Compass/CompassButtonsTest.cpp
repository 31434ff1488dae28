// The hero flag buttons on the radar's rim: which band of the ring each
// button takes (the clear button only while a flag is set), the cell each
// shows for its state (unusable first, then hovered, armed, flagged), a
// hover on an unusable button changing nothing, the tooltip's state; and
// the quest highlight's one-second animation.
#include "Engine/Frame/FrContent.h"
#include "Client/State/PyCli.h"
#include "Tests/Ui/Game/Compass/CompassFixture.h"
#include "Ui/Game/Compass/CompassAIControl.h"
#include "Ui/Game/Compass/CompassInt.h"

namespace {

using namespace compasstest;

constexpr float kSide = 256;
// The point of the ring at radius r (fractions of the side) whose angle has
// cosine c, on the y = 0 side of the square (v < 0).
CompassVec Ring(float c, float r = 0.42f) {
    const float s = -std::sqrt(1 - c * c);
    return {(0.5f + r * c) * kSide, (0.5f + r * s) * kSide};
}

class CompassButtonsTest : public CompassFixture {
protected:
    CompassAIControl* a = nullptr;
    void SetUp() override {
        CompassFixture::SetUp();
        a = CompassAIControlCreate(kSide, nullptr);
    }
    void TearDown() override {
        CompassAIControlDestroy(a);
        CompassFixture::TearDown();
    }
    uint32_t Cell(uint32_t button) const { return CompassAIControlCell(a, frame, button); }
};

TEST_F(CompassButtonsTest, EachButtonTakesItsBandOfTheRing) {
    AddHero(1, 20);
    const struct {
        const char* what;
        CompassVec  at;
        bool        flagSet;
        uint32_t    slot;
        bool        clear;
    } cases[] = {
        {"button 0", Ring(-0.4f), false, 0, false},
        {"button 1", Ring(-0.1f), false, 1, false},
        {"button 2", Ring(0.2f), false, 2, false},
        {"button 3", Ring(0.5f), false, 3, false},
        {"the clear button without flags", Ring(0.75f), false, 8, false},
        {"the clear button with a flag", Ring(0.75f), true, 8, true},
        {"beyond the buttons", Ring(-0.7f), true, 8, false},
        {"past the clear button", Ring(0.95f), true, 8, false},
        {"inside the ring", Ring(-0.1f, 0.3f), false, 8, false},
        {"outside the ring", Ring(-0.1f, 0.49f), false, 8, false},
        {"the other half", {0.45f * kSide, 0.9f * kSide}, false, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_fake.flagged[2] = c.flagSet;
        bool clear = true;
        EXPECT_EQ(CompassAIControlHitRing(a, frame, c.at, &clear), c.slot);
        EXPECT_EQ(clear, c.clear);
    }
}

TEST_F(CompassButtonsTest, CellsShowUnusableHoveredArmedAndFlaggedButtons) {
    AddHero(1, 20);
    AddHero(2, 21);
    // Idle: 0..2 usable, 3 unusable (two heroes), the clear button without flags.
    EXPECT_EQ(Cell(0), 0u);
    EXPECT_EQ(Cell(2), 2u);
    EXPECT_EQ(Cell(3), COMPASS_CELL_UNUSABLE + 3);
    EXPECT_EQ(Cell(4), COMPASS_CELL_CLEAR_NONE);
    // A hover on the unusable button changes nothing.
    CompassAIControlHover(a, frame, Ring(0.5f));
    EXPECT_EQ(CompassAIControlHovered(a), COMPASS_SLOT_NONE);
    CompassAIControlHover(a, frame, Ring(-0.1f));
    EXPECT_EQ(CompassAIControlHovered(a), 1u);
    EXPECT_EQ(Cell(1), COMPASS_CELL_HOVER + 1);
    g_fake.armed = 1;
    EXPECT_EQ(Cell(1), COMPASS_CELL_HOVER_MARKED + 1);
    g_fake.armed = 2;
    EXPECT_EQ(Cell(2), COMPASS_CELL_ARMED + 2);
    g_fake.flagged[0] = true;
    EXPECT_EQ(Cell(0), COMPASS_CELL_FLAGGED + 0);
    EXPECT_EQ(Cell(4), COMPASS_CELL_CLEAR);
    CompassAIControlHover(a, frame, Ring(0.75f));
    EXPECT_EQ(Cell(4), COMPASS_CELL_CLEAR_HOVER);
    CompassAIControlLeave(a, frame);
    EXPECT_EQ(Cell(4), COMPASS_CELL_CLEAR);
    EXPECT_EQ(Cell(1), 1u);
    // In an outpost every button is unusable.
    MsCliTestSetInstanceType(0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Cell(i), COMPASS_CELL_UNUSABLE + i) << i;
}

TEST_F(CompassButtonsTest, ButtonZeroNeedsAHeroOrAPartyToLead) {
    const struct {
        const char* what;
        int         leader;
        uint32_t    henchmen, heroes;
        bool        hero;
        bool        usable;
    } cases[] = {
        {"no party, no hero", 0, 0, 0, false, false},
        {"a member of a party with henchmen", 0, 2, 0, false, false},
        {"the leader of a party with henchmen", 1, 2, 0, false, true},
        {"the leader of a party with heroes", 1, 0, 1, false, true},
        {"the leader of a party of players only", 1, 0, 0, false, false},
        {"an active hero", 0, 0, 0, true, true},
    };
    PyCliTestSetParty(40, {}, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PyCliTestSetLead(c.leader, c.henchmen, c.heroes);
        if (c.hero) AddHero(3, 30);
        EXPECT_EQ(CompassHeroSlotAvailable(0), c.usable);
        EXPECT_EQ(Cell(0), c.usable ? 0u : COMPASS_CELL_UNUSABLE);
    }
}

TEST_F(CompassButtonsTest, TheTooltipSaysWhatTheHoveredButtonDoes) {
    AddHero(1, 20);
    FrameSetRect(frame, {0, 0}, {kSide, kSide});
    FrameRunLayout();
    const auto build = [&] {
        // The buttons' content, as the compass builds it.
        compasstest::g_paint = [&](FrameId f) { CompassAIControlAddContent(a, f); };
        FrameInvalidate(frame);
        FrameContentPass(0);
        compasstest::g_paint = nullptr;
        return CompassAIControlTipState(a);
    };
    EXPECT_EQ(build(), 7u);  // nothing hovered
    const struct {
        const char* what;
        CompassVec  at;
        int         leader;
        bool        flagged;
        uint32_t    state;
    } cases[] = {
        {"button 0, not the leader", Ring(-0.4f), 0, false, 2}, {"button 0, the leader", Ring(-0.4f), 1, false, 3},
        {"button 1", Ring(-0.1f), 0, false, 4},                 {"button 1 with its flag", Ring(-0.1f), 0, true, 1},
        {"the clear button", Ring(0.75f), 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PyCliTestSetLead(c.leader, 0, 0);
        g_fake.flagged[1] = c.flagged;
        CompassAIControlLeave(a, frame);
        CompassAIControlHover(a, frame, c.at);
        EXPECT_EQ(build(), c.state);
        EXPECT_TRUE(FrameHasTooltip(frame));
    }
    CompassAIControlLeave(a, frame);
    EXPECT_EQ(build(), 7u);
    EXPECT_FALSE(FrameHasTooltip(frame));
}

// The rings' scale follows its target (1 for the first half second, then
// almost 0) with the damped spring: it grows to its largest at half a
// second and has shrunk to under half of that at one second; the colour's
// alpha peaks at floor(0.85 x 255) and fades to 0.
TEST(CompassQuestEffect, GrowsForHalfASecondThenShrinksAndNeverPassesAlpha216) {
    CompassQuestStep s{0.0001f, 0, 0, 0, 0, 0, 0};
    float biggest = 0, atOne = 0;
    int   biggestAt = 0;
    uint32_t alpha = 0;
    for (int frame = 1; frame <= 66; ++frame) {  // 1.1 s at 60 frames a second
        CompassQuestEffectStep(&s, 1.0f / 60);
        if (s.value > biggest) biggest = s.value, biggestAt = frame;
        alpha = std::max(alpha, s.alpha);
        if (frame == 60) atOne = s.value;
    }
    EXPECT_GE(biggestAt, 30);  // it turns back soon after the target does
    EXPECT_LE(biggestAt, 38);
    EXPECT_GT(biggest, 0.55f);
    EXPECT_LE(biggest, 1.0f);
    EXPECT_LT(atOne, 0.5f * biggest);
    EXPECT_EQ(alpha, 216u);
    EXPECT_EQ(s.alpha, 0u);
    EXPECT_FLOAT_EQ(s.angle0, -2.8274336f);
    EXPECT_FLOAT_EQ(s.angle1, 4.712389f);
}

}  // namespace
