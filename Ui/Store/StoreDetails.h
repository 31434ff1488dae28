// The store's item details page: one item's description (a markup text that
// may embed the item's pictures), its picture for skill packs, its price,
// the add-to-cart and buy-by-phone buttons, a status line when the item
// cannot be bought, and for skill packs a toggle that pops up the pack's
// skill list. The catalogue page holds two of them and sends the item to
// show with message 70.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"

enum : uint32_t {
    STORE_DETAILS_CHILD_ADD = 0, STORE_DETAILS_CHILD_PHONE = 1, STORE_DETAILS_CHILD_PICTURE = 2,
    STORE_DETAILS_CHILD_STATUS = 3, STORE_DETAILS_CHILD_PRICE = 4, STORE_DETAILS_CHILD_DESCRIPTION = 7,
    STORE_DETAILS_CHILD_TOGGLE = 8, STORE_DETAILS_CHILD_SKILLS = 9,
};
constexpr uint32_t STORE_DETAILS_MSG_SHOW = 70, STORE_DETAILS_MSG_GET_CONTROLLER = 90;

// The status text of a CanAdd reason for an item.
uint32_t StoreDetailsStatusText(uint32_t reason);
uint32_t StoreDetailsCampaignText(uint32_t item);
// The web link (1..51) that link n of an item's description opens, 0 for
// none; link 1 is the store's own page, by the district's region.
uint32_t StoreDetailsLink(uint32_t item, uint32_t n, int32_t districtRegion);

class CStoreDetails final : public CUiFrame {
  public:
    void OnCreate(uintptr_t w) override;
    void OnChildNotify(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    void OnQuerySize(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void ShowItem(int32_t item);
    void RefreshPurchaseState();
    void OnRegionDone();
    int32_t ShownItem() const { return m_item; }
    // The amount record last given to the price text.
    const struct StoreAmountRecord& Amount() const;

  private:
    uint32_t Kind() const;  // the shown item's detail kind, 0 with none
    int32_t  m_item = -1;
    float    m_amount[6] = {};
};

uint32_t StoreItemDetailsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
