// The input-method windows of the edit box: the reading window shows the
// reading string elements of a composition, the candidate window one page of
// conversion candidates with row labels, paging buttons or a scroll bar and
// a page counter. The edit box creates them as popup children, forwards the
// input method's updates to them as message 70 and places them under its
// caret. Clicks in the candidate window become input-method requests of the
// graphics device and synthesised Page Down and Page Up presses. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Message 70 of the reading window (the edit box's message-27 record).
struct CtlImeReadingUpdate {
    uint32_t        sideBySide;  // non-zero: elements in a row; 0: one below the other
    uint32_t        count;       // cut to CTL_IME_READING_MAX
    uint32_t        selected;
    uint32_t        reserved;
    const char16_t* strings;     // count terminated strings one after another
};
constexpr uint32_t CTL_IME_READING_MAX = 20;

// Message 70 of the candidate window (the edit box's message-22/24 record).
struct CtlImeCandUpdate {
    uint32_t        vertical;    // list mode: 0 a row with page buttons, else a list with a scroll bar
    uint32_t        total;
    uint32_t        firstLabel;  // label number of the first row
    int32_t         selected;    // absolute index, -1 none
    uint32_t        first;       // index of the page's first candidate
    uint32_t        pageSize;
    uint32_t        onPage;      // candidates on this page
    uint32_t        reserved;
    const char16_t* strings;     // onPage terminated strings one after another
};
constexpr uint32_t CTL_IME_CAND_ROWS = 10;

// Child ids of the candidate window.
enum CtlImeCandChild : uint32_t {
    CTL_IME_CAND_NEXT = 0, CTL_IME_CAND_PREV = 1, CTL_IME_CAND_ROW0 = 2, CTL_IME_CAND_SCROLL = 13,
    CTL_IME_CAND_COUNTER = 14,
};

// Message 71 the candidate window asks its own frame with before it creates,
// places or measures its children; a handler above it may change any entry.
struct CtlImeCandProcs {
    FrameProc next, prev, row, scroll, counter;
    float     gapPrev = 2.0f, gapScroll = 0.0f, gapCounter = 6.0f;
    float     labelWidthRow = 16.0f;     // horizontal mode
    float     minWidthList = 60.0f;      // vertical mode
    float     labelWidthList = 24.0f;    // vertical mode
};

enum CtlImeMsg : uint32_t {
    CTL_IME_UPDATE = 70,
    CTL_IME_CAND_PROCS = 71,     // to the candidate window itself: wParam CtlImeCandProcs*
    CTL_IME_READING_TEXT = 71,   // to the reading window itself: wParam FrameTextDrawRecord*
};

// Paint elements of the reading window (message 1).
enum CtlImeReadingElement : uint32_t { CTL_IME_READING_BACK = 0, CTL_IME_READING_SELECTED = 1 };

// Input-method requests (GrDeviceImeControl kinds).
enum CtlImeRequest : uint32_t {
    CTL_IME_OFF = 0, CTL_IME_ON = 1, CTL_IME_CLOSE_CANDIDATES = 2, CTL_IME_CHOOSE = 3, CTL_IME_PAGE_START = 4,
    CTL_IME_DROP = 5, CTL_IME_COMPLETE = 6,
};

uint32_t CtlImeReadingProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CtlImeCandProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The default candidate row: a selectable text item whose row label is centred.
uint32_t CtlImeCandRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
