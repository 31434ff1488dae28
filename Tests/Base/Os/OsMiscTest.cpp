/*
 * Tests a set of small system services one after another: clipboard text, linked rings, signals,
 * the breakpoint filter, item-id lists and the single-instance lock. Most run within the test
 * process on data they build themselves. The instance test is the involved one: a forked child
 * holds the lock, a pipe reports when it has it, and a thread kills it while the parent waits for
 * the same lock. State that outlives a test, such as the clipboard text, the window finder and the
 * runtime folder variable, is cleared or put back afterwards.
 */
#include "Base/Exe/EdError.h"
#include "Tests/Support/TestScratch.h"
#include "Base/Os/OsClipboard.h"
#include "Base/Os/OsExcept.h"
#include "Base/Os/OsInstance.h"
#include "Base/Os/OsLock.h"
#include "Base/rtl/Array.h"
#include "Platform/Os/PlatCrash.h"

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(OsClipboard, GetCutsToTheCapacityAndAlwaysTerminates) {
    Array<char16_t> empty;
    // Null empties the clipboard. Reading it then still gives an array with a terminator, hence
    // the count of 1.
    OsClipboardSetText(nullptr);
    EXPECT_EQ(OsClipboardGetText(10, &empty), 1u);
    EXPECT_EQ(empty[0], 0);

    ASSERT_EQ(OsClipboardSetText(u"abcdefgh"), 1);
    Array<char16_t> cut;
    // The capacity and the result both count the terminator: 5 leaves room for four characters,
    // and the full text of eight gives 9.
    EXPECT_EQ(OsClipboardGetText(5, &cut), 5u);
    EXPECT_EQ(std::u16string(cut.data), u"abcd");
    Array<char16_t> whole;
    EXPECT_EQ(OsClipboardGetText(100, &whole), 9u);
    EXPECT_EQ(std::u16string(whole.data), u"abcdefgh");
    OsClipboardSetText(nullptr);
}

TEST(OsClipboardDeathTest, ANonEmptyArrayIsACallerError) {
    Array<char16_t> used;
    ArrayAdd(&used, char16_t('x'));
    EXPECT_EXIT(OsClipboardGetText(4, &used), ::testing::ExitedWithCode(1), "OsClipboard");
}

TEST(OsRing, SetOwnerAndDetachAll) {
    RingNode nodes[3];
    for (RingNode& n : nodes) RingInit(&n);
    RingInsertAfter(&nodes[0], &nodes[1]);
    RingInsertAfter(&nodes[1], &nodes[2]);
    int buffer = 0;
    // Setting the owner through one node reaches the whole ring.
    RingSetOwner(&nodes[0], &buffer);
    for (RingNode& n : nodes) EXPECT_EQ(n.owner, &buffer);
    // Started from the middle node, so the walk has to go all the way round to reach the other
    // two.
    RingDetachAll(&nodes[1]);
    for (RingNode& n : nodes) {
        EXPECT_EQ(n.prev, &n);
        EXPECT_EQ(n.next, &n);
        EXPECT_EQ(n.owner, nullptr);
    }
    // A lone node keeps even its owner.
    RingSetOwner(&nodes[0], &buffer);
    RingDetachAll(&nodes[0]);
    EXPECT_EQ(nodes[0].owner, &buffer);
}

TEST(OsSignal, SemaphoreEventAndTimeout) {
    OsSignal signal;
    OsSignalInit(&signal);
    EXPECT_EQ(OsSignalWait(&signal, 10), uint32_t(OS_SIGNAL_WAIT_TIMEOUT));
    EXPECT_EQ(OsSignalRelease(&signal), 1);
    EXPECT_EQ(OsSignalWait(&signal, 0), uint32_t(OS_SIGNAL_WAIT_SEMAPHORE));
    // A waiter blocked without a time limit wakes for the event.
    std::atomic<uint32_t> result{0xFFFF};
    std::thread waiter([&] { result = OsSignalWait(&signal, OS_WAIT_INFINITE); });
    // Waits until the thread is counted as waiting. Without this the event could be set before the
    // wait begins, and the test would not show that a blocked waiter is woken.
    EXPECT_TRUE(OsSignalWaitForWaiting(&signal, 1, 10000));
    EXPECT_EQ(result, 0xFFFFu);  // still blocked
    OsSignalSetEvent(&signal);
    waiter.join();
    EXPECT_EQ(result, uint32_t(OS_SIGNAL_WAIT_EVENT));
    EXPECT_EQ(OsSignalWait(&signal, 0), uint32_t(OS_SIGNAL_WAIT_TIMEOUT));  // the event cleared itself
    // The count is zero at this point, as the single release was used up by a wait. Exactly the
    // maximum number of releases fit, and the next is refused with 0.
    for (uint32_t i = 0; i < OS_SIGNAL_MAX_COUNT; ++i) ASSERT_EQ(OsSignalRelease(&signal), 1);
    EXPECT_EQ(OsSignalRelease(&signal), 0);
    OsSignalFree(&signal);
}

