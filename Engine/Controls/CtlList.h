// The column list: rows of cells in fixed columns under an optional header
// row, scrolled by whole rows with its own vertical scroll bar (child 0),
// one selected row, and notifications of presses, double clicks, hovering,
// drags and activation to the parent. A cell holds an encoded text (decoded
// asynchronously), icons of the list's image list, a value and a data
// block. Procedures above the list change its look: they answer the metrics
// query (user message 78), paint the selection bar (paint element 1) and
// draw the cell texts (user messages 89 to 91).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

// Style bits of the list frame.
constexpr uint32_t CTL_LIST_HEADER = 0x2000;        // row 0: a header drawn on every page
constexpr uint32_t CTL_LIST_BAR_LEFT = 0x4000;      // the scroll bar at the left edge
constexpr uint32_t CTL_LIST_NO_SELECTION = 0x8000;
constexpr uint32_t CTL_LIST_BOTTOM_UP = 0x10000;    // rows from the bottom; not with a header
constexpr uint32_t CTL_LIST_OWNER_DRAWN = 0x20000;  // the parent measures (11) and draws (9) cells
constexpr uint32_t CTL_LIST_ALWAYS_BAR = 0x40000;

// Parts bits of a cell record.
constexpr uint32_t CTL_LIST_PART_DATA = 0x01;
constexpr uint32_t CTL_LIST_PART_FLAGS = 0x02;
constexpr uint32_t CTL_LIST_PART_ICONS = 0x04;
constexpr uint32_t CTL_LIST_PART_INSERT = 0x08;  // first record of message 70: insert at its row
constexpr uint32_t CTL_LIST_PART_VALUE = 0x10;
constexpr uint32_t CTL_LIST_PART_TEXT = 0x20;
constexpr uint32_t CTL_LIST_PART_COLOUR = 0x40;

// Cell flags.
constexpr uint32_t CTL_LIST_CELL_UNSELECTABLE = 0x1;  // on a row's first cell: the row cannot be selected
constexpr uint32_t CTL_LIST_CELL_LAYOUT16 = 0x2;      // the text is laid out with layout flag 16

// The argument of user messages 70 (one per column), 74, 76 and 85. For
// message 76 the pointers name the caller's buffers.
struct CtlListCellRecord {
    uint32_t        parts;
    uint32_t        dataSize;
    void*           data;
    uint32_t        flags;
    uint32_t        iconCount;
    uint32_t*       icons;
    int32_t         row;
    uint32_t        column;
    uint32_t        value;
    uint32_t        maxChars;
    const uint16_t* text;  // message 76: a char16_t buffer of maxChars
    uint32_t        colour;
    uint32_t        drawFlags;
};

// The creation parameter (null: one column of width 1): count − 1 width
// fractions (the last column takes what is left) and, with the header
// style, count header records.
struct CtlListCreate {
    uint32_t           columns;
    const float*       widths;
    CtlListCellRecord* headers;
};

// The answer to user message 78, which the list sends to its own frame.
struct CtlListMetrics {
    FrameProc barProc;
    float     left, bottom, right, top;
    float     rowGap, columnGap;
};

enum CtlListMsg : uint32_t {
    CTL_LIST_MSG_ADD = 70, CTL_LIST_MSG_CLEAR = 71, CTL_LIST_MSG_REMOVE = 72, CTL_LIST_MSG_REMEASURE = 73,
    CTL_LIST_MSG_FIND = 74, CTL_LIST_MSG_HIT = 75, CTL_LIST_MSG_GET_CELL = 76, CTL_LIST_MSG_GET_ROWS = 77,
    CTL_LIST_MSG_METRICS = 78, CTL_LIST_MSG_GET_FIRST = 79, CTL_LIST_MSG_GET_SELECTION = 80,
    CTL_LIST_MSG_ACTIVATE = 81, CTL_LIST_MSG_MOVE = 82, CTL_LIST_MSG_ACTIVATE2 = 83,
    CTL_LIST_MSG_SET_IMAGES = 84, CTL_LIST_MSG_SET_CELL = 85, CTL_LIST_MSG_SCROLL_TO = 86,
    CTL_LIST_MSG_PUSH_BAR_PROC = 87, CTL_LIST_MSG_SELECT = 88, CTL_LIST_MSG_TEXT_NORMAL = 89,
    CTL_LIST_MSG_TEXT_UNSELECTABLE = 90, CTL_LIST_MSG_TEXT_SELECTED = 91, CTL_LIST_MSG_SORT = 92,
};

enum CtlListNotify : uint32_t {
    CTL_LIST_DOUBLE_CLICK = 6, CTL_LIST_ROW_DELETED = 7, CTL_LIST_PRESS = 8, CTL_LIST_DRAW_CELL = 9,
    CTL_LIST_ACTIVATED = 10, CTL_LIST_MEASURE_CELL = 11, CTL_LIST_DRAG_END = 12, CTL_LIST_DRAG_MOVE = 13,
    CTL_LIST_DROPPED = 14, CTL_LIST_DROP_QUERY = 15, CTL_LIST_ACTIVATED2 = 16, CTL_LIST_SELECTED = 17,
    CTL_LIST_CELL_ENTERED = 18, CTL_LIST_CELL_LEFT = 19,
};

// Records of messages and notifications.
struct CtlListCellRef {  // 73
    int32_t row, column;
};
struct CtlListHit {  // 75: pointer in, row and column out (−1 when none)
    float   x, y;
    int32_t row, column;
};
struct CtlListActivation {  // 81 and 83, and notifications 10 and 16
    int32_t   row;
    uint32_t  word;
    float     x, y;
};
struct CtlListMove {  // 82
    int32_t from, to;
};
struct CtlListClick {  // notification 6
    int32_t    row, column;
    FramePoint pointer;  // in the parent's coordinates
};
struct CtlListPress {  // notification 8
    int32_t    row, column;
    uint32_t   value;
    FramePoint pointer, inCell;
    float      cellWidth, cellHeight;
    uint32_t   held, modifiers;  // the press record's last two words
};
struct CtlListDrag {  // notifications 12 to 15
    int32_t     row;
    uint32_t    value;
    FramePoint  pointer, inCell;
    const void* record;
};
struct CtlListHover {  // notifications 18 and 19
    int32_t    row, column;
    uint32_t   value;
    FramePoint pointer, inCell;
};
struct CtlListOwnerDraw {  // notification 9
    int32_t               row, column;
    FrameRect             rect;  // in cell coordinates
    Array<HandleRecord*>* models;
    uint32_t              value;
};
struct CtlListOwnerMeasure {  // notification 11
    int32_t    row, column;
    FrameSize  available;
    FrameSize* out;
};

// User message 92: orders the data rows by the cells of one column (the
// header row stays first). The comparison sees each cell's decoded text
// (empty while pending or absent) and value and answers non-zero when the
// first comes after the second; the sort is stable, so rows that compare
// equal keep their order, and the selection stays on its row.
using CtlListSortProc = int (*)(const char16_t* textA, uint32_t valueA, const char16_t* textB, uint32_t valueB);
struct CtlListSort {
    uint32_t        column;
    CtlListSortProc after;
};

uint32_t CtlListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
