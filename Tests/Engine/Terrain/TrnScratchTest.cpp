// The terrain's shared scratch spaces: blocks taken from a space are whole,
// pointer-aligned and apart however many are taken (past every chunk the
// space has carved so far), a block given back is the next one taken, the
// spaces do not share blocks, and a space destroyed can be created again;
// misuse of the four indices is a caller error.
#include "Engine/Terrain/TrnScratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Fills every block with its own byte, then checks that each still holds
// only that byte: a block overlapping another would show the other's byte.
void ExpectWholeAndApart(const std::vector<void*>& blocks, uint8_t salt) {
    for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], uint8_t(i + salt), TRN_SCRATCH_BLOCK_SIZE);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* b = static_cast<const uint8_t*>(blocks[i]);
        size_t wrong = 0;
        for (uint32_t k = 0; k < TRN_SCRATCH_BLOCK_SIZE; ++k) wrong += b[k] != uint8_t(i + salt);
        EXPECT_EQ(wrong, 0u) << "block " << i;
    }
}

TEST(TrnScratch, BlocksAreWholeAlignedAndApartPastEveryChunkTheSpaceHasCarved) {
    TrnScratchCreate(2);
    TrnScratch* space = TrnScratchGet(2);
    ASSERT_NE(space, nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) {
        void* b = TrnScratchTake(space);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(void*), 0u) << i;
        blocks.push_back(b);
    }
    ExpectWholeAndApart(blocks, 1);
    // A block given back is taken again before any other.
    TrnScratchGive(space, blocks[137]);
    EXPECT_EQ(TrnScratchTake(space), blocks[137]);
    EXPECT_EQ(TrnScratchGet(2), space);
    TrnScratchDestroy(2);
}

TEST(TrnScratch, SpacesKeepTheirOwnBlocksAndADestroyedSpaceIsCreatedAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (uint32_t i = 0; i < TRN_SCRATCH_SPACES; ++i) TrnScratchCreate(i);
        std::vector<void*> blocks;
        for (uint32_t i = 0; i < TRN_SCRATCH_SPACES; ++i)
            for (int k = 0; k < 5; ++k) blocks.push_back(TrnScratchTake(TrnScratchGet(i)));
        ExpectWholeAndApart(blocks, uint8_t(round * 64));
        // Destroying space 0 leaves the others' blocks as they were.
        TrnScratchDestroy(0);
        std::vector<void*> rest(blocks.begin() + 5, blocks.end());
        ExpectWholeAndApart(rest, uint8_t(round * 64 + 5));
        for (uint32_t i = 1; i < TRN_SCRATCH_SPACES; ++i) TrnScratchDestroy(i);
    }
}

TEST(TrnScratchDeathTest, IndicesAboveThreeAndSpacesInTheWrongStateAreCallerErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TrnScratchCreate(4), "TrnScratch");
    EXPECT_DEATH(TrnScratchGet(4), "TrnScratch");
    EXPECT_DEATH(TrnScratchDestroy(4), "TrnScratch");
    EXPECT_DEATH(TrnScratchGet(1), "TrnScratch");
    EXPECT_DEATH(TrnScratchDestroy(1), "TrnScratch");
    TrnScratchCreate(1);
    EXPECT_DEATH(TrnScratchCreate(1), "TrnScratch");
    TrnScratchDestroy(1);
    EXPECT_DEATH(TrnScratchGet(1), "TrnScratch");
}

}  // namespace
