// The file client's request side with the whole client running on a real
// archive and a stand-in network: servers are "found" and "connected" by
// hand, their bytes go through the message stage, and what the client sends
// is captured message by message. Received files are processed by the
// client's own timer; the tests wait for what they need to see.
#include "Client/Net/FcApi.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Client/Net/FcArchive.h"
#include "Client/Net/FcDep.h"
#include "Client/Net/FcSrv.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Support/ArchiveText.h"

namespace {

// One message as the client handed it to the network: the server it was meant for, the sequence
// and type bytes of its header, and the body without the 4-byte header.
struct Msg {
    FcServer*            server;
    uint8_t              seq, type;
    std::vector<uint8_t> body;
    // Reads the body of a request as pairs of file id and reference id, 8 bytes each, so a full
    // batch of 16 is 128 bytes. A reference of 0 asks for the whole file; any other value names an
    // older version the client already holds.
    std::vector<std::pair<uint32_t, uint32_t>> Entries() const {
        std::vector<std::pair<uint32_t, uint32_t>> e;
        for (size_t i = 0; i + 8 <= body.size(); i += 8) {
            uint32_t f, r;
            std::memcpy(&f, &body[i], 4);
            std::memcpy(&r, &body[i + 4], 4);
            e.push_back({f, r});
        }
        return e;
    }
};

std::mutex gLock;
// Signalled by Send alone. A drop, a finished group or a written file does not signal it, which is
// why WaitFor also looks again every few milliseconds.
std::condition_variable gChanged;
std::vector<Msg> gSent;
// The contexts the client passed to connect, oldest first. Connections made earlier in a test
// leave theirs here, so the newest one is at the back.
std::vector<uint32_t> gContexts;
// Counts the client's calls to shut a connection down. The matching close is not reported by
// itself; the tests do that with FcSrvOnClosed.
uint32_t gDrops = 0;

// Takes the place of the network send. One call may carry several messages back to back, so the
// buffer is cut at the length in each header and every message is stored on its own.
int Send(FcServer* s, const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> g(gLock);
    for (uint32_t at = 0; at + 4 <= size;) {
        // The length is 16 bits, low byte first, and counts the header too: bytes 0x84 0x00 give
        // 132, which is a 4-byte header and 16 entries of 8 bytes.
        uint32_t n = p[at + 2] | (uint32_t(p[at + 3]) << 8);
        gSent.push_back({s, p[at], p[at + 1], std::vector<uint8_t>(p + at + 4, p + at + n)});
        at += n;
    }
    gChanged.notify_all();
    return 1;
}

// Returns copies of the request messages in the order they were sent, leaving out cancels and
// other types. Because they are copies, a test can look through them while the client's timer goes
// on sending.
std::vector<Msg> Requests() {
    std::lock_guard<std::mutex> g(gLock);
    std::vector<Msg> r;
    for (const Msg& m : gSent)
        if (m.type == FCSRV_MSG_REQUEST) r.push_back(m);
    return r;
}

// Waits for a state that the client reaches on its own timer. The predicate is tried before the
// first wait, so a condition that already holds returns at once.
bool WaitFor(const std::function<bool()>& pred, uint32_t ms = 20000) {
    std::unique_lock<std::mutex> g(gLock);
    // The deadline is fixed once, so being woken by many messages does not stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The lock is released around this call because predicates such as those using Requests()
        // take gLock themselves.
        g.unlock();
        bool ok = pred();
        g.lock();
        if (ok) return true;
        // Woken by anything the client sends; otherwise the client's timer
        // is still working on received files.
        if (gChanged.wait_until(g, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(5))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= end)
            return pred();
    }
}

// Stores text as the content stream (key 0) of a file id. The write fills in h and the close needs
// that same value to finish the stream.
void Put(ArchiveFile* a, uint32_t id, const std::string& text) {
    uint32_t h = 0;
    ExeFileStreamWrite(a, id, 0, text.data(), (uint32_t)text.size(), 0, &h);
    ExeFileStreamClose(a, id, 0, &h);
}

std::string Get(ArchiveFile* a, uint32_t id) { return ArchiveFileText(a, id); }

constexpr uint32_t kDepFile = 0x1101, kExe = 0x1206;

// Text that differs for each number, so content stored under the wrong file shows up. Content(1)
// is 17 characters and 40 dots, 57 bytes. The number need not be the file's id; many tests pass a
// small index.
std::string Content(uint32_t fileId) { return "content of file " + std::to_string(fileId) + std::string(40, '.'); }

