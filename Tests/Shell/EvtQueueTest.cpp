// Event queue records and chunks, and handler dispatch order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Shell/EvtQueue.h"
#include "Shell/EvtRec.h"

namespace {

struct Read {
    uint32_t type, size, input;
    std::vector<uint8_t> payload;
};

std::vector<Read> DrainAll(EvtQueue* q) {
    std::vector<Read> out;
    EvtQueueReader r;
    EvtQueueReadBegin(&r, q);
    uint32_t type, size, input;
    while (const void* p = EvtQueueReadNext(&r, &type, &size, &input)) {
        auto* b = static_cast<const uint8_t*>(p);
        out.push_back({type, size, input, std::vector<uint8_t>(b, b + size)});
    }
    EvtQueueReadEnd(&r);
    return out;
}

uint32_t ChunkCapacities(EvtQueue* q, std::vector<uint32_t>* caps) {
    caps->clear();
    for (EvtLink* l = q->chunks.next; l != &q->chunks; l = l->next)
        caps->push_back(reinterpret_cast<EvtChunk*>(l)->capacity);
    return (uint32_t)caps->size();
}

class EvtQueueTest : public ::testing::Test {
protected:
    void SetUp() override { EvtQueueInit(&q); }
    void TearDown() override { EvtQueueDestroy(&q); }
    EvtQueue q;
};

TEST_F(EvtQueueTest, RecordsComeBackInOrderWithTypeSizeAndInputMark) {
    uint32_t v = 7;
    uint8_t odd[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_TIME, 4, &v, 0, nullptr, 1));
    ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_IME_RECORD_C, 2, odd, 3, odd + 2, 0));
    ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_FOCUS_LOST, 0, nullptr, 0, nullptr, 1));
    EXPECT_EQ(4u + 4 + 4 + 8 + 4, EvtQueuePendingBytes(&q));  // padded to 4
    auto got = DrainAll(&q);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(EVT_TIME, got[0].type);
    EXPECT_EQ(1u, got[0].input);
    EXPECT_EQ(std::vector<uint8_t>({7, 0, 0, 0}), got[0].payload);
    EXPECT_EQ(EVT_IME_RECORD_C, got[1].type);
    EXPECT_EQ(0u, got[1].input);
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4, 5}), got[1].payload);
    EXPECT_EQ(EVT_FOCUS_LOST, got[2].type);
    EXPECT_EQ(0u, got[2].size);
    EXPECT_EQ(1u, EvtQueueIsEmpty(&q));
}

TEST_F(EvtQueueTest, QuitClosesTheQueueForEveryLaterAppend) {
    ASSERT_EQ(1u, EvtQueueAppendEvent(&q, EVT_QUIT, 0, nullptr));
    uint32_t v = 1;
    EXPECT_EQ(0u, EvtQueueAppendEvent(&q, EVT_TIME, 4, &v));
    EXPECT_EQ(0u, EvtQueueAppendEvent(&q, EVT_QUIT, 0, nullptr));
    uint32_t size = 4;
    const void* piece = &v;
    EXPECT_EQ(0u, EvtQueueAppendAppMessage(&q, 1, 2, 1, &size, &piece));
    auto got = DrainAll(&q);
    ASSERT_EQ(1u, got.size());  // the quit record itself stays readable
    EXPECT_EQ(EVT_QUIT, got[0].type);
}

TEST_F(EvtQueueTest, ChunkSizesFollowTheRecordSize) {
    std::vector<uint8_t> big(9000, 0xAB);
    std::vector<uint32_t> caps;
    // 8188 payload bytes plus the header fill an 8192-byte chunk exactly.
    ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_APP_MSG, 8188, big.data(), 0, nullptr, 0));
    ASSERT_EQ(1u, ChunkCapacities(&q, &caps));
    EXPECT_EQ(8192u, caps[0]);
    // 8189 needs 8193 bytes: rounded up to 9216 in a chunk of its own.
    ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_APP_MSG, 8189, big.data(), 0, nullptr, 0));
    ASSERT_EQ(2u, ChunkCapacities(&q, &caps));
    EXPECT_EQ(9216u, caps[1]);
    auto got = DrainAll(&q);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(8189u, got[1].size);
    EXPECT_EQ(0xAB, got[1].payload.back());
    // Chunks are recycled: steady traffic takes the free ones again.
    ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_APP_MSG, 9000, big.data(), 0, nullptr, 0));
    ASSERT_EQ(1u, ChunkCapacities(&q, &caps));
    EXPECT_EQ(9216u, caps[0]);
}

