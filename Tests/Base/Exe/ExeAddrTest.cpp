/*
 * Checks how IPv4 address text is parsed, formatted and compared, then how asynchronous host
 * look-ups finish, fail, are cancelled and are shut down. Each look-up carries a number of its own
 * as user value; the callback Done stores a copy of the outcome under s_lock, WaitResults blocks
 * until enough outcomes are in, and Find picks one by its number. Overrides give a name fixed
 * addresses and a delay in milliseconds, so the timing tests do not depend on a real name server.
 */
#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeIo.h"
#include "Platform/Posix/PosixLookup.h"
#include "ExeTestSupport.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <mutex>

TEST(ExeAddr, ParsesDottedAddressesWithOptionalPort) {
    const struct {
        const char16_t* text;
        uint32_t defaultPort;
        int ok;
        const char* ip;
        uint16_t port;
    } table[] = {
        {u"192.168.0.1:80", 6112, 1, "192.168.0.1", 80},
        {u"192.168.0.1", 6112, 1, "192.168.0.1", 6112},
        {u" \t10.0.0.1", 6112, 1, "10.0.0.1", 6112},
        {u"010.0.0.1", 1, 1, "8.0.0.1", 1},           // octal component
        {u"0x7f.0.0.1:0x50", 1, 1, "127.0.0.1", 80},  // hexadecimal
        {u"10.1", 1, 1, "10.1.0.0", 1},               // components not read stay 0
        {u"1.2.3.4 trailing", 1, 1, "1.2.3.4", 1},
        {u"1.2.3.4:65535", 1, 1, "1.2.3.4", 65535},
        {u"192.168.0.1:0", 6112, 0, nullptr, 0},
        {u"192.168.0.1:65536", 6112, 0, nullptr, 0},
        {u"192.168.0.1", 0, 0, nullptr, 0},
        {u"0.0.0.0", 1, 0, nullptr, 0},
        {u"1.2.3.4.5", 1, 0, nullptr, 0},
        {u"256.1.1.1", 1, 0, nullptr, 0},
        {u"1..2.3", 1, 0, nullptr, 0},
        {u"host.example", 1, 0, nullptr, 0},
        {u"", 1, 0, nullptr, 0},
        {u"1.2.3.4x", 1, 0, nullptr, 0},
    };
    for (auto& row : table) {
        SockAddr a;
        // Filled with a non-zero pattern so that the check of the zero bytes shows that the parser
        // wrote them.
        std::memset(&a, 0xCC, sizeof a);
        ASSERT_EQ(ExeAddrParse(&a, row.text, row.defaultPort), row.ok) << std::string(row.text, row.text + 1);
        if (!row.ok) continue;
        EXPECT_EQ(a.family, 2);
        EXPECT_EQ(a.addr, inet_addr(row.ip));
        EXPECT_EQ(ExeAddrGetPort(&a), row.port);
        for (uint8_t z : a.zero) EXPECT_EQ(z, 0);
    }
}

TEST(ExeAddr, FormatsComparesAndSetsPorts) {
    SockAddr a, b;
    // A default port of 0 is accepted here because the text brings its own.
    ASSERT_EQ(ExeAddrParse(&a, u"10.20.30.40:1234", 0), 1);
    char16_t out[32];
    ExeAddrFormat(&a, out, 32, 0);
    EXPECT_EQ(std::u16string(out), u"10.20.30.40");
    ExeAddrFormat(&a, out, 32, 1);
    EXPECT_EQ(std::u16string(out), u"10.20.30.40:1234");
    // Six units hold five characters and the terminator, which leaves "10.20".
    ExeAddrFormat(&a, out, 6, 1);  // cut and terminated
    EXPECT_EQ(std::u16string(out), u"10.20");

    b = a;
    ExeAddrSetPort(&b, 1235);
    EXPECT_EQ(ExeAddrGetPort(&b), 1235u);
    EXPECT_EQ(ExeAddrEqualIp(&a, &b), 1);
    EXPECT_EQ(ExeAddrCompare(&a, &a), 0);
    // With equal addresses the result is the difference of the port fields as stored, not just a
    // sign.
    EXPECT_EQ(ExeAddrCompare(&a, &b), static_cast<int>(a.port) - static_cast<int>(b.port));
    // The address words compare as stored: 1.0.0.2 is after 2.0.0.1 because
    // the low byte of the stored word is the first component.
    SockAddr c, d;
    ExeAddrParse(&c, u"1.0.0.2", 1);
    ExeAddrParse(&d, u"2.0.0.1", 1);
    EXPECT_EQ(ExeAddrCompare(&c, &d), 1);
    EXPECT_EQ(ExeAddrCompare(&d, &c), -1);
    EXPECT_EQ(ExeAddrEqualIp(&c, &d), 0);
}

