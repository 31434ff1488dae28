// The store's promotion page (sub-frame "Promo"): a poster shown once over
// the start page after the first catalogue quote of a store opened with the
// promotion flag. A wide banner with texts over it, a band, a background,
// a square picture, four icon rows and a few texts, the currency-dependent
// ones chosen by the cart's currency. A press on the "leave" text (child 5)
// asks the store to go back to the start page.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"

enum : uint32_t {
    STORE_PROMO_CHILD_PICTURE = 0, STORE_PROMO_CHILD_ICONS = 1,  // 1..4
    STORE_PROMO_CHILD_LEAVE = 5, STORE_PROMO_CHILD_TEXTS = 5,    // 5..16
    STORE_PROMO_CHILDREN = 17,
};
constexpr uint32_t STORE_PROMO_NOTIFY_LEAVE = 6;
// The width the poster is designed for; wider pages scale the banner's
// texts, and the page never asks for more.
constexpr float STORE_PROMO_DESIGN_WIDTH = 1024;

// The text id child 5..16 shows for a currency slot (0..3; others as 0).
uint32_t StorePromoTextId(uint32_t child, uint32_t currency);

class CStorePromo final : public CUiFrame {
  public:
    void OnContent(uintptr_t w) override;
    void OnCreate(uintptr_t w) override;
    void OnMouseDown(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    void OnQuerySize(uintptr_t w) override;

  private:
    void CreatePictures();
    void CreateTexts();
    void PlaceRow(uint32_t icon, uint32_t text, FrameRect* q, float g);
};

uint32_t StorePromoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Pushed on the two strip texts: the mirrored strip picture behind them.
uint32_t StorePromoStripHandler(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
