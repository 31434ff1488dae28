// What the controls that hold a text share: the length of a terminated text
// of 8- or 16-bit units, and appending a text to a text array with its
// terminator.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

namespace ctltext {

template <class C>
uint32_t Length(const C* s) {
    uint32_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Appends the first n units of s and a terminator.
template <class C>
void Append(Array<char16_t>* a, const C* s, uint32_t n) {
    char16_t* out = ArrayAppend(a, n + 1);
    for (uint32_t i = 0; i < n; ++i) out[i] = char16_t(s[i]);
    out[n] = 0;
}

// Appends a terminated text with its terminator.
template <class C>
void Append(Array<char16_t>* a, const C* s) {
    Append(a, s, Length(s));
}

}  // namespace ctltext
