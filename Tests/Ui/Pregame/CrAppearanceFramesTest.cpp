// The appearance step's frames: a grid that opens fills its portraits one
// per timer tick and disables the cells it has no option for; the bound
// keys move through the options with wrap; a choice moves the chooser's
// selection and reloads only the other grids; sex and profession changes
// refresh open grids at once and closed ones when they open; the pointer
// opens the grid it is over and reaches the portraits under the selection
// ring; a cell's springs and fades.
#include <gtest/gtest.h>

#include "Client/State/CharCliQuery.h"
#include "Tests/Ui/Pregame/CrStepHarness.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Game/GmDoll.h"

namespace {

class CrAppearanceFrames : public crtest::StepTest {
protected:
    FrameId Group(CrContext& c) {
        group = CrAppearanceCreate(root, 0, &c);
        FrameSetRect(group, {0, 0}, {1024, 768});
        return group;
    }
    FrameId Grid(uint32_t child) const { return FrameGetChild(group, child); }
    static FrameId Cell(FrameId grid, uint32_t option) { return FrameGetChild(grid, CR_PICK_FIRST_CELL + option); }
    static CrPickView View(FrameId grid) {
        CrPickView v{};
        EXPECT_TRUE(CrAppearancePickGetView(grid, &v));
        return v;
    }
    static CrCellView CellView(FrameId cell) {
        CrCellView v{};
        EXPECT_TRUE(CrAppearanceCellGetView(cell, &v));
        return v;
    }
    static GmDollView Doll(FrameId cell) {
        GmDollView v{};
        EXPECT_TRUE(GmDollGetView(cell, &v));
        return v;
    }
    uint32_t Word(uint32_t field, uint32_t option) const {
        return CrAppearancePortraitWord(*context, field, option);
    }
    static void Key(FrameId grid, uint32_t code) {
        FrameKeyRecord k{code, 0, 0};
        FrameDispatch(grid, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    uint32_t Option(uint32_t field) const {
        return CrValueToOption(field, context->GetAppearanceField(field), context->GetChapterSlot(), context->GetSex(),
                               context->GetProfession());
    }
    FrameId group = 0;
};

TEST_F(CrAppearanceFrames, AnOpenGridFillsOnePortraitPerTickAndDisablesCellsWithoutAnOption) {
    // Chapter 2 (slot 1), sex 0: six hair styles.
    CrContext& c = Make(CR_APPEARANCE_STATE, 0, 2);
    ASSERT_EQ(CrOptionCount(CR_FIELD_HAIR_STYLE, 1, 0, 1), 6u);
    Group(c);
    const FrameId style = Grid(CR_GRID_HAIR_STYLE);
    // The group opens the hair style grid: the first portrait at once.
    EXPECT_EQ(View(style).open, 1u);
    EXPECT_EQ(View(style).fillCount, 1u);
    // The pointer stays over it (a pointer over no grid closes them all).
    PointAt(Cell(style, 0));
    ASSERT_EQ(View(style).open, 1u);
    std::vector<uint32_t> before;
    for (uint32_t o = 0; o < CR_GRID_CELLS; ++o) before.push_back(Doll(Cell(style, o)).appearanceSets);
    for (uint32_t k = 2; k <= 8; ++k) {
        frtest::Tick(32);  // one fill period and a little
        EXPECT_EQ(View(style).fillCount, std::min(k, 6u)) << "after tick " << k - 1;
    }
    for (uint32_t o = 0; o < CR_GRID_CELLS; ++o) {
        SCOPED_TRACE(o);
        const FrameId cell = Cell(style, o);
        EXPECT_EQ(FrameIsEnabled(cell), o < 6);
        if (o >= 6) continue;
        // Each filled cell shows its own option on the current word, at the
        // neutral height.
        const uint32_t w = Doll(cell).appearance;
        EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_HAIR_STYLE, w), CrOptionToValue(CR_FIELD_HAIR_STYLE, o, 1, 0, 1));
        for (uint32_t f : {CR_FIELD_FACE, CR_FIELD_HAIR_COLOR, CR_FIELD_SKIN_COLOR, CR_FIELD_CHAPTER, CR_FIELD_SEX})
            EXPECT_EQ(CharCliAppearanceGetField(f, w), c.GetAppearanceField(f)) << "field " << f;
        EXPECT_EQ(w & CharCliAppearanceMakeField(CR_FIELD_HEIGHT, 0xFFFFFFFFu),
                  CharCliAppearanceMakeField(CR_FIELD_HEIGHT, 0xFFFFFFFFu));  // neutral height: all ones
        if (o > 0) {
            EXPECT_GT(Doll(cell).appearanceSets, before[o]);  // cell 0 was filled at the opening
        }
        // Hair styles are framed on the head, raised 16 units.
        EXPECT_EQ(GmDollAimedPreset(Doll(cell)), uint32_t(GM_DOLL_PRESET_HEAD));
        EXPECT_EQ(Doll(cell).focusPreset, uint32_t(GM_DOLL_PRESET_HEAD));
        EXPECT_EQ(Doll(cell).hiddenParts, uint32_t(-16));
    }
    // The closed grids built nothing more than their cells' first words.
    EXPECT_EQ(View(Grid(CR_GRID_FACE)).fillCount, 0u);
    EXPECT_EQ(View(Grid(CR_GRID_FACE)).open, 0u);
}

TEST_F(CrAppearanceFrames, BoundKeysMoveThroughTheOptionsWithWrap) {
    CrContext& c = Make(CR_APPEARANCE_STATE, 0, 2);
    Group(c);
    const FrameId style = Grid(CR_GRID_HAIR_STYLE);  // open, six options
    struct Case {
        uint32_t from, key, to;
    };
    const Case cases[] = {
        {1, CR_KEY_UP, 5},    // 1 - 4 + 8
        {5, CR_KEY_DOWN, 1},  // 9 is past the end: the column's top
        {0, CR_KEY_LEFT, 5},  {5, CR_KEY_RIGHT, 0}, {2, CR_KEY_DOWN, 2},  // 6 is past the end
        {3, CR_KEY_UP, 3},    // -1 + 8 = 7 is past the end: back 4
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " key " << k.key);
        c.SetAppearanceField(CR_FIELD_HAIR_STYLE, k.from);
        Key(style, k.key);
        EXPECT_EQ(Option(CR_FIELD_HAIR_STYLE), k.to);
    }
    // A closed grid does not move.
    c.SetAppearanceField(CR_FIELD_FACE, 1);
    Key(Grid(CR_GRID_FACE), CR_KEY_RIGHT);
    EXPECT_EQ(Option(CR_FIELD_FACE), 1u);
}