namespace {

// One call of Done. Host and addresses are copied, so nothing here points into the callback's
// arguments.
struct Result {
    uintptr_t user;
    std::u16string host;
    std::vector<SockAddr> addrs;
};

std::mutex s_lock;
std::condition_variable s_cv;
// In order of arrival, which need not be the order of the requests. Guarded by s_lock.
std::vector<Result> s_results;

// A look-up that failed or was cancelled comes with count 0 and a null address pointer.
void Done(uintptr_t user, const char16_t* host, uint32_t count, const SockAddr* addrs) {
    std::lock_guard<std::mutex> g(s_lock);
    Result r{user, host, {}};
    if (count) EXPECT_NE(addrs, nullptr);
    else EXPECT_EQ(addrs, nullptr);
    for (uint32_t i = 0; i < count; ++i) r.addrs.push_back(addrs[i]);
    s_results.push_back(r);
    s_cv.notify_all();
}

// Takes s_lock itself, so the caller must not hold it. Returns false if fewer than n results came
// in time; more than n also count as success.
bool WaitResults(size_t n, int ms = 10000) {
    std::unique_lock<std::mutex> g(s_lock);
    return s_cv.wait_for(g, std::chrono::milliseconds(ms), [n] { return s_results.size() >= n; });
}

// Does not lock. The pointer is valid only until s_results changes, since another push_back can
// move the elements. Null means that no callback came for this number.
const Result* Find(uintptr_t user) {
    for (auto& r : s_results)
        if (r.user == user) return &r;
    return nullptr;
}

class ExeLookup : public testing::Test {
protected:
    void SetUp() override {
        std::lock_guard<std::mutex> g(s_lock);
        s_results.clear();
    }
    // An override left in place could answer for a name in a later test.
    void TearDown() override { PlatLookupClearOverrides(); }
};

}  // namespace

TEST_F(ExeLookup, ResolvesLocalhostAndNumericFormsThroughGetaddrinfo) {
    uint32_t k1, k2, k3, k4;
    // Earlier tests may have moved the counter, so only the increase is compared.
    uint32_t started = ExeIoGetCounter(EXE_IO_COUNTER_LOOKUPS_STARTED);
    ExeAddrLookupAsync(&k1, Done, u"localhost", 6112, 1);
    ExeAddrLookupAsync(&k2, Done, u"127.0.0.1:8080", 6112, 2);
    ExeAddrLookupAsync(&k3, Done, u"localhost:0", 7000, 3);  // :0 keeps the default
    ExeAddrLookupAsync(&k4, Done, u"name.invalid", 80, 4);    // reserved: never resolves
    // Keys are odd and go up by 2, so none of these is 0, the value that ExeAddrCancel takes for
    // all look-ups of a callback.
    for (uint32_t k : {k1, k2, k3, k4}) EXPECT_EQ(k & 1, 1u);
    EXPECT_EQ(k2, k1 + 2);
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_COUNTER_LOOKUPS_STARTED), started + 4);
    ASSERT_TRUE(WaitResults(4));
    std::lock_guard<std::mutex> g(s_lock);
    const Result* r = Find(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->host, u"localhost");
    ASSERT_FALSE(r->addrs.empty());
    // localhost may have several addresses; one of them has to be 127.0.0.1.
    bool loopback = false;
    for (auto& a : r->addrs) {
        loopback |= a.addr == htonl(INADDR_LOOPBACK);
        EXPECT_EQ(a.family, 2);
        EXPECT_EQ(ExeAddrGetPort(&a), 6112u);
    }
    EXPECT_TRUE(loopback);
    r = Find(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->host, u"127.0.0.1:8080");  // the text as passed in
    ASSERT_EQ(r->addrs.size(), 1u);
    EXPECT_EQ(r->addrs[0].addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ExeAddrGetPort(&r->addrs[0]), 8080u);
    r = Find(3);
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->addrs.empty());
    // A look-up treats port 0 in the text as absent, whereas ExeAddrParse rejects it.
    EXPECT_EQ(ExeAddrGetPort(&r->addrs[0]), 7000u);
    r = Find(4);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->addrs.empty());
    // Waited for and not read once, since having all the results does not show that the count is
    // back at 0.
    EXPECT_TRUE(WaitFor([] { return ExeIoGetCounter(EXE_IO_COUNTER_LOOKUPS_ACTIVE) == 0; }));
}

