// The store frames' look: the panel border pushed on the store's pages, the
// hover highlight of pictures and the square notice box of the item details.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Pushed with FrameAddHandler; the handler value 0 or 1 selects the border
// picture (200552 or 200554). It draws the border around the content grown
// by 13 px left, 16 up, 11 right and 26 down, and answers the insets query
// with 5 px on every side.
uint32_t StoreFrameDecoration(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Pushed on picture frames: a highlight border 4 px around the content while
// the pointer is over the frame.
uint32_t StoreHoverHighlight(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The square notice box (128 x 128): its text is 80522 when the creation
// parameter's first word is not 0, else 88096.
uint32_t StoreNoticeBoxProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
constexpr uint32_t STORE_NOTICE_TEXT = 0;

// The rectangles these draw on (content rectangle in, border rectangle out).
FrameRect StoreDecorationRect(const FrameRect& content);
FrameRect StoreHoverRect(const FrameRect& content);
