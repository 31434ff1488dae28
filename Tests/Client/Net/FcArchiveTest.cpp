// Versions of game files in a real archive, the file checksum against
// Python's zlib (Tools/Data/MkFileFixtures), and the pending-file records a query
// leaves behind.
#include "Client/Net/FcArchive.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeFileInternal.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Mem.h"
#include "Client/Net/FcDep.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Support/ArchiveText.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void Put(ArchiveFile* a, uint32_t id, uint8_t key, const std::string& text) {
    uint32_t h = 0;
    ExeFileStreamWrite(a, id, key, text.data(), (uint32_t)text.size(), 0, &h);
    ExeFileStreamClose(a, id, key, &h);
}

std::string Get(ArchiveFile* a, uint32_t id) { return ArchiveFileText(a, id); }

// "lo-hi" of the names sharing id's content, "-" when absent.
std::string Names(ArchiveFile* a, uint32_t id) {
    uint32_t lo = 0, hi = 0;
    if (!ExeFileGetAliasRange(a, id, &lo, &hi)) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%#x-%#x", lo, hi);
    return buf;
}

void LoadTable(const std::vector<uint32_t>& words) {
    FcDepReset();
    ASSERT_EQ(FcDepParse((uint32_t)(words.size() * 4), words.data()), 0);
}

std::atomic<int> gWakes{0};

class FcArchiveT : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestScratchForProcess("fcarchive");
        path_ = Wide(dir_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat");
        uint32_t err = 0;
        a_ = ExeFileOpenArchive(path_.c_str(), FILE_OPEN_WRITE, &err, nullptr);
        ASSERT_NE(a_, nullptr) << err;
        FcArchiveStartup(a_);
        FcArchiveSetWake([] { ++gWakes; });
        gWakes = 0;
    }
    void TearDown() override {
        FcArchiveShutdown();
        FcArchiveSetWake(nullptr);
        FcDepReset();
        if (a_) {
            EXPECT_EQ(ExeFileCommitWait(a_), 0u);
            ExeFileCloseArchive(a_);
        }
    }
    int Query(uint32_t prio, uint32_t fileId, uint32_t baseId, uint32_t* ref, uint32_t* busy) {
        return FcArchiveQuery(nullptr, prio, fileId, baseId, ref, busy);
    }
    std::string dir_;
    std::u16string path_;
    ArchiveFile* a_ = nullptr;
};

TEST(FcChecksum, MatchesPythonZlib) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Client/Net/data/fc-checksums.txt");
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, size, hex, crc;
        ls >> id >> size >> hex >> crc;
        std::vector<uint8_t> data;
        if (hex != "-")
            for (size_t i = 0; i + 1 < hex.size(); i += 2) data.push_back((uint8_t)std::stoul(hex.substr(i, 2), nullptr, 16));
        ASSERT_EQ(data.size(), std::stoul(size));
        EXPECT_EQ(FcChecksum(data.data(), (uint32_t)data.size(), (uint32_t)std::stoul(id, nullptr, 16)),
                  (uint32_t)std::stoul(crc, nullptr, 16))
            << line.substr(0, 40);
        ++n;
    }
    EXPECT_EQ(n, 5);
}

TEST_F(FcArchiveT, CurrentFilesAreFoundAtOnce) {
    Put(a_, 0x2000, 0, "same id");
    Put(a_, 0x3010, 0, "version 0x3010");
    ASSERT_TRUE(ExeFileAliasId(a_, 0x3000, 0x3010));
    uint32_t ref = 9, busy = 9;
    EXPECT_EQ(Query(1, 0x2000, 0x2000, &ref, &busy), 1);
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(busy, 0u);
    EXPECT_EQ(Query(1, 0x3010, 0x3000, &ref, &busy), 1);
    EXPECT_EQ(FcArchivePendingCount(), 0u);
}

TEST_F(FcArchiveT, VersionChangeRetiresOldNamesAndOffersTheOldVersion) {
    Put(a_, 0x3010, 0, "old");
    ASSERT_TRUE(ExeFileAliasId(a_, 0x3000, 0x3010));
    uint32_t ref = 0, busy = 0;
    EXPECT_EQ(Query(1, 0x3020, 0x3000, &ref, &busy), 0);
    EXPECT_EQ(ref, 0x3010u);
    EXPECT_EQ(busy, 0u);
    EXPECT_EQ(Names(a_, 0x3000), "-");
    EXPECT_EQ(Names(a_, 0x3010), "-");
    EXPECT_EQ(Names(a_, 0x80003000), "0x80003000-0x80003010");
    EXPECT_EQ(Get(a_, 0x80003010), "old");
    FcPendingFile* f = FcArchiveFindPending(0x3020);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->baseId, 0x3000u);
    EXPECT_EQ(f->level, 1u);
    // The second query finds the record, raises it, and offers the same.
    EXPECT_EQ(Query(2, 0x3020, 0x3000, &ref, &busy), 0);
    EXPECT_EQ(ref, 0x3010u);
    EXPECT_EQ(f->level, 2u);
    EXPECT_EQ(FcArchivePendingCount(), 1u);
    EXPECT_EQ(gWakes.load(), 1);
}