TEST_F(CrAppearanceFrames, ChoosingACellMovesItsGridsSelectionAndReloadsOnlyTheOtherGrids) {
    CrContext& c = Make(CR_APPEARANCE_STATE, 0, 2);
    Group(c);
    const FrameId style = Grid(CR_GRID_HAIR_STYLE), face = Grid(CR_GRID_FACE);
    PointAt(Cell(style, 0));
    for (int i = 0; i < 8; ++i) frtest::Tick(32);
    ASSERT_EQ(View(style).fillCount, 6u);
    // Open the face grid by pointing at it; the hair style grid closes.
    PointAt(face);
    EXPECT_EQ(View(face).open, 1u);
    EXPECT_EQ(View(style).open, 0u);
    for (int i = 0; i < 8; ++i) frtest::Tick(32);
    const uint32_t faceFilled = View(face).fillCount;
    ASSERT_EQ(faceFilled, CrOptionCount(CR_FIELD_FACE, 1, 0, 1));
    // A click on face cell 2 chooses it.
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 1, 1, 1, 1, 0};
    FrameDispatch(Cell(face, 2), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(Option(CR_FIELD_FACE), 2u);
    EXPECT_EQ(CellView(Cell(face, 2)).selected, 1u);
    EXPECT_EQ(CellView(Cell(face, 0)).selected, 0u);
    // The face grid keeps its portraits; the others must rebuild theirs.
    EXPECT_EQ(View(face).fillCount, faceFilled);
    EXPECT_EQ(View(face).needsReload, 0u);
    for (uint32_t g : {CR_GRID_HAIR_STYLE, CR_GRID_HAIR_COLOR, CR_GRID_SKIN_COLOR}) EXPECT_EQ(View(Grid(g)).needsReload, 1u);
    // The selection frame stands around the chosen cell.
    const FrameRect sel = FrameGetOuterRect(FrameGetChild(face, CR_PICK_SELECTION));
    const FrameRect g   = FrameGetClientRect(face);
    const CrPlace   s   = CrAppearanceSelectionPlace(2, (g.top - g.bottom) / FrameGetPixelSize());
    EXPECT_NEAR((sel.left - g.left) / FrameGetPixelSize(), s.x, 0.6f);
    // Reopening the hair style grid builds its portraits again from the first,
    // now with the new face.
    PointAt(style);
    EXPECT_EQ(View(style).fillCount, 1u);
    EXPECT_EQ(Doll(Cell(style, 0)).appearance, Word(CR_FIELD_HAIR_STYLE, 0));
    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_FACE, Doll(Cell(style, 0)).appearance), c.GetAppearanceField(CR_FIELD_FACE));
}

