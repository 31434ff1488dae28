// The catalogue page: the category it shows and the item it opens (behind
// the sale switch), the two details views swapping, the reset after a
// purchase, the sliding placement, the fly-in towards the cart button; and
// the item tile's picture, selection marker and click.
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreCatalogue.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"

using namespace frtest;

namespace {

// One broadcast as the owner heard it. The defaulted equality lets whole vectors be compared, so a
// test checks the number and order of broadcasts as well as their contents.
struct Heard {
    uint32_t  msg;
    uintptr_t w;
    bool operator==(const Heard&) const = default;
};

class StoreCatalogue : public storetest::StoreFrameTest {
protected:
    // These four are function-local statics because OwnerProc is a plain callback without access
    // to the fixture. They outlive a test, so SetUp has to set each one again.
    static CStoreCart*&          TheCart() { static CStoreCart* c; return c; }
    static uint32_t&             Category() { static uint32_t c; return c; }
    static std::vector<Heard>&   Heard_() { static std::vector<Heard> h; return h; }
    static FrameRect&            CartButton() { static FrameRect r; return r; }
    CStoreCart                   cart;
    FrameId                      owner = 0;

    // Stands for the store frame: answers the cart and category queries and
    // the page's question for the cart button, and hears the broadcasts.
    static uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        switch (rec->msg) {
        // For the two queries w is the address the answer is written to, while for the broadcasts
        // below it is the plain value that gets recorded.
        case StoreMsgGetCart: *reinterpret_cast<CStoreCart**>(w) = TheCart(); break;
        case StoreMsgGetCategory: *reinterpret_cast<uint32_t*>(w) = Category(); break;
        case StoreMsgSelectItem:
        case StoreMsgShowCategory:
        case StoreMsgShopReset: Heard_().push_back({rec->msg, w}); break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Code 6 reaches the owner with wparam pointing at a rectangle to fill in; a zero
            // wparam is left alone.
            if (n->code == 6 && n->wparam) *reinterpret_cast<FrameRect*>(n->wparam) = CartButton();
            break;
        }
        default: break;
        }
        return FrameCallNext(rec, w, l);
    }

    void SetUp() override {
        StoreFrameTest::SetUp();
        storetest::ResetStore();
        // The answers are in place before the owner frame exists, so OwnerProc never hands out a
        // value left from an earlier test.
        TheCart() = &cart;
        Category() = 0;
        Heard_().clear();
        CartButton() = FrameRect{400, 700, 440, 730};
        owner = FrameCreate(root, 0, 1, OwnerProc, 0, u"Owner");
        // The owner hears these messages as broadcasts because it registers for each. The casts
        // give the braced list a single element type.
        for (uint32_t m : {uint32_t(StoreMsgGetCart), uint32_t(StoreMsgGetCategory), uint32_t(StoreMsgSelectItem),
                           uint32_t(StoreMsgShowCategory), uint32_t(StoreMsgShopReset)})
            FrameRegisterBroadcast(owner, m);
        FrameSetRect(owner, {0, 0}, {1024, 768});
        DnSetFileClient(&storetest::kRecordingFileClient);
        DnSetEnabled(1);
    }
    // The owner goes before the base fixture is torn down, and the static cart pointer is cleared
    // because the cart it points to is a member that dies with this test.
    void TearDown() override {
        StoreFileReleaseAll();
        DnCancelPending();
        DnSetFileClient(nullptr);
        FrameDestroy(owner);
        FrameReleaseDeadIds();
        TheCart() = nullptr;
        StoreFrameTest::TearDown();
    }
    // Asks a frame for its controller through an out pointer. The result stays null if the frame
    // does not fill it in, which is why some callers assert on it first.
    template <class T> static T* Controller(FrameId f) {
        T* c = nullptr;
        FrameSendMessage(f, STORE_MSG_GET_CONTROLLER, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
    // Creating the page already reads the category and opens an item, so the category, the sale
    // switch and any placeholder items must be set before this call.
    FrameId Page() { return FrameCreate(owner, 0, 18, StoreCataloguePageProc, 0, u"Store"); }
};

TEST_F(StoreCatalogue, TheCategoryOpensItsFirstListedItemOnlyWhileItemsAreOffered) {
    // The sale switch off: nothing is listed, the list stays out.
    FrameId page = Page();
    auto*   c = Controller<CStoreCataloguePage>(page);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Category(), 0u);
    // Category 0 is known here, yet no item opens: -1 means none is shown.
    EXPECT_EQ(c->ShownItem(), -1);
    EXPECT_EQ(c->ListSpring().target, 0.0f);
    FrameDestroy(page);

    StoreSetItemsOffered(true);
    for (const auto& [category, first] : {std::pair{0u, 17u}, std::pair{1u, 90u}}) {
        SCOPED_TRACE(category);
        Category() = category;
        // Cleared before the page is made, because the expected selection is broadcast during
        // creation.
        Heard_().clear();
        page = Page();
        c = Controller<CStoreCataloguePage>(page);
        EXPECT_EQ(c->ShownItem(), int32_t(first));
        EXPECT_EQ(c->ListSpring().target, 1.0f);
        EXPECT_EQ(Heard_(), (std::vector<Heard>{{StoreMsgSelectItem, first}}));
        FrameDestroy(page);
    }
    // An item of another store region is skipped.
    ConstStoreItem other = *ConstStoreGetItem(17);
    // One more than the current region can never equal it, so item 17, otherwise the first choice
    // of category 0, no longer qualifies and 66 opens instead.
    other.region = StoreRegion() + 1;
    ConstStorePlaceholderSet(17, other);
    Category() = 0;
    page = Page();
    EXPECT_EQ(Controller<CStoreCataloguePage>(page)->ShownItem(), 66);
}

