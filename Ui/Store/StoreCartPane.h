// The store's cart pane: the cart's entries as rows in a scrolling list, one
// row per item with its name, an editable quantity, its price and a remove
// button; the full form (the NavBar's) adds a checkout and a close button,
// the compact form (style bit 0x1000, the checkout page's) has neither.
// Pane and rows keep no copy of the cart: they follow its broadcasts and ask
// it for the current values.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"

constexpr uint32_t STORE_CART_COMPACT = 0x1000;
enum : uint32_t { STORE_PANE_CHILD_VIEW = 0, STORE_PANE_CHILD_CHECKOUT = 1, STORE_PANE_CHILD_CLOSE = 2 };
enum : uint32_t {
    STORE_ROW_CHILD_REMOVE = 0, STORE_ROW_CHILD_QUANTITY = 1, STORE_ROW_CHILD_NAME = 2, STORE_ROW_CHILD_PRICE = 3,
    STORE_ROW_CHILD_ICON = 4,
};
// Message 70 answers the row's item (none once the row is leaving); 71
// {quantity} shows a quantity; 72 fades the row out, after which it is
// destroyed, and it no longer stands for its item meanwhile.
constexpr uint32_t STORE_ROW_MSG_GET_ITEM = 70, STORE_ROW_MSG_SHOW_QUANTITY = 71, STORE_ROW_MSG_LEAVE = 72;
// Notifications to the pane's parent.
constexpr uint32_t STORE_PANE_NOTIFY_FILLED = 70, STORE_PANE_NOTIFY_CHECKOUT = 71, STORE_PANE_NOTIFY_CLOSE = 72;
// Row ids run below this; past it the pane takes the lowest id no live row
// holds.
constexpr uint32_t STORE_CART_ROW_ID_LIMIT = 256;
constexpr uint32_t STORE_PANE_MSG_GET_CONTROLLER = 90;

class CStoreCartPane final : public CUiFrame {
  public:
    void OnCreate(uintptr_t w) override;
    void OnChildNotify(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void     AddRow(uint32_t item);
    void     OnRemoved(int32_t item);
    void     OnQuantity(uint32_t item, uint32_t quantity);
    uint32_t NextRowId() const { return m_next; }
    FrameId  RowOf(uint32_t item) const;

  private:
    bool    Compact() const;
    FrameId List() const;
    void    ShowCheckout();
    uint32_t m_next = 0;
};

uint32_t StoreCartPaneProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCartRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The colour of a row's name for a quantity: light grey above 0, red at 0.
uint32_t StoreCartRowNameColour(uint32_t quantity);