TEST(OsExcept, BreakpointFilterStepsOverSingleBreakpointsOnly) {
    PlatContext storage;
    void* context = PlatCaptureContext(&storage);
    struct Case { unsigned char bytes[2]; uint32_t code; int32_t verdict; };
    // A breakpoint byte, 0xCC, followed by 0x90 is stepped over. One followed by 0xC3 or by a
    // second 0xCC goes to the handler, and so does any exception that is not a breakpoint, even
    // with the same bytes.
    const Case cases[] = {
        {{0xCC, 0x90}, ED_EXCEPTION_BREAKPOINT, ED_EXCEPTION_CONTINUE_EXECUTION},
        {{0xCC, 0xC3}, ED_EXCEPTION_BREAKPOINT, ED_EXCEPTION_EXECUTE_HANDLER},
        {{0xCC, 0xCC}, ED_EXCEPTION_BREAKPOINT, ED_EXCEPTION_EXECUTE_HANDLER},
        {{0xCC, 0x90}, ED_EXCEPTION_ACCESS_VIOLATION, ED_EXCEPTION_EXECUTE_HANDLER},
    };
    for (const Case& c : cases) {
        EdExceptionRecord record{};
        record.code = c.code;
        record.address = const_cast<unsigned char*>(c.bytes);
        EdExceptionPointers pointers{&record, context};
        // Set to zero so that the check below can tell whether the filter moved it: one byte past
        // the 0xCC when it steps over, still zero when it does not.
        PlatSetInstructionPointer(context, 0);
        EXPECT_EQ(OsBreakpointFilter(&pointers), c.verdict);
        PlatRegisters regs;
        PlatRegistersFromContext(context, &regs);
        EXPECT_EQ(regs.rip, c.verdict == ED_EXCEPTION_CONTINUE_EXECUTION ? uint64_t(uintptr_t(c.bytes)) + 1 : 0u);
    }
    // Unreadable code bytes: stepped over as well.
    EdExceptionRecord record{};
    record.code = ED_EXCEPTION_BREAKPOINT;
    // Address 16 lies in memory that is normally unmapped, so the filter has to cope with bytes it
    // cannot read.
    record.address = reinterpret_cast<void*>(uintptr_t(16));
    EdExceptionPointers pointers{&record, context};
    EXPECT_EQ(OsBreakpointFilter(&pointers), ED_EXCEPTION_CONTINUE_EXECUTION);
    EXPECT_EQ(OsResetStackGuard(ED_EXCEPTION_STACK_OVERFLOW), 1);
    EXPECT_EQ(OsResetStackGuard(ED_EXCEPTION_ACCESS_VIOLATION), 0);
}

