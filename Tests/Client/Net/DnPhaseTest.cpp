// The download phase of the pre-game road and the release of ended file
// requests, over a stand-in file client.
#include "Client/Net/DnApi.h"
#include "Client/Net/DnTrack.h"
#include "Client/Net/FcApi.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Serves as both the record of calls and the script for the answers. The counter is also the
// source of handles: a request returns the raised count, so the first handle of a test is 1 and 0
// is never given out by a fresh record.
struct Fake {
    uint32_t                     sent = 0;
    std::vector<uint32_t>        cancelled, modes;
    std::map<uint32_t, uint32_t> states;
};
Fake* g = nullptr;

const DnFileClient kFake = {
    [](const uint32_t*, uint32_t, uint32_t) { return ++g->sent; },
    [](uint32_t h) { g->cancelled.push_back(h); },
    [](uint32_t h) { return g->states.count(h) ? g->states[h] : 0u; },
    [] { return 0; },
    [](uint32_t w) { g->modes.push_back(w); },
    [](FcProgress* p) { *p = FcProgress{}; return uint32_t(FC_STATE_DONE); },
    [](ArchiveFile*, bool) {},
    [] {},
    [] { return 1000u; },
    [](ArchiveFile*, uint32_t) {},
};

class DnPhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = &fake_;
        DnSetFileClient(&kFake);
        DnSetEnabled(1);
        DnSetPaused(0);
        DnTrackEnd();
        DnSetDownloadMode(0);
        DnCancelPending();
        // Cleared last, because the resets above can themselves reach the callbacks and leave
        // calls in the record.
        fake_ = Fake{};
    }
    void TearDown() override {
        DnSetPaused(0);
        for (auto& [h, st] : fake_.states) st = FC_STATE_DONE;
        DnCancelPending();
        DnSetDownloadMode(0);
        DnPollComplete(nullptr);
        DnSetFileClient(nullptr);
        g = nullptr;
    }
    Fake fake_;
};

TEST_F(DnPhaseTest, PhasesFlushTheBatchAndSetTheirModes) {
    const uint32_t kModes[] = {1, 0x40000002, 0x40000002, 1, 0xC0000002};
    for (uint32_t phase = 0; phase <= 4; ++phase) {
        DnSetDownloadMode(1);
        const uint32_t ids[] = {40 + phase};
        DnRequestFiles(1, ids, 0x11);
        // Read after the request, so the rise by one below shows that download mode 1 held the
        // request back until the phase change.
        const uint32_t before = fake_.sent;
        fake_.modes.clear();
        DnSetPhase(phase);
        EXPECT_EQ(fake_.sent, before + 1) << "the batch goes out first, phase " << phase;
        ASSERT_EQ(fake_.modes.size(), 1u);
        EXPECT_EQ(fake_.modes[0], kModes[phase]) << phase;
        EXPECT_EQ(DnBatchCount(), 0u);
    }
    // Phase 4 is the last one accepted. The death check runs in a child process, so this process
    // lives on, and it matches the text on standard error.
    EXPECT_DEATH(DnSetPhase(5), "DnApi");
}

TEST_F(DnPhaseTest, ReleaseFinishedDropsOnlyEndedRequests) {
    const uint32_t a[] = {1}, b[] = {2}, c[] = {3};
    DnRequestFiles(1, a, 0x11);     // tracked: handle 1
    DnRequestFiles(1, b, 0x11);     // tracked: handle 2
    DnRequestFiles(1, c, 0x10000);  // prefetch: handle 3
    ASSERT_EQ(DnPendingCount(0), 2u);
    ASSERT_EQ(DnPendingCount(1), 1u);
    fake_.states[1] = FC_STATE_DONE;
    fake_.states[2] = FC_STATE_CONNECTED;
    fake_.states[3] = FC_STATE_NO_SERVER;
    DnReleaseFinished();
    // Done and no server both count as ended, for tracked and prefetch requests alike, while
    // connected does not. So handles 1 and 3 are cancelled and 2 stays pending.
    EXPECT_EQ(fake_.cancelled, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(DnPendingCount(0), 1u);
    EXPECT_EQ(DnPendingCount(1), 0u);
    int32_t handle = 0;
    ASSERT_TRUE(DnPendingRecordAt(0, 0, nullptr, nullptr, &handle));
    EXPECT_EQ(handle, 2);
    // Nothing more has ended: a second release changes nothing.
    fake_.cancelled.clear();
    DnReleaseFinished();
    EXPECT_TRUE(fake_.cancelled.empty());
    EXPECT_EQ(DnPendingCount(0), 1u);
}

}  // namespace
