// The category list: the rows' rank order (against the Python model of the
// frame list's placing rule), the slide out, refill and slide in on a
// category change, the refill at once on a cart change, and an empty list
// while nothing is offered.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Net/DnApi.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Store/StoreCartOwnerTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreCatalogue.h"
#include "Ui/Store/StoreCategoryList.h"
#include "Ui/Store/StoreFile.h"

using namespace frtest;

namespace {

std::vector<uint32_t> ModelOrder(uint32_t category) {
    std::ifstream in(storetest::Fixture("category-order.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || uint32_t(line[0] - '0') != category) continue;
        std::vector<uint32_t> rows;
        std::stringstream     s(line.substr(2));
        for (std::string f; std::getline(s, f, ',');) rows.push_back(uint32_t(std::stoul(f)));
        return rows;
    }
    return {};
}

TEST(StoreCategoryOrderRule, RowsStandAsThePlacingModelPutsThem) {
    for (uint32_t c : {0u, 1u}) {
        uint32_t              n = 0;
        const uint32_t*       items = StoreCatalogueOrder(c, &n);
        std::vector<uint32_t> rows;
        for (uint32_t i = 0; i < n; ++i) StoreCategoryInsert(&rows, items[i]);
        const std::vector<uint32_t> model = ModelOrder(c);
        ASSERT_EQ(model.size(), n) << c;
        EXPECT_EQ(rows, model) << c;
    }
}

class StoreCategoryList : public storetest::CartOwnerTest {
protected:
    FrameId list = 0;

    void SetUp() override {
        CartOwnerTest::SetUp();
        // The catalogue's two categories as the catalogue page orders them;
        // every other item belongs to another store region.
        for (uint32_t i = 0; i < STORE_ITEM_COUNT; ++i) {
            ConstStoreItem d = *ConstStoreGetItem(i);
            d.region = StoreRegion() % 6 + 1;
            ConstStorePlaceholderSet(i, d);
        }
        for (uint32_t c : {0u, 1u}) {
            uint32_t        n = 0;
            const uint32_t* items = StoreCatalogueOrder(c, &n);
            for (uint32_t i = 0; i < n; ++i) {
                ConstStoreItem d = *ConstStoreGetItem(items[i]);
                d.category = c;
                d.region = 0;
                ConstStorePlaceholderSet(items[i], d);
            }
        }
        list = FrameCreate(owner, 0, 0, StoreCategoryListProc, 0, u"List");
    }
    CStoreCategoryList* C() {
        CStoreCategoryList* c = nullptr;
        FrameSendMessage(list, STORE_CATLIST_MSG_GET_CONTROLLER, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            FrameRenderRecord r{0.016f};
            FrameDispatch(list, FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&r), 0);
        }
    }
    // Frames until the slide has turned round and the list is back in place.
    void UntilShown() {
        for (int i = 0; i < 400 && (C()->Spring().target != 1.0f || C()->Spring().current < 0.99f); ++i) Frames(1);
    }
    bool InRankOrder() {
        const auto& rows = C()->Rows();
        for (size_t i = 1; i < rows.size(); ++i)
            if (StoreCategoryOrder[rows[i - 1]] > StoreCategoryOrder[rows[i]]) return false;
        return true;
    }
};

TEST_F(StoreCategoryList, ACategoryChangeSlidesOutRefillsAndSlidesBackIn) {
    StoreSetItemsOffered(true);
    FrameBroadcast(StoreMsgCategoryChanged, 0, 0);
    EXPECT_TRUE(C()->Rows().empty());
    UntilShown();
    EXPECT_EQ(C()->Rows().size(), 25u);
    EXPECT_TRUE(InRankOrder());
    const FrameId view = C()->RowsFrame();
    EXPECT_NE(FrameGetChild(view, 63), 0u);

    // Category 1: the old rows stay while the list slides out.
    FrameBroadcast(StoreMsgCategoryChanged, 1, 0);
    EXPECT_EQ(C()->Spring().target, 0.0f);
    Frames(1);
    EXPECT_EQ(C()->Rows().size(), 25u);
    UntilShown();
    EXPECT_EQ(C()->Rows().size(), 41u);
    EXPECT_TRUE(InRankOrder());
    EXPECT_EQ(FrameGetChild(view, 63), 0u);
    EXPECT_NE(FrameGetChild(view, 90), 0u);

    // A cart change refills at once, without a slide.
    cart.Add(90);
    EXPECT_EQ(C()->Spring().target, 1.0f);
    EXPECT_EQ(C()->Rows().size(), 41u);
    // Category 2 leaves the rows as they are.
    FrameBroadcast(StoreMsgCategoryChanged, 2, 0);
    UntilShown();
    EXPECT_EQ(C()->Rows().size(), 41u);
}

// The list scrolls; a cart change refills it where it was scrolled to, and a
// category change starts the new category's list at its top.
TEST_F(StoreCategoryList, ACartChangeKeepsTheScrollAndACategoryChangeStartsAtTheTop) {
    StoreSetItemsOffered(true);
    FrameSetRect(owner, {0, 0}, {400, 600});
    FrameSetRect(list, {0, 0}, {300, 500});
    FrameBroadcast(StoreMsgCategoryChanged, 1, 0);
    UntilShown();
    Tick();
    const FrameId view = FrameGetChild(list, STORE_CATLIST_CHILD_VIEW);
    auto position = [&] {
        CtlViewScrollState s{};
        CtlViewGetVScroll(&s, view);
        return s;
    };
    ASSERT_GT(position().maximum, 1000u) << "41 tiles do not fit 500 units";
    CtlViewSetVScrollPos(view, 900);
    ASSERT_EQ(position().position, 900u);
    cart.Add(90);
    EXPECT_EQ(position().position, 900u);
    cart.Remove(90);
    EXPECT_EQ(position().position, 900u);
    // The rows frame is as high as its tiles, the first tile at its top.
    Tick();
    const FrameRect rows = FrameGetClientRect(C()->RowsFrame());
    const FrameRect first = FrameGetOuterRect(FrameGetChild(C()->RowsFrame(), C()->Rows().front()));
    EXPECT_NEAR(rows.top - rows.bottom, 41 * (first.top - first.bottom), 0.5);
    EXPECT_NEAR(first.top, FrameGetOuterRect(C()->RowsFrame()).top, 0.5);

    FrameBroadcast(StoreMsgCategoryChanged, 0, 0);
    UntilShown();
    Tick();
    EXPECT_EQ(position().position, 0u);
}

TEST_F(StoreCategoryList, NothingOfferedLeavesTheListEmpty) {
    FrameBroadcast(StoreMsgCategoryChanged, 0, 0);
    UntilShown();
    EXPECT_EQ(C()->Category(), 0u);
    EXPECT_TRUE(C()->Rows().empty());
}

}  // namespace
