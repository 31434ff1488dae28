// The appearance step's option numbering (round trips for every chapter
// column, sex and profession), the bound keys' wrap in grids of rows of
// four, and where cells and the selection frame sit.
#include "Ui/Pregame/CrAppearance.h"

#include <gtest/gtest.h>

#include <set>

#include "Client/State/CharCliQuery.h"

namespace {

TEST(CrAppearance, OptionsAndValuesRoundTripInEveryColumn) {
    for (uint32_t slot = 0; slot < 3; ++slot)
        for (uint32_t sex = 0; sex < 2; ++sex)
            for (uint32_t p = 0; p <= 10; ++p)
                for (uint32_t field : {CR_FIELD_FACE, CR_FIELD_HAIR_STYLE, CR_FIELD_HAIR_COLOR, CR_FIELD_SKIN_COLOR}) {
                    SCOPED_TRACE(testing::Message() << "slot " << slot << " sex " << sex << " profession " << p
                                                    << " field " << field);
                    const uint32_t n = CrOptionCount(field, slot, sex, p);
                    ASSERT_GT(n, 0u);
                    ASSERT_LE(n, CR_GRID_CELLS);
                    std::set<uint32_t> values;
                    for (uint32_t o = 0; o < n; ++o) {
                        const uint32_t v = CrOptionToValue(field, o, slot, sex, p);
                        // The value fits its field of the appearance word.
                        EXPECT_EQ(CharCliAppearanceGetField(field, CharCliAppearanceMakeField(field, v)), v);
                        EXPECT_EQ(CrValueToOption(field, v, slot, sex, p), o);
                        values.insert(v);
                        if (slot == 0) {
                            EXPECT_EQ(v, o);
                        }
                    }
                    EXPECT_EQ(values.size(), n) << "two options with one value";
                }
}

TEST(CrAppearance, LaterColumnsNumberFacesAfterTheEarlierColumnsFaces) {
    // Chapter slot 1 counts from slot 0's faces, slot 2 from slot 0's and 1's.
    const uint32_t base1 = CrOptionToValue(CR_FIELD_FACE, 0, 1, 0, 1);
    const uint32_t base2 = CrOptionToValue(CR_FIELD_FACE, 0, 2, 0, 1);
    EXPECT_GT(base1, 0u);
    EXPECT_GT(base2, base1);
    EXPECT_EQ(CrOptionToValue(CR_FIELD_FACE, 3, 2, 1, 4), base2 + 3);
    // Fields without a table keep the option; a value no option has comes back as itself.
    EXPECT_EQ(CrOptionToValue(CR_FIELD_HEIGHT, 5, 2, 0, 1), 5u);
    EXPECT_EQ(CrValueToOption(CR_FIELD_HAIR_COLOR, 31, 1, 0, 1), 31u);
    EXPECT_EQ(CrOptionCount(CR_FIELD_HEIGHT, 0, 0, 1), 0u);
}

TEST(CrAppearance, BoundKeysWrapInRowsOfFour) {
    struct Case {
        uint32_t key, option, count, result;
    };
    const Case cases[] = {
        {CR_KEY_UP, 1, 6, 5},     // 1 - 4 + 8
        {CR_KEY_DOWN, 5, 6, 1},   // past the end: the same column in the top row
        {CR_KEY_DOWN, 1, 6, 5},
        {CR_KEY_DOWN, 2, 6, 2},   // column 2 has no second row
        {CR_KEY_UP, 2, 6, 2},     // 2 - 4 + 8 = 6 is past the end: one row lower
        {CR_KEY_UP, 5, 6, 1},
        {CR_KEY_UP, 0, 16, 12},
        {CR_KEY_DOWN, 12, 16, 0},
        {CR_KEY_UP, 3, 9, 7},     // 3 - 4 + 12 = 11 past 9 options: 7
        {CR_KEY_LEFT, 0, 6, 5},
        {CR_KEY_LEFT, 4, 6, 3},
        {CR_KEY_RIGHT, 5, 6, 0},
        {CR_KEY_RIGHT, 3, 6, 4},
        {CR_KEY_UP, 0, 1, 0},
        {CR_KEY_DOWN, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrAppearanceKeyMove(c.key, c.option, c.count), c.result)
            << "key " << c.key << " on option " << c.option << " of " << c.count;
    // Every key from every option of every grid size lands on an option.
    for (uint32_t n = 1; n <= CR_GRID_CELLS; ++n)
        for (uint32_t o = 0; o < n; ++o)
            for (uint32_t key : {CR_KEY_DOWN, CR_KEY_LEFT, CR_KEY_RIGHT, CR_KEY_UP})
                EXPECT_LT(CrAppearanceKeyMove(key, o, n), n);
}

TEST(CrAppearance, CellsSelectionAndGridSize) {
    const CrPlace grid = CrAppearanceGridSize(6);
    EXPECT_FLOAT_EQ(grid.w, 308);
    EXPECT_FLOAT_EQ(grid.h, 2 * 73 + 27);
    EXPECT_FLOAT_EQ(CrAppearanceGridSize(16).h, 4 * 73 + 27);
    const CrPlace first = CrAppearanceCellPlace(0, grid.h), sixth = CrAppearanceCellPlace(5, grid.h);
    EXPECT_FLOAT_EQ(first.x, 8);
    EXPECT_FLOAT_EQ(first.y, grid.h - 73 - 23);  // the top row
    EXPECT_FLOAT_EQ(sixth.x, 73 + 8);
    EXPECT_FLOAT_EQ(sixth.y, grid.h - 2 * 73 - 23);
    const CrPlace sel = CrAppearanceSelectionPlace(5, grid.h);
    EXPECT_NEAR(sel.x, sixth.x - 8.1f, 1e-4f);
    EXPECT_NEAR(sel.y, sixth.y - 7.1f, 1e-4f);
    EXPECT_FLOAT_EQ(sel.w, 85.1f);
}

}  // namespace