// Gives each test an open archive and a client whose network is replaced, but does not start the
// client. A test first stores what an earlier run would have left, then calls FcStartup, and
// brings servers in with Server and files with Deliver.
class FcApiT : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // These globals outlive a fixture, so what the previous test sent or dropped has to be
            // cleared before this one counts anything.
            std::lock_guard<std::mutex> g(gLock);
            gSent.clear();
            gContexts.clear();
            gDrops = 0;
        }
        dir_ = TestScratchForProcess("fcapi");
        // The archive is named after the running test, so no two tests of this fixture work on the
        // same file.
        const std::string p = dir_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
        path_.assign(p.begin(), p.end());
        uint32_t err = 0;
        a_ = ExeFileOpenArchive(path_.c_str(), FILE_OPEN_WRITE, &err, nullptr);
        ASSERT_NE(a_, nullptr);
        FcSrvCalls calls{};
        calls.send = Send;
        FcSrvSetCalls(calls);
        FcSrvNet net{};
        // Looking up a name does nothing here; the answer comes when Server calls FcSrvOnLookup.
        net.lookup = [](uint32_t, const char16_t*, uint32_t) {};
        // No socket is opened. The context is kept so that Server can later report this very
        // attempt as connected.
        net.connect = [](FcServer*, const SockAddr*, uint32_t context) {
            std::lock_guard<std::mutex> g(gLock);
            gContexts.push_back(context);
            return context;
        };
        net.shutdown = [](FcServer*) {
            std::lock_guard<std::mutex> g(gLock);
            ++gDrops;
        };
        net.loadPort = [] { return 0u; };
        net.savePort = [](uint32_t) {};
        FcSrvSetNet(net);
        // Opened before any test starts the client, so messages logged during startup can be read
        // as well.
        logs_ = LogReaderOpen(0);
    }
    void TearDown() override {
        FcShutdown();
        FcSrvSetNet(FcSrvNet{});
        FcSrvSetCalls(FcSrvCalls{});
        LogReaderClose(logs_);
        if (a_) {
            EXPECT_EQ(ExeFileCommitWait(a_), 0u);
            ExeFileCloseArchive(a_);
        }
    }
    // The dependency list, stored as if an earlier run had fetched it.
    void StoreList(const std::vector<std::vector<uint32_t>>& records) {
        // The list begins with a 0 word, and each record is the file id, its base id, the base ids
        // it needs, and a closing 0. The record {0x5201, 0x5200, 0x5000} becomes 0, 0x5201,
        // 0x5200, 0x5000, 0.
        std::vector<uint32_t> w{0};
        for (const auto& r : records) {
            w.insert(w.end(), r.begin(), r.end());
            w.push_back(0);
        }
        uint32_t h = 0;
        ExeFileStreamWrite(a_, kDepFile, 0, w.data(), uint32_t(w.size() * 4), 0, &h);
        ExeFileStreamClose(a_, kDepFile, 0, &h);
        // Content is stored under a file id but looked up by base id, so the list also gets its
        // base name 0x1001.
        ASSERT_TRUE(ExeFileAliasId(a_, 0x1001, kDepFile));
    }
    // A server of slot `slot` at 127.0.0.n, connected and announced.
    FcServer* Server(uint32_t slot, uint32_t n) {
        SockAddr addr{};
        addr.family = SOCK_ADDR_FAMILY_INET;
        addr.port = htons(6112);
        // The last byte of the loopback address is n, so each server a test brings in can be told
        // apart in the log: n = 3 is 127.0.0.3.
        addr.addr = htonl(0x7F000000 + n);
        FcSrvOnLookup(slot, 1, &addr);
        uint32_t context;
        {
            std::lock_guard<std::mutex> g(gLock);
            EXPECT_FALSE(gContexts.empty());
            if (gContexts.empty()) return nullptr;
            // The context is copied out and the lock released before the client is told of the
            // connection, since that call may send and Send takes the lock.
            context = gContexts.back();
        }
        FcServer* s = nullptr;
        EXPECT_TRUE(FcSrvOnConnected(context, 100 + n, &s));
        // A 32-byte announcement with the list's file id at offset 8 and the executable's at 28,
        // the rest zero. As the list id equals the stored one, requests for files can go out
        // without fetching the list first.
        uint8_t ann[32] = {0xF1, FCSRV_MSG_ANNOUNCE, 32, 0};
        std::memcpy(ann + 8, &kDepFile, 4);
        std::memcpy(ann + 28, &kExe, 4);
        uint32_t used = 0;
        EXPECT_TRUE(FcSrvReceive(s, ann, 32, &used));
        return s;
    }
    // The server's sequence byte: the client's latest, echoed.
    uint8_t Seq() {
        // Before the client has sent anything this is 0xF1, the same byte the announcement
        // carries. A byte that is out of step makes the client refuse the data, as the
        // dropped-connection test shows.
        std::lock_guard<std::mutex> g(gLock);
        return gSent.empty() ? 0xF1 : gSent.back().seq;
    }
    // Hands over one file as two messages in a single buffer: a 20-byte header message and a data
    // message with the whole content. The result is false when the client refuses the bytes. A
    // nonzero checksumXor spoils the checksum and leaves the content as it is.
    bool Deliver(FcServer* s, uint32_t fileId, const std::string& content, uint32_t checksumXor = 0) {
        std::vector<uint8_t> m(20 + 4 + content.size());
        const uint32_t size = uint32_t(content.size());
        // The checksum takes the file id as well as the bytes, so it must be computed for the id
        // being delivered.
        const uint32_t crc = FcChecksum(content.data(), size, fileId) ^ checksumXor;
        m[0] = Seq();
        m[1] = FCSRV_MSG_HEADER;
        m[2] = 20;
        std::memcpy(&m[4], &fileId, 4);
        // Both size fields hold the same number because the content is sent as it is, neither
        // compressed nor as a delta.
        std::memcpy(&m[8], &size, 4);
        std::memcpy(&m[12], &size, 4);
        std::memcpy(&m[16], &crc, 4);
        m[20] = m[0];
        m[21] = FCSRV_MSG_DATA;
        // The length counts the 4 header bytes: Content(1) with 57 bytes gives 61. It has 16 bits,
        // so content for Deliver may be at most 65531 bytes.
        m[22] = uint8_t(4 + size);
        m[23] = uint8_t((4 + size) >> 8);
        std::memcpy(&m[24], content.data(), size);
        uint32_t used = 0;
        return FcSrvReceive(s, m.data(), uint32_t(m.size()), &used);
    }
    // Reading uses the messages up: each call returns only what was logged since the one before. A
    // test that checks several texts has to keep the result.
    std::string Logged() {
        std::string all;
        int32_t level;
        while (const char16_t* t = LogReaderNext(logs_, &level)) all += std::string(t, t + std::char_traits<char16_t>::length(t)) + "\n";
        return all;
    }
    std::string dir_;
    std::u16string path_;
    ArchiveFile* a_ = nullptr;
    LogReader* logs_ = nullptr;
};

