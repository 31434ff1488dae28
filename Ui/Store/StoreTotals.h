// The store's order totals panel: the five amounts of a cart quote or a
// purchase result, each a label and a price text in the result's currency,
// one row per amount. The checkout and confirmation pages each hold one and
// give it the result with message 70.
#pragma once
#include <cstdint>

#include "Client/Net/GcAppMsg.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"

// Children: the amounts 0..4, then their labels 5..9.
enum : uint32_t { STORE_TOTALS_AMOUNTS = 0, STORE_TOTALS_LABELS = 5, STORE_TOTALS_CHILDREN = 10 };
constexpr uint32_t STORE_TOTALS_MSG_SET = 70;  // wParam: const GcStorePayment* (the head of either result)

// A result's currency slot (word 2) and its five amounts (words 4 to 8, as
// floats; word 6 as the login layer stores it). False, with a log line, when
// the currency is past slot 3 or an amount is not a finite number: such a
// result is shown nowhere.
bool StoreResultAmounts(const GcStorePayment& result, uint32_t* currency, float amounts[5]);

class CStoreTotalsPanel final : public CUiFrame {
  public:
    void OnCreate(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    void OnQuerySize(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
    // False when the result was refused; the panel then shows what it showed.
    bool SetAmounts(const GcStorePayment& result);
};

uint32_t StoreTotalsPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