TEST_F(EvtQueueTest, AppendsDuringADrainFollowPushedBackAndUnreadRecords) {
    for (uint32_t i = 1; i <= 3; ++i) EvtQueueAppend(&q, EVT_TIME, 4, &i, 0, nullptr, 0);
    EvtQueueReader r;
    EvtQueueReadBegin(&r, &q);
    uint32_t type, size, input;
    const void* p = EvtQueueReadNext(&r, &type, &size, &input);
    ASSERT_TRUE(p);
    p = EvtQueueReadNext(&r, &type, &size, &input);  // record 2 ...
    ASSERT_TRUE(p);
    EvtQueueReadPushBack(&r, type, size, input);     // ... is read again later
    uint32_t four = 4;
    EvtQueueAppend(&q, EVT_TIME, 4, &four, 0, nullptr, 0);  // appended mid-drain
    EvtQueueReadEnd(&r);
    auto got = DrainAll(&q);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(2, got[0].payload[0]);
    EXPECT_EQ(3, got[1].payload[0]);
    EXPECT_EQ(4, got[2].payload[0]);
}

TEST_F(EvtQueueTest, DestroyDetachesAReaderThatStillHoldsChunks) {
    uint32_t v = 5;
    EvtQueueAppend(&q, EVT_TIME, 4, &v, 0, nullptr, 0);
    EvtQueueReader r;
    EvtQueueReadBegin(&r, &q);
    EvtQueueDestroy(&q);
    uint32_t type, size, input;
    const void* p = EvtQueueReadNext(&r, &type, &size, &input);
    ASSERT_TRUE(p);
    EXPECT_EQ(5, *static_cast<const uint8_t*>(p));
    EXPECT_FALSE(EvtQueueReadNext(&r, &type, &size, &input));
    EvtQueueReadEnd(&r);  // frees what it held; leaks show under the sanitizer
    EvtQueueInit(&q);
}

TEST_F(EvtQueueTest, AppMessageCarriesHeaderPiecesAndTheQueueInputMark) {
    EvtQueueSetMarkInput(&q, 1);
    const char a[] = "abc";
    const char b[] = "defgh";
    const void* pieces[2] = {a, b};
    uint32_t sizes[2] = {3, 5};
    ASSERT_EQ(1u, EvtQueueAppendAppMessage(&q, 77, 9, 2, sizes, pieces));
    EvtQueueSetMarkInput(&q, 0);
    ASSERT_EQ(1u, EvtQueueAppendAppMessage(&q, 78, 0, 0, nullptr, nullptr));
    auto got = DrainAll(&q);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(EVT_APP_MSG, got[0].type);
    EXPECT_EQ(1u, got[0].input);
    ASSERT_EQ(20u, got[0].size);
    EvtAppMsgHeader h;
    memcpy(&h, got[0].payload.data(), sizeof h);
    EXPECT_EQ(77u, h.code);
    EXPECT_EQ(9u, h.key);
    EXPECT_EQ(8u, h.size);
    EXPECT_EQ(0, memcmp(got[0].payload.data() + 12, "abcdefgh", 8));
    EXPECT_EQ(0u, got[1].input);
    EXPECT_EQ(12u, got[1].size);
}

