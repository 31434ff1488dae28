// The agreement table and the weekly event rotations.
#include "Base/rtl/Assert.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"

namespace {

// Each row's first number must equal its index, since ConstEulaGet picks the row by position and
// then asserts the match.
constexpr ConstEula kEula[CONST_EULA_TERRITORIES] = {
    {0, 17, {144741, 144741, 151419, 144741, 144741, 156337, 144741, 144741, 144741, 144741, 144741}},
    {1, 1, {350944, 350944, 350944, 350944, 350944, 350944, 350944, 350944, 350944, 350944, 350944}},
    {2, 23, {144742, 144742, 144743, 144744, 144745, 144746, 144742, 144742, 144742, 276452, 331960}},
    {3, 10, {156332, 156332, 156332, 156332, 156332, 156332, 156332, 156332, 156332, 156332, 156332}},
    {4, 0, {144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741}},
    {5, 0, {144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741}},
    {6, 0, {144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741, 144741}},
};

// The lengths 9 and 6 are repeated as the divisors in the two getters below, so adding or removing
// an event means changing both places.
constexpr uint32_t kWeeklyA[9] = {12, 130, 25, 24, 131, 129, 23, 132, 128};
constexpr uint32_t kWeeklyB[6] = {28, 9, 14, 92, 6, 30};

// The rotations count whole weeks from minute 222660 after 2001-01-01.
uint32_t Week() { return (TimeGetMinutes2001() - 222660u) / 10080u; }

}  // namespace

const ConstEula* ConstEulaGet(uint32_t territory) {
    ASSERT(territory < CONST_EULA_TERRITORIES);
    const ConstEula* e = &kEula[territory];
    ASSERT(e->territory == territory);
    return e;
}

// Week 10 gives entry 10 % 9 = 1 here, event 130, and entry 10 % 6 = 4 below, event 6; the same
// pairing returns after 18 weeks.
uint32_t ConstWeeklyEventA() { return kWeeklyA[Week() % 9]; }
uint32_t ConstWeeklyEventB() { return kWeeklyB[Week() % 6]; }
