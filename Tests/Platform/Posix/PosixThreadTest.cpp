/*
 * Checks the Windows-style errors, events, threads and text conversion that the platform layer
 * offers on POSIX. The error tests compare errno values with the numbers reported for files and
 * sockets, and the last error kept per thread. The event tests come before the thread test, which
 * relies on events to hold its thread at a known point. Timing is controlled by waiting on events
 * and waiter counts, with long bounds that only a hang should reach.
 */
#include "Platform/Posix/PosixText.h"
#include "Platform/Posix/PosixThread.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

TEST(PosixErrors, ErrnoValuesBecomeTheWindowsNumbersTheMappingExpects) {
    // An errno without a counterpart keeps its value with 0x20000000 added: ENOENT is 2, so its
    // socket column is 0x20000002. Some rows share a number: EINPROGRESS reads as 10035, like
    // EWOULDBLOCK, and EPIPE as 10054, like ECONNRESET.
    const struct {
        int err;
        uint32_t file;
        uint32_t socket;
    } table[] = {
        {0, 0, 0},
        {ENOENT, 2, 0x20000000u | ENOENT},
        {ENOTDIR, 3, 0x20000000u | ENOTDIR},
        {EACCES, 5, 10013},
        {EEXIST, 80, 0x20000000u | EEXIST},
        {EWOULDBLOCK, 32, 10035},
        {ENOSPC, 112, 0x20000000u | ENOSPC},
        {EINPROGRESS, 0x20000000u | EINPROGRESS, 10035},
        {ECONNREFUSED, 0x20000000u | ECONNREFUSED, 10061},
        {ECONNRESET, 0x20000000u | ECONNRESET, 10054},
        {EPIPE, 0x20000000u | EPIPE, 10054},
        {ENOTCONN, 0x20000000u | ENOTCONN, 10057},
        {EMFILE, 4, 10024},
        {ENETUNREACH, 1231, 10051},
        {EHOSTUNREACH, 1232, 10065},
    };
    for (auto& row : table) {
        EXPECT_EQ(PlatFileError(row.err), row.file) << row.err;
        EXPECT_EQ(PlatSocketError(row.err), row.socket) << row.err;
    }
}

TEST(PosixErrors, LastErrorIsPerThread) {
    PlatSetLastError(183);
    // The new thread starts at 0 despite the 183 set above, and its own 5 must not show up here
    // after the join.
    std::thread other([] {
        EXPECT_EQ(PlatGetLastError(), 0u);
        PlatSetLastError(5);
    });
    other.join();
    EXPECT_EQ(PlatGetLastError(), 183u);
    errno = EEXIST;
    // Uses the file mapping, so EEXIST gives 80 and not the socket number.
    EXPECT_EQ(PlatSetLastErrorFromErrno(), 80u);
    EXPECT_EQ(PlatGetLastError(), 80u);
}

TEST(PosixEvent, AutoResetWakesOneWaiterAndManualResetStaysSet) {
    PlatEvent* autoEv = PlatEventCreate(false, false);
    EXPECT_FALSE(PlatEventWait(autoEv, 0));
    EXPECT_FALSE(PlatEventWait(autoEv, 20));
    PlatEventSet(autoEv);
    EXPECT_TRUE(PlatEventWait(autoEv, 0));
    EXPECT_FALSE(PlatEventWait(autoEv, 0));  // consumed

    // Two waiters blocked on it: one set wakes exactly one of them.
    std::atomic<int> woken{0};
    std::thread a([&] { woken += PlatEventWait(autoEv, PLAT_WAIT_INFINITE); });
    std::thread b([&] { woken += PlatEventWait(autoEv, PLAT_WAIT_INFINITE); });
    // Both threads must be blocked before the set; otherwise a late one could take it without ever
    // having waited.
    ASSERT_TRUE(PlatEventWaitForWaiters(autoEv, 2, 10000));
    PlatEventSet(autoEv);
    ASSERT_TRUE(PlatEventWaitForWaiters(autoEv, 1, 10000));  // one woke and took the set
    EXPECT_EQ(PlatEventWaiterCount(autoEv), 1u);  // the other still waits: the set was consumed
    EXPECT_FALSE(PlatEventWait(autoEv, 0));
    // The second set frees the remaining thread, without which one of the joins would never
    // return.
    PlatEventSet(autoEv);
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(PlatEventWaiterCount(autoEv), 0u);
    PlatEventDestroy(autoEv);

    PlatEvent* manual = PlatEventCreate(true, true);
    EXPECT_TRUE(PlatEventWait(manual, 0));
    EXPECT_TRUE(PlatEventWait(manual, 0));
    PlatEventReset(manual);
    EXPECT_FALSE(PlatEventWait(manual, 0));
    PlatEventDestroy(manual);
}

namespace {
// Both events are manual-reset, so a set is kept whichever side gets there first. The thread must
// have finished with them before the destructor runs.
struct Gates {
    PlatEvent* started = PlatEventCreate(true, false);
    PlatEvent* go = PlatEventCreate(true, false);
    ~Gates() {
        PlatEventDestroy(started);
        PlatEventDestroy(go);
    }
};
void Waits(void* arg) {
    auto* gates = static_cast<Gates*>(arg);
    PlatEventSet(gates->started);
    PlatEventWait(gates->go, PLAT_WAIT_INFINITE);
}
}  // namespace

TEST(PosixThread, JoinTimesOutWhileTheThreadRunsAndSucceedsAfter) {
    Gates gates;
    PlatThread* t = PlatThreadStart(Waits, &gates, "a-name-longer-than-15");
    ASSERT_NE(t, nullptr);
    // The thread is named before its entry runs.
    ASSERT_TRUE(PlatEventWait(gates.started, 10000));
    char name[32] = {};
    pthread_getname_np(static_cast<pthread_t>(PlatThreadNative(t)), name, sizeof name);
    // Linux allows 15 characters and a terminator, so the name is cut to its first 15.
    EXPECT_STREQ(name, "a-name-longer-t");
    EXPECT_FALSE(PlatThreadJoin(t, 20));  // held at its gate
    PlatEventSet(gates.go);
    EXPECT_TRUE(PlatThreadJoin(t, 0xFFFFFFFFu));
    // Joining again still succeeds: the handle stays usable until PlatThreadClose.
    EXPECT_TRUE(PlatThreadJoin(t, 0));
    PlatThreadClose(t);
}

TEST(PosixText, PathsBecomeUtf8WithForwardSlashes) {
    EXPECT_EQ(PlatPathToNative(u"C:\\dir\\f\u00e9.txt"), "C:/dir/f\xc3\xa9.txt");
    EXPECT_EQ(PlatToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");  // a surrogate pair is one character
    // The literal is split because "b" is a hex digit and would join the escape. The lone half
    // becomes U+FFFD, three bytes in UTF-8, and the text after it survives.
    EXPECT_EQ(PlatToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");  // an unpaired half is replaced
}
