// Placeholder of the compiled-in credits table and the chapter titles of the
// game constants, until that table is built: 209 records of our own, sorted
// by chapter (chapter 2 at positions 1 to 41, chapter 3 at 42 to 126,
// chapter 4 at 127 to 209), each naming no text, and title text ids of our
// own. Out-of-range arguments are caller errors, as in the real table.
#pragma once
#include <cstdint>

// A record's four text ids are this when the row shows no text.
constexpr uint32_t CONST_CREDITS_NO_TEXT = 100298;

struct CreditsCategoryDef {
    uint32_t chapter;
    uint32_t text[4];
};

// The next record of the chapter after the cursor (0 starts the run), or
// null; the cursor becomes the record's 1-based position in the table.
const CreditsCategoryDef* ConstCreditsGetNext(uint32_t chapter, uint32_t* cursor);
// The text id of a chapter's title (chapter 0 to 5).
uint32_t ConstChapterGetTitleId(uint32_t chapter);