// An application message that fills the rest of the last chunk exactly
// stays in it; one that needs a word more starts the next chunk. Either way
// both messages come back whole.
TEST_F(EvtQueueTest, AppMessagesFillAChunkToItsEndAndNoFurther) {
    struct Case {
        uint32_t first;   // bytes of the first record, which makes the chunk
        uint32_t second;  // data bytes of the second message
        uint32_t chunks;
    } cases[] = {
        {8176, 0, 1}, {8180, 0, 2}, {8160, 16, 1}, {8164, 16, 2}, {8136, 37, 1}, {8140, 37, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> a(c.first - 16, 0xA5), b(c.second);
        for (uint32_t i = 0; i < c.second; ++i) b[i] = uint8_t(i + 1);
        const void* pa = a.data();
        const void* pb = b.data();
        const uint32_t sa = (uint32_t)a.size(), sb = c.second;
        ASSERT_EQ(1u, EvtQueueAppendAppMessage(&q, 1, 0, 1, &sa, &pa));
        ASSERT_EQ(1u, EvtQueueAppendAppMessage(&q, 2, 0, 1, &sb, &pb));
        std::vector<uint32_t> caps;
        EXPECT_EQ(c.chunks, ChunkCapacities(&q, &caps)) << c.first << " + " << c.second;
        auto got = DrainAll(&q);
        ASSERT_EQ(2u, got.size());
        EXPECT_EQ(std::vector<uint8_t>(got[0].payload.begin() + 12, got[0].payload.end()), a);
        EXPECT_EQ(std::vector<uint8_t>(got[1].payload.begin() + 12, got[1].payload.end()), b) << c.first;
    }
}

// A reader keeps a few exhausted chunks before it gives them back; when the
// queue is destroyed meanwhile the reader frees them itself (a leak shows
// under the sanitizer), and a drain that ends gives them all back.
TEST_F(EvtQueueTest, ExhaustedChunksGoBackOrAreFreedByADetachedReader) {
    std::vector<uint8_t> big(4000, 0x5A);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_APP_MSG, 4000, big.data(), 0, nullptr, 0));
    {
        EvtQueueReader r;
        EvtQueueReadBegin(&r, &q);
        uint32_t type, size, input;
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(EvtQueueReadNext(&r, &type, &size, &input));
        EvtQueueReadEnd(&r);
    }
    // Two chunks were exhausted and are free again; the third still holds a record.
    std::vector<uint32_t> caps;
    EXPECT_EQ(1u, ChunkCapacities(&q, &caps));
    EXPECT_EQ(4004u, EvtQueuePendingBytes(&q));
    for (int i = 0; i < 4; ++i) ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_APP_MSG, 4000, big.data(), 0, nullptr, 0));
    EXPECT_EQ(3u, ChunkCapacities(&q, &caps));
    EvtQueueReader r;
    EvtQueueReadBegin(&r, &q);
    uint32_t type, size, input;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(EvtQueueReadNext(&r, &type, &size, &input));
    EvtQueueDestroy(&q);  // the reader holds two exhausted chunks and one with a record left
    ASSERT_TRUE(EvtQueueReadNext(&r, &type, &size, &input));
    EXPECT_FALSE(EvtQueueReadNext(&r, &type, &size, &input));
    EvtQueueReadEnd(&r);
    EvtQueueInit(&q);
}

// Pieces of every size class the copy distinguishes (none, bytes, words,
// 8, 16, 32 and 64 bytes and their neighbours, longer ones) arrive whole and
// in order, in application messages and in two-part records.
TEST_F(EvtQueueTest, PiecesOfEverySizeArriveWhole) {
    const uint32_t kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 100, 300};
    std::vector<std::vector<uint8_t>> want;
    uint8_t next = 1;
    auto bytes = [&next](uint32_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = next++;
        return v;
    };
    for (uint32_t a : kSizes)
        for (uint32_t b : {0u, 3u, 16u, 40u}) {
            std::vector<uint8_t> x = bytes(a), y = bytes(b);
            const void* pieces[2] = {x.data(), y.data()};
            const uint32_t sizes[2] = {a, b};
            ASSERT_EQ(1u, EvtQueueAppendAppMessage(&q, a, b, 2, sizes, pieces));
            std::vector<uint8_t> m(12);
            const EvtAppMsgHeader h = {a, b, a + b};
            memcpy(m.data(), &h, 12);
            m.insert(m.end(), x.begin(), x.end());
            m.insert(m.end(), y.begin(), y.end());
            want.push_back(m);
            ASSERT_EQ(1u, EvtQueueAppend(&q, EVT_TIME, a, x.data(), b, y.data(), 0));
            x.insert(x.end(), y.begin(), y.end());
            want.push_back(x);
        }
    auto got = DrainAll(&q);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(want[i], got[i].payload) << "record " << i;
}

// Posters that find the lock held go to sleep on it and are woken when it is
// released: the first one is seen counting itself as a sleeper before the
// release, a second one comes while it sleeps; both records arrive and the
// lock ends free with no sleeper counted (a lost wake-up hangs the test).
TEST_F(EvtQueueTest, PostersBlockedOnTheLockAreWokenByItsRelease) {
    EvtQueueLock(&q);
    auto post = [this](uint32_t v) { EXPECT_EQ(1u, EvtQueueAppend(&q, EVT_TIME, 4, &v, 0, nullptr, 0)); };
    std::thread first(post, 1u);
    while (q.sleepers.load() != 1) std::this_thread::yield();
    std::thread second(post, 2u);
    EvtQueueUnlock(&q);
    first.join();
    second.join();
    EXPECT_EQ(0u, q.lock.load());
    EXPECT_EQ(0u, q.sleepers.load() & ~EVT_QUEUE_CONTENDED);  // the contended mark wears off later
    auto got = DrainAll(&q);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(3u, got[0].payload[0] + got[1].payload[0]);
}

