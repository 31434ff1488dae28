// The chat text filter: what a chat line may contain in a district region.
// A line is copied to an output buffer of the given capacity (characters,
// terminator included) with every refused character replaced by "#"; the
// filter never writes past the capacity and allocates nothing.
#pragma once
#include <cstdint>

// Result bits of the filter.
enum : uint32_t {
    GM_CHAT_CUT       = 0x1,  // no terminator within the capacity: the last character was dropped
    GM_CHAT_CONTROL   = 0x2,  // a control character, or one in no script range
    GM_CHAT_NOT_HERE  = 0x8,  // a script (or ideograph) the district region does not allow
};

// Filters text for a district region 0..7 (any other value counts as 0);
// unrestricted allows every script. Returns 138 when any result bit is
// set, else 0. A null pointer or a zero capacity is a caller error.
uint32_t GmChatTextFilter(char16_t* out, const char16_t* text, uint32_t capacity, uint32_t region,
                          bool unrestricted, uint32_t* result);
