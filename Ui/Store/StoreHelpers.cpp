/*
 * Turns store prices into encoded text, keeps two characters out of edit fields, maps store items
 * to product codes and plays the click sound. A price record's slot picks the number format and
 * the text around it, and slot 0 combines two slots. The functions keep no state between calls, so
 * they can be called in any order.
 */
#include "Ui/Store/StoreHelpers.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Str.h"
#include "Ui/Controls/UiSound.h"

namespace {
enum : uint32_t {
    kTextAmountDefault = 33142,
    kTextAmountSlot2   = 34889,
    kTextAmountSlot3   = 34891,
    kTextAmountJoin    = 2,
    kTextAmountFormer  = 78936,
    kSoundClick        = 175330,
};

// Indexed by store item 0..99.
constexpr uint8_t kProductCodes[100] = {
    1,  1,  1,  1,  1,  1,  15, 2,  2,  2,   //  0.. 9
    2,  2,  2,  16, 13, 17, 23, 21, 32, 3,   // 10..19
    4,  5,  6,  7,  8,  9,  10, 11, 12, 14,  // 20..29
    22, 18, 18, 18, 18, 18, 18, 19, 19, 19,  // 30..39
    19, 19, 19, 20, 20, 20, 20, 20, 20, 24,  // 40..49
    25, 26, 27, 28, 29, 30, 33, 35, 38, 39,  // 50..59
    36, 37, 41, 40, 42, 43, 44, 45, 46, 47,  // 60..69
    48, 50, 49, 51, 52, 53, 54, 55, 56, 57,  // 70..79
    59, 61, 62, 64, 58, 60, 63, 65, 66, 67,  // 80..89
    68, 69, 70, 71, 72, 73, 75, 74, 76, 77,  // 90..99
};
}  // namespace

// Slot 2 gets a decimal comma: 9.99 becomes "9,99" there and "9.99" in every other slot.
void StoreAmountNumber(uint32_t slot, float amount, char16_t out[128]) {
    StrPrintf(out, 128, u"%.2f", double(amount));
    if (slot == 2) {
        for (char16_t* p = out; *p; ++p)
            if (*p == u'.') *p = u',';
    }
}

const TextWord* StoreFormatAmount(uint32_t slot, float amount) {
    char16_t number[128];
    StoreAmountNumber(slot, amount, number);
    const uint32_t id = slot == 2 ? kTextAmountSlot2 : slot == 3 ? kTextAmountSlot3 : kTextAmountDefault;
    return TextEncodeIdArgs(id, TEXT_PARAM_STR1, number, TEXT_PARAM_END);
}

// Slot 0 joins the slot 2 and slot 3 prices and ignores the second amount. For other slots, a
// second amount above zero goes in front as the former price: slot 1 with price 5 and second 10
// passes "10.00", then "5.00". Slot 4 or higher formats 0 as its price.
const TextWord* StoreAmountText(const StoreAmountRecord& record) {
    const uint32_t s = record.slot;
    if (s == 0) {
        const TextWord* both = TextConcatId(StoreFormatAmount(2, record.price[2]), kTextAmountJoin);
        return TextConcat(both, StoreFormatAmount(3, record.price[3]));
    }
    // A slot past the four prices shows nothing rather than reading past them.
    const TextWord* p = StoreFormatAmount(s, s < 4 ? record.price[s] : 0.0f);
    if (record.second > 0.0f) {
        return TextEncodeIdArgs(kTextAmountFormer, TEXT_PARAM_SEG1, StoreFormatAmount(s, record.second),
                                TEXT_PARAM_SEG2, p, TEXT_PARAM_END);
    }
    return p;
}

bool StoreEditFilterTest(char16_t c) { return c != u'<' && c != u'>'; }

uint32_t StoreEditFilterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CHAR && wparam) {
        // The character event's first word holds the character in its low half.
        const char16_t c = char16_t(*reinterpret_cast<const uint32_t*>(wparam));
        // Returning here without calling the next procedure swallows the character, so the edit
        // field never receives it.
        if (!StoreEditFilterTest(c)) return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Several items can share a code, so it cannot be turned back into an item: 0 to 5 all give 1.
// Items from 100 up give 31, which no table entry uses.
uint32_t StoreItemProductCode(uint32_t item) { return item < 100 ? kProductCodes[item] : 31; }

void StorePlayClick() {
    char16_t name[4];
    FileNameFromId(kSoundClick, name);
    UiSoundPlay(name, 0);
}
