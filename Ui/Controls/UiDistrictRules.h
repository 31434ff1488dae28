// Which district regions an account's territory may be offered, and the
// languages of each region's districts. Pure functions, any thread.
#pragma once
#include <cstdint>

// District regions: 0..6, -2 for any region. Whether districts of region b
// may be offered to an account of territory a.
bool           DistrictRegionCompatible(int32_t a, int32_t b);
// The languages of a district region's districts, and the language a
// district of that region takes for the wanted language.
const int32_t* DistrictLanguageList(int32_t kind, uint32_t* count);
int32_t        DistrictLanguageForKind(int32_t kind, int32_t language);
