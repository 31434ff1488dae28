// The store's category tabs (sub-frame "Categories"): two tab buttons, one
// per catalogue category. A pressed tab is marked selected, the other not,
// and the store is asked to show the tab's category.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"

enum : uint32_t { STORE_TABS_CHILD_CATEGORY1 = 0, STORE_TABS_CHILD_CATEGORY0 = 1 };
// The gap left of each tab, from the strip's right edge.
constexpr float STORE_TABS_GAP = 50;

class CStoreCategories final : public CUiFrame {
  public:
    void OnContent(uintptr_t w) override;
    void OnCreate(uintptr_t w) override;
    void OnChildNotify(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
};

uint32_t StoreCategoriesProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The category a tab child shows.
uint32_t StoreCategoryOfTab(uint32_t child);