TEST_F(StoreCatalogue, EachNewItemSwapsTheViewsAndAResetHidesTheList) {
    StoreSetItemsOffered(true);
    const FrameId page = Page();
    auto*         c = Controller<CStoreCataloguePage>(page);
    // The first item went to view 1 (view 2 was visible at creation).
    EXPECT_EQ(c->VisibleView(), 1u);
    EXPECT_EQ(c->ViewSpring(1).target, 1.0f);
    // Item 17 is already shown, so selecting it again must not swap. Item 8 then goes to view 2
    // and item 9 back to view 1: a new item always takes the view that is not visible.
    FrameBroadcast(StoreMsgSelectItem, 17, 0);
    EXPECT_EQ(c->VisibleView(), 1u);
    FrameBroadcast(StoreMsgSelectItem, 8, 0);
    EXPECT_EQ(c->VisibleView(), 2u);
    EXPECT_EQ(c->ViewSpring(1).target, 0.0f);
    EXPECT_EQ(c->ViewSpring(2).target, 1.0f);
    FrameBroadcast(StoreMsgSelectItem, 9, 0);
    EXPECT_EQ(c->VisibleView(), 1u);

    // Drops the selections broadcast above, so that only what the reset itself sends is compared.
    Heard_().clear();
    FrameSendMessage(page, STORE_CATALOGUE_MSG_RESET, 0, 0);
    EXPECT_EQ(c->Category(), STORE_CATEGORY_NONE);
    EXPECT_EQ(c->ListSpring().target, 0.0f);
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{StoreMsgShopReset, 0}}));
    // A category change brings it back.
    FrameBroadcast(StoreMsgCategoryChanged, 1, 0);
    EXPECT_EQ(c->Category(), 1u);
    EXPECT_EQ(c->ListSpring().target, 1.0f);
}

TEST_F(StoreCatalogue, TheListSlidesInFromTheLeftAndTheViewsFromTheRight) {
    struct Case {
        float list, view, listX, viewX;
    };
    // The list runs from -340 to -10, so half way is -340 + 165 = -175. The view starts one page
    // width to the right of 315, so half way is 512 + 315 = 827. Heights do not depend on the
    // springs.
    for (const Case c : {Case{0, 0, -340, 1024 + 315}, Case{1, 1, -10, 315}, Case{0.5f, 0.5f, -175, 512 + 315}}) {
        const StoreCataloguePlace p = StoreCataloguePlacement(c.list, c.view, 400, 1024, 768);
        EXPECT_FLOAT_EQ(p.listPos.x, c.listX);
        EXPECT_FLOAT_EQ(p.listPos.y, 66);
        EXPECT_FLOAT_EQ(p.listSize.width, 290);
        EXPECT_FLOAT_EQ(p.listSize.height, 768 - 66);
        EXPECT_FLOAT_EQ(p.viewPos.x, c.viewX);
        EXPECT_FLOAT_EQ(p.viewPos.y, 768 - 400 - 25);
    }
    // Frames of the page step the springs: the list reaches its place.
    StoreSetItemsOffered(true);
    const FrameId page = Page();
    auto*         c = Controller<CStoreCataloguePage>(page);
    // Stops once both springs are nearly at 1. The limit of 400 steps of 0.016, or 6.4 in all,
    // keeps a spring that never arrives from hanging the test.
    for (int i = 0; i < 400 && (c->ListSpring().current < 0.999f || c->ViewSpring(1).current < 0.999f); ++i) {
        FrameRenderRecord r{0.016f};
        FrameDispatch(page, FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&r), 0);
    }
    EXPECT_GT(c->ListSpring().current, 0.999f);
    EXPECT_GT(c->ViewSpring(1).current, 0.999f);
}

