// The store's pictures by file id: the downloader asked once per file, the
// ready broadcast sent once when a file has arrived, the handles closed or
// kept as asked, the table's growth, the category requests and the release.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/FcApi.h"
#include "Tests/Engine/Frame/FrameHarness.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreFile.h"

using namespace storetest;

namespace {

// File ids from the ready broadcasts, in order of arrival. It is a global because Page is a plain
// function without access to the fixture; SetUp clears it for each test.
std::vector<uint32_t>  g_ready;

// Notes the file id carried in the first parameter and passes each message on, the noted ones
// included.
uint32_t Page(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == StoreMsgImageReady) g_ready.push_back(uint32_t(w));
    return FrameCallNext(rec, w, l);
}

// Gives each test its own archive as the default one, a recording file client in place of the real
// downloader, and a page frame that hears the ready broadcasts. Tests then compare what was asked
// for with what was announced.
class StoreFileTest : public frtest::FrameTest {
protected:
    TestScratch           dir{"storefile"};
    HArchive              archive = nullptr;
    std::vector<uint32_t> asked;

    void SetUp() override {
        FrameTest::SetUp();
        ResetStore();
        archive = FileOpenArchive(dir.WPath("store.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        // The recording client reaches this test's vector through the pointer, so TearDown has to
        // clear it before the fixture goes.
        storetest::Asked() = &asked;
        g_ready.clear();
        DnSetFileClient(&storetest::kRecordingFileClient);
        DnSetEnabled(1);
        DnSetDownloadMode(0);
        const FrameId page = FrameCreate(root, 0, 1, Page, 0, u"Page");
        FrameRegisterBroadcast(page, StoreMsgImageReady);
    }
    void TearDown() override {
        // Entries and pending downloads go first, while the client and the archive are still in
        // place. The archive stops being the default before its handle is closed.
        StoreFileReleaseAll();
        DnCancelPending();
        DnSetFileClient(nullptr);
        storetest::Asked() = nullptr;
        FileSetDefaultArchive(nullptr);
        HandleClose(archive);
        ResetStore();
        FrameTest::TearDown();
    }
    // Stores a file under the name made from its id. The name has no archive in it, so the file
    // lands in the default one set by SetUp. The seven bytes are filler that no test reads back.
    void Put(uint32_t id) {
        char16_t name[4];
        FileNameFromId(id, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, "picture", 7);
        HandleClose(f);
    }
    // The archive reads an opened file in the background: requests answer 0
    // until the read is done. Asks until the answer is 1 (at most 10 s).
    static uint32_t WaitReady(uint32_t id, uint32_t close) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline is looked at only after a request has answered 0, so a file that is ready
        // at the first try returns at once. The close flag goes along with every try.
        while (!StoreFileRequest(id, close)) {
            if (std::chrono::steady_clock::now() > until) return 0;
            std::this_thread::yield();
        }
        return 1;
    }
    // Looks straight into the store's table and gives null for an id without an entry. Do not keep
    // the result across StoreFileReleaseAll, which empties the table.
    static const StoreFileEntry* Entry(uint32_t id) {
        return static_cast<const StoreFileEntry*>(HashFindKey4(StoreFileTable(), id));
    }
};

TEST_F(StoreFileTest, AFileOnDiskIsAskedForOnceAndReadyOnceRead) {
    Put(200541);
    ASSERT_EQ(WaitReady(200541, 0), 1u);
    EXPECT_EQ(asked, std::vector<uint32_t>{200541});
    EXPECT_EQ(g_ready, std::vector<uint32_t>{200541});
    ASSERT_NE(Entry(200541), nullptr);
    EXPECT_NE(Entry(200541)->handle, nullptr);  // kept until the release
    // A later request still answers 1, but adds neither a broadcast nor a download, as the two
    // counts below show.
    EXPECT_EQ(StoreFileRequest(200541, 0), 1u);
    EXPECT_EQ(g_ready.size(), 1u);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(StoreFileTest, AMissingFileIsReadyOnceAfterItArrives) {
    EXPECT_EQ(StoreFileRequestOnce(366331), 0u);
    // The second request finds the entry made by the first, so the downloader hears of the file
    // once even though it has not arrived.
    EXPECT_EQ(StoreFileRequestOnce(366331), 0u);
    EXPECT_EQ(asked, std::vector<uint32_t>{366331});
    EXPECT_TRUE(g_ready.empty());
    Put(366331);
    ASSERT_EQ(WaitReady(366331, 1), 1u);
    EXPECT_EQ(StoreFileRequestOnce(366331), 1u);
    EXPECT_EQ(g_ready, std::vector<uint32_t>{366331});
    EXPECT_EQ(Entry(366331)->handle, nullptr);  // closed once ready
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(StoreFileTest, IdZeroIsNeverLookedUp) {
    EXPECT_EQ(StoreFileRequest(0, 0), 0u);
    EXPECT_EQ(StoreFileRequestOnce(0), 0u);
    EXPECT_TRUE(asked.empty());
    // Id 0 does not even leave an entry behind, so an empty picture slot costs nothing in the
    // table.
    EXPECT_EQ(HashCount(StoreFileTable()), 0u);
}

TEST_F(StoreFileTest, TheReleaseEmptiesTheTableSoTheNextStoreAsksAgain) {
    Put(7);
    ASSERT_EQ(WaitReady(7, 0), 1u);
    // File 8 is never written, so it shows up in the asked list but not in the ready list. File 7
    // is asked for and announced again after the release, which gives 7, 8, 7 and 7, 7.
    StoreFileRequest(8, 0);
    StoreFileReleaseAll();
    EXPECT_EQ(HashCount(StoreFileTable()), 0u);
    ASSERT_EQ(WaitReady(7, 0), 1u);
    EXPECT_EQ(asked, (std::vector<uint32_t>{7, 8, 7}));
    EXPECT_EQ(g_ready, (std::vector<uint32_t>{7, 7}));
}

TEST_F(StoreFileTest, TheTableGrowsFromEightBucketsUpToItsLimit) {
    EXPECT_EQ(StoreFileTable()->mask + 1, 8u);
    for (uint32_t id = 1; id <= 3000; ++id) StoreFileRequest(id, 0);
    EXPECT_EQ(HashCount(StoreFileTable()), 3000u);
    EXPECT_GT(StoreFileTable()->mask + 1, 8u);
    // The bucket count stops at 1024 while the entries do not: 3000 files then share buckets,
    // about three to each, and every one must still be found.
    EXPECT_LE(StoreFileTable()->mask + 1, 1024u);
    for (uint32_t id = 1; id <= 3000; ++id) ASSERT_NE(Entry(id), nullptr) << id;
    // Asked again after every growth, each file is found, not asked for anew.
    const size_t once = asked.size();
    // Counting down with an unsigned id is fine here because the loop stops at 0, before it could
    // wrap.
    for (uint32_t id = 3000; id >= 1; --id) StoreFileRequest(id, 0);
    EXPECT_EQ(asked.size(), once);
    EXPECT_EQ(HashCount(StoreFileTable()), 3000u);
}

TEST_F(StoreFileTest, ACategoryAsksForThePicturesOfItsItemsInTheStoreRegion) {
    // Starts from a copy of the existing item, so only the region and the four picture ids differ
    // from the constant data.
    auto set = [](uint32_t item, uint32_t region, std::array<uint32_t, 4> images) {
        ConstStoreItem d = *ConstStoreGetItem(item);
        d.region         = region;
        for (int i = 0; i < 4; ++i) d.images[i] = images[size_t(i)];
        ConstStorePlaceholderSet(item, d);
    };
    set(3, 0, {301, 0, 0, 304});
    set(4, 2, {401, 402, 0, 0});  // another region's
    set(5, 1, {501, 0, 503, 0});
    set(60, 0, {601, 0, 0, 0});   // category 1
    StoreFileRequestCategory(0);
    // Items 3 and 5 pass with regions 0 and 1, and their zero slots are skipped. The ids come in
    // item order, then slot order.
    EXPECT_EQ(asked, (std::vector<uint32_t>{301, 304, 501, 503}));
    EXPECT_EQ(Entry(301)->ready, 0u);
}

}  // namespace

namespace {
TEST_F(StoreFileTest, ThePreRenderRequestsFollowTheState) {
    ConstStoreItem a = *ConstStoreGetItem(1);
    a.images[0]      = 11;
    ConstStorePlaceholderSet(1, a);
    ConstStoreItem b = *ConstStoreGetItem(51);
    b.images[3]      = 51;
    ConstStorePlaceholderSet(51, b);
    struct Case {
        uint32_t              state;
        std::vector<uint32_t> asked;
    };
    // State 8 asks for the pictures of both items, 9 for that of item 1 and 10 for that of item
    // 51; the other states listed ask for nothing. The two pictures sit in the first and the last
    // slot, so both ends of the array are covered.
    const Case cases[] = {{8, {11, 51}}, {9, {11}}, {10, {51}}, {0, {}}, {7, {}}, {1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Without the release, file 11 would still have its entry from state 8, and state 9 would
        // record no request for it.
        StoreFileReleaseAll();
        asked.clear();
        StorePrepareImages(c.state);
        EXPECT_EQ(asked, c.asked);
    }
}
}  // namespace
