// The fixed default seed of the Lehmer generator, which the random bits of the
// key agreement mix into their first word.
#pragma once
#include <cstdint>

uint32_t CptLcgDefaultSeed();
