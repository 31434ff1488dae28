// The store's catalogue page (sub-frame "Store", states 9 and 10): a
// category's item list sliding in from the left and, to its right, the
// details of the selected item in one of two views that slide past each
// other when the selection changes; an item added from the details flies
// from there to the NavBar's cart button. And the item tile, the row of the
// category list and of the start page's strips.
#pragma once
#include <cstdint>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiSpring.h"

// The catalogue order lists of the two categories.
extern const uint32_t StoreCatalogueOrder0[25];
extern const uint32_t StoreCatalogueOrder1[41];
// A category's order list and its length (categories 0 and 1).
const uint32_t* StoreCatalogueOrder(uint32_t category, uint32_t* count);

constexpr uint32_t STORE_CATEGORY_NONE = 2;
enum : uint32_t {
    STORE_CATALOGUE_CHILD_LIST = 0, STORE_CATALOGUE_CHILD_VIEW1 = 1, STORE_CATALOGUE_CHILD_VIEW2 = 2,
    STORE_CATALOGUE_CHILD_FLY = 3,
};
constexpr uint32_t STORE_CATALOGUE_MSG_RESET = 70;
// Both the page and the tile answer it with their controller (wparam: a
// pointer to the pointer to fill), for tests and tools.
constexpr uint32_t STORE_MSG_GET_CONTROLLER = 90;

// Where the page puts its list and a details view for spring positions
// (0..1) in a page of w x h.
struct StoreCataloguePlace {
    FramePoint listPos;
    FrameSize  listSize;
    FramePoint viewPos;
};
StoreCataloguePlace StoreCataloguePlacement(float listPosition, float viewPosition, float viewHeight, float w, float h);

class CStoreCataloguePage final : public CUiFrame {
  public:
    void OnCreate(uintptr_t w) override;
    void OnChildNotify(uintptr_t w) override;
    void OnMessage67(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void SetCategory(uint32_t c);
    void ShowItem(int32_t item);

    uint32_t        VisibleView() const { return m_visible; }
    uint32_t        Category() const { return m_category; }
    int32_t         ShownItem() const { return m_shown; }
    const UiSpring& ListSpring() const { return m_list; }
    const UiSpring& ViewSpring(uint32_t v) const { return v == 1 ? m_view1 : m_view2; }

  private:
    UiSpring& ViewSpringOf(uint32_t v) { return v == 1 ? m_view1 : m_view2; }
    uint32_t  m_visible = STORE_CATALOGUE_CHILD_VIEW2;
    uint32_t  m_category = ~0u;
    UiSpring  m_view1{0.25f, 0, 0, 0};
    UiSpring  m_view2{0.25f, 0, 0, 0};
    int32_t   m_shown = -1;
    UiSpring  m_list{0.125f, 0, 0, 0};
    uintptr_t m_param = 0;
};

uint32_t StoreCataloguePageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The item tile: created with the item as child id and parameter. Style bit
// 0x2000 makes the compact tile (no icon, no selection marker), 0x4000 the
// tall picture.
enum : uint32_t {
    STORE_TILE_CHILD_PICTURE = 0, STORE_TILE_CHILD_NAME = 1, STORE_TILE_CHILD_SELECTION = 2,
    STORE_TILE_CHILD_ICON = 3,
};
constexpr uint32_t STORE_TILE_COMPACT = 0x2000, STORE_TILE_TALL = 0x4000;
constexpr uint32_t STORE_TILE_MSG_GET_ITEM = 70, STORE_TILE_MSG_SHOW_SELECTION = 71;

// The size in texels of an item's picture.
FrameImageSize StoreItemPictureSize(uint32_t item);

class CStoreItemTile final : public CCtlDialog {
  public:
    void Init(uintptr_t creation);
    void OnCreate(Ui::CCtlLayout* layout) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void OnImageReady(uint32_t file);
    void ShowSelection(uint32_t item);
    uint32_t Item() const { return m_item; }
    // The file the picture was last given (0 before any).
    uint32_t PictureFile() const { return m_pictureFile; }

  private:
    bool Compact() const;
    uint32_t m_item = 0;
    uint32_t m_pictureFile = 0;
};

uint32_t StoreItemTileProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
