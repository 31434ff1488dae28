// The downloader's request side and its progress figures, over a stand-in
// file client that records what it is asked and answers what a test sets.
#include "Client/Const/Const.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnTrack.h"
#include "Client/Net/FcApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One request as the file client received it. The ids are copied, so a test can compare them after
// the caller's array is gone.
struct Sent {
    std::vector<uint32_t> ids;
    uint32_t word;
};

// What the file client was asked, and the answers it gives. A test sets progress, state and now
// before it calls the downloader, and reads the lists afterwards.
struct Fake {
    std::vector<Sent> sent;
    std::vector<uint32_t> cancelled;
    std::vector<uint32_t> modes;
    std::vector<uint32_t> archiveModes;
    std::map<uint32_t, uint32_t> states;  // per handle; 0 when not set
    FcProgress progress{};
    uint32_t state = FC_STATE_CONNECTED;
    // Milliseconds. The clock moves only when a test adds to it, so rates and time limits come out
    // exactly.
    uint32_t now = 1000;
    uint32_t polls = 0;
};
// The functions in the table below capture nothing and reach the running test's Fake through this
// pointer. It must be set before the downloader makes its first call.
Fake* g = nullptr;

const DnFileClient kFake = {
    [](const uint32_t* ids, uint32_t count, uint32_t word) {
        g->sent.push_back({std::vector<uint32_t>(ids, ids + count), word});
        // Handles count from 1: the request with handle n is sent[n - 1]. Clearing sent starts the
        // handles over.
        return uint32_t(g->sent.size());
    },
    [](uint32_t h) { g->cancelled.push_back(h); },
    [](uint32_t h) { return g->states.count(h) ? g->states[h] : 0u; },
    [] { ++g->polls; return 0; },
    [](uint32_t w) { g->modes.push_back(w); },
    [](FcProgress* p) { *p = g->progress; return g->state; },
    [](ArchiveFile*, bool) {},
    [] {},
    [] { return g->now; },
    [](ArchiveFile*, uint32_t m) { g->archiveModes.push_back(m); },
};

std::vector<std::string> gRan;
void A() { gRan.push_back("A"); }
void B() { gRan.push_back("B"); }
void C() { gRan.push_back("C"); }
// Registers another function while the arrival set is being run, to show what happens to an
// addition made from inside a callback.
void Adder() { gRan.push_back("adder"); DnAddCompletionCallback(C, DN_SET_ARRIVAL); }

// The downloader keeps its state outside the fixture, so each test begins and ends by bringing it
// back to idle.
class DnApiT : public ::testing::Test {
protected:
    // The client goes in first because the resets call through it. Lifting the pause can send held
    // requests again, so the cancel comes after it.
    void SetUp() override {
        g = &fake_;
        gRan.clear();
        DnSetFileClient(&kFake);
        DnSetEnabled(1);
        DnSetPaused(0);
        DnTrackEnd();
        DnSetDownloadMode(0);
        DnCancelPending();
        fake_ = Fake{};
        // Nothing downloading at the start of a test: a poll with all arrived.
        DnPollComplete(nullptr);
        // Wiped a second time, so that calls made by the poll do not show up in the test's own
        // records.
        fake_ = Fake{};
    }
    // Unpausing comes first, because a completion during a pause keeps the records. The poll with
    // equal file counts and FC_STATE_DONE then runs both callback steps, so no function stays
    // registered for the next test.
    void TearDown() override {
        DnSetPaused(0);
        DnCancelPending();
        DnSetDownloadMode(0);
        fake_.progress = FcProgress{};
        fake_.state = FC_STATE_DONE;
        DnPollComplete(nullptr);
        // The table is taken out before g is cleared; in the other order a call through it would
        // use a null pointer.
        DnSetFileClient(nullptr);
        g = nullptr;
    }
    Fake fake_;
};