TEST_F(FcArchiveT, QueryCasesOnNamesLeftBehind) {
    struct Case {
        const char* what;
        uint32_t fileId, baseId;
        uint32_t wantRef;
        const char* wantOldCopy;  // names of baseId | 0x80000000 afterwards
    };
    // Each case has its own base id; the set-up below gives each its names.
    Put(a_, 0x4000, 0, "nothing");                 // absent entirely: 0x5000
    Put(a_, 0x6003, 0, "v3");                      // base 0x6000 named at a lower name
    ASSERT_TRUE(ExeFileAliasId(a_, 0x5FFF, 0x6003));  // a name below the base id
    ASSERT_TRUE(ExeFileAliasId(a_, 0x6000, 0x6003));
    Put(a_, 0x7009, 0, "too new");                 // a name above the wanted file id
    ASSERT_TRUE(ExeFileAliasId(a_, 0x7000, 0x7009));
    Put(a_, 0x80008004, 0, "old copy only");       // an old copy from an earlier run
    ASSERT_TRUE(ExeFileAliasId(a_, 0x80008000, 0x80008004));
    const Case cases[] = {
        {"absent", 0x5005, 0x5000, 0, "-"},
        {"name below the base id is deleted", 0x6005, 0x6000, 0x6003, "0x80006000-0x80006003"},
        {"name above the file id is deleted", 0x7005, 0x7000, 0x7000, "0x80007000-0x80007000"},
        {"old copy of an earlier run", 0x8006, 0x8000, 0x8004, "0x80008000-0x80008004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t ref = 9, busy = 9;
        EXPECT_EQ(Query(0, c.fileId, c.baseId, &ref, &busy), 0);
        EXPECT_EQ(ref, c.wantRef);
        EXPECT_EQ(busy, 0u);
        EXPECT_EQ(Names(a_, c.baseId | FC_OLD_COPY), c.wantOldCopy);
        EXPECT_NE(FcArchiveFindPending(c.fileId), nullptr);
    }
    EXPECT_EQ(Names(a_, 0x5FFF), "-");
    EXPECT_EQ(Names(a_, 0x7009), "-");
    EXPECT_EQ(Get(a_, 0x4000), "nothing");
}

TEST_F(FcArchiveT, ParkedDownloadIsBusyAndWakesAtTheProcessingLevel) {
    Put(a_, 0x9005, FC_STREAM_PARKED, "parked");
    FcArchiveSetLevel(2);
    uint32_t ref = 9, busy = 0;
    EXPECT_EQ(Query(1, 0x9005, 0x9000, &ref, &busy), 0);
    EXPECT_EQ(busy, 1u);
    EXPECT_EQ(gWakes.load(), 0);  // below the processing level
    ASSERT_NE(FcArchiveFindPending(0x9005), nullptr);
    EXPECT_EQ(FcArchiveFindPending(0x9005)->saved, 1u);
    Put(a_, 0x9105, FC_STREAM_PARKED, "parked");
    EXPECT_EQ(Query(2, 0x9105, 0x9100, &ref, &busy), 0);
    EXPECT_EQ(gWakes.load(), 1);
}

TEST_F(FcArchiveT, ScanRetiresChangedVersionsOnly) {
    Put(a_, 0x1001, 0, "fixed role");
    Put(a_, 0x2010, 0, "changed");
    ASSERT_TRUE(ExeFileAliasId(a_, 0x2000, 0x2010));
    Put(a_, 0x2100, 0, "current");
    Put(a_, 0x2205, 0, "not in the table");
    ASSERT_TRUE(ExeFileAliasId(a_, 0x2200, 0x2205));
    Put(a_, 0x80002300, 0, "an old copy");
    LoadTable({0, 0x2020, 0x2000, 0, 0x2100, 0x2100, 0, 0x1002, 0x1001, 0, 0x2301, 0x2300, 0});
    FcArchiveScan();
    EXPECT_EQ(Names(a_, 0x2000), "-");
    EXPECT_EQ(Names(a_, 0x80002000), "0x80002000-0x80002010");
    EXPECT_EQ(Names(a_, 0x2100), "0x2100-0x2100");
    EXPECT_EQ(Names(a_, 0x2200), "0x2200-0x2205");
    EXPECT_EQ(Names(a_, 0x1001), "0x1001-0x1001");
    EXPECT_EQ(Get(a_, 0x80002300), "an old copy");
    // What the scan did is committed: it survives a reopen.
    ASSERT_EQ(ExeFileCommitWait(a_), 0u);
    FcArchiveShutdown();
    ExeFileCloseArchive(a_);
    ASSERT_TRUE(ExeFileWaitClosed(path_.c_str(), 10000));
    uint32_t err = 0;
    a_ = ExeFileOpenArchive(path_.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a_, nullptr);
    FcArchiveStartup(a_);
    EXPECT_EQ(Get(a_, 0x80002000), "changed");
    EXPECT_EQ(Names(a_, 0x2000), "-");
}

TEST_F(FcArchiveT, DroppedBaseIdsGoWithTheirOldCopies) {
    auto list = [](std::vector<uint32_t> w) { return w; };
    std::vector<uint32_t> oldList = list({0, 0x2010, 0x2000, 0, 0x2105, 0x2100, 0});
    std::vector<uint32_t> newList = list({0, 0x2106, 0x2100, 0});
    Put(a_, 0x2010, 0, "dropped");
    ASSERT_TRUE(ExeFileAliasId(a_, 0x2000, 0x2010));
    Put(a_, 0x80002010, 0, "dropped, older");
    ASSERT_TRUE(ExeFileAliasId(a_, 0x80002000, 0x80002010));
    Put(a_, 0x2105, 0, "kept");
    ASSERT_TRUE(ExeFileAliasId(a_, 0x2100, 0x2105));
    // A corrupt list deletes nothing.
    std::vector<uint32_t> corrupt = list({1, 0x2106, 0x2100, 0});
    EXPECT_EQ(FcRetireDropped((uint32_t)corrupt.size() * 4, corrupt.data(), (uint32_t)oldList.size() * 4,
                              oldList.data()),
              FCDEP_FIRST_WORD);
    EXPECT_EQ(Names(a_, 0x2000), "0x2000-0x2010");
    EXPECT_EQ(FcRetireDropped((uint32_t)newList.size() * 4, newList.data(), (uint32_t)oldList.size() * 4,
                              oldList.data()),
              0);
    for (uint32_t id : {0x2000u, 0x2010u, 0x80002000u, 0x80002010u}) EXPECT_EQ(Names(a_, id), "-") << std::hex << id;
    EXPECT_EQ(Names(a_, 0x2100), "0x2100-0x2105");
}

}  // namespace