// A thread woken from its sleep on the lock holds it marked contended; a
// poster that then finds it held sleeps at once (it counts itself on the
// marked word) and is woken by the release (a wake-up lost on the marked
// word hangs the test); the mark, set again as the poster leaves its sleep,
// then wears off over a run of releases with nobody asleep.
TEST_F(EvtQueueTest, LockTakenAfterASleepStaysContendedUntilAReleaseFindsNobodyAsleep) {
    std::atomic<bool> release{false};
    std::thread holder([this, &release] {
        EvtQueueLock(&q);
        while (!release.load()) std::this_thread::yield();
        EvtQueueUnlock(&q);
    });
    while (q.lock.load() != 1) std::this_thread::yield();
    std::thread waker([this, &release] {
        while (q.sleepers.load() != 1) std::this_thread::yield();
        release = true;
    });
    EvtQueueLock(&q);  // sleeps until the holder lets go
    holder.join();
    waker.join();
    constexpr uint32_t kMarked = EVT_QUEUE_CONTENDED_RELEASES * EVT_QUEUE_CONTENDED_ONE;
    EXPECT_EQ(kMarked, q.sleepers.load());
    std::thread poster([this] {
        uint32_t v = 7;
        EXPECT_EQ(1u, EvtQueueAppend(&q, EVT_TIME, 4, &v, 0, nullptr, 0));
    });
    while (q.sleepers.load() != (kMarked | 1u)) std::this_thread::yield();
    EvtQueueUnlock(&q);
    poster.join();
    EXPECT_EQ(0u, q.lock.load());
    // The poster's releases (one per lock taken for its record, a new chunk
    // takes two) count off only part of the mark.
    EXPECT_EQ(0u, q.sleepers.load() & ~EVT_QUEUE_CONTENDED);
    EXPECT_NE(0u, q.sleepers.load() & EVT_QUEUE_CONTENDED);
    for (uint32_t i = 0; i < EVT_QUEUE_CONTENDED_RELEASES; ++i) {
        EvtQueueLock(&q);
        EvtQueueUnlock(&q);
    }
    EXPECT_EQ(0u, q.sleepers.load());
    auto got = DrainAll(&q);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(7u, got[0].payload[0]);
}

// Several posters asleep on the lock at once: the release wakes one, and
// each that takes the lock passes the wake-up on with its own release, so
// all of them post (a wake-up marked sent and never taken hangs the test).
TEST_F(EvtQueueTest, SleepersOnTheLockAreWokenOneAfterAnother) {
    constexpr uint32_t kSleepers = 4;
    EvtQueueLock(&q);
    std::vector<std::thread> posters;
    for (uint32_t v = 1; v <= kSleepers; ++v)
        posters.emplace_back([this, v] { EXPECT_EQ(1u, EvtQueueAppend(&q, EVT_TIME, 4, &v, 0, nullptr, 0)); });
    while (q.sleepers.load() != kSleepers) std::this_thread::yield();
    EvtQueueUnlock(&q);
    for (std::thread& t : posters) t.join();
    EXPECT_EQ(0u, q.lock.load());
    EXPECT_EQ(0u, q.sleepers.load() & ~EVT_QUEUE_CONTENDED);  // the contended mark wears off later
    auto got = DrainAll(&q);
    ASSERT_EQ(kSleepers, got.size());
    uint32_t sum = 0;
    for (const auto& g : got) sum += g.payload[0];
    EXPECT_EQ(kSleepers * (kSleepers + 1) / 2, sum);
}