TEST(OsItemId, WalkAndCompareLastItems) {
    // Each item starts with its size in two bytes, low byte first and counting themselves. The
    // first takes 4 bytes, the second begins at offset 4 and takes 3, and the zero size at offset
    // 7 ends the list.
    alignas(2) uint8_t list[] = {4, 0, 'a', 'b', 3, 0, 'z', 0, 0};
    auto* first = reinterpret_cast<const ItemId*>(list);
    EXPECT_EQ(ItemIdNext(first), reinterpret_cast<const ItemId*>(list + 4));
    EXPECT_EQ(ItemIdNext(reinterpret_cast<const ItemId*>(list + 4)), nullptr);
    EXPECT_EQ(ChainFindLast(first), reinterpret_cast<const ItemId*>(list + 4));
    alignas(2) uint8_t single[] = {3, 0, 'q', 0, 0};
    auto* one = reinterpret_cast<const ItemId*>(single);
    EXPECT_EQ(ChainFindLast(one), one);
    EXPECT_EQ(ItemIdNext(nullptr), nullptr);

    auto byData = [](void*, const ItemId* a, const ItemId* b) -> int32_t {
        // The difference is returned in the low 16 bits: 'q' minus 'z' is -9, which becomes
        // 0xFFF7, a positive 32-bit number. The caller must take the sign from the low half,
        // because a negative whole value means failure.
        return int32_t(uint16_t(int16_t(a->data[0] - b->data[0])));
    };
    ItemIdCompareContext ctx{one, nullptr, byData};
    EXPECT_EQ(ItemIdCompareLast(first, &ctx), 1);  // 'z' after 'q'
    ItemIdCompareContext back{first, nullptr, byData};
    EXPECT_EQ(ItemIdCompareLast(one, &back), -1);
    // A comparison that fails counts as equal and gives no order.
    ItemIdCompareContext failing{one, nullptr, [](void*, const ItemId*, const ItemId*) -> int32_t { return -5; }};
    EXPECT_EQ(ItemIdCompareLast(first, &failing), 0);
}

class OsInstanceTest : public ::testing::Test {
protected:
    TestScratch scratch{"run"};
    std::string dir = scratch.Dir();
    std::string saved;
    void SetUp() override {
        // Copied into a string, because setenv may invalidate the pointer that getenv returned.
        if (const char* old = getenv("XDG_RUNTIME_DIR")) saved = old;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        if (saved.empty()) unsetenv("XDG_RUNTIME_DIR"); else setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        OsSingleInstanceSetFinder(nullptr);
    }
};

bool g_raised;
bool FindAndRaise(const char16_t*) { return g_raised = true; }
// Asked while the second copy waits for the lock: no window to raise.
std::atomic<bool> g_waiting{false};
bool NoWindow(const char16_t*) {
    // Tells the killer thread that the lock was found taken and the finder has been asked.
    g_waiting = true;
    return false;
}

TEST_F(OsInstanceTest, SecondCopyFindsTheFirstAndTheLockIsPrivate) {
    // The first copy runs in a child that holds the lock until killed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        int notFound = 5;
        int r = OsSingleInstanceLock(u"Velmora/../x", &notFound);
        // Packs both results into one character: '0' means that the call returned 0 and set
        // notFound to 0, and any other outcome gives another character.
        char c = char('0' + r + 2 * notFound);
        if (write(ready[1], &c, 1) != 1) _exit(3);
        // The child keeps the lock by staying alive. It leaves through _exit so that it does not
        // run the exit handlers inherited from the test program.
        pause();
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock, so the parent cannot get there first.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '0');  // the first copy goes on

    // The lock file is named after the title with unsafe characters replaced.
    struct stat st;
    std::string lock = dir + "/CV-Mutex-Window-Velmora_.._x.lock";
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    OsSingleInstanceSetFinder(FindAndRaise);
    int notFound = 5;
    EXPECT_EQ(OsSingleInstanceLock(u"Velmora/../x", &notFound), 1);
    EXPECT_EQ(notFound, 0);
    EXPECT_TRUE(g_raised);

    // When the first copy dies while the second waits, the second takes over.
    OsSingleInstanceSetFinder(NoWindow);
    std::atomic<int64_t> killedAt{0};
    std::thread killer([&] {
        while (!g_waiting) std::this_thread::yield();
        // Noted before the kill, so the measured time can come out slightly too long but not too
        // short.
        killedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        // The child cannot catch this signal and gets no chance to clean up, so the lock has to
        // come free through the death of the process alone.
        kill(child, SIGKILL);
    });
    EXPECT_EQ(OsSingleInstanceLock(u"Velmora/../x", &notFound), 0);
    auto tookOver = std::chrono::steady_clock::now();
    killer.join();
    waitpid(child, nullptr, 0);
    // It polls the lock: it takes over soon after the kill, not at the end of
    // its minute of waiting (the bound leaves room for a loaded machine).
    auto killed = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(killedAt.load()));
    EXPECT_LT(tookOver - killed, std::chrono::seconds(2));
}

}  // namespace
