// The district counts cache against recorded login-layer calls, on a
// context clock the tests move: one query per pair while one is pending or
// the counts are fresh, counters taken from the record's counter array,
// failed answers that let the pair be asked again after 30 s, answers for
// pairs that are gone, pruning and refused records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Evt.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/UiDistrict.h"

namespace {

std::vector<std::string> g_calls;
int                      g_connected;
std::vector<UiDistrictPair> g_broadcasts;

int  Connected() { return g_connected; }
void SignIn() { g_calls.push_back("sign in"); }
void Query(uint32_t kind, uint32_t map, uint32_t key) {
    g_calls.push_back("query " + std::to_string(kind) + " " + std::to_string(map) + " " + std::to_string(key));
}
const UiDistrictLoginCalls kCalls = {Connected, SignIn, Query};

uint32_t Listen(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg != UI_MSG_DISTRICT_COUNTS) return FrameCallNext(rec, wparam, lparam);
    g_broadcasts.push_back(*reinterpret_cast<const UiDistrictPair*>(wparam));
    return 0;
}

// The login layer's answer: header, then the record (counters i * 10 + 1,
// the total distinct from every counter).
std::vector<uint8_t> Answer(uint32_t map, uint32_t key, uint32_t error, uint32_t base = 1, uint32_t size = 0) {
    GcDistrictCounts d{};
    d.result = error;
    d.request[0] = 4;
    d.request[1] = map;
    d.request[2] = key;
    d.total = 9999;
    for (uint32_t i = 0; i < 11; ++i) d.count[i] = i * 10 + base;
    const EvtAppMsgHeader h{GC_APP_DISTRICTS, 0, size ? size : uint32_t(sizeof d)};
    std::vector<uint8_t> bytes(sizeof h + (size ? size : sizeof d));
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(bytes.data() + sizeof h, &d, bytes.size() - sizeof h);
    return bytes;
}

void Deliver(const std::vector<uint8_t>& bytes) {
    EvtDispatchInfo info{0, EVT_APP_MSG, uint32_t(bytes.size()), nullptr, nullptr};
    UiDistrictCountsOnAppMessage(&info, bytes.data());
}

class UiDistrict : public ::testing::Test {
protected:
    PropBlock* block = nullptr;
    LogReader* logs = nullptr;
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeUseContextClock();
        TimeSet(1000, TIME_FILETIME_2001);
        g_calls.clear();
        g_broadcasts.clear();
        g_connected = 1;
        UiDistrictCountsSetLoginCalls(&kCalls);
        MsCliPlaceholderSetDistrictQueryKind(100, 4);
        FrameRootCreate();
        listener = FrameCreate(0, 0, 0, Listen, 0, nullptr);
        FrameRegisterBroadcast(listener, UI_MSG_DISTRICT_COUNTS);
        UiDistrictCountsContextCreate();
        logs = LogReaderOpen(0);
    }
    void TearDown() override {
        LogReaderClose(logs);
        UiDistrictCountsContextDestroy();
        FrameRootDestroy();
        FrameReleaseDeadIds();
        MsCliPlaceholderSetDistrictQueryKind(100, 17);
        UiDistrictCountsSetLoginCalls(nullptr);
        TimeUseRealClock();
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> c;
        c.swap(g_calls);
        return c;
    }
    bool Logged(const std::string& text) { return pregametest::LogsShow(logs, text); }
    FrameId listener = 0;
};

using Calls = std::vector<std::string>;

TEST_F(UiDistrict, OneQueryWhilePendingOrFreshAndTheCountersOfTheRecordsArray) {
    EXPECT_EQ(UI_DISTRICT_NONE, UiDistrictCountsGetState(100, 7));
    UiDistrictCountsRequest(100, 7);
    UiDistrictCountsRequest(100, 7);  // pending
    EXPECT_EQ((Calls{"query 4 100 7"}), TakeCalls());
    EXPECT_EQ(UI_DISTRICT_FRESH, UiDistrictCountsGetState(100, 7));  // requested, never answered

    Deliver(Answer(100, 7, 0));
    ASSERT_EQ(1u, g_broadcasts.size());
    EXPECT_EQ(100u, g_broadcasts[0].mapId);
    EXPECT_EQ(7u, g_broadcasts[0].districtKey);
    for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(i * 10 + 1, UiDistrictCountsGet(100, 7, i)) << i;

    // At most 30 s old: fresh, no query.
    TimeAdvance(30999);
    UiDistrictCountsRequest(100, 7);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(UI_DISTRICT_FRESH, UiDistrictCountsGetState(100, 7));
    // Older: stale, asked again, the old counters kept until the answer.
    TimeAdvance(1000);
    EXPECT_EQ(UI_DISTRICT_STALE, UiDistrictCountsGetState(100, 7));
    UiDistrictCountsRequest(100, 7);
    EXPECT_EQ((Calls{"query 4 100 7"}), TakeCalls());
    EXPECT_EQ(UI_DISTRICT_STALE, UiDistrictCountsGetState(100, 7));
    EXPECT_EQ(11u, UiDistrictCountsGet(100, 7, 1));
    Deliver(Answer(100, 7, 0, 5));
    EXPECT_EQ(15u, UiDistrictCountsGet(100, 7, 1));
    EXPECT_EQ(UI_DISTRICT_FRESH, UiDistrictCountsGetState(100, 7));

    // A map without a row of its own asks with kind 17; a link that is down
    // is signed in first.
    g_connected = 0;
    UiDistrictCountsRequest(200, 1);
    EXPECT_EQ((Calls{"sign in", "query 17 200 1"}), TakeCalls());
}

