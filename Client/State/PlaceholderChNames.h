// Placeholder of the game constants' name texts of campaigns and
// professions, until the constants tables exist: each id is an invented one
// of its own range (campaign c: 900000 + c; profession p: 900100 + p, its
// short name 900200 + p; titles and attributes below). Campaigns above 5 and professions above 10 are
// caller errors, as in the tables they stand for.
#pragma once
#include <cstdint>

uint32_t ConstChapterGetNameId(uint32_t campaign);
uint32_t ConstCharGetProfessionNameId(uint32_t profession);
uint32_t ConstCharGetProfessionShortNameId(uint32_t profession);
// The name text of a title track (0..47; 900300 + title) and of an
// attribute (0..50; 900400 + attribute).
uint32_t ConstTitleGetNameId(uint32_t title);
uint32_t ConstAttribGetNameId(uint32_t attribute);
// The description text of an attribute (0..50; 900600 + attribute).
uint32_t ConstAttribGetDescId(uint32_t attribute);
// The caption of a profession's creation card (1..10): texts 2059..2066,
// 31556 and 34524.
uint32_t ConstCharGetProfessionCardTextId(uint32_t profession);

// Colour tints of the dye and item colour tables: the five adjustment words
// of GrTextureAdjustColors (brightness, contrast, hue, saturation, value).
// Dye d: a hue turn of d / 16 (in radians) at full saturation; an item
// colour word: the turn from its bits 16-23 (in 256ths), saturation from
// 8-15 and value from 0-7 (both in 128ths). Tables of our own until the constants exist.
struct ConstTint {
    float brightness, contrast, hue, saturation, value;
};
ConstTint ConstColorGetDyeTint(uint32_t dye);
ConstTint ConstItemColorGetTint(uint32_t colour, uint32_t flags);
