// Placeholder of the duration text of the constant tables that the root
// frame shows: a plain English literal.
#pragma once
#include <cstdint>

// The encoded text of a duration in its largest unit ("3 hours").
const uint16_t* ConstTimeFormatSpan(uint32_t seconds, uint32_t flags);
