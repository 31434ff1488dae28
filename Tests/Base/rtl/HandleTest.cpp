/*
 * Exercises the handle table: creation, keyed lookup, duplication and closing, then block reuse,
 * fatal misuse and use from several threads. The object's destructor and the close procedure
 * append to one shared event list, so their relative order can be read from it. Live and block
 * counts cover the whole table, so the tests that check them need the handles of earlier tests
 * closed. Misuse runs in death-test child processes, which keeps handles left open there out of
 * the parent's counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Base/rtl/Handle.h"

namespace {

// Objects of the concurrent test end on its threads: the log takes a lock.
std::atomic<int> g_deleted{0};
std::mutex g_eventsLock;
std::vector<int> g_events;

class Thing : public HandleObject {
public:
    explicit Thing(int v) : value(v) {}
    ~Thing() override {
        ++g_deleted;
        std::lock_guard<std::mutex> g(g_eventsLock);
        // The minus sign tells a deletion apart from the 1000 that OnClose pushes.
        g_events.push_back(-value);
    }
    int value;
};

void OnClose(HandleRecord*) {
    std::lock_guard<std::mutex> g(g_eventsLock);
    g_events.push_back(1000);
}
HandleRecord* g_dupFrom = nullptr;
HandleRecord* g_dupTo = nullptr;
void OnDup(HandleRecord* a, HandleRecord* b) {
    g_dupFrom = a;
    g_dupTo = b;
}

constexpr uint32_t kFile = HandleKey("file");

}  // namespace

TEST(Handle, KeysAndResolution) {
    // The first character lands in the highest byte: 'f' 0x66, 'i' 0x69, 'l' 0x6C, 'e' 0x65.
    EXPECT_EQ(kFile, 0x66696C65u);
    Thing* t = new Thing(1);
    Handle keyed = HandleCreate(t, "HFile", kFile);
    Handle open = HandleCreate(t, "HProfile", 0);
    // A new object starts at zero and each handle adds one reference, so closing both handles
    // below deletes it.
    EXPECT_EQ(t->refcount, 2u);
    EXPECT_EQ(HandleGet(keyed, kFile), t);
    EXPECT_EQ(HandleGet(open, kFile), t);  // key 0 accepts any key
    EXPECT_EQ(HandleGet(open, 0), t);
    EXPECT_EQ(HandleGet(nullptr, kFile), nullptr);
    EXPECT_EQ(HandleGetAs<Thing>(keyed, kFile)->value, 1);
    EXPECT_STREQ(keyed->typeName, "HFile");
    HandleClose(keyed);
    HandleCloseSafe(open);
    HandleCloseSafe(nullptr);
}

TEST(Handle, ReferenceCountsAndCloseOrder) {
    g_deleted = 0;
    g_events.clear();
    Thing* t = new Thing(7);
    // With this reference the count goes 1, 2 on create and back to 1 on close, so the object
    // outlives its first handle.
    HandleObjectAddRef(t);  // a direct holder
    Handle h = HandleCreate(t, "HRiff", 0, OnClose, OnDup);
    HandleClose(h);
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(t->refcount, 1u);
    h = HandleCreate(t, "HRiff", 0, OnClose, OnDup);
    // The handle is now the sole owner; the duplicate then raises the count to 2.
    HandleObjectRelease(t);
    Handle d = HandleDuplicate(h);
    EXPECT_EQ(g_dupFrom, h);
    EXPECT_EQ(g_dupTo, d);
    EXPECT_EQ(d->onClose, &OnClose);
    EXPECT_EQ(t->refcount, 2u);
    HandleRef holder;
    holder.handle = d;
    HandleRefRelease(&holder);
    // Earlier closes also recorded events; only those of the final close may be compared.
    g_events.clear();
    HandleClose(h);
    // The object deletes itself before the close procedure runs.
    EXPECT_EQ(g_events, (std::vector<int>{-7, 1000}));
}

TEST(Handle, BlocksAndDelayedReuse) {
    ASSERT_EQ(HandleLiveCount(), 0u);
    std::vector<Handle> hs;
    Thing* t = new Thing(2);
    // Keeps the object alive when the loop below closes the last handle, since it is used again
    // afterwards.
    HandleObjectAddRef(t);
    hs.push_back(HandleCreate(t, "HFile", kFile));
    EXPECT_EQ(HandleBlockCount(), 1u);
    // With the record created above, these 255 fill the first block of 256.
    for (int i = 1; i < 256; ++i) hs.push_back(HandleCreate(t, "HFile", kFile));
    EXPECT_EQ(HandleBlockCount(), 1u);
    EXPECT_EQ(hs[1], hs[0] + 1);  // records are handed out in order
    hs.push_back(HandleCreate(t, "HFile", kFile));  // the 257th
    EXPECT_EQ(HandleBlockCount(), 2u);
    // A closed record is not handed out again while the other stack has records.
    Handle closed = hs.back();
    hs.pop_back();
    HandleClose(closed);
    Handle next = HandleCreate(t, "HFile", kFile);
    EXPECT_NE(next, closed);
    hs.push_back(next);
    for (Handle h : hs) HandleClose(h);
    EXPECT_EQ(HandleLiveCount(), 0u);
    EXPECT_EQ(HandleBlockCount(), 0u);  // the last close releases every block
    Handle again = HandleCreate(t, "HFile", kFile);
    EXPECT_EQ(HandleBlockCount(), 1u);
    HandleClose(again);
    HandleObjectRelease(t);
}

TEST(HandleDeath, Misuse) {
    EXPECT_DEATH(HandleCreate(nullptr, "HFile", kFile), "Assertion: object != nullptr");
    // Key 0 is a wildcard only on the record: asking for key 0 on a keyed handle is fatal.
    EXPECT_DEATH(
        {
            Handle h = HandleCreate(new Thing(3), "HFile", kFile);
            HandleGet(h, 0);
        },
        "accessKey \\(0x0\\) != rec->accessKey \\(0x66696c65\\)");
    // The second handle keeps the table from releasing its blocks, so the closed record can still
    // be read and its null object detected.
    EXPECT_DEATH(
        {
            Thing* t = new Thing(4);
            HandleObjectAddRef(t);
            Handle h = HandleCreate(t, "HFile", 0);
            Handle keep = HandleCreate(t, "HFile", 0);
            (void)keep;
            HandleClose(h);
            HandleGet(h, 0);  // a closed handle
        },
        "Assertion: handle->object != nullptr");
    EXPECT_DEATH(HandleClose(nullptr), "Assertion: handle != nullptr");
    EXPECT_DEATH(HandleDuplicate(nullptr), "Assertion: handle != nullptr");
    EXPECT_DEATH(
        {
            Thing t(5);
            HandleObjectRelease(&t);  // a zero count
        },
        "Assertion: object->refcount != 0");
}

TEST(Handle, ConcurrentCreateAndClose) {
    // Each thread works on its own object (reference counts are not
    // interlocked); the record table is shared.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            Thing* own = new Thing(100);
            HandleObjectAddRef(own);
            std::vector<Handle> open;
            for (int i = 0; i < 5000; ++i) {
                open.push_back(HandleCreate(own, "HFile", kFile));
                // Closing the oldest handle on every third pass makes 1666 closes, leaving 3334
                // handles per thread for the loop below.
                if (i % 3 == 2) {
                    HandleClose(open.front());
                    open.erase(open.begin());
                }
            }
            for (Handle h : open) {
                EXPECT_EQ(HandleGet(h, kFile), own);
                HandleClose(h);
            }
            HandleObjectRelease(own);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(HandleLiveCount(), 0u);
    EXPECT_EQ(HandleBlockCount(), 0u);
}
