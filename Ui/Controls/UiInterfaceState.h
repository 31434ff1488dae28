// The navigation model of multi-page screens: which page is current, which
// page the next step leads to and which one the back step returns to. Pages
// are small integers chosen by the owner; -1 means "none" for the current
// page and for either link. The object knows nothing of frames: the owner
// rebuilds its pages from the current state after each change.
//
// Asking about a state that is not valid (index, taken unsigned, at or past
// the count), linking a state to itself, or stepping along a missing link
// are caller errors (fatal assertions).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

class CInterfaceState {
public:
    explicit CInterfaceState(uint32_t count);
    CInterfaceState(uint32_t count, int32_t initial);

    bool IsValid(int32_t index) const { return uint32_t(index) < count_; }
    int32_t Current() const { return current_; }

    int32_t GetNext() const { return GetNextOf(current_); }
    int32_t GetNextOf(int32_t index) const;
    int32_t GetPrevious() const { return GetPreviousOf(current_); }
    int32_t GetPreviousOf(int32_t index) const;

    void SetNext(int32_t state) { SetNextOf(current_, state); }
    void SetNextOf(int32_t index, int32_t state);
    void SetPreviousOf(int32_t index, int32_t state);
    void SetCurrent(int32_t state);

    // Puts `state` in place of the current page: the page that led to the
    // current one now leads to `state`, and `state` returns where the current
    // one returned. 1 when something changed, 0 when `state` already is current.
    uint32_t Replace(int32_t state);
    // Follows the previous link; the links stay, so Forward returns along
    // the same next link. Returns the new current state.
    int32_t Back();
    // Follows the next link, recording the way back on the target.
    int32_t Forward();

private:
    struct Links {
        int32_t next, previous;
    };
    const Links& At(int32_t index) const;
    Links& At(int32_t index);

    int32_t      current_ = -1;
    Array<Links> states_;
    uint32_t     count_;
};