TEST_F(FcApiT, RequestsGoInBatchesOfSixteenAtMostThirtyTwoOutAndTheGroupCompletes) {
    std::vector<std::vector<uint32_t>> list;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 40; ++i) {
        list.push_back({0x4001 + i * 0x10, 0x4000 + i * 0x10});
        ids.push_back(0x4000 + i * 0x10);
    }
    StoreList(list);
    FcStartup(a_, false);
    EXPECT_EQ(FcGetState(0), FC_STATE_DONE) << "no group at all";
    const uint32_t none = 0;
    const uint32_t empty = FcRequestFiles(&none, 0, 1);
    EXPECT_EQ(FcGetState(empty), FC_STATE_DONE) << "an empty group completes in its call, with no server";
    FcServer* s = Server(0, 1);
    ASSERT_NE(s, nullptr);
    const uint32_t group = FcRequestFiles(ids.data(), 40, 1);
    // Of the 40 files, two batches of 16 may be out together; the last 8 have to wait.
    ASSERT_TRUE(WaitFor([] { return FcInFlightCount() == 32; }));
    std::vector<Msg> r = Requests();
    ASSERT_EQ(r.size(), 2u) << "the rest waits until 16 places are free";
    // For k = 17 this looks at entry 1 of the second message, which must be file 0x4111.
    for (uint32_t k = 0; k < 32; ++k) EXPECT_EQ(r[k / 16].Entries()[k % 16].first, 0x4001 + k * 0x10);
    EXPECT_EQ(FcGetState(group), FC_STATE_CONNECTED);
    for (uint32_t k = 0; k < 15; ++k) ASSERT_TRUE(Deliver(s, 0x4001 + k * 0x10, Content(k)));
    EXPECT_EQ(Requests().size(), 2u) << "17 out: still fewer than 16 free";
    // The sixteenth file leaves 16 out and 16 places free. The third request goes out inside this
    // call, so it can be checked without waiting.
    ASSERT_TRUE(Deliver(s, 0x4001 + 15 * 0x10, Content(15)));
    r = Requests();
    ASSERT_EQ(r.size(), 3u);
    ASSERT_EQ(r[2].Entries().size(), 8u);
    EXPECT_EQ(r[2].Entries()[0].first, 0x4001u + 32 * 0x10);
    for (uint32_t k = 16; k < 40; ++k) ASSERT_TRUE(Deliver(s, 0x4001 + k * 0x10, Content(k)));
    // Receiving the last file is not enough: a group is done once the timer has processed its
    // files, so this has to wait.
    ASSERT_TRUE(WaitFor([&] { return FcGetState(group) == FC_STATE_DONE; }));
    FcProgress p{};
    EXPECT_EQ(FcGetProgress(&p), FC_STATE_DONE);
    EXPECT_EQ(p.filesRequested, 40u);
    EXPECT_EQ(p.filesReceived, 40u);
    EXPECT_EQ(p.filesFinished, 40u);
    EXPECT_EQ(p.filesNoDownload, 0u);
    // The files arrived under ids ending in 1 and are read here by base id, which shows that
    // writing also gave them their base names.
    for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(Get(a_, 0x4000 + k * 0x10), Content(k));
    // Asked again: everything is here, nothing is sent.
    const uint32_t again = FcRequestFiles(ids.data(), 40, 1);
    EXPECT_EQ(FcGetState(again), FC_STATE_DONE);
    EXPECT_EQ(Requests().size(), 3u);
}