namespace {

FcPendingFile* Pending(uint32_t fileId, uint32_t baseId, uint32_t* ref) {
    uint32_t busy = 0;
    EXPECT_EQ(FcArchiveQuery(nullptr, 1, fileId, baseId, ref, &busy), 0);
    return FcArchiveFindPending(fileId);
}

void* Copy(const std::vector<uint8_t>& v) {
    void* p = MemAlloc((uint32_t)v.size(), 0, __FILE__, __LINE__);
    std::memcpy(p, v.data(), v.size());
    return p;
}

TEST_F(FcArchiveT, ReceivedFilesDecodeAgainstTheirReferenceAndAreCheckedAndParked) {
    // The old version is an old copy now; the new one is a delta against it.
    std::string oldText, newText;
    for (int i = 0; i < 200; ++i) oldText += "line " + std::to_string(i) + " of the old model\n";
    newText = oldText;
    newText.replace(100, 20, "a changed line here!");
    Put(a_, 0x3010, 0, oldText);
    ASSERT_TRUE(ExeFileAliasId(a_, 0x3000, 0x3010));
    uint32_t ref = 0;
    FcPendingFile* f = Pending(0x3020, 0x3000, &ref);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ref, 0x3010u);
    std::vector<uint8_t> packed(newText.size());
    uint32_t packedSize = 0;
    CmpCompress(packed.data(), &packedSize, newText.data(), (uint32_t)newText.size(), oldText.data(),
                (uint32_t)oldText.size(), 0);
    packed.resize(packedSize);
    ASSERT_LT(packedSize, newText.size() / 4) << "a delta, not a whole file";
    const uint32_t good = FcChecksum(newText.data(), (uint32_t)newText.size(), 0x3020);
    struct Case {
        const char* what;
        uint32_t checksum;
        uint32_t refId;
        int want;
    };
    const Case cases[] = {
        {"checksum fails", good ^ 1, 0x3010, 0},
        {"without its reference", good, 0, 0},
        {"good", good, 0x3010, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f->data = Copy(packed);
        f->packedSize = packedSize;
        f->size = (uint32_t)newText.size();
        f->checksum = c.checksum;
        f->refId = c.refId;
        // Parked and read back first: the trailer brings the same fields.
        FcArchivePark(f);
        EXPECT_EQ(f->data, nullptr);
        EXPECT_EQ(f->saved, 1u);
        f->packedSize = f->size = f->checksum = 0;
        ASSERT_EQ(FcArchiveReadParked(f), 1);
        EXPECT_EQ(f->packedSize, packedSize);
        EXPECT_EQ(f->checksum, c.checksum);
        f->saved = 0;
        EXPECT_EQ(FcArchiveDecodeCheck(f), c.want);
        if (c.want) {
            ASSERT_NE(f->data, nullptr);
            EXPECT_EQ(std::string(static_cast<char*>(f->data), f->size), newText);
            EXPECT_EQ(f->packedSize, 0u);
            MemFree(f->data);
            f->data = nullptr;
        } else {
            EXPECT_EQ(f->data, nullptr);
        }
        EXPECT_EQ(Get(a_, 0x3020), "<none>") << "nothing under the file id's content";
        EXPECT_EQ(Get(a_, 0x80003010), oldText);
    }
}

TEST_F(FcArchiveT, DamagedParkedDownloadsAreDeletedAndFetchedAgain) {
    auto trailer = [](uint32_t crc, uint32_t size, uint32_t packed) {
        std::string t(12, '\0');
        uint32_t w[3] = {crc, size, packed};
        std::memcpy(t.data(), w, 12);
        return t;
    };
    struct Case {
        const char* what;
        std::string stream;
        int want;
    };
    const Case cases[] = {
        {"12 bytes", trailer(1, 4, 0), 0},
        {"trailer names more than it holds", std::string(8, 'x') + trailer(1, 100, 9), 0},
        {"uncompressed size more than held", std::string(8, 'x') + trailer(1, 9, 0), 0},
        {"zero sizes", std::string(8, 'x') + trailer(1, 0, 0), 0},
        {"whole", std::string(8, 'x') + trailer(7, 8, 0), 1},
    };
    uint32_t id = 0x5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        Put(a_, id, FC_STREAM_PARKED, c.stream);
        uint32_t ref = 0, busy = 0;
        ASSERT_EQ(FcArchiveQuery(nullptr, 0, id, id, &ref, &busy), 0);
        EXPECT_EQ(busy, 1u);
        FcPendingFile* f = FcArchiveFindPending(id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(FcArchiveReadParked(f), c.want);
        EXPECT_EQ(ExeFileHasStream(a_, id, FC_STREAM_PARKED), c.want);
        EXPECT_EQ(f->saved, uint32_t(c.want));
        if (c.want) {
            EXPECT_EQ(f->size, 8u);
            EXPECT_EQ(f->checksum, 7u);
        }
    }
}

// Received files through the processing queues, driven by hand (no timer):
// queue 1 as the timer would walk it, queue 0 as the main event context's
// poll would, with a stand-in slot block whose event context is "main".
class FcQueues : public FcArchiveT {
protected:
    void SetUp() override {
        FcArchiveT::SetUp();
        // The same archive as the default one of the file layer, where the
        // map writes the expanded copy of a received map (stream 1).
        FcArchiveShutdown();
        ExeFileCloseArchive(a_);
        uint32_t err = 0;
        handle_ = FileOpenArchive(path_.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
        ASSERT_NE(handle_, nullptr) << err;
        a_ = static_cast<ArchiveFile*>(FileGetImpl(handle_));
        FileSetDefaultArchive(handle_);
        FcArchiveStartup(a_);
        block_ = PropBlock{};
        block_.slots[3] = &mainTag_;  // the event-context slot
        FcArchiveSetMain(reinterpret_cast<EvtContext*>(&mainTag_));
    }
    void TearDown() override {
        FcArchiveSetMain(nullptr);
        FcArchiveShutdown();
        FileSetDefaultArchive(nullptr);
        if (handle_) {
            EXPECT_EQ(ExeFileCommitWait(a_), 0u);
            HandleClose(handle_);
        }
        a_ = nullptr;
        FcArchiveT::TearDown();
    }
    // A received file for a new pending record of this level (sent whole).
    void Arrive(uint32_t fileId, uint32_t level, const std::string& content) {
        uint32_t ref = 0, busy = 0;
        ASSERT_EQ(FcArchiveQuery(nullptr, level, fileId, fileId, &ref, &busy), 0);
        void* data = MemAlloc((uint32_t)content.size(), 0, __FILE__, __LINE__);
        std::memcpy(data, content.data(), content.size());
        ASSERT_EQ(FcArchiveAddFile(fileId, 0, FcChecksum(content.data(), (uint32_t)content.size(), fileId),
                                   (uint32_t)content.size(), (uint32_t)content.size(), data),
                  1);
    }
    int PollAsMain() {
        PropBlock* was = ExeGetContext();
        ExeSetContext(&block_);
        int r = FcArchivePoll();
        ExeSetContext(was);
        return r;
    }
    // Walks queue 1 until it has nothing more to do at once.
    void RunTimer() {
        for (int i = 0; i < 100 && (FcArchiveRunQueue1() & 2); ++i) {
        }
    }
    std::vector<uint32_t> Queue(uint32_t q) {
        uint32_t ids[16];
        uint32_t n = FcArchiveQueueFiles(q, ids, 16);
        return std::vector<uint32_t>(ids, ids + std::min<uint32_t>(n, 16));
    }
    int mainTag_ = 0;
    PropBlock block_{};
    HArchive handle_ = nullptr;
};

// A stripped client map, as the downloader receives it (the map fixture
// generator's smallest complete one).
std::string Map(const char*) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/stripped.map", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(FcQueues, FilesBelowTheLevelWaitParkedAndGoInLevelOrderWhenItDrops) {
    FcArchiveSetLevel(2);
    Arrive(0x6001, 1, "level one");
    Arrive(0x6002, 0, "level zero");
    Arrive(0x6003, 2, "level two");
    EXPECT_EQ(Queue(1), (std::vector<uint32_t>{0x6003, 0x6001, 0x6002})) << "ordered by level";
    for (uint32_t id : {0x6001u, 0x6002u}) {
        EXPECT_TRUE(ExeFileHasStream(a_, id, FC_STREAM_PARKED)) << std::hex << id;
        EXPECT_EQ(FcArchiveFindPending(id)->data, nullptr) << "not kept in memory";
    }
    RunTimer();
    EXPECT_EQ(Get(a_, 0x6003), "level two");
    EXPECT_EQ(Get(a_, 0x6001), "<none>") << "still below the level";
    FcArchiveSetLevel(1);
    RunTimer();
    EXPECT_EQ(Get(a_, 0x6001), "level one");
    EXPECT_FALSE(ExeFileHasStream(a_, 0x6001, FC_STREAM_PARKED));
    EXPECT_EQ(Get(a_, 0x6002), "<none>");
    FcArchiveSetLevel(0);
    RunTimer();
    EXPECT_EQ(Get(a_, 0x6002), "level zero");
    EXPECT_EQ(FcArchivePendingCount(), 0u);
}

// The processing timer's next delay: a millisecond between steps in the
// background, at once in the foreground, and asleep (until a wake) once a
// walk finds nothing to do, in both: an idle client polls no empty queue.
TEST_F(FcQueues, TheTimerSleepsOnceItsQueueHasNothingToDo) {
    struct Case {
        const char* what;
        bool        background;
        int32_t     afterFile;  // the delay after the walk that writes the file
    };
    const Case cases[] = {{"foreground", false, 0}, {"background", true, 1}};
    uint32_t id = 0x6400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FcArchiveSetLevel(0, c.background);
        EXPECT_EQ(FcArchiveTimerStep(), -1) << "nothing queued";
        ++id;
        Arrive(id, 0, "a small text");
        EXPECT_EQ(FcArchiveTimerStep(), c.afterFile);
        EXPECT_EQ(Get(a_, id), "a small text");
        EXPECT_EQ(FcArchiveTimerStep(), -1) << "the file is written: asleep until woken";
        // A file below the level waits parked and leaves the timer asleep.
        FcArchiveSetLevel(1, c.background);
        ++id;
        Arrive(id, 0, "parked");
        EXPECT_EQ(FcArchiveTimerStep(), -1);
        EXPECT_TRUE(ExeFileHasStream(a_, id, FC_STREAM_PARKED));
        FcArchiveSetLevel(0, c.background);
        EXPECT_EQ(FcArchiveTimerStep(), c.afterFile) << "the level dropped";
        EXPECT_EQ(Get(a_, id), "parked");
    }
    EXPECT_EQ(FcArchivePendingCount(), 0u);
}

