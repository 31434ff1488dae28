// The credits table placeholder (see PlaceholderConstCredits.h).
#include "Client/Const/PlaceholderConstCredits.h"

#include "Base/rtl/Assert.h"

namespace {

constexpr uint32_t kCount = 209;

struct Table {
    CreditsCategoryDef records[kCount];
    Table() {
        for (uint32_t i = 0; i < kCount; ++i) {
            // i is zero-based, so the cuts at 41 and 126 give chapters 2, 3 and 4 runs of 41, 85
            // and 83 records. The chapters must stay ascending, because ConstCreditsGetNext
            // searches by halving.
            const uint32_t chapter = i < 41 ? 2 : i < 126 ? 3 : 4;
            records[i] = {chapter, {CONST_CREDITS_NO_TEXT, CONST_CREDITS_NO_TEXT, CONST_CREDITS_NO_TEXT,
                                    CONST_CREDITS_NO_TEXT}};
        }
    }
};
const Table& T() {
    static const Table t;
    return t;
}

}  // namespace

const CreditsCategoryDef* ConstCreditsGetNext(uint32_t chapter, uint32_t* cursor) {
    ASSERT(cursor != nullptr);
    const CreditsCategoryDef* r = T().records;
    uint32_t at = *cursor;  // 1-based position of the last record given
    if (at == 0) {
        // The first record whose chapter is not below the one asked for.
        uint32_t lo = 0, hi = kCount;
        // For chapter 3 this ends with lo at 41; for a chapter above 4 it ends at 209, which is
        // past the table.
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (r[mid].chapter < chapter) lo = mid + 1;
            else hi = mid;
        }
        at = lo;
    }
    // The range test must come before the read of r[at]. After the last record of chapter 3 the
    // cursor is 126 and r[126] is of chapter 4, so the caller gets null and the cursor stays.
    if (at >= kCount || r[at].chapter != chapter) return nullptr;
    *cursor = at + 1;
    return &r[at];
}

uint32_t ConstChapterGetTitleId(uint32_t chapter) {
    ASSERT(chapter < 6);
    static const uint32_t kTitles[6] = {900100, 900101, 900102, 900103, 900104, 900105};
    return kTitles[chapter];
}
