/*
 * Derives text ids by adding the index to a base per kind, spaced so that the asserted index
 * ranges cannot overlap.
 */
#include "Ui/Pregame/PlaceholderChNames.h"

#include "Base/rtl/Assert.h"

uint32_t ConstChapterGetNameId(uint32_t campaign) {
    ASSERT(campaign <= 5);
    return 900000 + campaign;
}

uint32_t ConstCharGetProfessionNameId(uint32_t profession) {
    ASSERT(profession <= 10);
    return 900100 + profession;
}

uint32_t ConstCharGetProfessionShortNameId(uint32_t profession) {
    ASSERT(profession <= 10);
    return 900200 + profession;
}