TEST_F(FcQueues, MapsMoveToTheMainContextAndWaitThereWhileInTheBackground) {
    Arrive(0x6101, 0, Map("cell"));
    RunTimer();
    EXPECT_EQ(Queue(0), (std::vector<uint32_t>{0x6101})) << "moved to the main context's queue";
    EXPECT_EQ(Get(a_, 0x6101), "<none>");
    // In the background a heavy file waits even in the main context.
    FcArchiveSetLevel(0, true);
    EXPECT_EQ(PollAsMain(), 0);
    EXPECT_EQ(Get(a_, 0x6101), "<none>");
    FcArchiveSetLevel(0, false);
    EXPECT_EQ(PollAsMain() & 1, 1);
    EXPECT_EQ(Get(a_, 0x6101), Map("cell"));
    EXPECT_TRUE(ExeFileHasStream(a_, 0x6101, 1)) << "the expanded copy is kept beside the download";
    EXPECT_EQ(FcArchivePendingCount(), 0u);
}

TEST_F(FcQueues, QuitParksWhatWaitsForTheMainContextAndACancelLowersEverything) {
    Arrive(0x6201, 0, Map("a"));
    RunTimer();
    ASSERT_EQ(Queue(0).size(), 1u);
    FcArchiveQuit();
    EXPECT_TRUE(ExeFileHasStream(a_, 0x6201, FC_STREAM_PARKED)) << "kept for the next start";
    EXPECT_EQ(FcArchiveFindPending(0x6201), nullptr);
    EXPECT_EQ(Get(a_, 0x6201), "<none>");
    // The next start's query finds it busy: no new download.
    uint32_t ref = 0, busy = 0;
    EXPECT_EQ(FcArchiveQuery(nullptr, 0, 0x6201, 0x6201, &ref, &busy), 0);
    EXPECT_EQ(busy, 1u);
    // After the quit a map is parked instead of waiting for a context that is gone.
    RunTimer();
    EXPECT_EQ(Get(a_, 0x6201), "<none>");
    EXPECT_TRUE(ExeFileHasStream(a_, 0x6201, FC_STREAM_PARKED));

    FcArchiveSetLevel(2);
    Arrive(0x6301, 2, "two");
    Arrive(0x6302, 1, "one");
    Arrive(0x6303, 0, "zero");
    FcArchiveLowerAll();
    EXPECT_EQ(Queue(1), (std::vector<uint32_t>{0x6301, 0x6302, 0x6303})) << "same order";
    for (uint32_t id : {0x6301u, 0x6302u, 0x6303u}) EXPECT_EQ(FcArchiveFindPending(id)->level, 0u);
}