TEST_F(DnApiT, FlagsMapToRequestWordsAndModesToFileClientModes) {
    // The flags add up bit by bit: 0x34 is 0x10 (word 2) with 0x4 (0x20) and 0x20 (0x40), which
    // makes 0x62. 0x10 wins over 0x8, so 0x18 gives 2 while 0x9 gives 0.
    struct { uint32_t flags, word; } words[] = {
        {0, 1}, {0x10, 2}, {0x11, 2}, {0x14, 0x22}, {0x10000, 1}, {0x10008, 0}, {0x18, 2},
        {0x9, 0}, {0x20, 0x41}, {0x34, 0x62}, {0x2, 1},
    };
    for (auto c : words) EXPECT_EQ(DnRequestWord(c.flags), c.word) << std::hex << c.flags;

    // Indexed by download mode. Modes 0 and 3 share a word, as do 1 and 2, so the file client
    // cannot tell those pairs apart.
    const uint32_t modes[] = {1, 0x40000002, 0x40000002, 1, 0xC0000002};
    for (uint32_t m = 0; m < 5; ++m) {
        fake_.modes.clear();
        DnSetDownloadMode(m);
        ASSERT_EQ(fake_.modes.size(), 1u);
        EXPECT_EQ(fake_.modes[0], modes[m]) << m;
    }
    DnSetDownloadMode(0);
    EXPECT_DEATH(DnSetDownloadMode(5), "DnApi");
}

TEST_F(DnApiT, EmptyOrDisabledRequestsChangeNothingAndMisuseIsFatal) {
    const uint32_t ids[] = {7};
    DnRequestFiles(0, ids, 0x11);
    DnSetEnabled(0);
    DnRequestFiles(1, ids, 0x11);
    EXPECT_TRUE(fake_.sent.empty());
    EXPECT_EQ(DnPendingCount(0), 0u);
    EXPECT_FALSE(DnIsDownloading());
    // DnRequestFiles quietly ignores a disabled downloader or an empty list, but DnRequestNow ends
    // the program for either. Death tests run their statement in a child process, so nothing is
    // added to sent here.
    EXPECT_DEATH(DnRequestNow(1, ids, 0x10), "DnApi");
    DnSetEnabled(1);
    EXPECT_DEATH(DnRequestNow(0, ids, 0x10), "DnApi");
    EXPECT_DEATH(DnRequestFiles(1, ids, 0x8), "DnApi");
    DnTrackBegin(0, 1);
    // 0x9 is fatal while tracking runs, yet goes out with word 0 once tracking has ended.
    EXPECT_DEATH(DnRequestFiles(1, ids, 0x9), "DnApi");
    DnTrackEnd();
    DnRequestFiles(1, ids, 0x9);
    ASSERT_EQ(fake_.sent.size(), 1u);
    EXPECT_EQ(fake_.sent[0].word, 0u);
}