// A drain that ends with records unread and nothing appended meanwhile leaves
// the unread chunk last: later records go on in it, behind the unread ones,
// and the pending count covers both.
TEST_F(EvtQueueTest, RecordsAfterAnUnfinishedDrainJoinTheUnreadChunk) {
    for (uint32_t i = 1; i <= 3; ++i) EvtQueueAppend(&q, EVT_TIME, 4, &i, 0, nullptr, 0);
    EvtQueueReader r;
    EvtQueueReadBegin(&r, &q);
    uint32_t type, size, input;
    ASSERT_TRUE(EvtQueueReadNext(&r, &type, &size, &input));
    EvtQueueReadEnd(&r);  // records 2 and 3 unread
    EXPECT_EQ(16u, EvtQueuePendingBytes(&q));
    for (uint32_t i = 4; i <= 5; ++i) EvtQueueAppend(&q, EVT_TIME, 4, &i, 0, nullptr, 0);
    EXPECT_EQ(32u, EvtQueuePendingBytes(&q));
    std::vector<uint32_t> caps;
    EXPECT_EQ(1u, ChunkCapacities(&q, &caps));
    auto got = DrainAll(&q);
    ASSERT_EQ(4u, got.size());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(i + 2, got[i].payload[0]);
    EXPECT_EQ(0u, EvtQueuePendingBytes(&q));
}

// Two threads post numbered messages while this one drains over and over:
// every message arrives once, and each poster's arrive in the order posted,
// across many chunks and drains. Halfway the posters wait until a drain has
// read something, so that more than one drain meets messages however the
// threads are scheduled.
TEST_F(EvtQueueTest, ConcurrentPostersKeepTheirOrderAcrossDrains) {
    constexpr uint32_t kEach = 100000;
    std::atomic<bool> drained{false};
    auto poster = [this, &drained](uint32_t id) {
        for (uint32_t n = 0; n < kEach; ++n) {
            if (n == kEach / 2)
                while (!drained.load(std::memory_order_acquire)) std::this_thread::yield();
            const uint32_t sizes[1] = {4};
            const void* pieces[1] = {&n};
            ASSERT_EQ(1u, EvtQueueAppendAppMessage(&q, 7, id, 1, sizes, pieces));
        }
    };
    std::thread a(poster, 0), b(poster, 1);
    uint32_t expected[2] = {0, 0};
    uint32_t drains = 0;
    while (expected[0] + expected[1] < 2 * kEach) {
        EvtQueueReader r;
        EvtQueueReadBegin(&r, &q);
        uint32_t type, size, input;
        while (const void* p = EvtQueueReadNext(&r, &type, &size, &input)) {
            ASSERT_EQ(16u, size);
            EvtAppMsgHeader h;
            uint32_t n;
            memcpy(&h, p, 12);
            memcpy(&n, static_cast<const uint8_t*>(p) + 12, 4);
            ASSERT_LT(h.key, 2u);
            ASSERT_EQ(expected[h.key], n) << "poster " << h.key;
            ++expected[h.key];
        }
        EvtQueueReadEnd(&r);
        ++drains;
        if (expected[0] + expected[1]) drained.store(true, std::memory_order_release);
    }
    a.join();
    b.join();
    EXPECT_EQ(1u, EvtQueueIsEmpty(&q));
    EXPECT_GT(drains, 1u);
}

TEST_F(EvtQueueTest, RecordedDataStopsAtAnIncompleteOrInvalidRecord) {
    // type 1 (4 bytes), type 35 with 16-bit size 13, then a cut type-25 record.
    std::vector<uint8_t> data = {0x81, 1, 0, 0, 0, 35, 13, 0};
    uint8_t msg[13] = {5, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0x42};
    data.insert(data.end(), msg, msg + 13);
    const size_t complete = data.size();
    data.insert(data.end(), {25, 1, 2});
    uint32_t size = (uint32_t)data.size();
    EXPECT_EQ(1u, EvtQueueAppendRecorded(&q, data.data(), &size));
    EXPECT_EQ(complete, size);
    auto got = DrainAll(&q);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(EVT_TIME, got[0].type);
    EXPECT_EQ(1u, got[0].input);
    EXPECT_EQ(EVT_APP_MSG, got[1].type);
    EXPECT_EQ(13u, got[1].size);
    // An invalid type ends the parse where it stands.
    std::vector<uint8_t> bad = {6, 42, 1, 2, 3, 4};
    size = (uint32_t)bad.size();
    EXPECT_EQ(1u, EvtQueueAppendRecorded(&q, bad.data(), &size));
    EXPECT_EQ(1u, size);
}

// ----------------------------------------------------------------- dispatch

std::vector<int> g_calls;
EvtHandlerLists* g_lists;