TEST_F(FcQueues, ASecondCopyOfAFileBeingProcessedIsRefused) {
    FcArchiveSetLevel(2);
    Arrive(0x6401, 0, "first");
    void* again = MemAlloc(6, 0, __FILE__, __LINE__);
    std::memcpy(again, "second", 6);
    EXPECT_EQ(FcArchiveAddFile(0x6401, 0, 0, 6, 6, again), 0);
    void* stray = MemAlloc(5, 0, __FILE__, __LINE__);
    EXPECT_EQ(FcArchiveAddFile(0x6499, 0, 0, 5, 5, stray), 0) << "never asked for";
    FcArchiveSetLevel(0);
    RunTimer();
    EXPECT_EQ(Get(a_, 0x6401), "first");
}

}  // namespace

namespace {

// In the game (processing level 2, background) a map waits in the main
// context's queue. Raised back into queue 1, by a more urgent query for it
// or by the queries that follow a cancel, it must not hold back the files
// that arrive after it.
TEST_F(FcQueues, AWaitingMapRaisedAgainDoesNotHoldBackTheFilesAfterIt) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "raised again after a cancel" : "raised by an urgent query");
        const uint32_t map = cancel ? 0x6601 : 0x6501, icon = map + 1;
        FcArchiveSetLevel(1);
        Arrive(map, 1, Map("m"));
        RunTimer();
        ASSERT_EQ(Queue(0), (std::vector<uint32_t>{map})) << "the map waits for the main context";
        FcArchiveSetLevel(2, true);
        if (cancel) FcArchiveLowerAll();
        uint32_t ref = 0, busy = 0;
        EXPECT_EQ(FcArchiveQuery(nullptr, 2, map, map, &ref, &busy), 0);
        EXPECT_EQ(busy, 1u);
        Arrive(icon, 2, "urgent icon");
        RunTimer();
        EXPECT_EQ(Get(a_, icon), "urgent icon") << "the urgent file waited behind the map";
        EXPECT_EQ(Queue(0), (std::vector<uint32_t>{map})) << "the map waits in the main context's queue again";
        EXPECT_EQ(Get(a_, map), "<none>");
        FcArchiveSetLevel(0, false);
        EXPECT_EQ(PollAsMain() & 1, 1);
        EXPECT_EQ(Get(a_, map), Map("m"));
    }
    EXPECT_EQ(FcArchivePendingCount(), 0u);
}

}  // namespace

