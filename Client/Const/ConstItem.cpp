/*
 * Looks up a dye: choice 0 gives 9, choices 1..7 give choice + 1.
 */
#include "Client/Const/ConstItem.h"

uint32_t ConstItemColorGetDyeChoice(uint32_t choice) {
    static const uint32_t kDyes[8] = {9, 2, 3, 4, 5, 6, 7, 8};
    return choice < 8 ? kDyes[choice] : 0;
}
