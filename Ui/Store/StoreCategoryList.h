// The store's category list: the column of item tiles at the left of the
// catalogue page, one tile for every item of the current category that the
// cart lists, in the fixed rank order of the items, under a header with the
// category's title. On a category change the column slides down out of
// view, refills and slides back up.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiSpring.h"

// The rank of each store item; rows stand in ascending rank.
extern const uint8_t StoreCategoryOrder[100];
// Places `item` among `rows` as the list does: before the head when its
// rank is not greater than the head's, else right after the last row whose
// rank is not greater than its own.
void StoreCategoryInsert(std::vector<uint32_t>* rows, uint32_t item);

enum : uint32_t { STORE_CATLIST_CHILD_VIEW = 0, STORE_CATLIST_CHILD_HEADER = 1 };
constexpr uint32_t STORE_CATLIST_ACCESS_RIGHTS = 0x10000006;
constexpr uint32_t STORE_CATLIST_MSG_GET_CONTROLLER = 90;
constexpr uint32_t STORE_CATHEADER_MSG_SHOW = 70;

class CStoreCategoryList final : public CUiFrame {
  public:
    void OnCreate(uintptr_t w) override;
    void OnMessage67(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void SetCategory(uint32_t c);
    void Rebuild();
    void RebuildKeepScroll();
    void Step(float seconds);

    const std::vector<uint32_t>& Rows() const { return m_rows; }
    // The scrolled frame whose children are the tiles (ids: their items).
    FrameId                      RowsFrame() const;
    const UiSpring&              Spring() const { return m_spring; }
    uint32_t                     Category() const { return m_category; }

  private:
    void PlaceRows();

    UiSpring              m_spring{0.125f, 0, 0, 0};
    uint32_t              m_category = 2;
    int32_t               m_selected = -1;
    std::vector<uint32_t> m_rows;
};

uint32_t StoreCategoryListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCategoryHeaderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
