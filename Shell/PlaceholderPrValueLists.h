// Stand-in of the value lists of the preference rows the game windows own,
// until those windows exist; their own code replaces this file.
#pragma once
#include <cstdint>

struct PrValueCodePair;
using PrValueListSource = void (*)(uint32_t row, const PrValueCodePair** pairs, uint32_t* count);
// The allowed {value, stored code} pairs of the preference rows the game
// windows own (0 AutoTournPartySort, 16-18 the skill list's filter, sort and
// view); the count is never 0. Rows 16 to 18 come from the skill list's
// tables once the client has handed them over (PrSetSkillListValueLists);
// until then each offers the values 0 to 3.
void PrValueListProvider(uint32_t row, const PrValueCodePair** pairs, uint32_t* count);
// The skill list lives above the shell: the client gives the shell its
// tables at start-up, before the preferences are read (null: the stand-in).
void PrSetSkillListValueLists(PrValueListSource source);
