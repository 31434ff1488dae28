/*
 * Keeps one next and one previous link per state in a flat array, plus the current index. Each
 * link access goes through At, which asserts the index, so steps along a -1 link stop there or in
 * SetCurrent. Links are checked only against pointing at their own state; their range is tested
 * when they are followed.
 */
#include "Ui/Controls/UiInterfaceState.h"

#include "Base/rtl/AssertAt.h"

namespace {
constexpr const char* kSource = "UiInterfaceState.cpp";
}

CInterfaceState::CInterfaceState(uint32_t count) : count_(count) {
    if (count != 0) {
        Links* links = ArrayAppend(&states_, count);
        for (uint32_t i = 0; i < count; ++i) links[i] = {-1, -1};
    }
}

CInterfaceState::CInterfaceState(uint32_t count, int32_t initial) : CInterfaceState(count) {
    SetCurrent(initial);
}

const CInterfaceState::Links& CInterfaceState::At(int32_t index) const {
    ASSERT_AT(IsValid(index), kSource, 20);
    return states_[uint32_t(index)];
}
CInterfaceState::Links& CInterfaceState::At(int32_t index) {
    ASSERT_AT(IsValid(index), kSource, 20);
    return states_[uint32_t(index)];
}

int32_t CInterfaceState::GetNextOf(int32_t index) const { return At(index).next; }
int32_t CInterfaceState::GetPreviousOf(int32_t index) const { return At(index).previous; }

void CInterfaceState::SetNextOf(int32_t index, int32_t state) {
    ASSERT_AT(state != index, kSource, 40);
    At(index).next = state;
}

void CInterfaceState::SetPreviousOf(int32_t index, int32_t state) {
    ASSERT_AT(state != index, kSource, 47);
    At(index).previous = state;
}

void CInterfaceState::SetCurrent(int32_t state) {
    ASSERT_AT(IsValid(state), kSource, 54);
    current_ = state;
}

uint32_t CInterfaceState::Replace(int32_t state) {
    if (state == current_) return 0;
    // Read before SetCurrent, since it belongs to the page being replaced. With links 0 -> 1 and
    // page 1 current, Replace(2) gives 0 -> 2 and 2 returns to 0; the next link of 2 is left
    // alone.
    const int32_t previous = GetPrevious();
    if (IsValid(previous)) SetNextOf(previous, state);
    SetPreviousOf(state, previous);
    SetCurrent(state);
    return 1;
}

int32_t CInterfaceState::Back() {
    SetCurrent(GetPrevious());
    return current_;
}

int32_t CInterfaceState::Forward() {
    const int32_t next = GetNext();
    // With next at -1 this asserts in At before the current page changes.
    SetPreviousOf(next, current_);
    SetCurrent(next);
    return current_;
}