TEST_F(FcApiT, GroupsShareRequestsLaterUrgentGroupsGoFirstAndTheLastCancelFlushes) {
    StoreList({{0x5001, 0x5000}, {0x5101, 0x5100}, {0x5201, 0x5200, 0x5000}});
    FcStartup(a_, false);
    const uint32_t low[] = {0x5100};
    const uint32_t high[] = {0x5200};  // needs 0x5000 too
    // All three groups are made before any server is there, so their order can be seen in a single
    // request message.
    const uint32_t g1 = FcRequestFiles(low, 1, 1);
    const uint32_t g2 = FcRequestFiles(high, 1, 2);
    const uint32_t g3 = FcRequestFiles(low, 1, 1);
    FcServer* s = Server(0, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(WaitFor([] { return FcInFlightCount() == 3; }));
    std::vector<Msg> r = Requests();
    ASSERT_EQ(r.size(), 1u);
    const std::vector<std::pair<uint32_t, uint32_t>> want{{0x5001, 0}, {0x5201, 0}, {0x5101, 0}};
    EXPECT_EQ(r[0].Entries(), want) << "the urgent group first, each file after what it needs";
    EXPECT_EQ(FcRequestCount(), 3u) << "one request for 0x5101, shared by two groups";
    // The third group still needs 0x5101, so cancelling the first one takes no request away.
    FcCancel(g1);
    EXPECT_EQ(FcRequestCount(), 3u);
    FcCancel(g2);
    FcCancel(0x777);  // unknown: nothing
    EXPECT_EQ(FcGroupCount(), 1u);
    // With the last group gone nobody wants the files any more, and only now does the client send
    // a cancel to the server.
    FcCancel(g3);
    EXPECT_EQ(FcGroupCount(), 0u);
    {
        std::lock_guard<std::mutex> g(gLock);
        ASSERT_FALSE(gSent.empty());
        EXPECT_EQ(gSent.back().type, FCSRV_MSG_CANCEL);
    }
    // The server keeps 0x5201 (in transfer): the requests after it go.
    uint8_t flush[8] = {Seq(), FCSRV_MSG_CANCEL, 8, 0};
    // The answer names the last file that still comes. The requests went out as 0x5001, 0x5201,
    // 0x5101, so only 0x5101 is struck off and the count falls from 3 to 2.
    const uint32_t kept = 0x5201;
    std::memcpy(flush + 4, &kept, 4);
    uint32_t used = 0;
    ASSERT_TRUE(FcSrvReceive(s, flush, 8, &used));
    EXPECT_EQ(FcInFlightCount(), 2u) << "0x5001 and 0x5201 are still on their way";
    ASSERT_TRUE(Deliver(s, 0x5001, Content(1)));
    ASSERT_TRUE(Deliver(s, 0x5201, Content(2)));
    EXPECT_EQ(FcInFlightCount(), 0u);
    // Files that arrive after their groups were cancelled are still processed, and their requests
    // go away only then.
    ASSERT_TRUE(WaitFor([] { return FcRequestCount() == 0; }));
}

TEST_F(FcApiT, RequestsOutWhenTheServerIsLostGoAgainToTheNext) {
    StoreList({{0x6001, 0x6000}, {0x6101, 0x6100}});
    FcStartup(a_, false);
    const uint32_t ids[] = {0x6000, 0x6100};
    const uint32_t group = FcRequestFiles(ids, 2, 1);
    FcServer* first = Server(0, 1);
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 1; }));
    // Closing the connection takes both requests off the in-flight count at once, though the group
    // still wants them; the next server gets them.
    FcSrvOnClosed(first);
    EXPECT_EQ(FcInFlightCount(), 0u);
    FcServer* second = Server(1, 2);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 2; }));
    std::vector<Msg> r = Requests();
    EXPECT_EQ(r[1].server, second);
    EXPECT_EQ(r[1].Entries(), r[0].Entries());
    // A file nobody asked for drops the connection; asked-for ones complete the group.
    EXPECT_FALSE(Deliver(second, 0x7777, "stray"));
    EXPECT_NE(Logged().find("unexpected file 0x7777"), std::string::npos);
    // Refusing bytes does not by itself report the close, so the test does it before bringing in
    // the next server.
    FcSrvOnClosed(second);
    FcServer* third = Server(2, 3);
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 3; }));
    ASSERT_TRUE(Deliver(third, 0x6001, Content(1)));
    ASSERT_TRUE(Deliver(third, 0x6101, Content(2)));
    ASSERT_TRUE(WaitFor([&] { return FcGetState(group) == FC_STATE_DONE; }));
}