TEST_F(UiDistrict, AFailedQueryMayBeAskedAgainAfterThirtySeconds) {
    UiDistrictCountsRequest(100, 7);
    Deliver(Answer(100, 7, 0));
    TimeAdvance(31000);
    UiDistrictCountsRequest(100, 7);
    TakeCalls();
    g_broadcasts.clear();

    Deliver(Answer(100, 7, 17));
    EXPECT_TRUE(Logged("Query outpost instances failed (Err = 17)"));
    // Announced all the same (a choice waiting for it stops waiting).
    ASSERT_EQ(1u, g_broadcasts.size());
    EXPECT_EQ(100u, g_broadcasts[0].mapId);
    EXPECT_EQ(7u, g_broadcasts[0].districtKey);
    g_broadcasts.clear();
    EXPECT_EQ(21u, UiDistrictCountsGet(100, 7, 2));  // the old counters stay
    // Not again at once ...
    UiDistrictCountsRequest(100, 7);
    TimeAdvance(30000);
    UiDistrictCountsRequest(100, 7);
    EXPECT_TRUE(TakeCalls().empty());
    // ... but once 30 s have passed since the failure.
    TimeAdvance(1000);
    UiDistrictCountsRequest(100, 7);
    EXPECT_EQ((Calls{"query 4 100 7"}), TakeCalls());
    Deliver(Answer(100, 7, 0, 3));
    EXPECT_EQ(23u, UiDistrictCountsGet(100, 7, 2));
    EXPECT_EQ(1u, g_broadcasts.size());
}

TEST_F(UiDistrict, AnswersForPairsThatAreGoneAreDroppedAndReadAsNoCounts) {
    UiDistrictCountsRequest(100, 7);
    UiDistrictCountsRequest(100, 8);
    UiDistrictCountsClear();
    EXPECT_EQ(UI_DISTRICT_NONE, UiDistrictCountsGetState(100, 7));
    Deliver(Answer(100, 7, 0));
    Deliver(Answer(100, 8, 5));
    EXPECT_TRUE(g_broadcasts.empty());
    EXPECT_EQ(UI_DISTRICT_NONE, UiDistrictCountsGetState(100, 7));
    EXPECT_EQ(UI_DISTRICT_NONE, UiDistrictCountsGetState(100, 8));
    // A redraw asking for a pair that went meanwhile.
    EXPECT_EQ(0u, UiDistrictCountsGet(100, 7, 10));
    EXPECT_DEATH(UiDistrictCountsGet(100, 7, 11), "index < UI_DISTRICT_COUNTERS");
}

TEST_F(UiDistrict, PruneRemovesWhatIsOlderThanThreeHundredSeconds) {
    // The clock starts at 1 s: a never answered entry counts from -1 ms.
    UiDistrictCountsRequest(100, 1);  // never answered
    UiDistrictCountsRequest(100, 2);
    Deliver(Answer(100, 2, 0));       // answered at 1 s
    TimeAdvance(298000);              // 299 s
    UiDistrictCountsRequest(100, 3);
    Deliver(Answer(100, 3, 0));       // answered at 299 s
    TimeAdvance(1000);                // 300 s: (300000 + 1) / 1000 = 300, not above
    UiDistrictCountsPrune();
    EXPECT_EQ(UI_DISTRICT_FRESH, UiDistrictCountsGetState(100, 1));
    TimeAdvance(1000);                // 301 s
    UiDistrictCountsPrune();
    EXPECT_EQ(UI_DISTRICT_NONE, UiDistrictCountsGetState(100, 1));
    EXPECT_EQ(UI_DISTRICT_STALE, UiDistrictCountsGetState(100, 2));  // 300 s old
    TimeAdvance(1000);
    UiDistrictCountsPrune();
    EXPECT_EQ(UI_DISTRICT_NONE, UiDistrictCountsGetState(100, 2));
    EXPECT_EQ(UI_DISTRICT_FRESH, UiDistrictCountsGetState(100, 3));
}

TEST_F(UiDistrict, ShortRecordsAreRefusedWithALogLine) {
    UiDistrictCountsRequest(100, 7);
    std::vector<uint8_t> shortRecord = Answer(100, 7, 0, 1, 40);
    Deliver(shortRecord);
    EXPECT_TRUE(Logged("district counts of 40 bytes refused"));
    // A header that claims more than the event carries.
    std::vector<uint8_t> lying = Answer(100, 7, 0);
    lying.resize(lying.size() - 8);
    Deliver(lying);
    EXPECT_TRUE(g_broadcasts.empty());
    EXPECT_EQ(0u, UiDistrictCountsGet(100, 7, 0));
    UiDistrictCountsRequest(100, 7);  // still pending
    EXPECT_EQ((Calls{"query 4 100 7"}), TakeCalls());
}

}  // namespace