namespace {

// Text of about `size` bytes that compresses well, different per seed.
std::string LargeText(uint32_t seed, uint32_t size) {
    std::string t;
    uint32_t x = seed;
    while (t.size() < size) {
        x = x * 1664525 + 1013904223;
        t += "row " + std::to_string(t.size()) + " of " + std::to_string(seed) + ": " + std::to_string(x >> 20) + "\n";
    }
    t.resize(size);
    return t;
}

// A compressor that counts the calls for large files inside it at once and,
// until `want` of them are inside together (or 10 s have passed), keeps each
// one waiting. Smaller files are compressed on the walk's own thread, which
// must not wait for the packing threads' calls.
constexpr uint32_t kLargeInput = 32768;
std::mutex gPackGate;
std::condition_variable gPackChanged;
int gInside = 0, gMostInside = 0, gWant = 1, gPackWakes = 0;
bool gHold = false;  // packs wait inside the compressor until the test lets them go

void CountingCompress(void* output, uint32_t* outSize, const void* input, uint32_t size) {
    if (size < kLargeInput) {
        CmpCompress(output, outSize, input, size, nullptr, 0, 0);
        return;
    }
    {
        std::unique_lock<std::mutex> g(gPackGate);
        gMostInside = std::max(gMostInside, ++gInside);
        gPackChanged.notify_all();
        gPackChanged.wait_for(g, std::chrono::seconds(10), [] { return gMostInside >= gWant && !gHold; });
    }
    CmpCompress(output, outSize, input, size, nullptr, 0, 0);
    std::lock_guard<std::mutex> g(gPackGate);
    --gInside;
}

class FcPacking : public FcQueues {
protected:
    void SetUp() override {
        FcQueues::SetUp();
        gInside = gMostInside = 0;
        gWant = 1;
        gHold = false;
        ExeFileSetCompressor(CountingCompress);
        FcArchiveSetWake([] {
            std::lock_guard<std::mutex> g(gPackGate);
            ++gPackWakes;
            gPackChanged.notify_all();
        });
    }
    void TearDown() override {
        FcQueues::TearDown();
        ExeFileSetCompressor(nullptr);
        FcArchiveSetPackThreads(0);
    }
    // Walks queue 1 until every received file is written, again after each
    // wake from a packing thread, as the timer does.
    void RunUntilWritten() {
        for (int i = 0; i < 100 && FcArchivePendingCount(); ++i) {
            int before;
            {
                std::lock_guard<std::mutex> g(gPackGate);
                before = gPackWakes;
            }
            RunTimer();
            if (FcArchivePacking()) {
                std::unique_lock<std::mutex> g(gPackGate);
                gPackChanged.wait_for(g, std::chrono::seconds(10), [&] { return gPackWakes != before; });
            }
        }
    }
    // Bytes stored for the content of id (trailer included).
    uint32_t StoredLength(uint32_t id) {
        ArchiveEntryList list;
        ExeFileGetEntries(a_, &list);
        for (const auto& e : list)
            if (e.key == FC_STREAM_CONTENT && e.lowestId <= id && id <= e.highestId) return e.length;
        return 0;
    }
};

// Large files are compressed for the archive on packing threads, several at
// once, while the walk goes past them; each is then stored as the
// compressing write stores it. Meanwhile the file counts as held: a second
// copy is refused and a query finds it busy.
TEST_F(FcPacking, LargeFilesAreCompressedInParallelAndStoredAsTheCompressingWriteStoresThem) {
    FcArchiveSetPackThreads(3);
    {
        std::lock_guard<std::mutex> g(gPackGate);
        gWant = 3;
        gHold = true;  // the packs stay in flight until the busy checks are done
    }
    const std::vector<uint32_t> ids{0x6701, 0x6702, 0x6703};
    for (uint32_t id : ids) Arrive(id, 0, LargeText(id, 100000));
    Arrive(0x6704, 0, "small");
    RunTimer();
    EXPECT_EQ(Get(a_, 0x6704), "small") << "not held back by the large files";
    uint32_t ref = 0, busy = 0;
    EXPECT_EQ(FcArchiveQuery(nullptr, 0, 0x6701, 0x6701, &ref, &busy), 0);
    EXPECT_EQ(busy, 1u);
    void* again = MemAlloc(5, 0, __FILE__, __LINE__);
    std::memcpy(again, "again", 5);
    EXPECT_EQ(FcArchiveAddFile(0x6701, 0, 0, 5, 5, again), 0);
    {
        std::lock_guard<std::mutex> g(gPackGate);
        gHold = false;
        gPackChanged.notify_all();
    }
    RunUntilWritten();
    EXPECT_GE(gMostInside, 3) << "three files compressed at once";
    EXPECT_EQ(FcArchivePacking(), 0u);
    for (uint32_t id : ids) {
        const std::string text = LargeText(id, 100000);
        EXPECT_EQ(Get(a_, id), text) << std::hex << id;
        std::vector<uint8_t> packed(text.size());
        uint32_t n = 0;
        CmpCompress(packed.data(), &n, text.data(), uint32_t(text.size()), nullptr, 0, 0);
        // The entry's length counts the stored bytes (the 8-byte size trailer
        // included) and the trailer length once more.
        EXPECT_EQ(StoredLength(id), n + 8 + 8) << "compressed form and size trailer, " << std::hex << id;
    }
}

// A shutdown while a file is being packed waits for it and writes it; a
// record dropped with its pack in flight leaves nothing behind.
TEST_F(FcPacking, AShutdownWritesWhatIsBeingPacked) {
    FcArchiveSetPackThreads(1);
    const std::string text = LargeText(9, 80000);
    Arrive(0x6801, 0, text);
    RunTimer();
    EXPECT_EQ(Get(a_, 0x6801), "<none>");
    FcArchiveShutdown();
    EXPECT_EQ(FcArchivePacking(), 0u);
    EXPECT_EQ(Get(a_, 0x6801), text);
    EXPECT_FALSE(ExeFileHasStream(a_, 0x6801, FC_STREAM_PARKED));
}

// The packing threads of one run may still be leaving when the next run
// starts: the next run packs on threads of its own, several at once again,
// and nothing of the first run's threads takes or holds its files.
TEST_F(FcPacking, EachRunAfterAShutdownPacksOnThreadsOfItsOwn) {
    FcArchiveSetPackThreads(2);
    for (uint32_t run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        {
            std::lock_guard<std::mutex> g(gPackGate);
            gMostInside = 0;
            gWant = 2;
        }
        const uint32_t ids[2] = {0x6901 + run * 2, 0x6902 + run * 2};
        for (uint32_t id : ids) Arrive(id, 0, LargeText(id, 60000));
        RunUntilWritten();
        EXPECT_EQ(FcArchivePacking(), 0u);
        EXPECT_EQ(gMostInside, 2) << "both files compressed at once";
        for (uint32_t id : ids) EXPECT_EQ(Get(a_, id), LargeText(id, 60000)) << std::hex << id;
        FcArchiveShutdown();
        FcArchiveStartup(a_);
        FcArchiveSetMain(reinterpret_cast<EvtContext*>(&mainTag_));
    }
}

uint32_t CpusOfProcess() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(uint32_t(CPU_COUNT(&set)), 1u) : 1u;
}