TEST_F(FcApiT, ABadFileIsFetchedWholeThenFromAnotherServer) {
    // An older version is here: the first request offers it as reference.
    Put(a_, 0x7001, Content(1));
    // The old content now has both names, 0x7000 and 0x7001, as a finished download would leave
    // it.
    ASSERT_TRUE(ExeFileAliasId(a_, 0x7000, 0x7001));
    StoreList({{0x7002, 0x7000}});
    FcStartup(a_, false);
    const uint32_t ids[] = {0x7000};
    const uint32_t group = FcRequestFiles(ids, 1, 1);
    FcServer* s = Server(0, 1);
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 1; }));
    EXPECT_EQ(Requests()[0].Entries()[0], std::make_pair(0x7002u, 0x7001u));
    ASSERT_TRUE(Deliver(s, 0x7002, Content(2), 1));  // sent whole, but its checksum is wrong
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 2; }));
    EXPECT_EQ(Requests()[1].Entries()[0], std::make_pair(0x7002u, 0u)) << "the second request is for the whole file";
    EXPECT_EQ(gDrops, 0u);
    ASSERT_TRUE(Deliver(s, 0x7002, Content(2), 1));
    ASSERT_TRUE(WaitFor([] { return gDrops >= 1; })) << "the second failure drops the server";
    EXPECT_EQ(Get(a_, 0x7002), "<none>") << "a bad file is never written";
    // The old version has moved to its name with the top bit set, 0x7001 | 0x80000000, and must
    // survive until a good copy has come.
    EXPECT_EQ(Get(a_, 0x80007001), Content(1)) << "the old version is kept";
    FcSrvOnClosed(s);
    FcServer* other = Server(1, 2);
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 3; }));
    ASSERT_TRUE(Deliver(other, 0x7002, Content(2)));
    ASSERT_TRUE(WaitFor([&] { return FcGetState(group) == FC_STATE_DONE; }));
    EXPECT_EQ(Get(a_, 0x7000), Content(2));
    EXPECT_NE(Logged().find("checksum failed"), std::string::npos);
}

TEST_F(FcApiT, ACorruptStoredListIsDeletedAndFetchedAgain) {
    // The record has a file id but neither a base id nor the closing 0, so it cannot be read as a
    // whole record.
    const uint32_t bad[] = {0, 0x2001};  // cut before its base id
    uint32_t h = 0;
    ExeFileStreamWrite(a_, kDepFile, 0, bad, sizeof bad, 0, &h);
    ExeFileStreamClose(a_, kDepFile, 0, &h);
    FcStartup(a_, false);
    const uint32_t ids[] = {0x2000};
    const uint32_t group = FcRequestFiles(ids, 1, 1);
    FcServer* s = Server(0, 1);
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 1; }));
    EXPECT_EQ(Requests()[0].Entries()[0].first, kDepFile) << "the list is fetched again";
    EXPECT_NE(Logged().find("File 0x1101:0x1001 corrupt (1)"), std::string::npos);
    EXPECT_EQ(FcGetState(group), FC_STATE_CONNECTED) << "the group waits for the list";
    const uint32_t good[] = {0, 0x2001, 0x2000, 0};
    ASSERT_TRUE(Deliver(s, kDepFile, std::string(reinterpret_cast<const char*>(good), sizeof good)));
    // The client learns that 0x2000 is file 0x2001 only from the list, so this request cannot go
    // out before the list has been processed.
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 2; }));
    ASSERT_TRUE(Deliver(s, 0x2001, Content(7)));
    ASSERT_TRUE(WaitFor([&] { return FcGetState(group) == FC_STATE_DONE; }));
    EXPECT_EQ(Get(a_, 0x2000), Content(7));
}

TEST_F(FcApiT, AFileUnderTheOldListBaseIdIsKeptButNotLoadedAndTheListLoadsOnce) {
    StoreList({{0x1102, 0x1000}, {0x2001, 0x2000}});
    FcStartup(a_, false);
    const uint32_t ids[] = {0x1000};
    const uint32_t group = FcRequestFiles(ids, 1, 1);
    FcServer* s = Server(0, 1);
    ASSERT_TRUE(WaitFor([] { return Requests().size() == 1; }));
    EXPECT_EQ(FcDepCount(), 2u);
    // A list-shaped body that would repeat both base ids if it were read.
    const uint32_t body[] = {0, 0x1102, 0x1000, 0, 0x2001, 0x2000, 0};
    // The size is passed because the bytes begin with zeros; a string built from the pointer alone
    // would be empty.
    const std::string bytes(reinterpret_cast<const char*>(body), sizeof body);
    ASSERT_TRUE(Deliver(s, 0x1102, bytes));
    ASSERT_TRUE(WaitFor([&] { return FcGetState(group) == FC_STATE_DONE; }));
    EXPECT_EQ(Get(a_, 0x1000), bytes);
    EXPECT_EQ(FcDepCount(), 2u);
    EXPECT_NE(Logged().find("not read as a dependency list"), std::string::npos);
    // A second load of the list in the same run changes nothing.
    EXPECT_EQ(FcDepLoad(0x1001, sizeof body, body), 0);
    EXPECT_EQ(FcDepCount(), 2u);
}

}  // namespace

