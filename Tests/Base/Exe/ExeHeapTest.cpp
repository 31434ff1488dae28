#include "Base/rtl/Mem.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(MemFront, ZeroFillAndDup) {
    auto* p = static_cast<unsigned char*>(MemAlloc(64, MEM_FLAG_ZERO, __FILE__, __LINE__));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_GE(MemSize(p), 64u);
    std::memset(p, 0xAB, 64);
    auto* q = static_cast<unsigned char*>(MemDup(p, 64, 0, __FILE__, __LINE__));
    EXPECT_EQ(std::memcmp(p, q, 64), 0);
    MemFree(p);
    MemFree(q);
    MemFree(nullptr);
}

TEST(MemFront, ReallocOfNoBlockZeroFills) {
    auto* p = static_cast<unsigned char*>(MemRealloc(nullptr, 100, MEM_FLAG_ZERO, __FILE__, __LINE__));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
    MemFree(p);
}

TEST(MemFront, InPlaceGrowthThatCannotHappenKeepsTheBlock) {
    auto* p = static_cast<unsigned char*>(MemAlloc(16, 0, __FILE__, __LINE__));
    std::memset(p, 7, 16);
    EXPECT_EQ(MemRealloc(p, 1 << 20, MEM_FLAG_INPLACE, __FILE__, __LINE__), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 7);
    // Within its usable size the block grows where it is.
    EXPECT_EQ(MemRealloc(p, MemSize(p), MEM_FLAG_INPLACE, __FILE__, __LINE__), p);
    MemFree(p);
}

TEST(MemFrontDeathTest, OversizedRequestFailsTheAssertion) {
    EXPECT_EXIT(MemAlloc(0x7FFFFFFF, 0, __FILE__, __LINE__), ::testing::ExitedWithCode(1), "ExeHeapCliRelease");
}
