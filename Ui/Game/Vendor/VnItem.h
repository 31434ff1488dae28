// The vendor item row: one item of a vendor window (its icon, its name and,
// in the detail form, its description), the base of every list row and
// detail pane of the merchant, trader, crafter, collector, customisation
// and item unlock windows. Derived rows add children and override the
// row's virtual operations; their procedures handle their own messages
// first and pass the rest to VnItemProc. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    VN_ITEM_STYLE_DETAIL = 0x1000,  // the large pane, with a description
    VN_ITEM_STYLE_FORM = 0x2000,    // applies its form after the children
    VN_ITEM_CHILD_IMAGE = 0,
    VN_ITEM_CHILD_SELECTION = 1,
    VN_ITEM_CHILD_DESC = 2,
    VN_ITEM_CHILD_NAME = 3,
    VN_ITEM_MSG_DESELECT = 70,
    VN_ITEM_MSG_SELECT = 71,
    VN_ITEM_MSG_CLEAR = 72,
    VN_ITEM_MSG_GET_ITEM_73 = 73,  // wParam uint32_t* out
    VN_ITEM_MSG_GET_ITEM = 74,     // wParam uint32_t* out
    VN_ITEM_MSG_SET_ITEM = 75,     // wParam const uint32_t* {item id, ...}
    VN_ITEM_MSG_SET_QUANTITY = 76, // wParam the shown quantity (0: the item's own)
    VN_ITEM_NOTE_ITEM_CHANGED = 0x10000103u,  // {item id}
    VN_ITEM_NOTE_ICON_CHANGED = 0x10000171u,  // {item id}
    VN_ITEM_FLAGS_OWN_QUANTITY = 0x4D,  // name flags for the item's own quantity
    VN_ITEM_FLAGS_QUANTITY = 0x4F,      // for a shown quantity
    VN_ITEM_TEXT_EMPTY = 1,
};

// The row object; derived rows derive from it.
class CVnItem {
public:
    explicit CVnItem(FrameId f) : frame(f) {}
    virtual ~CVnItem() = default;
    CVnItem(const CVnItem&) = delete;
    CVnItem& operator=(const CVnItem&) = delete;

    // The flags the name is composed with (the base keeps them).
    virtual void AdjustTextFlags(uint8_t* flags) { (void)flags; }
    virtual void Refresh(bool firstTime);
    virtual void SetTooltip();

    FrameId  frame;
    uint32_t item = 0;
    uint32_t quantity = 0;  // 0 = the item's own
};

// The plain row's procedure.
uint32_t VnItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The procedure a derived row passes its other messages to, with its own
// object (which a derived procedure binds on message 9 before calling it).
uint32_t VnItemDispatch(CVnItem* row, FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Makes a derived row's object known by its frame (VnItemDispatch forgets
// and deletes it on message 11).
void VnItemRegister(CVnItem* row);
// The row object of a row frame (null for a frame that is no row).
CVnItem* VnItemFind(FrameId frame);
// The item id of a row (user message 74).
uint32_t VnItemGetItem(FrameId row);
// The base operations.
void VnItemCreate(CVnItem* row, const uint32_t* record);
void VnItemSetItem(CVnItem* row, const uint32_t* record);
void VnItemRefresh(CVnItem* row, bool firstTime);
void VnItemSetTooltip(CVnItem* row);
void VnItemSetImageFlags(CVnItem* row);