namespace {

// Atomic because the client's timer may read the clock while the test moves it.
std::atomic<uint32_t> gClockAhead{0};
// Real time plus an offset, so that 30 seconds of silence can pass without the test waiting for
// them.
uint32_t MovedClock() { return ExeTimeGetMs() + gClockAhead.load(); }

// A file server that stops sending is let go once the client's clock has
// moved 30 s on, and the log says where in the exchange it stopped.
TEST_F(FcApiT, ASilentServerIsDroppedAndTheLogSaysWhereItStopped) {
    StoreList({{0xB001, 0xB000}});
    struct Case {
        const char* name;
        int         stage;  // what the server sends before it goes silent
        const char* why;
    } cases[] = {
        {"from the start", 0, "without announcing itself"},
        {"after its announcement", 1, "while files were awaited from it"},
        {"after a file header of the largest size", 2, "in the middle of file 0xb001 (0 of 66060288 bytes came)"},
        {"in the middle of a message", 3, "in the middle of a message (1000 of its 3004 bytes came)"},
    };
    uint32_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Requests and drops of the previous case would make the waits below succeed at once.
            std::lock_guard<std::mutex> g(gLock);
            gSent.clear();
            gDrops = 0;
        }
        gClockAhead = 0;
        // Starts from the calls already installed so that Send stays in place and only the clock
        // changes.
        FcSrvCalls calls = FcSrvGetCalls();
        calls.now = MovedClock;
        FcSrvSetCalls(calls);
        FcStartup(a_, false);
        const uint32_t id = 0xB000;
        FcRequestFiles(&id, 1, 1);
        ++n;
        // Does by hand what Server does, but stops before the announcement.
        if (c.stage == 0) {
            SockAddr addr{};
            addr.family = SOCK_ADDR_FAMILY_INET;
            addr.port = htons(6112);
            addr.addr = htonl(0x7F000000 + n);
            FcSrvOnLookup(0, 1, &addr);
            uint32_t context;
            {
                std::lock_guard<std::mutex> g(gLock);
                ASSERT_FALSE(gContexts.empty());
                context = gContexts.back();
            }
            FcServer* s = nullptr;
            ASSERT_TRUE(FcSrvOnConnected(context, 100 + n, &s));
        } else {
            FcServer* s = Server(0, n);
            ASSERT_NE(s, nullptr);
            // The server must go silent while a file is awaited from it, so the request has to be
            // out first.
            ASSERT_TRUE(WaitFor([] { return !Requests().empty(); }));
            uint32_t used = 0;
            if (c.stage == 2) {
                uint8_t h[20] = {Seq(), FCSRV_MSG_HEADER, 20, 0};
                const uint32_t fields[4] = {0xB001, FCSRV_MAX_FILE, FCSRV_MAX_FILE, 0};
                std::memcpy(h + 4, fields, 16);
                ASSERT_TRUE(FcSrvReceive(s, h, 20, &used));
            } else if (c.stage == 3) {
                uint8_t h[20] = {Seq(), FCSRV_MSG_HEADER, 20, 0};
                const uint32_t fields[4] = {0xB001, 3000, 3000, 0};
                std::memcpy(h + 4, fields, 16);
                ASSERT_TRUE(FcSrvReceive(s, h, 20, &used));
                std::vector<uint8_t> part(1000, 'd');
                part[0] = Seq();
                part[1] = FCSRV_MSG_DATA;
                // The message would be 3004 bytes long, 4 of header and 3000 of data, but only the
                // first 1000 are handed over. The client takes them all and keeps waiting for the
                // rest.
                part[2] = uint8_t(3004 & 0xFF);
                part[3] = uint8_t(3004 >> 8);
                ASSERT_TRUE(FcSrvReceive(s, part.data(), uint32_t(part.size()), &used));
                EXPECT_EQ(used, 1000u);
            }
        }
        // Shows that the drop comes from the moved clock and not from the bytes sent before.
        EXPECT_EQ(gDrops, 0u);
        gClockAhead = 30300;
        ASSERT_TRUE(WaitFor([] { return gDrops >= 1; })) << "the silent server is kept";
        const std::string log = Logged();
        EXPECT_NE(log.find("dropped: silent for"), std::string::npos) << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        // The next case starts the client again from nothing, with its clock set back.
        FcShutdown();
    }
}

}  // namespace