// Threads named "FcPack" in the registry.
uint32_t PackThreadsRegistered() {
    uint32_t n = 0;
    ExeThreadRegistryLock();
    for (ThreadRecord* r = ExeThreadRegistry()->head; r; r = r->next)
        if (std::u16string(r->name) == u"FcPack") ++n;
    ExeThreadRegistryUnlock();
    return n;
}

// Waits (at most ten seconds) until exactly `n` packing threads are registered.
bool WaitForPackThreads(uint32_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PackThreadsRegistered() != n)
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::yield();
    return true;
}

// Packing with the archive's own compressor: once no file is on its way, a
// large file taken while no other job waits and threads have none is split
// into pieces that the packing threads run side by side.
class FcSplitPacking : public FcPacking {
protected:
    void SetUp() override {
        FcPacking::SetUp();
        ExeFileSetCompressor(nullptr);
        FcArchiveSetArrivals(false);
    }
    void TearDown() override {
        FcArchiveSetArrivals(true);
        FcPacking::TearDown();
    }
    // Shuts the run down and starts the next one with `threads` packing
    // threads started ahead, all of them there.
    void Restart(uint32_t threads) {
        FcArchiveShutdown();
        ASSERT_TRUE(WaitForPackThreads(0));
        FcArchiveStartup(a_);
        FcArchiveSetMain(reinterpret_cast<EvtContext*>(&mainTag_));
        FcArchiveSetArrivals(false);
        FcArchiveSetPackThreads(threads);
        FcArchiveStartPackThreads();
        ASSERT_TRUE(WaitForPackThreads(threads));
    }
};

// Bytes that do not compress, different per seed.
std::string Noise(uint32_t seed, uint32_t size) {
    std::string t(size, 0);
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : t) {
        x = x * 1664525 + 1013904223;
        c = char(x >> 24);
    }
    return t;
}

// Files are stored exactly as the compressing write stores them, compressed
// or (when they do not compress) raw: split when each comes alone with
// threads to spare (also while more files are on their way: none other is
// being packed), and whole when several wait for the one thread.
TEST_F(FcSplitPacking, SplitFilesAreStoredAsTheCompressingWriteStoresThem) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"text of 70,000 bytes", LargeText(1, 70000)},
        {"text of 256 KiB", LargeText(2, 262144)},
        {"text of 300,001 bytes", LargeText(3, 300001)},
        {"noise of 256 KiB", Noise(4, 262144)},
        {"text then noise", LargeText(5, 100000) + Noise(5, 100000)},
    };
    const struct {
        const char* what;
        bool        alone, arriving;
        uint32_t    firstId;
    } modes[] = {
        {"one at a time, three threads", true, false, 0x6c01},
        {"one at a time while more are on their way, three threads", true, true, 0x6c81},
        {"all at once, one thread", false, false, 0x6c41},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        const bool alone = mode.alone;
        Restart(alone ? 3 : 1);
        FcArchiveSetArrivals(mode.arriving);
        const uint32_t piecesBefore = FcArchivePiecesRun();
        uint32_t id = mode.firstId;
        for (const Case& c : cases) {
            Arrive(id++, 0, c.bytes);
            if (alone) RunUntilWritten();
        }
        RunUntilWritten();
        EXPECT_EQ(FcArchivePacking(), 0u);
        if (alone)
            EXPECT_GE(FcArchivePiecesRun() - piecesBefore, 2 * std::size(cases)) << "split into pieces";
        else
            EXPECT_EQ(FcArchivePiecesRun(), piecesBefore) << "no thread to spare";
        id = mode.firstId;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Get(a_, id), c.bytes);
            std::vector<uint8_t> packed(c.bytes.size());
            uint32_t n = 0;
            CmpCompress(packed.data(), &n, c.bytes.data(), uint32_t(c.bytes.size()), nullptr, 0, 0);
            const uint32_t stored = n < c.bytes.size() ? n + 8 + 8 : n;
            EXPECT_EQ(StoredLength(id), stored);
            ++id;
        }
    }
}