// The override is found whatever the case of the name, after the port is split off. An override
// without addresses makes the name fail, and port 70000 is over 65535, so that look-up fails
// although its name is known.
TEST_F(ExeLookup, OverridesAnswerForNamesAndBadPortsFail) {
    const uint32_t addrs[] = {inet_addr("127.0.0.5"), inet_addr("127.0.0.6")};
    PlatLookupSetOverride("Login.Test", addrs, 2, 0);
    PlatLookupSetOverride("gone.test", nullptr, 0, 0);
    uint32_t key;
    ExeAddrLookupAsync(&key, Done, u"login.test:1234", 6112, 1);
    ExeAddrLookupAsync(&key, Done, u"gone.test", 6112, 2);
    ExeAddrLookupAsync(&key, Done, u"login.test:70000", 6112, 3);
    ASSERT_TRUE(WaitResults(3));
    std::lock_guard<std::mutex> g(s_lock);
    const Result* r = Find(1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->addrs.size(), 2u);
    EXPECT_EQ(r->addrs[0].addr, addrs[0]);
    EXPECT_EQ(r->addrs[1].addr, addrs[1]);
    EXPECT_EQ(ExeAddrGetPort(&r->addrs[1]), 1234u);
    EXPECT_TRUE(Find(2)->addrs.empty());
    EXPECT_TRUE(Find(3)->addrs.empty());
}

// The slow name takes 3000 ms, so finishing in under 2000 ms shows that nobody waited for it.
TEST_F(ExeLookup, CancelledLookupsCallBackAtOnceWithNoAddresses) {
    const uint32_t addr = inet_addr("127.0.0.9");
    PlatLookupSetOverride("slow.test", &addr, 1, 3000);
    PlatLookupSetOverride("fast.test", &addr, 1, 0);
    uint32_t slow, queued, other;
    auto t0 = std::chrono::steady_clock::now();
    ExeAddrLookupAsync(&slow, Done, u"slow.test", 1, 1);
    ASSERT_TRUE(PlatLookupWaitStarted("slow.test", 1, 10000));  // still resolving when cancelled
    ExeAddrLookupAsync(&queued, Done, u"fast.test", 1, 2);
    ExeAddrCancel(Done, queued);
    ExeAddrLookupAsync(&other, Done, u"fast.test", 1, 3);
    ExeAddrCancel(Done, slow);
    ASSERT_TRUE(WaitResults(3));
    // Neither the cancels nor the other look-up waited for the slow one.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
    std::lock_guard<std::mutex> g(s_lock);
    // A cancelled look-up still gets its callback; three requests give exactly three results.
    ASSERT_EQ(s_results.size(), 3u);
    EXPECT_TRUE(Find(1)->addrs.empty());
    EXPECT_TRUE(Find(2)->addrs.empty());
    ASSERT_EQ(Find(3)->addrs.size(), 1u);
}

TEST_F(ExeLookup, ShutdownDoesNotWaitForAResolutionInFlight) {
    const uint32_t addr = inet_addr("127.0.0.9");
    PlatLookupSetOverride("slow.test", &addr, 1, 5000);
    uint32_t key;
    ExeAddrLookupAsync(&key, Done, u"slow.test", 1, 1);
    ExeAddrLookupAsync(&key, Done, u"localhost", 1, 2);
    ASSERT_TRUE(PlatLookupWaitStarted("slow.test", 1, 10000));  // in flight
    auto t0 = std::chrono::steady_clock::now();
    // The results are read straight afterwards without waiting, so both callbacks must have run by
    // the time this returns. The limit of 2000 ms is well below the 5000 ms of the slow name.
    ExeAddrShutdown(EXE_INFINITE);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
    std::lock_guard<std::mutex> g(s_lock);
    ASSERT_EQ(s_results.size(), 2u);
    EXPECT_TRUE(Find(1)->addrs.empty());
}

TEST_F(ExeLookup, CancelWithKeyZeroCancelsEveryLookupOfThatCallbackAndShutdownEndsTheRest) {
    const uint32_t addr = inet_addr("127.0.0.9");
    PlatLookupSetOverride("slow.test", &addr, 1, 200);
    uint32_t key;
    // The delay of 200 ms per answer keeps these look-ups pending when the cancel comes.
    for (uintptr_t i = 1; i <= 3; ++i) ExeAddrLookupAsync(&key, Done, u"slow.test", 1, i);
    ExeAddrCancel(Done, 0);
    ASSERT_TRUE(WaitResults(3));
    for (auto& r : s_results) EXPECT_TRUE(r.addrs.empty());
    // Pending look-ups at shutdown end with an error, each called back once.
    for (uintptr_t i = 4; i <= 5; ++i) ExeAddrLookupAsync(&key, Done, u"slow.test", 1, i);
    ExeAddrShutdown(EXE_INFINITE);
    std::lock_guard<std::mutex> g(s_lock);
    // Three cancelled and two shut down make five; a second callback for any of them would raise
    // the count.
    ASSERT_EQ(s_results.size(), 5u);
    EXPECT_TRUE(Find(5)->addrs.empty());  // never started: ended by the shutdown
}