TEST_F(CrAppearanceFrames, ASexChangeRefreshesAnOpenGridAtOnceAndAClosedOneWhenItOpens) {
    CrContext& c = Make(CR_APPEARANCE_STATE, 0, 1);
    Group(c);
    const FrameId style = Grid(CR_GRID_HAIR_STYLE), colour = Grid(CR_GRID_HAIR_COLOR);
    c.SetSex(1);
    // The open grid: every option cell's word is the sex 1 word at once;
    // slot 0 sex 1 has 12 hair styles, so cells 12..15 go.
    ASSERT_EQ(CrOptionCount(CR_FIELD_HAIR_STYLE, 0, 1, 1), 12u);
    for (uint32_t o = 0; o < 12; ++o) EXPECT_EQ(Doll(Cell(style, o)).appearance, Word(CR_FIELD_HAIR_STYLE, o)) << o;
    for (uint32_t o = 12; o < CR_GRID_CELLS; ++o) EXPECT_FALSE(FrameIsEnabled(Cell(style, o))) << o;
    EXPECT_EQ(View(style).needsRefresh, 0u);
    // The closed grid waits.
    EXPECT_EQ(View(colour).needsRefresh, 1u);
    EXPECT_NE(Doll(Cell(colour, 3)).appearance, Word(CR_FIELD_HAIR_COLOR, 3));
    PointAt(colour);
    EXPECT_EQ(View(colour).open, 1u);
    EXPECT_EQ(View(style).open, 0u);
    EXPECT_EQ(View(colour).needsRefresh, 0u);
    EXPECT_EQ(Doll(Cell(colour, 3)).appearance, Word(CR_FIELD_HAIR_COLOR, 3));
}

TEST_F(CrAppearanceFrames, GridsOnlyOpenInTheAppearanceState) {
    CrContext& c = Make(2, 0, 1);
    Group(c);
    const FrameId style = Grid(CR_GRID_HAIR_STYLE);
    // Remembered open, but nothing filled or faded in outside state 3.
    EXPECT_EQ(View(style).open, 1u);
    EXPECT_EQ(View(style).fillCount, 0u);
    PointAt(style);
    frtest::Tick(32);
    EXPECT_EQ(View(style).fillCount, 0u);
    EXPECT_FALSE(FrameIsEnabled(Cell(style, 0)));
    c.SetState(CR_APPEARANCE_STATE);
    EXPECT_EQ(View(style).stateSeen, CR_APPEARANCE_STATE);
    EXPECT_EQ(View(style).fillCount, 1u);
    EXPECT_TRUE(FrameIsEnabled(Cell(style, 0)));
    c.SetState(4);
    frtest::Tick(32);
    EXPECT_EQ(View(style).fillCount, 1u);  // filling stopped with the state
}

TEST_F(CrAppearanceFrames, ACellRaisesOnHoverUnlessSelectedAndFadesFromWhereItStands) {
    CrContext& c = Make(CR_APPEARANCE_STATE, 0, 1);
    Group(c);
    const FrameId style = Grid(CR_GRID_HAIR_STYLE);
    c.SetAppearanceField(CR_FIELD_HAIR_STYLE, 0);
    PointAt(Cell(style, 5));
    const FrameId cell = Cell(style, 3);
    FrameDispatch(cell, FRAME_MSG_HOVER, 1, 0);
    EXPECT_EQ(CellView(cell).raised, 1u);
    for (int i = 0; i < 60; ++i) frtest::Tick(16);
    EXPECT_NEAR(CellView(cell).size, 78.2f, 0.05f);
    EXPECT_NEAR(CellView(cell).depth, 5.1f, 0.05f);
    FrameDispatch(cell, FRAME_MSG_HOVER, 0, 0);
    for (int i = 0; i < 60; ++i) frtest::Tick(16);
    EXPECT_NEAR(CellView(cell).size, 68.0f, 0.05f);
    // The selected cell stays raised whatever the pointer does.
    const FrameId chosen = Cell(style, 0);
    ASSERT_EQ(CellView(chosen).selected, 1u);
    FrameDispatch(chosen, FRAME_MSG_HOVER, 0, 0);
    EXPECT_EQ(CellView(chosen).raised, 1u);
    // Fades: the opening fade ends at alpha 1 on the frame and the portrait.
    for (int i = 0; i < 40; ++i) frtest::Tick(16);
    EXPECT_FLOAT_EQ(FrameGetAlpha(cell), 1.0f);
    EXPECT_EQ(Doll(cell).modelOpacity, 255u);
    // A closing fade interrupted half way and reversed starts from the
    // alpha it reached, not from 0.
    const CrCellFadeRecord out{1.0f, 0, 0.5f}, in{0, 1.0f, 0.5f};
    FrameSendMessage(cell, CR_CELL_MSG_FADE, reinterpret_cast<uintptr_t>(&out), 0);
    for (int i = 0; i < 15; ++i) frtest::Tick(16);
    const float reached = FrameGetAlpha(cell);
    ASSERT_GT(reached, 0.2f);
    ASSERT_LT(reached, 0.8f);
    FrameSendMessage(cell, CR_CELL_MSG_FADE, reinterpret_cast<uintptr_t>(&in), 0);
    EXPECT_NEAR(FrameGetAlpha(cell), reached, 1e-4f);
    EXPECT_NEAR(CellView(cell).fadeElapsed, reached * 0.5f, 1e-4f);
}

