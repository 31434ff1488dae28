#include "Engine/Services/BitArray2d.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Words(const Array<uint32_t>* a) { return std::vector<uint32_t>(a->begin(), a->end()); }

}  // namespace

// Layers come zeroed and as wide as the first; widening reaches every layer
// and never moves or changes the words already there.
TEST(BitArray2d, LayersAndColumnsGrowWithoutMovingEntries) {
    BitArray2d t;
    BitArray2dReserveColumns(&t, 31);
    EXPECT_EQ(Words(BitArray2dLayer(&t, 0)), std::vector<uint32_t>(32, 0));
    BitArray2dReserveLayers(&t, 3);
    for (uint32_t k = 1; k <= 3; ++k) EXPECT_EQ(Words(BitArray2dLayer(&t, k)), std::vector<uint32_t>(32, 0)) << k;

    // The 2-bit value of row i and column j: layer i / 16, word j.
    auto set = [&](uint32_t i, uint32_t j, uint32_t v) {
        BitArray2dReserveColumns(&t, j);
        BitArray2dReserveLayers(&t, i / 16);
        uint32_t& w = (*BitArray2dLayer(&t, i / 16))[j];
        w = (w & ~(3u << 2 * (i % 16))) | (v << 2 * (i % 16));
    };
    auto get = [&](uint32_t i, uint32_t j) { return ((*BitArray2dLayer(&t, i / 16))[j] >> 2 * (i % 16)) & 3u; };
    set(5, 7, 2);
    set(63, 31, 3);
    Array<uint32_t>* layer3 = BitArray2dLayer(&t, 3);
    set(70, 200, 1);  // widens every layer and adds a fifth
    EXPECT_EQ(BitArray2dLayer(&t, 3), layer3);
    for (uint32_t k = 0; k <= 4; ++k) EXPECT_EQ(BitArray2dLayer(&t, k)->count, 201u) << k;
    EXPECT_EQ(get(5, 7), 2u);
    EXPECT_EQ(get(63, 31), 3u);
    EXPECT_EQ(get(70, 200), 1u);
    EXPECT_EQ(get(70, 199), 0u);
    EXPECT_EQ(get(6, 7), 0u);
    for (uint32_t w : Words(BitArray2dLayer(&t, 4))) EXPECT_EQ(w & ~(3u << 12), 0u);

    // A smaller column index or layer count later changes nothing.
    BitArray2dReserveColumns(&t, 3);
    BitArray2dReserveLayers(&t, 1);
    EXPECT_EQ(BitArray2dLayer(&t, 0)->count, 201u);
    EXPECT_EQ(get(70, 200), 1u);
}

// Iteration visits the layers in creation order and then returns none.
TEST(BitArray2d, NextLayerVisitsInCreationOrder) {
    BitArray2d t;
    BitArray2d* it = nullptr;
    EXPECT_EQ(BitArray2dNextLayer(&t, &it), &t.words);
    EXPECT_EQ(BitArray2dNextLayer(&t, &it), nullptr);

    BitArray2dReserveColumns(&t, 0);
    BitArray2dReserveLayers(&t, 2);
    std::vector<Array<uint32_t>*> want = {BitArray2dLayer(&t, 0), BitArray2dLayer(&t, 1), BitArray2dLayer(&t, 2)};
    std::vector<Array<uint32_t>*> got;
    it = nullptr;
    while (Array<uint32_t>* l = BitArray2dNextLayer(&t, &it)) got.push_back(l);
    EXPECT_EQ(got, want);
}

TEST(BitArray2dDeath, LayerBeyondTheChain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BitArray2d t;
    BitArray2dReserveLayers(&t, 2);
    EXPECT_NE(BitArray2dLayer(&t, 2), nullptr);
    EXPECT_DEATH(BitArray2dLayer(&t, 3), "BitArray2d");
}