namespace {

TEST_F(FcApiT, AnUrgentGroupGoesOutBeforeTheRestOfAMapDownload) {
    // A map and the 39 files it needs, asked for at the normal priority, then
    // one urgent file once the first 32 are out.
    std::vector<std::vector<uint32_t>> list;
    // The map's own record names the 39 other files by base id, so asking for the map alone brings
    // in all 40.
    std::vector<uint32_t> map{0x9001, 0x9000};
    for (uint32_t i = 1; i < 40; ++i) {
        list.push_back({0x9001 + i * 0x10, 0x9000 + i * 0x10});
        map.push_back(0x9000 + i * 0x10);
    }
    list.push_back(map);
    list.push_back({0xA001, 0xA000});
    StoreList(list);
    FcStartup(a_, false);
    FcServer* s = Server(0, 1);
    ASSERT_NE(s, nullptr);
    const uint32_t mapId = 0x9000, urgentId = 0xA000;
    const uint32_t mapGroup = FcRequestFiles(&mapId, 1, 1);
    ASSERT_TRUE(WaitFor([] { return FcInFlightCount() == 32; }));
    // Asked for at priority 2 while all 32 places are taken, so it can only go out with the next
    // batch.
    const uint32_t urgent = FcRequestFiles(&urgentId, 1, 2);
    ASSERT_EQ(Requests().size(), 2u) << "nothing more goes out while fewer than 16 places are free";
    // The first batch of the map arrives; the next batch leads with the
    // urgent file.
    for (auto [fileId, ref] : Requests()[0].Entries()) ASSERT_TRUE(Deliver(s, fileId, Content(fileId)));
    std::vector<Msg> r = Requests();
    ASSERT_EQ(r.size(), 3u);
    ASSERT_FALSE(r[2].Entries().empty());
    EXPECT_EQ(r[2].Entries()[0].first, 0xA001u) << "the urgent file first";
    ASSERT_TRUE(Deliver(s, 0xA001, Content(99)));
    ASSERT_TRUE(WaitFor([&] { return FcGetState(urgent) == FC_STATE_DONE; }));
    // Only the first 16 of the map's 40 files have been delivered, so its group must still be
    // open.
    EXPECT_NE(FcGetState(mapGroup), FC_STATE_DONE);
}

}  // namespace

