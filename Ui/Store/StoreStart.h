// The store's start page (sub-frame "StartPage", state 8): a title, an
// information box, a featured banner chosen from the offer flags of the
// store's opener, and one section per catalogue category, each a header that
// leads into the catalogue over a strip of item tiles. A click on the banner
// selects the item of the featured offer; a click on a section header opens
// that category.
#pragma once
#include <cstdint>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/Frame.h"

class CStoreCart;

enum : uint32_t {
    STORE_START_CHILD_BANNER = 0, STORE_START_CHILD_INFO = 1, STORE_START_CHILD_SECTIONS = 2,
    STORE_START_CHILD_TITLE = 4,
};
enum : uint32_t { STORE_SECTION_CHILD_HEADER = 0, STORE_SECTION_CHILD_STRIP = 1 };
enum : uint32_t {
    STORE_BANNER_CHILD_PICTURE = 0, STORE_BANNER_CHILD_MORE = 1, STORE_BANNER_CHILD_LEFT = 2,
    STORE_BANNER_CHILD_RIGHT = 3, STORE_BANNER_CHILD_TITLE = 4, STORE_BANNER_CHILD_BODY = 5,
};
constexpr uint32_t STORE_BANNER_CODES = 22;
constexpr uint32_t STORE_TILE_STYLE_SECTION0 = 0x6300, STORE_TILE_STYLE_SECTION1 = 0x2300;

// The banner code (0..21) of the opener's offer flags; `featureLow` is the
// low word of the account's feature mask.
uint32_t StoreBannerCode(const CStoreCart& cart, uint32_t featureLow);
// The featured item a banner click selects, STORE_ITEM_NONE for none.
uint32_t StoreFeaturedItem(const CStoreCart& cart, uint32_t featureLow);
// A section's item list (100 = an empty place): section 0's fixed list,
// section 1's by the first offer flag present.
const uint32_t* StoreStartSectionItems(uint32_t section, const CStoreCart& cart, uint32_t* count);

// A banner code's picture (archive file id, 0 for none), its title and body
// text ids (0 for none), the body's text style and colour.
struct StoreBannerTexts {
    uint32_t picture, title, body, bodyStyle, bodyColour;
};
StoreBannerTexts StoreBannerTextsOf(uint32_t code);
// Where a banner code puts its body: vertical fraction f, width d and right
// inset c for a picture w units wide.
struct StoreBannerPlace {
    float f, d, c;
};
StoreBannerPlace StoreBannerPlaceOf(uint32_t code, float w);

class CStoreStartPage final : public CCtlDialog {
  public:
    void OnCreate(Ui::CCtlLayout* layout) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
};
class CStoreSection final : public CCtlDialog {
  public:
    void Init(uintptr_t creation) { m_category = uint32_t(creation); }
    void OnCreate(Ui::CCtlLayout* layout) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
    void Fill();

  private:
    uint32_t m_category = 0;
};
class CStoreSectionHeader final : public CCtlDialog {
  public:
    void Init(uintptr_t creation) { m_category = uint32_t(creation); }
    void OnCreate(Ui::CCtlLayout* layout) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

  private:
    uint32_t m_category = 0;
};
class CStoreInfoBox final : public CCtlDialog {
  public:
    void OnCreate(Ui::CCtlLayout* layout) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
};
class CStoreBanner final : public CCtlDialog {
  public:
    void Init(uintptr_t creation) { m_code = uint32_t(creation) < STORE_BANNER_CODES ? uint32_t(creation) : 12; }
    void OnCreate(Ui::CCtlLayout* layout) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

  private:
    void Place(float width, float height);
    uint32_t m_code = 0;
};
class CStoreMoreButton final : public CCtlDialog {
  public:
    void OnCreate(Ui::CCtlLayout* layout) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
};

uint32_t StoreSectionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreSectionHeaderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreInfoBoxProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreBannerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreMoreButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreStartPageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