void H1(const EvtDispatchInfo*, const void*) { g_calls.push_back(1); }
void H2(const EvtDispatchInfo*, const void*) { g_calls.push_back(2); }
void H3(const EvtDispatchInfo*, const void*) { g_calls.push_back(3); }
void Stopper(const EvtDispatchInfo* info, const void*) {
    g_calls.push_back(9);
    *info->stop = 1;
}
void RemovesItself(const EvtDispatchInfo*, const void*) {
    g_calls.push_back(5);
    EvtHandlersRemove(g_lists, 1, RemovesItself);
}
void AddsBehind(const EvtDispatchInfo*, const void*) {
    g_calls.push_back(6);
    EvtHandlersRemove(g_lists, 1, AddsBehind);
    EvtHandlersAdd(g_lists, 1, H3, -10);
}
void Nested(const EvtDispatchInfo* info, const void*) {
    g_calls.push_back(7);
    if (g_calls.size() < 3) EvtDispatchEvent(g_lists, 0, info->type, 0, nullptr, nullptr);
}
void ChecksInfo(const EvtDispatchInfo* info, const void* payload) {
    EXPECT_EQ(EVT_DISPATCH_REPLAYED | EVT_DISPATCH_INPUT, info->flags);
    EXPECT_EQ(2u, info->type);
    EXPECT_EQ(4u, info->size);
    EXPECT_EQ(42u, *static_cast<const uint32_t*>(payload));
    g_calls.push_back(static_cast<int>(reinterpret_cast<uintptr_t>(info->extra)));
}

class EvtDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        EvtHandlersInit(&lists);
        g_lists = &lists;
        g_calls.clear();
    }
    void TearDown() override { EvtHandlersFree(&lists); }
    void Dispatch(uint32_t type = 1) { EvtDispatchEvent(&lists, 0, type, 0, nullptr, nullptr); }
    EvtHandlerLists lists;
};

TEST_F(EvtDispatchTest, HigherPriorityFirstEqualInRegistrationOrder) {
    EvtHandlersAdd(&lists, 1, H1, 0);
    EvtHandlersAdd(&lists, 1, H2, 0);
    EvtHandlersAdd(&lists, 1, H3, 1);
    Dispatch();
    EXPECT_EQ(std::vector<int>({3, 1, 2}), g_calls);
    Dispatch(2);  // other types have their own lists
    EXPECT_EQ(3u, g_calls.size());
}

TEST_F(EvtDispatchTest, StopWordEndsTheDispatch) {
    EvtHandlersAdd(&lists, 1, Stopper, 5);
    EvtHandlersAdd(&lists, 1, H1, 0);
    Dispatch();
    EXPECT_EQ(std::vector<int>({9}), g_calls);
}

TEST_F(EvtDispatchTest, HandlersMayRemoveThemselvesAndAddBehindTheWalk) {
    EvtHandlersAdd(&lists, 1, RemovesItself, 3);
    EvtHandlersAdd(&lists, 1, AddsBehind, 2);
    EvtHandlersAdd(&lists, 1, H1, 0);
    Dispatch();
    EXPECT_EQ(std::vector<int>({5, 6, 1, 3}), g_calls);
    g_calls.clear();
    Dispatch();
    EXPECT_EQ(std::vector<int>({1, 3}), g_calls);
    EvtHandlersRemove(&lists, 1, H2);  // absent: nothing happens
}

TEST_F(EvtDispatchTest, NestedDispatchOfTheSameTypeStopsAtTheOuterMarker) {
    EvtHandlersAdd(&lists, 1, H1, 2);
    EvtHandlersAdd(&lists, 1, Nested, 1);
    EvtHandlersAdd(&lists, 1, H2, 0);
    Dispatch();
    // Outer: H1, Nested -> inner: H1, Nested (stops at the outer marker);
    // then the outer goes on with H2.
    EXPECT_EQ(std::vector<int>({1, 7, 1, 7, 2}), g_calls);
}

TEST_F(EvtDispatchTest, HandlersSeeFlagsTypeSizePayloadAndExtra) {
    EvtHandlersAdd(&lists, 2, ChecksInfo, 0);
    uint32_t payload = 42;
    EvtDispatchEvent(&lists, EVT_DISPATCH_REPLAYED | EVT_DISPATCH_INPUT, 2, 4, &payload,
                     reinterpret_cast<void*>(uintptr_t(11)));
    EXPECT_EQ(std::vector<int>({11}), g_calls);
}

}  // namespace