namespace {

// Counts how often a file was asked for since the capture was last cleared, over all servers, so
// repeated fetches add up.
size_t RequestsFor(uint32_t fileId) {
    size_t n = 0;
    for (const Msg& m : Requests())
        for (auto [f, ref] : m.Entries()) n += f == fileId;
    return n;
}

std::string Notice() {
    char text[160];
    FcSrvGetNotice(text, sizeof text);
    return text;
}

// A file whose every copy is damaged is fetched whole, then from two more
// servers, and then given up: the group completes without it, the player is
// told, and the run goes on (other files still come and are written).
TEST_F(FcApiT, AFileThatKeepsArrivingUnusableIsGivenUpAndTheRunGoesOn) {
    StoreList({{0xC002, 0xC000}, {0xC101, 0xC100}, {0xC201, 0xC200}});
    FcStartup(a_, false);
    const uint32_t ids[] = {0xC000, 0xC100};
    const uint32_t group = FcRequestFiles(ids, 2, 1);
    FcServer* s = Server(0, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(WaitFor([] { return RequestsFor(0xC002) == 1; }));
    ASSERT_TRUE(Deliver(s, 0xC101, Content(0x101)));
    for (uint32_t copy = 1; copy <= 4; ++copy) {
        SCOPED_TRACE(copy);
        ASSERT_TRUE(Deliver(s, 0xC002, Content(2), 1));
        if (copy == 4) break;
        if (copy >= 2) {
            // The second and third failures move to another server.
            ASSERT_TRUE(WaitFor([&] { return gDrops >= copy - 1; }));
            FcSrvOnClosed(s);
            s = Server(copy - 1, copy + 1);
            ASSERT_NE(s, nullptr);
        }
        // One more request than there were bad copies: after copy 1 the file has been asked for
        // twice.
        ASSERT_TRUE(WaitFor([&] { return RequestsFor(0xC002) == copy + 1; }));
    }
    ASSERT_TRUE(WaitFor([&] { return FcGetState(group) == FC_STATE_DONE; })) << "the group waits for the bad file";
    EXPECT_EQ(RequestsFor(0xC002), 4u) << "asked for again after its fourth unusable copy";
    EXPECT_EQ(Get(a_, 0xC100), Content(0x101));
    EXPECT_EQ(Get(a_, 0xC000), "<none>");
    const std::string told = "file 0xc002 (base id 0xc000) came unusable 4 times; it is not fetched again in this run";
    EXPECT_NE(Logged().find(told), std::string::npos);
    EXPECT_EQ(Notice(), told);
    // Later requests: the given-up file is not asked for again; another
    // file behind it in the processing queue is written.
    const uint32_t more[] = {0xC200, 0xC000};
    const uint32_t later = FcRequestFiles(more, 2, 1);
    ASSERT_TRUE(WaitFor([] { return RequestsFor(0xC201) == 1; }));
    ASSERT_TRUE(Deliver(s, 0xC201, Content(0x201)));
    ASSERT_TRUE(WaitFor([&] { return FcGetState(later) == FC_STATE_DONE; }));
    EXPECT_EQ(Get(a_, 0xC200), Content(0x201));
    // The second group names 0xC000 too, yet it completes without a fifth request.
    EXPECT_EQ(RequestsFor(0xC002), 4u);
    EXPECT_TRUE(WaitFor([] { return FcArchivePendingCount() == 0; })) << "a record waits for the given-up file";
}

// A file the client refused to keep (an executable image without a valid
// signature) is not fetched again by a group whose expansion names it.
TEST_F(FcApiT, AFileLeftOutIsNotFetchedAgainByAnyGroup) {
    StoreList({{kExe, 0x1006}, {0xE001, 0xE000, 0x1006}});
    FcStartup(a_, false);
    FcServer* s = Server(0, 1);
    ASSERT_NE(s, nullptr);
    // Left out before any group exists, so all three ways of reaching the executable are tried
    // against it: as a file another one needs, by its own request, and by asking for everything.
    FcLeaveOut(kExe);
    const uint32_t id = 0xE000;
    const uint32_t group = FcRequestFiles(&id, 1, 1);
    const uint32_t exeGroup = FcRequestExeFile();
    // The count is 0, so the id is not used; the flag makes the group cover the whole list.
    const uint32_t all = FcRequestFiles(&id, 0, 1 | FC_REQUEST_EVERYTHING);
    ASSERT_TRUE(WaitFor([] { return RequestsFor(0xE001) >= 1; }));
    ASSERT_TRUE(Deliver(s, 0xE001, Content(0xE001)));
    ASSERT_TRUE(WaitFor([&] { return FcGetState(group) == FC_STATE_DONE && FcGetState(all) == FC_STATE_DONE; }));
    EXPECT_EQ(FcGetState(exeGroup), FC_STATE_DONE);
    EXPECT_EQ(RequestsFor(kExe), 0u);
    EXPECT_EQ(Get(a_, 0x1006), "<none>");
    EXPECT_EQ(Get(a_, 0xE000), Content(0xE001));
}

// A connection the server ended, or whose bytes were refused, is told with
// its cause in the log and the status text; one the client let go is not.
TEST_F(FcApiT, ADroppedConnectionIsToldWithItsCause) {
    StoreList({{0xD001, 0xD000}});
    FcStartup(a_, false);
    const uint32_t id = 0xD000;
    FcRequestFiles(&id, 1, 1);
    struct Case {
        const char* name;
        int         fault;  // 0 bytes out of step, 1 the server closes in a transfer, 2 the client lets go
        const char* told;
    } cases[] = {
        {"bytes out of step", 0, "dropped: sequence byte out of step"},
        {"closed in the middle of a file", 1, "dropped: it closed the connection in the middle of file 0xd001 (0 of 100 bytes came)"},
        {"let go by the client", 2, nullptr},
    };
    // Counts the servers: it gives the slot, the address and the number of requests expected so
    // far, since each lost server makes the client ask for 0xD001 once more.
    uint32_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FcServer* s = Server(n - 1, n);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(WaitFor([&] { return RequestsFor(0xD001) == n; }));
        // Discards what was logged up to here, so the checks below see only this case's messages.
        Logged();
        // Called without a buffer, this gives a number that grows by one with each new notice.
        const uint32_t before = FcSrvGetNotice(nullptr, 0);
        uint32_t used = 0;
        if (c.fault == 0) {
            const uint8_t jump[8] = {uint8_t(Seq() + 5), 1, 8, 0};
            EXPECT_FALSE(FcSrvReceive(s, jump, 8, &used));
            // Bytes handed over before the close are refused too; the first
            // cause is the one told.
            const uint8_t data[5] = {Seq(), FCSRV_MSG_DATA, 5, 0, 'x'};
            EXPECT_FALSE(FcSrvReceive(s, data, 5, &used));
        } else if (c.fault == 1) {
            uint8_t h[20] = {Seq(), FCSRV_MSG_HEADER, 20, 0};
            const uint32_t fields[4] = {0xD001, 100, 100, 0};
            std::memcpy(h + 4, fields, 16);
            ASSERT_TRUE(FcSrvReceive(s, h, 20, &used));
        } else {
            FcSrvDropServer();
        }
        // The close is reported in all three cases; only how the connection ended before it
        // decides whether a cause is told.
        FcSrvOnClosed(s);
        const std::string log = Logged();
        if (c.told) {
            EXPECT_NE(log.find(std::string("File client: file server 127.0.0.") + std::to_string(n)), std::string::npos)
                << log;
            EXPECT_NE(log.find(c.told), std::string::npos) << log;
            EXPECT_EQ(log.find("without a header"), std::string::npos) << log;
            // Exactly one notice, even in the first case, where bytes were refused twice before
            // the close.
            EXPECT_EQ(FcSrvGetNotice(nullptr, 0), before + 1);
            EXPECT_NE(Notice().find(c.told), std::string::npos) << Notice();
        } else {
            EXPECT_EQ(log.find("dropped"), std::string::npos) << log;
            EXPECT_EQ(FcSrvGetNotice(nullptr, 0), before);
        }
        ++n;
    }
}

}  // namespace