// A shutdown right after a split file arrived waits for every piece (the
// stopped threads still run the ones handed out to none) and writes it.
TEST_F(FcSplitPacking, AShutdownWritesASplitFileWhosePiecesAreStillToRun) {
    Restart(2);
    const uint32_t piecesBefore = FcArchivePiecesRun();
    const std::string text = LargeText(11, 262144);
    Arrive(0x6d01, 0, text);
    RunTimer();
    FcArchiveShutdown();
    EXPECT_EQ(FcArchivePacking(), 0u);
    EXPECT_EQ(FcArchivePiecesRun() - piecesBefore, 8u);
    EXPECT_EQ(Get(a_, 0x6d01), text);
    EXPECT_FALSE(ExeFileHasStream(a_, 0x6d01, FC_STREAM_PARKED));
}

// While files are on their way no more files than the count (one per CPU,
// at most 8) are packed at once, on threads started as the jobs need them
// or ahead of them; once the file client waits for none, the jobs still
// waiting in the queue are packed at once, up to all CPUs but one (which
// the walk writing them keeps), and on no fewer than while they arrived.
TEST_F(FcPacking, JobsLeftWaitingOnceNoFileIsOnItsWayArePackedAtOnce) {
    const uint32_t cpus = CpusOfProcess();
    const uint32_t during = std::min(cpus, 8u);
    // More files than CPUs, so that the limit once nothing arrives is met.
    const uint32_t files = std::max(during + 4, cpus + 2);
    const uint32_t after = std::max(during, cpus - 1);
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "threads started ahead" : "threads started for the jobs");
        {
            std::lock_guard<std::mutex> g(gPackGate);
            gInside = gMostInside = 0;
            gWant = during;
            gHold = true;
        }
        if (ahead) FcArchiveStartPackThreads();
        std::vector<uint32_t> ids;
        for (uint32_t k = 0; k < files; ++k) ids.push_back((ahead ? 0x6a41 : 0x6a01) + k);
        for (uint32_t id : ids) Arrive(id, 0, LargeText(id, 40000));
        RunTimer();
        {
            std::unique_lock<std::mutex> g(gPackGate);
            ASSERT_TRUE(gPackChanged.wait_for(g, std::chrono::seconds(10), [&] { return gInside >= int(during); }));
            EXPECT_EQ(gMostInside, int(during)) << "no more at once than the count while files arrive";
            gWant = int(after);
        }
        FcArchiveSetArrivals(false);
        {
            std::unique_lock<std::mutex> g(gPackGate);
            EXPECT_TRUE(
                gPackChanged.wait_for(g, std::chrono::seconds(10), [&] { return gMostInside >= int(after); }))
                << "packed at once once nothing more arrives: " << gMostInside << " of " << after;
            EXPECT_EQ(gMostInside, int(after)) << "one CPU left to the walk that writes the packed files";
            gHold = false;
            gPackChanged.notify_all();
        }
        RunUntilWritten();
        EXPECT_EQ(FcArchivePacking(), 0u);
        for (uint32_t id : ids) EXPECT_EQ(Get(a_, id), LargeText(id, 40000)) << std::hex << id;
        FcArchiveShutdown();
        FcArchiveStartup(a_);
        FcArchiveSetMain(reinterpret_cast<EvtContext*>(&mainTag_));
    }
}

// The packing threads started ahead of the first file are all there before
// any file arrives, and go with the shutdown even when it comes while they
// are still starting one another; the next run packs on threads of its own.
TEST_F(FcPacking, ThreadsStartedAheadAreThereBeforeTheFilesAndGoWithTheShutdown) {
    ASSERT_TRUE(WaitForPackThreads(0)) << "threads of earlier runs still there";
    FcArchiveSetPackThreads(3);
    FcArchiveStartPackThreads();
    EXPECT_TRUE(WaitForPackThreads(3));
    FcArchiveShutdown();
    EXPECT_TRUE(WaitForPackThreads(0));
    FcArchiveStartup(a_);
    FcArchiveSetMain(reinterpret_cast<EvtContext*>(&mainTag_));
    FcArchiveStartPackThreads();
    FcArchiveShutdown();  // at once: the threads may still be starting
    EXPECT_TRUE(WaitForPackThreads(0)) << "a thread started after the stop";
    FcArchiveStartup(a_);
    FcArchiveSetMain(reinterpret_cast<EvtContext*>(&mainTag_));
    FcArchiveSetPackThreads(2);
    FcArchiveStartPackThreads();
    {
        std::lock_guard<std::mutex> g(gPackGate);
        gWant = 2;
    }
    const uint32_t ids[2] = {0x6b01, 0x6b02};
    for (uint32_t id : ids) Arrive(id, 0, LargeText(id, 60000));
    RunUntilWritten();
    EXPECT_EQ(FcArchivePacking(), 0u);
    EXPECT_EQ(gMostInside, 2) << "both files compressed at once";
    EXPECT_LE(PackThreadsRegistered(), 2u);
    for (uint32_t id : ids) EXPECT_EQ(Get(a_, id), LargeText(id, 60000)) << std::hex << id;
}

}  // namespace
