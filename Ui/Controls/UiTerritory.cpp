/*
 * Maps login territory numbers to name text ids in one switch; 5 and 6 share a name.
 */
#include "Ui/Controls/UiTerritory.h"

uint32_t UiTerritoryTextId(int32_t territory) {
    switch (territory) {
    case 0: return 2576;
    case 1: return 2580;
    case 2: return 2578;
    case 3: return 2581;
    case 4: return 2579;
    case 5:
    case 6: return 2577;
    case -2: return 2575;
    default: return UI_TERRITORY_TEXT_NONE;
    }
}
