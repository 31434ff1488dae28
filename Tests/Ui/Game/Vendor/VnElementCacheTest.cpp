// The material stack index over the player's inventory: filled from the
// carried bags, each type's stacks smallest first (equal quantities in
// arrival order), moved on a quantity change, freed nodes reused, and the
// walks and totals the crafter reads.
#include "Ui/Game/Vendor/VnElementCache.h"

#include <vector>

#include "Tests/Ui/Game/Vendor/VnFixture.h"

using namespace vntest;

namespace {

constexpr uint32_t kWood = 3, kIron = 40;

class VnElementCacheTest : public VnTest {
protected:
    ItemClient::CBag* bag = nullptr;
    void SetUp() override {
        VnTest::SetUp();
        bag = ItemCliBagNew();
        ItemCliBagInit(bag, 1, 0, 100, 20, nullptr);
        ASSERT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
    }
    void TearDown() override {
        VnElementCacheDestroy();
        for (uint32_t item = 1; item < 20; ++item)
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        VnTest::TearDown();
    }
    // A stack of a material type (info type 11 unless told), in slot = item.
    void Stack(uint32_t item, uint32_t type, uint32_t quantity, uint32_t info = VN_ITEM_INFO_MATERIAL) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, info, 0, 0, 1, 0, 0, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, quantity, u"Stack", {(592u << 20) | (type << 8)});
        ASSERT_EQ(ItemCliInvPutItem(inv, it, bag, item), nullptr);
    }
    void Requantify(uint32_t item, uint32_t quantity) {
        ItemClient::CItem* it = ItemCliFindItem(item);
        ItemCliItemSetName(it, 0, quantity, u"Stack", {(592u << 20) | (ItemCliItemGetMaterialType(item) << 8)});
    }
    static std::vector<uint32_t> Walk(uint32_t type) {
        std::vector<uint32_t> items;
        int32_t cursor = 0;
        for (int guard = 0; guard < 64; ++guard) {
            const uint32_t item = VnElementCacheNextItem(type, &cursor);
            if (!item) break;
            items.push_back(item);
        }
        EXPECT_EQ(cursor, -1);
        EXPECT_EQ(VnElementCacheNextItem(type, &cursor), 0u);
        return items;
    }
};

TEST_F(VnElementCacheTest, ItHoldsEachTypesStacksSmallestFirstWithTheirTotal) {
    Stack(1, kWood, 50);
    Stack(2, kWood, 10);
    Stack(3, kWood, 50);  // equal to item 1: after it
    Stack(4, kIron, 7);
    Stack(5, kWood, 99, 4);  // not a material
    VnElementCacheCreate();
    EXPECT_EQ(Walk(kWood), (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_EQ(VnElementCacheGetTotal(kWood), 110u);
    EXPECT_EQ(Walk(kIron), (std::vector<uint32_t>{4}));
    EXPECT_EQ(VnElementCacheGetTotal(kIron), 7u);
    // An empty type ends at once; a type past the table holds nothing.
    EXPECT_EQ(Walk(0), std::vector<uint32_t>{});
    EXPECT_EQ(VnElementCacheGetTotal(41), 0u);
    EXPECT_EQ(VnElementCacheAddItem(5), 0);
}

TEST_F(VnElementCacheTest, AChangedQuantityMovesTheStackBehindEveryStackNotLarger) {
    Stack(1, kWood, 5);
    Stack(2, kWood, 20);
    Stack(3, kWood, 30);
    VnElementCacheCreate();
    // Unchanged: nothing to do.
    EXPECT_EQ(VnElementCacheUpdateItem(1), 0);
    Requantify(1, 30);
    EXPECT_EQ(VnElementCacheUpdateItem(1), 1);
    EXPECT_EQ(Walk(kWood), (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_EQ(VnElementCacheGetTotal(kWood), 80u);
    Requantify(3, 1);
    EXPECT_EQ(VnElementCacheUpdateItem(3), 1);
    EXPECT_EQ(Walk(kWood), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(VnElementCacheGetTotal(kWood), 51u);
}

TEST_F(VnElementCacheTest, RemovedStacksLeaveTheTotalAndTheirNodeIsReused) {
    Stack(1, kWood, 5);
    Stack(2, kWood, 6);
    Stack(3, kIron, 2);
    VnElementCacheCreate();
    EXPECT_EQ(VnElementCacheRemoveItem(1), 1);
    EXPECT_EQ(VnElementCacheRemoveItem(1), 0);
    EXPECT_EQ(Walk(kWood), (std::vector<uint32_t>{2}));
    EXPECT_EQ(VnElementCacheGetTotal(kWood), 6u);
    // The freed node carries the next stack: the walk's cursor names it.
    Stack(4, kIron, 1);
    ASSERT_EQ(VnElementCacheAddItem(4), 1);
    int32_t cursor = 0;
    EXPECT_EQ(VnElementCacheNextItem(kIron, &cursor), 4u);
    EXPECT_EQ(cursor, 3);  // node 3 holds item 3, after node 1 (reused) and node 2
    EXPECT_EQ(VnElementCacheNextItem(kIron, &cursor), 3u);
    // A stack the item client already forgot still leaves the index.
    ItemCliItemDestroy(ItemCliFindItem(2));
    EXPECT_EQ(VnElementCacheRemoveItem(2), 1);
    EXPECT_EQ(VnElementCacheGetTotal(kWood), 0u);
    EXPECT_EQ(Walk(kWood), std::vector<uint32_t>{});
}

}  // namespace
