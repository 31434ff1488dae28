// Stand-in of the value lists of the preference rows the game windows own,
// until those windows exist; their own code replaces this file.
#pragma once
#include <cstdint>

struct PrValueCodePair;
// The allowed {value, stored code} pairs of the preference rows the game
// windows own (0 AutoTournPartySort, 16-18 the skill list's filter, sort and
// view); the count is never 0.
void PrValueListProvider(uint32_t row, const PrValueCodePair** pairs, uint32_t* count);
