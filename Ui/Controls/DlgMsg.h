// The message box: a popup question with an optional icon, a message in
// markup text inside a scrolling view, an optional check box and one to
// three push buttons chosen by style bits. It tells its parent which button
// was pressed (or which link of the message was chosen) and then destroys
// itself unless it is kept open. The client wraps it in its message dialog,
// which names DlgMsgProc as its base and answers the skin query. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

// Style bits of the message-box frame, given at creation.
enum DlgMsgStyle : uint32_t {
    DLG_MSG_BUTTON2   = 0x1000,
    DLG_MSG_CHECKBOX  = 0x2000,
    DLG_MSG_BUTTON4   = 0x4000,    // with DLG_MSG_BUTTON6: see the button sets
    DLG_MSG_BUTTON5   = 0x8000,
    DLG_MSG_BUTTON6   = 0x10000,   // with DLG_MSG_BUTTON4
    DLG_MSG_ICON2     = 0x20000,   // icon cell 2 (before the other two)
    DLG_MSG_ICON1     = 0x40000,   // icon cell 1
    DLG_MSG_ICON0     = 0x80000,   // icon cell 0 (before cell 1)
    DLG_MSG_KEEP_OPEN = 0x100000,  // a press does not destroy the box
    DLG_MSG_WIDE      = 0x400000,  // content width 560 instead of 360
};
constexpr uint32_t DLG_MSG_ICON_BITS = DLG_MSG_ICON0 | DLG_MSG_ICON1 | DLG_MSG_ICON2;

// Child ids below the box.
enum DlgMsgChild : uint32_t {
    DLG_MSG_CHILD_ICON = 0, DLG_MSG_CHILD_TEXT = 1, DLG_MSG_CHILD_BUTTON2 = 2, DLG_MSG_CHILD_CHECK = 3,
    DLG_MSG_CHILD_BUTTON4 = 4, DLG_MSG_CHILD_BUTTON5 = 5, DLG_MSG_CHILD_BUTTON6 = 6,
};

// User messages of the box. DLG_MSG_SKIN is the box's question to the
// procedures above it (wParam: DlgMsgSkin* to fill); the others are its
// commands.
enum DlgMsgMsg : uint32_t {
    DLG_MSG_SKIN           = 70,
    DLG_MSG_GET_CHECK      = 71,  // lParam: uintptr_t* receiving 0 or 1
    DLG_MSG_SET_TEXT       = 72,  // wParam: const uint16_t* encoded message
    DLG_MSG_SET_BUTTON2    = 73,  // wParam: const uint16_t* encoded label
    DLG_MSG_SET_CHECK      = 74,  // wParam: 0 or 1
    DLG_MSG_SET_CHECK_TEXT = 75,  // wParam: const uint16_t* encoded label
    DLG_MSG_SET_BUTTON4    = 76,
    DLG_MSG_SET_BUTTON5    = 77,
    DLG_MSG_SET_BUTTON6    = 78,
    DLG_MSG_SET_ICON       = 79,  // wParam: const CtlImgImage* for the icon control
};

// Notification codes to the parent.
enum DlgMsgResult : uint32_t {
    DLG_MSG_RESULT_LINK    = 6,   // value: the chosen link's value
    DLG_MSG_RESULT_BUTTON2 = 7,
    DLG_MSG_RESULT_CHECK   = 8,   // value: the new check box state; the box stays open
    DLG_MSG_RESULT_BUTTON4 = 9,
    DLG_MSG_RESULT_BUTTON5 = 10,
    DLG_MSG_RESULT_BUTTON6 = 11,
};

// The answer to DLG_MSG_SKIN: handlers pushed on the buttons and check box
// (children 2 to 6) and on the message view (child 1); null for none.
struct DlgMsgSkin {
    FrameProc button;
    FrameProc text;
};

// The box's layout sizes in UI units.
constexpr float DLG_MSG_BUTTON_MIN_WIDTH = 120;
constexpr float DLG_MSG_ICON_SIZE = 56;
constexpr float DLG_MSG_CONTENT_WIDTH = 360, DLG_MSG_WIDE_CONTENT_WIDTH = 560, DLG_MSG_ICON_EXTRA_WIDTH = 40;
constexpr float DLG_MSG_MIN_WIDTH = 330, DLG_MSG_MIN_HEIGHT = 130;

// The box's frame procedure; its creation parameter is the encoded message
// (or null).
uint32_t DlgMsgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Creates a message box below `parent` with DlgMsgProc as its procedure.
FrameId DlgMsg(FrameId parent, uint32_t style, uint32_t childId, const uint16_t* encoded);

// The class-query answer (wParam of FRAME_MSG_CLASS_QUERY) of a dialog built
// on the message box: DlgMsgProc as its base, `style` added to the frame's
// style. Returns the query for what else the dialog answers.
FrameClassInfo* DlgMsgDerive(uintptr_t classQuery, uint32_t style);
// Sets a part of the box (DLG_MSG_SET_TEXT, DLG_MSG_SET_BUTTONn) to the text
// of string `textId`.
void DlgMsgSetTextId(FrameId box, uint32_t setMsg, uint32_t textId);

// The process-wide image list of the icon cells: the box keeps a duplicate
// (closing an earlier one) and releases it when the current event context
// quits. Must be called inside an event context; a null list is a caller
// error.
void DlgMsgSetIconImageList(HFrameImageList list);
// The list set last (no new reference), null when none is set.
HFrameImageList DlgMsgGetIconImageList();
