/*
 * Checks how property blocks are made, made current and destroyed, and which block a slot read or
 * write reaches: the current one, a default one, or none when the thread is barred. Creators and
 * destroyers registered for slots 20 to 22 log into one shared vector, so their order can be
 * compared. That log and the current context outlive a test, so the fixture resets both before
 * each one.
 */
#include "Base/rtl/Prop.h"
#include "Base/Exe/ExeTime.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<int> g_calls;  // +slot for a creator, -slot - 100 for a destroyer
// Only the addresses matter: each creator hands out its own element, so a value put in the wrong
// slot shows as a wrong pointer.
int g_values[PROP_SLOT_COUNT];

template <int Slot>
void* Create() {
    g_calls.push_back(Slot);
    // A creator runs with the new block current and sees lower slots.
    if (Slot == 21) {
        EXPECT_EQ(PropGetSlot(20), &g_values[20]);
    }
    return Slot == 22 ? nullptr : &g_values[Slot];
}
template <int Slot>
void Destroy(void* value) {
    EXPECT_EQ(value, &g_values[Slot]);
    g_calls.push_back(-Slot - 100);
}

class PropTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PropRegisterCreate(20, Create<20>);
        PropRegisterDestroy(20, Destroy<20>);
        PropRegisterCreate(21, Create<21>);
        PropRegisterDestroy(21, Destroy<21>);
        PropRegisterCreate(22, Create<22>);  // returns 0: its destroyer is never called
        PropRegisterDestroy(22, Destroy<22>);
    }
    void SetUp() override { g_calls.clear(); ExeSetContext(nullptr); }
};

TEST_F(PropTest, CreatorsRunInSlotOrderAndDestroyersInReverse) {
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    EXPECT_EQ(ExeGetContext(), nullptr);  // the previous block is current again
    EXPECT_EQ(g_calls, (std::vector<int>{20, 21, 22}));
    EXPECT_EQ(block->notInteractive, 0u);
    EXPECT_EQ(block->slots[21], &g_values[21]);
    EXPECT_EQ(block->slots[22], nullptr);
    g_calls.clear();
    PropDestroy(block);
    // Slot 21 logs -21 - 100 = -121 and slot 20 logs -120; slot 22 held null, so -122 is absent.
    EXPECT_EQ(g_calls, (std::vector<int>{-121, -120}));
}

TEST_F(PropTest, BlockWithoutCreatorsIsEmptyAndNotInteractive) {
    PropBlock* block = PropCreate(PROP_FLAG_NO_CREATORS);
    EXPECT_TRUE(g_calls.empty());
    ExeSetContext(block);
    for (uint32_t slot = 0; slot < PROP_SLOT_COUNT; ++slot) EXPECT_EQ(PropGetSlot(slot), nullptr);
    EXPECT_EQ(PropIsInteractive(), 0);
    PropSetSlot(3, &g_values[3]);
    EXPECT_EQ(block->slots[3], &g_values[3]);
    EXPECT_EQ(PropGetDefaultBlock()->slots[3], nullptr);
    // Destroying the current block leaves no block current.
    block->slots[3] = nullptr;
    PropDestroy(block);
    EXPECT_EQ(ExeGetContext(), nullptr);
}

TEST_F(PropTest, DefaultBlockStandsInWhenNoneIsCurrent) {
    EXPECT_EQ(PropIsInteractive(), 1);
    PropSetSlot(7, &g_values[7]);
    EXPECT_EQ(PropGetDefaultBlock()->slots[7], &g_values[7]);
    EXPECT_EQ(PropGetSlot(7), &g_values[7]);
    // The default block is shared between tests, so the pointer is taken out again.
    PropSetSlot(7, nullptr);
}

TEST_F(PropTest, BarredThreadReadsNothing) {
    ExeSetContext(PROP_BLOCK_BARRED);
    EXPECT_EQ(PropGetSlot(0), nullptr);
    EXPECT_EQ(PropIsInteractive(), 0);
    ExeSetContext(nullptr);
}

TEST(PropDeathTest, BarredSetAndDestroyingTheDefaultAreFatal) {
    // The barred context is set inside the death statement, which runs in a child process, so the
    // parent's context stays unbarred.
    EXPECT_EXIT({ ExeSetContext(PROP_BLOCK_BARRED); PropSetSlot(0, nullptr); },
                ::testing::ExitedWithCode(1), "Prop");
    // With no block current the default block is the effective one.
    EXPECT_EXIT(PropDestroy(PropGetDefaultBlock()), ::testing::ExitedWithCode(1), "Prop");
}

}  // namespace
