// Placeholder of the game constants' content tables 0 and 3 and of the
// account-feature texts, until the constants tables exist. What is known of
// them is kept: table 0 has one row per feature bit 0x1 to 0x2000, 0x4000,
// 0x10000, 0x200000, 0x1000000, 0x2000000, 0x4000000 and the high-word bit
// 0x2, plus rows restricted to territory masks 0x2, 0x10, 0x68 and 0x5;
// table 3 names feature bits with an alternative text; the feature list
// runs over ids 1..134. The text ids are invented ones of their own range
// (table 0 row n: 901000 + n; table 3 row n: 901100 + n, its alternative
// 901200 + n; feature id f: 901300 + f), and which features are counted is
// invented too (ids 1, 5, 9, ...: one in four).
#pragma once
#include <cstdint>

struct ActContentRow;
struct ActFeature;

const ActContentRow* PlaceholderActContentTable(uint32_t table, uint32_t* count);
// Ids 1..134 only (the caller checks).
const ActFeature* PlaceholderActFeature(uint32_t id);