TEST_F(DnApiT, ADownloadModeBatchesEqualFlagsAndOtherFlagsFlushFirst) {
    DnSetDownloadMode(1);
    const uint32_t a[] = {1, 2}, b[] = {3}, c[] = {4, 5};
    DnRequestFiles(2, a, 0x11);
    DnRequestFiles(1, b, 0x11);
    EXPECT_TRUE(fake_.sent.empty());
    EXPECT_EQ(DnBatchCount(), 3u);
    // Different flags cannot join the waiting batch, so ids 1, 2 and 3 leave as one request with
    // handle 1, and 4 and 5 begin a new batch.
    DnRequestFiles(2, c, 0x10010);
    ASSERT_EQ(fake_.sent.size(), 1u);
    EXPECT_EQ(fake_.sent[0].ids, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(fake_.sent[0].word, 2u);
    EXPECT_EQ(DnBatchCount(), 2u);
    DnSetDownloadMode(0);  // flushes the second batch
    ASSERT_EQ(fake_.sent.size(), 2u);
    EXPECT_EQ(fake_.sent[1].ids, (std::vector<uint32_t>{4, 5}));
    // The first went to the request set, the second (both flags) to prefetch only.
    uint32_t count = 0, flags = 0;
    int32_t handle = 0;
    ASSERT_EQ(DnPendingCount(0), 1u);
    ASSERT_TRUE(DnPendingRecordAt(0, 0, &count, &flags, &handle));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(flags, 0x11u);
    EXPECT_EQ(handle, 1);
    ASSERT_EQ(DnPendingCount(1), 1u);
    ASSERT_TRUE(DnPendingRecordAt(1, 0, &count, &flags, &handle));
    EXPECT_EQ(flags, 0x10010u);
    EXPECT_EQ(handle, 2);
    // Untracked requests keep no record.
    DnRequestFiles(2, a, 0x10);
    // 0x10 has neither 0x1 nor 0x10000, the bits that put the two earlier requests on record, so
    // the total stays at 2.
    EXPECT_EQ(DnPendingCount(0) + DnPendingCount(1), 2u);
}

TEST_F(DnApiT, CompletionFunctionsRunAtTheirStepsHighestPointerFirst) {
    DnAddCompletionCallback(A, DN_SET_COMPLETION);  // nothing downloading: at once
    EXPECT_EQ(gRan, (std::vector<std::string>{"A"}));
    EXPECT_EQ(DnCallbackCount(0) + DnCallbackCount(1), 0u);
    gRan.clear();

    const uint32_t ids[] = {9, 10};
    // From here on something is downloading, so added functions wait in their set instead of
    // running at once.
    DnRequestFiles(2, ids, 0x11);
    EXPECT_TRUE(DnIsDownloading());
    DnCallback arrival[] = {A, B, Adder};
    for (DnCallback fn : arrival) DnAddCompletionCallback(fn, DN_SET_ARRIVAL);
    // B is already in the set and is not entered twice: A, B and Adder make 3.
    DnAddCompletionCallback(B, DN_SET_ARRIVAL);
    EXPECT_EQ(DnCallbackCount(DN_SET_ARRIVAL), 3u);
    DnAddCompletionCallback(C, DN_SET_COMPLETION);
    DnAddCompletionCallback(A, DN_SET_COMPLETION);
    DnRemoveCompletionCallback(A);  // from both sets
    EXPECT_EQ(DnCallbackCount(DN_SET_ARRIVAL), 2u);
    // A comes back as the last one added, so an order by time of adding would differ from the
    // order by address that is expected below.
    DnAddCompletionCallback(A, DN_SET_ARRIVAL);

    // One of two files is still missing, so neither set may run.
    fake_.progress.filesRequested = 2;
    fake_.progress.filesReceived = 1;
    DnPollComplete(nullptr);
    EXPECT_TRUE(gRan.empty());

    // Everything arrived, the queue still busy: only the arrival set.
    fake_.progress.filesReceived = 2;
    DnPollComplete(nullptr);
    std::vector<std::pair<uintptr_t, std::string>> order = {
        {reinterpret_cast<uintptr_t>(A), "A"}, {reinterpret_cast<uintptr_t>(B), "B"},
        {reinterpret_cast<uintptr_t>(Adder), "adder"}};
    // Sorting through reverse iterators puts the highest address first. The addresses are the
    // linker's choice, so the expected order has to be worked out at run time.
    std::sort(order.rbegin(), order.rend());
    std::vector<std::string> expected;
    for (auto& o : order) {
        expected.push_back(o.second);
        if (o.second == "adder") expected.push_back("C");  // added while nothing downloads: runs at once
    }
    EXPECT_EQ(gRan, expected);
    EXPECT_FALSE(DnIsDownloading());
    // The record outlives the arrival step, and the completion set still waits; both go only when
    // the file client reports FC_STATE_DONE.
    EXPECT_EQ(DnPendingCount(0), 1u);
    EXPECT_EQ(DnCallbackCount(DN_SET_COMPLETION), 1u);

    gRan.clear();
    fake_.state = FC_STATE_DONE;
    DnPollComplete(nullptr);
    EXPECT_EQ(gRan, (std::vector<std::string>{"C"}));
    EXPECT_EQ(DnPendingCount(0), 0u);
}

// The manifest requests start the prefetch over: its live requests are
// cancelled and its records go, while the request set is left alone; then
// the lists go out with their flags (the prefetch lists of this build are
// empty, so nothing more is sent).
TEST_F(DnApiT, ManifestRequestsClearThePrefetchSetOnly) {
    for (void (*request)() : {DnRequestManifestFiles, DnRequestManifestFilesTracked}) {
        // The cancel precedes the clears, so a cancellation left from the first pass is not
        // counted in the second.
        DnCancelPending();
        fake_.sent.clear();
        fake_.cancelled.clear();
        const uint32_t a[] = {7}, b[] = {8}, c[] = {9};
        DnRequestFiles(1, a, 0x11);     // request set
        DnRequestFiles(1, b, 0x10000);  // prefetch, live
        // The number sent so far equals the handle of the latest request, so it serves as the key
        // into states.
        const uint32_t live = uint32_t(fake_.sent.size());
        DnRequestFiles(1, c, 0x10000);  // prefetch, finished
        const uint32_t done = uint32_t(fake_.sent.size());
        fake_.states[live] = FC_STATE_CONNECTED;
        fake_.states[done] = FC_STATE_DONE;
        request();
        EXPECT_EQ(fake_.cancelled, (std::vector<uint32_t>{live}));
        EXPECT_EQ(DnPendingCount(1), 0u);
        EXPECT_EQ(DnPendingCount(0), 1u);
        EXPECT_EQ(fake_.sent.size(), 3u);
    }
    uint32_t count = 0;
    ConstManifestGet(0, &count);
    EXPECT_GT(count, 0u);
    EXPECT_DEATH(ConstManifestGet(CONST_MANIFEST_COUNT, &count), "ConstManifestGet");
}

TEST_F(DnApiT, PauseCancelsLiveRequestsDropsFinishedOnesAndResumeSendsTheRestAgain) {
    const uint32_t done[] = {1}, live[] = {2, 3}, pre[] = {4};
    DnRequestFiles(1, done, 0x11);    // handle 1
    DnRequestFiles(2, live, 0x15);    // handle 2
    DnRequestFiles(1, pre, 0x10000);  // handle 3
    // One request of each fate: handle 1 is finished and dropped, 2 is running and gets cancelled
    // but keeps its record for the resume, and 3 has no server and is dropped without a cancel.
    fake_.states[1] = FC_STATE_DONE;
    fake_.states[2] = FC_STATE_CONNECTED;
    fake_.states[3] = FC_STATE_NO_SERVER;
    DnSetPaused(1);
    EXPECT_EQ(fake_.cancelled, (std::vector<uint32_t>{2}));
    EXPECT_EQ(DnPendingCount(0), 1u);
    EXPECT_EQ(DnPendingCount(1), 0u);

    // While paused a tracked request is held back, an untracked one goes out.
    const uint32_t held[] = {5}, loose[] = {6};
    DnRequestFiles(1, held, 0x10000);
    EXPECT_EQ(fake_.sent.size(), 3u);
    int32_t handle = 0;
    ASSERT_TRUE(DnPendingRecordAt(1, 0, nullptr, nullptr, &handle));
    // -1 marks a record that has no request at the file client yet.
    EXPECT_EQ(handle, -1);
    DnRequestFiles(1, loose, 0x10);
    ASSERT_EQ(fake_.sent.size(), 4u);
    // Completion while paused keeps the records.
    fake_.state = FC_STATE_DONE;
    DnPollComplete(nullptr);
    EXPECT_EQ(DnPendingCount(0) + DnPendingCount(1), 2u);

    DnSetPaused(0);
    // Four requests had gone out, so the two sent again become handles 5 and 6, the request set
    // before the prefetch set. Word 0x22 is what flags 0x15 map to, so the record kept its flags.
    ASSERT_EQ(fake_.sent.size(), 6u);
    EXPECT_EQ(fake_.sent[4].ids, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(fake_.sent[4].word, 0x22u);
    EXPECT_EQ(fake_.sent[5].ids, (std::vector<uint32_t>{5}));
    EXPECT_EQ(fake_.sent[5].word, 1u);
    ASSERT_TRUE(DnPendingRecordAt(1, 0, nullptr, nullptr, &handle));
    EXPECT_EQ(handle, 6);

    // Cancelling asks the file client only about requests still running.
    fake_.cancelled.clear();
    fake_.states[5] = FC_STATE_KNOWN;
    fake_.states[6] = FC_STATE_DONE;
    DnCancelPending();
    EXPECT_EQ(fake_.cancelled, (std::vector<uint32_t>{5}));
    EXPECT_EQ(DnPendingCount(0) + DnPendingCount(1), 0u);
}

TEST_F(DnApiT, DisablingFreesRecordsWithoutCancelling) {
    const uint32_t ids[] = {1};
    DnRequestFiles(1, ids, 0x11);
    DnRequestFiles(1, ids, 0x10000);
    DnSetEnabled(0);
    EXPECT_EQ(DnPendingCount(0) + DnPendingCount(1), 0u);
    EXPECT_TRUE(fake_.cancelled.empty());
    uint32_t sig = 1, percent = 1, fraction = 1, phase = 0;
    // While disabled, a tracking that waits for its first request reports level 0 and phase 4.
    // With no tracking at all the figures read as complete: 100 percent, 4096. Null is accepted
    // for figures the caller does not want.
    DnTrackBegin(1, 0);
    DnPollProgress(&sig, &percent, &fraction, &phase, nullptr, nullptr, nullptr);
    EXPECT_EQ(sig, 0u);
    EXPECT_EQ(fraction, 0u);
    EXPECT_EQ(phase, 4u);
    DnTrackEnd();
    DnPollProgress(&sig, &percent, &fraction, &phase, nullptr, nullptr, nullptr);
    EXPECT_EQ(sig, 100u);
    EXPECT_EQ(percent, 100u);
    EXPECT_EQ(fraction, 4096u);
    DnSetEnabled(1);
}

// Progress figures.
struct Figures {
    // fraction is in 4096ths, and percent is derived from it by fraction * 100 >> 12, so 2048
    // gives 50. rate is in bytes per second.
    uint32_t sig, percent, fraction, phase, bytes, rate;
    // Signed, because -1 stands for no figure.
    int32_t remaining;
};

class DnTrackT : public DnApiT {
protected:
    Figures Get() {
        Figures f{};
        DnPollProgress(&f.sig, &f.percent, &f.fraction, &f.phase, &f.bytes, &f.rate, &f.remaining);
        return f;
    }
};

TEST_F(DnTrackT, TheFirstCountingRequestReleasesTheLevelAndTheEndIsExact) {
    fake_.progress.totalBytes = 5000;  // before the tracking: not counted
    fake_.progress.filesFinished = 3;
    fake_.progress.filesRequested = 3;
    // The counters at this moment become the baseline: the 5000 bytes are taken off again, so
    // 105000 later reads as 100000. The first argument, 1, holds the level at 0 until a request
    // releases it.
    DnTrackBegin(1, 0);
    EXPECT_EQ(fake_.archiveModes, (std::vector<uint32_t>{0}));
    fake_.progress.filesRequested = 13;
    fake_.progress.filesReceived = 8;
    fake_.progress.filesFinished = 8;
    fake_.progress.totalBytes = 5000 + 5 * 20000;
    fake_.now += 1000;
    Figures f = Get();
    EXPECT_EQ(f.fraction, 0u);  // waiting for the first request
    EXPECT_EQ(f.remaining, -1);
    EXPECT_EQ(f.phase, 2u);
    EXPECT_EQ(f.bytes, 100000u);

    const uint32_t ids[] = {1};
    DnRequestFiles(1, ids, 0x12);
    f = Get();
    EXPECT_GT(f.fraction, 0u);
    EXPECT_LT(f.fraction, 4096u);
    EXPECT_EQ(f.percent, f.fraction * 100 >> 12);
    // 13 files requested less the 8 received and finished so far.
    EXPECT_EQ(f.remaining, 5);
    uint32_t last = f.fraction;
    // Received all, not all stored: phase 3; then all stored: 4096, phase 4.
    fake_.progress.filesReceived = 13;
    fake_.progress.totalBytes += 100000;
    fake_.now += 1000;
    f = Get();
    EXPECT_EQ(f.phase, 3u);
    // The level may stand still when the phase changes, but it must not step back.
    EXPECT_GE(f.fraction, last);
    fake_.progress.filesFinished = 13;
    fake_.state = FC_STATE_DONE;
    f = Get();
    EXPECT_EQ(f.fraction, 4096u);
    EXPECT_EQ(f.percent, 100u);
    EXPECT_EQ(f.phase, 4u);
    EXPECT_EQ(f.remaining, 0);
    DnTrackEnd();
    EXPECT_EQ(fake_.archiveModes.back(), 1u);
}

TEST_F(DnTrackT, FilesFinishedInABurstCountAtOnePerTenMilliseconds) {
    DnTrackBegin(0, 0);
    fake_.progress.filesRequested = 2000;
    fake_.progress.filesReceived = 1000;
    fake_.progress.filesNoDownload = 1000;
    fake_.progress.filesFinished = 1000;
    fake_.progress.totalBytes = 50u << 20;  // plenty of bytes: only the target limits
    fake_.now += 1000;                      // 1 s: 100 files allowed
    Figures f = Get();
    // Target ((f + 1) * 4096 + t / 2) / t with f = 100 and t = 1100.
    EXPECT_EQ(f.fraction, (101u * 4096 + 550) / 1100);
    // The held back files come no sooner: another second allows 100 more
    // only of files finished since, none here.
    fake_.now += 1000;
    EXPECT_EQ(Get().fraction, (101u * 4096 + 550) / 1100);
}

TEST_F(DnTrackT, TheRateFallsWhileNothingArrivesAndNoServerIsPhaseFive) {
    DnTrackBegin(0, 0);
    fake_.progress.filesRequested = 10;
    for (int i = 1; i <= 4; ++i) {
        fake_.now += 100;
        fake_.progress.totalBytes = uint32_t(i) * 10000;
        // Called for its effect: each poll adds a sample that the rate is worked out from.
        Get();
    }
    fake_.now += 100;
    fake_.progress.totalBytes = 50000;
    const uint32_t steady = Get().rate;
    EXPECT_EQ(steady, 100000u);  // 10000 bytes per 100 ms
    uint32_t prev = steady;
    for (int i = 0; i < 5; ++i) {
        fake_.now += 300;
        const uint32_t r = Get().rate;
        // Strictly lower at each poll: time without new bytes has to pull the rate down rather
        // than leave the last value standing.
        EXPECT_LT(r, prev) << i;
        prev = r;
    }
    fake_.state = FC_STATE_NO_SERVER;
    Figures f = Get();
    EXPECT_EQ(f.phase, 5u);
    EXPECT_EQ(f.rate, 0u);
    EXPECT_EQ(f.bytes, 0u);
    EXPECT_EQ(f.remaining, -1);
    // The signature packs percent into the top 7 bits, phase from bit 22, and adds the remaining
    // count. 819200 is 100 * 2^13, so a fraction of 2048 gives 0x64000000, which is 50 << 25. A
    // remaining count of -1 wraps and takes 1 off the sum.
    EXPECT_EQ(f.sig, ((f.fraction * 819200u) & 0xFE000000u) + 5 * 0x400000u + uint32_t(-1));
}

TEST_F(DnTrackT, TheCommitModeIsRelaxedAgainEveryFiveSeconds) {
    DnTrackBegin(0, 0);
    // Drops the mode set by DnTrackBegin itself, so that only the repeat is counted. The limit is
    // inclusive: nothing at 4999 ms, one call at 5000.
    fake_.archiveModes.clear();
    fake_.now += 4999;
    Get();
    EXPECT_TRUE(fake_.archiveModes.empty());
    fake_.now += 1;
    Get();
    EXPECT_EQ(fake_.archiveModes, (std::vector<uint32_t>{0}));
}

// A run of progress records and the figures for each, computed by
// Tools/Data/MkFileFixtures/mk_progress_table.py from the rules alone; the second
// run's byte counters wrap past 2^32.
TEST_F(DnTrackT, FiguresMatchAnIndependentlyComputedTable) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Client/Net/data/progress-table.txt");
    ASSERT_TRUE(in.good());
    // The read order is the column order of the table and must change together with its generator.
    auto readRecord = [](std::istringstream& ls, FcProgress* p) {
        ls >> p->fileReceived >> p->filePacked >> p->filesReceived >> p->filesNoDownload >> p->filesFinished >>
            p->filesRequested >> p->totalBytes >> p->waiting;
    };
    uint32_t lines = 0, begins = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        // A begin line gives the clock and the starting record. They go into the fake, because
        // DnTrackBegin fetches its baseline through the file client.
        if (kind == "begin") {
            ls >> fake_.now;
            readRecord(ls, &fake_.progress);
            DnTrackBegin(0, 0);
            ++begins;
            continue;
        }
        // Other lines hold the state, the clock, a record, an arrow and the seven expected
        // figures.
        uint32_t state = 0;
        FcProgress p{};
        std::string arrow;
        ls >> state >> fake_.now;
        readRecord(ls, &p);
        ls >> arrow;
        Figures want{};
        ls >> want.sig >> want.percent >> want.fraction >> want.phase >> want.bytes >> want.rate >> want.remaining;
        // A short or malformed line would leave the later figures at 0, so it stops the test
        // instead of being compared.
        ASSERT_FALSE(ls.fail()) << line;
        Figures got{};
        // State and record are passed in directly, but the time is not an argument; it comes from
        // the fake's clock, set from the same line.
        DnTrackGet(state, p, &got.sig, &got.percent, &got.fraction, &got.phase, &got.bytes, &got.rate,
                   &got.remaining);
        // int64_t holds both the full uint32_t range and -1, and one comparison of all seven
        // figures prints the whole row on a mismatch.
        ASSERT_EQ(std::vector<int64_t>({got.sig, got.percent, got.fraction, got.phase, got.bytes, got.rate,
                                        got.remaining}),
                  std::vector<int64_t>({want.sig, want.percent, want.fraction, want.phase, want.bytes, want.rate,
                                        want.remaining}))
            << line;
        ++lines;
    }
    // An empty or cut table would pass the loop without comparing enough, so the runs and rows are
    // counted.
    EXPECT_EQ(begins, 2u);
    EXPECT_GT(lines, 200u);
}

}  // namespace
