// The chat text filter.
#include "Ui/Game/Chat/GmChatText.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/CharClass.h"

#include <initializer_list>

namespace {

// Copies a chat line into a fixed buffer one character at a time and puts "#" in place of each
// character the chosen region refuses. The filter picks one row of allowed script ranges and
// ideograph classes, then asks the character check for a reason bit per character and ORs the
// reasons into the result. A range cache living for one call carries the last script range from
// character to character, so nothing is shared between calls.
constexpr uint32_t Ranges(std::initializer_list<int> ranges) {
    uint32_t mask = 0;
    for (int r : ranges) mask |= 1u << r;
    return mask;
}

constexpr int kIdeographRange = 11;

// The script ranges (CharGetScriptRange) and ideograph class bits
// (CharGetCjkClass) each district region allows.
struct RegionMasks {
    uint32_t ranges;
    uint8_t  ideographs;
};
constexpr RegionMasks kLatin = {Ranges({1, 2, 3, 4}), 0};
constexpr RegionMasks kEastAsia5 = {Ranges({1, 2, 4, 6, 13, 14, 16}), 0xC0};
constexpr RegionMasks kRegions[8] = {
    kLatin,
    {Ranges({1, 2, 4, 5, 6, 10, 12, 13, 14, 16}), 0x03},
    kLatin,
    {Ranges({1, 2, 4, 5, 6, 9, 13, 14, 16}), 0x10},
    {Ranges({1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16}), 0x0C},
    kEastAsia5,
    kEastAsia5,
    {0xFFFFFFFFu, 0xFF},
};

// The script range of the last character looked up; consecutive characters
// of one script skip the range search.
struct RangeCache {
    // With first above last, any character fails the bounds test, so the first one of a line does
    // the range search.
    char16_t first = 1, last = 0;  // empty
    int32_t  range = -1;
};

// 0 when c is allowed, else the reason bit.
inline uint32_t GmChatTextIsCharAllowed(char16_t c, const RegionMasks& masks, RangeCache* cache) {
    if (c < cache->first || c > cache->last) {
        const int32_t range = CharGetScriptRange(c);
        if (range < 0) return GM_CHAT_CONTROL;
        cache->range = range;
        CharGetScriptRangeBounds(range, &cache->first, &cache->last);
    }
    if (cache->range == 0) return GM_CHAT_CONTROL;
    // Ideographs are decided by their class bits alone; bit 11 of the range mask is not consulted.
    if (cache->range == kIdeographRange) return (CharGetCjkClass(c) & masks.ideographs) ? 0u : uint32_t(GM_CHAT_NOT_HERE);
    return (masks.ranges >> cache->range) & 1 ? 0u : uint32_t(GM_CHAT_NOT_HERE);
}

}  // namespace

uint32_t GmChatTextFilter(char16_t* out, const char16_t* text, uint32_t capacity, uint32_t region,
                          bool unrestricted, uint32_t* result) {
    ASSERT(out && text && result);
    ASSERT(capacity != 0);
    const RegionMasks masks = unrestricted ? RegionMasks{0xFFFFFFFFu, 0xFF} : kRegions[region < 8 ? region : 0];
    RangeCache        cache;
    uint32_t          res = 0;
    uint32_t          i   = 0;
    for (; i < capacity; ++i) {
        const char16_t c = text[i];
        out[i]           = c;
        if (c == 0) break;
        if (const uint32_t why = GmChatTextIsCharAllowed(c, masks, &cache)) {
            out[i] = u'#';
            res |= why;
        }
    }
    // Reached only without a terminator in the first capacity characters: with capacity 122, a
    // 121-character text still fits, and of a longer one 121 characters are kept.
    if (i == capacity) {
        out[capacity - 1] = 0;
        res |= GM_CHAT_CUT;
    }
    *result = res;
    return res ? 138 : 0;
}