TEST_F(StoreCatalogue, AnItemAddedFromTheDetailsFliesToTheCartButton) {
    const FrameId page = Page();
    const FrameId view = FrameGetChild(page, STORE_CATALOGUE_CHILD_VIEW1);
    ASSERT_NE(view, 0u);
    StoreFlyInRecord fly{1234, 10, 20, 64, 64, 0, 0, 0, 0};
    FrameNotifyRecord n{};
    n.frame = view;
    n.childId = STORE_CATALOGUE_CHILD_VIEW1;
    n.code = 6;
    // The record is passed by address, so it must stay alive during the dispatch.
    n.wparam = reinterpret_cast<uintptr_t>(&fly);
    FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    EXPECT_NE(FrameGetChild(page, STORE_CATALOGUE_CHILD_FLY), 0u);
    // A notice from another child or without a record makes none.
    FrameDestroy(FrameGetChild(page, STORE_CATALOGUE_CHILD_FLY));
    // The first fly-in is removed and its id released, so the last check speaks only of the two
    // notices that follow.
    FrameReleaseDeadIds();
    // Each notice breaks one condition: this one has a valid record but comes from the list, the
    // next comes from a details view but has no record.
    n.childId = STORE_CATALOGUE_CHILD_LIST;
    FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    n.childId = STORE_CATALOGUE_CHILD_VIEW2;
    n.wparam = 0;
    FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    EXPECT_EQ(FrameGetChild(page, STORE_CATALOGUE_CHILD_FLY), 0u);
}

TEST_F(StoreCatalogue, ATileFollowsItsPictureTheSelectionAndItsClick) {
    ConstStoreItem def = *ConstStoreGetItem(8);
    def.images[0] = 424242;
    // The click below broadcasts the item's category, so it is fixed here.
    def.category = 0;
    ConstStorePlaceholderSet(8, def);
    const FrameId tile = FrameCreate(owner, 0, 8, StoreItemTileProc, 8, u"Tile");
    const FrameId compact = FrameCreate(owner, STORE_TILE_COMPACT, 9, StoreItemTileProc, 9, u"Compact");
    auto*         t = Controller<CStoreItemTile>(tile);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FrameSendMessage(tile, STORE_TILE_MSG_GET_ITEM, 0, 0), 8u);
    EXPECT_NE(FrameGetChild(tile, STORE_TILE_CHILD_ICON), 0u);
    EXPECT_EQ(FrameGetChild(compact, STORE_TILE_CHILD_ICON), 0u);
    // The file is not on disk: no picture until its own file is ready.
    EXPECT_EQ(t->PictureFile(), 0u);
    // The broadcast carries a file id; one that differs from the tile's 424242 must leave the
    // picture unset.
    FrameBroadcast(StoreMsgImageReady, 424243, 0);
    EXPECT_EQ(t->PictureFile(), 0u);
    FrameBroadcast(StoreMsgImageReady, 424242, 0);
    EXPECT_EQ(t->PictureFile(), 424242u);

    // The marker follows the selection; the compact tile never has one.
    FrameBroadcast(StoreMsgSelectItem, 8, 0);
    EXPECT_NE(FrameGetChild(tile, STORE_TILE_CHILD_SELECTION), 0u);
    // Item 9 is the compact tile's own item, so this both takes the marker off the first tile and
    // shows that the compact one gets none even when selected.
    FrameBroadcast(StoreMsgSelectItem, 9, 0);
    EXPECT_EQ(FrameGetChild(tile, STORE_TILE_CHILD_SELECTION), 0u);
    EXPECT_EQ(FrameGetChild(compact, STORE_TILE_CHILD_SELECTION), 0u);

    Heard_().clear();
    FrameMouseRecord m{};
    m.x = m.y = 5;
    m.over = 1;
    FrameDispatch(tile, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    // The category is announced before the item, and the vector comparison holds the tile to that
    // order.
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{StoreMsgShowCategory, 0}, {StoreMsgSelectItem, 8}}));
    // Another button does nothing.
    Heard_().clear();
    m.button = 1;
    FrameDispatch(tile, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_TRUE(Heard_().empty());
}

TEST(StoreCatalogueData, PictureSizesAndOrderLists) {
    EXPECT_EQ(StoreItemPictureSize(54).width, 230u);
    EXPECT_EQ(StoreItemPictureSize(54).height, 230u);
    for (uint32_t i = 37; i <= 42; ++i) EXPECT_EQ(StoreItemPictureSize(i).width, 185u);
    EXPECT_EQ(StoreItemPictureSize(56).width, 256u);
    uint32_t n = 0;
    EXPECT_EQ(StoreCatalogueOrder(0, &n)[0], 17u);
    EXPECT_EQ(n, 25u);
    // Index 40 is the last of the 41 entries.
    EXPECT_EQ(StoreCatalogueOrder(1, &n)[40], 19u);
    EXPECT_EQ(n, 41u);
    // A category without a list gives null and also writes 0 to the count, replacing the 41 left
    // by the call before.
    EXPECT_EQ(StoreCatalogueOrder(2, &n), nullptr);
    EXPECT_EQ(n, 0u);
}

}  // namespace