TEST_F(CrAppearanceFrames, ThePointerPicksPortraitsThroughTheSelectionRing) {
    CrContext& c = Make(CR_APPEARANCE_STATE, 0, 1);
    Group(c);
    const FrameId colour = Grid(CR_GRID_HAIR_COLOR);
    ASSERT_GE(CrOptionCount(CR_FIELD_HAIR_COLOR, c.GetChapterSlot(), c.GetSex(), c.GetProfession()), 3u);
    c.SetAppearanceField(CR_FIELD_HAIR_COLOR, 1);
    PointAt(colour);
    for (int i = 0; i < 20; ++i) frtest::Tick(32);  // open, filled and faded in
    // The framed portrait is the one under the pointer, not the ring on it.
    PointAt(Cell(colour, 1));
    const float     p    = FrameGetPixelSize();
    const FrameId   next = Cell(colour, 2);
    const FrameRect ring = FrameGetOuterRect(FrameGetChild(colour, CR_PICK_SELECTION));
    const FrameRect r    = FrameGetOuterRect(next);
    // The ring reaches over the next portrait's left edge; a click there
    // picks that portrait.
    const float x = r.left + p, y = (r.bottom + r.top) / 2;
    ASSERT_LT(x, ring.right);
    frtest::Move(x / p, y / p);
    EXPECT_EQ(FrameGetMouseFrame(), next);
    frtest::Click(FRAME_BUTTON_LEFT, x / p, y / p);
    EXPECT_EQ(Option(CR_FIELD_HAIR_COLOR), 2u);
    EXPECT_EQ(CellView(next).selected, 1u);
}

TEST_F(CrAppearanceFrames, GridsMeasureByTheirOptionsAndTheGroupPlacesThemInTwoColumns) {
    CrContext& c = Make(CR_APPEARANCE_STATE, 0, 1);
    Group(c);
    frtest::Tick(16);
    struct Case {
        uint32_t child, field;
    };
    for (const Case& k : {Case{CR_GRID_HAIR_STYLE, CR_FIELD_HAIR_STYLE}, Case{CR_GRID_FACE, CR_FIELD_FACE},
                          Case{CR_GRID_HAIR_COLOR, CR_FIELD_HAIR_COLOR}, Case{CR_GRID_SKIN_COLOR, CR_FIELD_SKIN_COLOR}}) {
        const uint32_t  n = CrOptionCount(k.field, 0, 0, 1);
        const FrameSize s = FrameGetPreferredSize(Grid(k.child));
        EXPECT_EQ(s.width, 308.0f) << k.child;
        EXPECT_EQ(s.height, float((n + 3) / 4) * 73 + 27) << k.child;
    }
    // Left column hair style over hair colour, right column face over skin,
    // 40 units apart, 36 below the top.
    auto top = [&](uint32_t child) {
        const FrameRect r = FrameGetOuterRect(Grid(child));
        const FrameRect g = FrameGetClientRect(group);
        return (g.top - r.top) / FrameGetPixelSize();
    };
    auto bottom = [&](uint32_t child) {
        const FrameRect r = FrameGetOuterRect(Grid(child));
        const FrameRect g = FrameGetClientRect(group);
        return (g.top - r.bottom) / FrameGetPixelSize();
    };
    EXPECT_NEAR(top(CR_GRID_HAIR_STYLE), 36, 0.6f);
    EXPECT_NEAR(top(CR_GRID_FACE), 36, 0.6f);
    EXPECT_NEAR(top(CR_GRID_HAIR_COLOR) - bottom(CR_GRID_HAIR_STYLE), 40, 0.6f);
    EXPECT_NEAR(top(CR_GRID_SKIN_COLOR) - bottom(CR_GRID_FACE), 40, 0.6f);
    const FrameRect face = FrameGetOuterRect(Grid(CR_GRID_FACE)), g = FrameGetClientRect(group);
    EXPECT_NEAR((g.right - face.right) / FrameGetPixelSize(), 20, 0.6f);
}

}  // namespace
