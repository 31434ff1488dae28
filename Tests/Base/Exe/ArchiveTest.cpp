/*
 * Runs the archive container against an in-memory disk and checks which bytes are left after
 * commits, failed flushes, crashes and deliberate damage. The usual path is to open an empty disk,
 * run the queue so that the first commit ends, change streams, run the queue again, close, and
 * open a copy of the bytes to read them back. Queued work takes effect only when a test calls Run,
 * so the place of that call decides how far a commit has got. Damage is made by editing a saved
 * image, with checksums put right where only the contents should be wrong.
 */
#include "ArchiveFakeDisk.h"
#include "Base/rtl/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

// The same seed gives the same bytes each time, so a test can build the expected data again
// instead of keeping a copy.
std::vector<uint8_t> Bytes(uint32_t seed, uint32_t size) {
    std::vector<uint8_t> v(size);
    std::mt19937 rng(seed);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Copies the bytes out, so the image needs no alignment, but it must hold at least a whole header.
ArchiveHeader HeaderOf(const std::vector<uint8_t>& image) {
    ArchiveHeader h;
    std::memcpy(&h, image.data(), sizeof(h));
    return h;
}

// The index counts from the start of the table, whose first slot is taken up by the table's own
// record.
MftEntry EntryOf(const std::vector<uint8_t>& image, uint64_t tableOffset, uint32_t index) {
    MftEntry e;
    std::memcpy(&e, image.data() + tableOffset + index * sizeof(MftEntry), sizeof(e));
    return e;
}

void Write(FakeDisk& d, uint32_t id, uint8_t key, const std::vector<uint8_t>& data) {
    ExeArchiveWriteStream(d.c, id, key, data.data(), uint32_t(data.size()), 0);
}

// Opens a copy of an image as if after a restart, with cache and durable bytes equal. The
// container keeps working with the address of the disk inside, so the object must stay in place
// until its destructor closes it. If the open was refused, there is nothing to close.
struct Reopened {
    FakeDisk d;
    uint32_t how = 0;
    explicit Reopened(const std::vector<uint8_t>& image, bool writable = true) {
        d.cache = d.durable = image;
        d.Open(writable, &how);
    }
    ~Reopened() { d.Close(); }
};

}  // namespace

TEST(Archive, NewArchiveIsAHeaderAndAFirstTable) {
    FakeDisk d;
    uint32_t how;
    ASSERT_NE(d.Open(true, &how), nullptr);
    EXPECT_EQ(how, uint32_t(ARCHIVE_CREATED));
    d.Run();
    EXPECT_TRUE(ExeArchiveIsCommitted(d.c));
    d.Close();
    ArchiveHeader h = HeaderOf(d.durable);
    EXPECT_EQ(std::memcmp(h.signature, "3CV\x1A", 4), 0);
    EXPECT_EQ(h.headerSize, 32u);
    EXPECT_EQ(h.blockSize, 512u);
    EXPECT_EQ(h.tableOffset, 512u);
    EXPECT_EQ(h.tableSize, 16u * 24);
    // Read from the cache because this write comes after the commit's last flush, so the durable
    // image need not have it.
    EXPECT_EQ(HeaderOf(d.cache).flags, 0u);  // cleared once the commit ended
    MftRecord r;
    std::memcpy(&r, d.durable.data() + 512, sizeof(r));
    EXPECT_EQ(r.signature, 0x1A74664Du);
    EXPECT_EQ(r.generation, 1u);
    EXPECT_EQ(r.count, 16u);

    Reopened again(d.durable);
    ASSERT_NE(again.d.c, nullptr);
    EXPECT_EQ(again.how, uint32_t(ARCHIVE_OPENED));
    ArchiveEntryList list;
    ExeArchiveGetEntries(again.d.c, &list);
    EXPECT_TRUE(list.empty());
}

TEST(Archive, WhatIsNotAnArchiveIsResetOrRefused) {
    FakeDisk good;
    good.Open(true);
    good.Run();
    good.Close();
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
    };
    std::vector<Case> cases;
    // One byte less than the 32-byte header.
    cases.push_back({"short", std::vector<uint8_t>(good.durable.begin(), good.durable.begin() + 31)});
    auto sig = good.durable;
    sig[0] = '2';
    cases.push_back({"signature", sig});
    auto crc = good.durable;
    crc[8] = 0;  // block size changes: the header CRC no longer matches
    crc[9] = 1;
    cases.push_back({"header crc", crc});
    auto block = good.durable;
    // The block size is wrong but the CRC over the first 12 bytes is made right again, so only the
    // check of the value itself can reject this image.
    uint32_t bad = 3;
    std::memcpy(&block[8], &bad, 4);
    uint32_t hc = CrcCompute(0, block.data(), 12);
    std::memcpy(&block[12], &hc, 4);
    cases.push_back({"block size", block});
    for (const Case& k : cases) {
        // Each image is tried both ways: a read-only open must refuse it, while a writable one
        // starts a new archive in its place.
        Reopened ro(k.image, false);
        EXPECT_EQ(ro.d.c, nullptr) << k.name;
        Reopened rw(k.image, true);
        ASSERT_NE(rw.d.c, nullptr) << k.name;
        EXPECT_EQ(rw.how, uint32_t(ARCHIVE_CREATED)) << k.name;
        rw.d.Run();
        EXPECT_EQ(HeaderOf(rw.d.durable).tableOffset, 512u) << k.name;
        EXPECT_EQ(rw.d.durable.size(), 512u + 384u) << k.name;  // the old bytes are gone
    }
}

TEST(Archive, StreamsAliasesAndDeletesSurviveAReopen) {
    FakeDisk d;
    d.Open(true);
    d.Run();
    auto a = Bytes(1, 1000), b = Bytes(2, 5000), k = Bytes(3, 77);
    Write(d, 100, 0, a);
    Write(d, 100, 4, k);
    Write(d, 200, 0, b);
    EXPECT_EQ(ExeArchiveAliasId(d.c, 300, 100), 1);
    EXPECT_EQ(ExeArchiveAliasId(d.c, 301, 999), 0);
    // Written and deleted within the same batch, so the file must leave no trace in the committed
    // table. The second delete finds nothing and returns 0.
    Write(d, 400, 0, a);
    EXPECT_EQ(ExeArchiveDeleteId(d.c, 400), 1);
    EXPECT_EQ(ExeArchiveDeleteId(d.c, 400), 0);
    d.Run();
    ASSERT_TRUE(ExeArchiveIsCommitted(d.c));
    EXPECT_EQ(ExeArchiveGetError(d.c), 0u);
    d.Close();

    Reopened r(d.durable, false);
    ASSERT_NE(r.d.c, nullptr);
    EXPECT_EQ(r.how, uint32_t(ARCHIVE_OPENED));
    std::vector<uint8_t> got;
    ASSERT_TRUE(r.d.Read(100, 0, &got));
    EXPECT_EQ(got, a);
    ASSERT_TRUE(r.d.Read(300, 4, &got));  // the alias names the same file
    EXPECT_EQ(got, k);
    ASSERT_TRUE(r.d.Read(200, 0, &got));
    EXPECT_EQ(got, b);
    EXPECT_FALSE(r.d.Read(400, 0, &got));
    EXPECT_FALSE(r.d.Read(100, 1, &got));
    uint32_t lo, hi;
    ASSERT_TRUE(ExeArchiveGetAliasRange(r.d.c, 300, &lo, &hi));
    EXPECT_EQ(lo, 100u);
    EXPECT_EQ(hi, 300u);
    // A failed lookup still sets the low id, to 0.
    EXPECT_FALSE(ExeArchiveGetAliasRange(r.d.c, 301, &lo, &hi));
    EXPECT_EQ(lo, 0u);
    ArchiveEntryList list;
    ExeArchiveGetEntries(r.d.c, &list);
    // The list has one item per stream and not per id: two for the file shared by 100 and 300, and
    // one for 200.
    ASSERT_EQ(list.size(), 3u);
    std::multiset<std::pair<uint32_t, uint32_t>> groups;
    for (auto& e : list) groups.insert({e.lowestId, e.highestId});
    EXPECT_EQ(groups.count({100, 300}), 2u);
    EXPECT_EQ(groups.count({200, 200}), 1u);
}

TEST(Archive, AliasAndDeleteRules) {
    FakeDisk d;
    d.Open(true);
    d.Run();
    Write(d, 5, 0, Bytes(5, 600));
    d.Run();
    uint32_t flushes = d.flushes;
    EXPECT_EQ(ExeArchiveAliasId(d.c, 5, 5), 1);  // changes nothing
    EXPECT_EQ(ExeArchiveAliasId(d.c, 6, 7), 0);  // absent: no batch
    EXPECT_TRUE(ExeArchiveIsCommitted(d.c));
    // An empty queue shows that neither call started a commit, whatever it returned.
    EXPECT_TRUE(d.queue.empty());
    EXPECT_EQ(d.flushes, flushes);

    // Deleting one of two aliases keeps the chain; deleting the last frees it.
    ExeArchiveAliasId(d.c, 8, 5);
    ExeArchiveDeleteId(d.c, 5);
    d.Run();
    std::vector<uint8_t> got;
    EXPECT_TRUE(d.Read(8, 0, &got));
    uint64_t end = 0;
    ExeArchiveDeleteId(d.c, 8);
    d.Run();
    EXPECT_FALSE(d.Read(8, 0, &got));
    // Renaming over an id that named another file drops that file.
    Write(d, 10, 0, Bytes(10, 100));
    Write(d, 11, 0, Bytes(11, 100));
    // Id 11 moves to the file of id 10. Its old file has no id left, so one stream remains, with
    // the id range 10 to 11.
    ExeArchiveAliasId(d.c, 11, 10);
    d.Run();
    ArchiveEntryList list;
    ExeArchiveGetEntries(d.c, &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].lowestId, 10u);
    EXPECT_EQ(list[0].highestId, 11u);
    // Called directly because the disk's own Close drops the return value. The pointer must then
    // be cleared, or a later Run or Close would use a closed container.
    end = ExeArchiveClose(d.c);
    d.c = nullptr;
    EXPECT_GT(end, 0u);
}

TEST(Archive, RewritingAStreamReusesSpaceOnlyAfterTheCommit) {
    FakeDisk d;
    d.Open(true);
    d.Run();
    // With automatic commits off, the first two writes stay in one batch, so no commit can release
    // space between them.
    ExeArchiveSetAutoCommit(d.c, false);
    Write(d, 9, 0, Bytes(1, 512));
    uint32_t e1 = ExeArchiveFindStream(d.c, 9, 0);
    ArchiveEntryList l1;
    ExeArchiveGetEntries(d.c, &l1);
    Write(d, 9, 0, Bytes(2, 512));
    ArchiveEntryList l2;
    ExeArchiveGetEntries(d.c, &l2);
    EXPECT_EQ(ExeArchiveFindStream(d.c, 9, 0), e1);  // one entry
    ASSERT_EQ(l2.size(), 1u);
    // The first copy was never committed, yet its space is not taken again within the same batch.
    EXPECT_NE(l1[0].offset, l2[0].offset);
    ExeArchiveSetAutoCommit(d.c, true);
    d.Run();
    // The table on disk still names the second copy. Writing over it now would damage the stream
    // if a crash came before the next commit.
    Write(d, 9, 0, Bytes(3, 512));
    ArchiveEntryList l3;
    ExeArchiveGetEntries(d.c, &l3);
    EXPECT_NE(l3[0].offset, l2[0].offset);  // l2's space is in use by the table on disk
    d.Run();
    std::vector<uint8_t> got;
    ASSERT_TRUE(d.Read(9, 0, &got));
    EXPECT_EQ(got, Bytes(3, 512));
    d.Close();
}

TEST(Archive, AFailedFlushFailsTheCommitAndKeepsTheLastGoodTable) {
    FakeDisk d;
    d.Open(true);
    d.Run();
    Write(d, 1, 0, Bytes(1, 3000));
    d.Run();
    const std::vector<uint8_t> good = d.durable;
    const uint64_t goodTable = HeaderOf(good).tableOffset;
    // The next commit's first flush fails, before its header is written.
    d.failFlushes = 1;
    d.flushError = 4;
    Write(d, 2, 0, Bytes(2, 3000));
    d.Run();
    EXPECT_EQ(ExeArchiveGetError(d.c), 4u);
    // Later changes stay in memory and never move the header.
    Write(d, 3, 0, Bytes(3, 3000));
    // Marking the archive must not move the header to the new table either.
    ExeArchiveMarkNeedsCheck(d.c);
    d.Run();
    d.durable = d.cache;  // even if everything reached the disk
    EXPECT_EQ(HeaderOf(d.durable).tableOffset, goodTable);
    d.Close();
    Reopened r(d.durable, false);
    ASSERT_NE(r.d.c, nullptr);
    std::vector<uint8_t> got;
    ASSERT_TRUE(r.d.Read(1, 0, &got));
    EXPECT_EQ(got, Bytes(1, 3000));
    EXPECT_FALSE(r.d.Read(2, 0, &got));
}

// In queue order; with writes passing the flushes ahead of them; with the
// second flush's marker reporting before that flush; with both.
TEST(Archive, EveryCommittedEntrySurvivesACrashAtAnyPoint) {
    // The fixed seed makes a failing round repeatable, and the round number in the messages tells
    // which one it was.
    std::mt19937 rng(77);
    for (int round = 0; round < 240; ++round) {
        FakeDisk d;
        // The four remainders cover the four mixes: 0 plain order, 1 passing writes, 2 marker
        // first, 3 both.
        d.passWrites = round % 4 == 1 || round % 4 == 3;
        d.markerFirst = round % 4 >= 2;
        d.Open(true);
        d.Run();
        // For each id, the states a crash may leave: the committed one and
        // every later one (an empty vector means absent).
        std::map<uint32_t, std::vector<std::vector<uint8_t>>> allowed;
        std::map<uint32_t, std::vector<uint8_t>> current;
        // Each id starts with a single permitted state, absent.
        for (uint32_t id = 1; id <= 30; ++id) allowed[id] = {{}};
        const int steps = 20 + int(rng() % 60);
        for (int step = 0; step < steps; ++step) {
            uint32_t id = 1 + rng() % 30;
            std::vector<uint8_t> data;
            // Four steps in five write 1 to 4000 bytes and the rest delete. A write is never
            // empty, so an empty vector can stand for absent without doubt.
            if (rng() % 5) {
                data = Bytes(rng(), 1 + rng() % 4000);
                Write(d, id, 0, data);
            } else {
                ExeArchiveDeleteId(d.c, id);
            }
            // The state is added before the queue runs, because a crash may already find it
            // committed. Older states stay permitted as well until the container reports that
            // everything is committed.
            current[id] = data;
            allowed[id].push_back(data);
            d.Run(rng() % 8);  // a random part of the queue, as the workers would
            if (rng() % 4 == 0) d.Run();
            // From here on a crash may no longer bring back an older state, so each id touched so
            // far is left with its current one.
            if (ExeArchiveIsCommitted(d.c))
                for (auto& [k, v] : current) allowed[k] = {v};
        }
        // The image is taken before the close, so nothing the close does can reach it.
        std::vector<uint8_t> image = d.Crash(rng);
        d.Close();
        Reopened r(image, true);
        ASSERT_NE(r.d.c, nullptr) << round;
        // Opened, and not repaired: at whatever point the crash comes, the header must name a
        // table that loads.
        EXPECT_EQ(r.how, uint32_t(ARCHIVE_OPENED)) << round;
        for (uint32_t id = 1; id <= 30; ++id) {
            std::vector<uint8_t> got;
            if (!r.d.Read(id, 0, &got)) {
                // Read fails both for an absent stream and for a wrong CRC. An entry that can
                // still be found means the second, which no crash may cause.
                ASSERT_FALSE(ExeArchiveFindStream(r.d.c, id, 0)) << "damaged stream, round " << round;
                got.clear();
            }
            auto& ok = allowed[id];
            std::string sizes;
            for (auto& v : ok) sizes += std::to_string(v.size()) + " ";
            EXPECT_NE(std::find(ok.begin(), ok.end(), got), ok.end())
                << round << " id " << id << " got " << got.size() << " allowed " << sizes;
        }
        // Runs what the writable open may have queued while its container still exists to take the
        // reports.
        r.d.Run();
    }
}

// The commit's second flush and its marker report from two workers, in
// either order: a failed second flush fails the commit either way, and a
// good one completes it once, with the next commit run in full.
TEST(Archive, TheSecondFlushAndItsMarkerMayReportInEitherOrder) {
    for (const bool markerFirst : {false, true}) {
        for (const uint32_t failure : {0u, 4u}) {
            SCOPED_TRACE(testing::Message() << "marker first " << markerFirst << ", failure " << failure);
            FakeDisk d;
            d.markerFirst = markerFirst;
            d.Open(true);
            d.Run();
            Write(d, 1, 0, Bytes(1, 3000));
            d.Run();
            const uint32_t commits = ExeArchiveCommitCount(d.c);
            const uint64_t goodTable = HeaderOf(d.durable).tableOffset;
            Write(d, 2, 0, Bytes(2, 3000));
            // The limit is worked out before the call, so operations that get queued while these
            // run stay in the queue.
            d.Run(d.queue.size());  // up to the first flush: the header, second flush and marker are queued
            ASSERT_EQ(d.queue.size(), 3u);
            // Set only now, after the first flush has gone through, so that the failure hits the
            // second one.
            d.failFlushes = failure ? 1 : 0;
            d.flushError = failure;
            Write(d, 3, 0, Bytes(3, 3000));  // a batch opened while the commit runs
            d.Run();
            EXPECT_EQ(ExeArchiveGetError(d.c), failure);
            if (failure) {
                // The commit is not counted, and the batch opened meanwhile is not committed
                // either, since the error stops later commits.
                EXPECT_EQ(ExeArchiveCommitCount(d.c), commits);
                EXPECT_EQ(HeaderOf(d.durable).tableOffset, goodTable);
            } else {
                // One commit for file 2 and one for the batch with file 3.
                EXPECT_EQ(ExeArchiveCommitCount(d.c), commits + 2);
                EXPECT_TRUE(ExeArchiveIsCommitted(d.c));
                // The commit count starts with the creation of the archive, as does the flush
                // count, so two flushes per commit must add up exactly. A commit ended twice or
                // cut short would break the sum.
                EXPECT_EQ(d.flushes, 2u * (commits + 2));
            }
            // Only durable bytes are kept, as if no unflushed write had survived.
            std::vector<uint8_t> image = d.durable;
            d.Close();
            Reopened r(image, false);
            ASSERT_NE(r.d.c, nullptr);
            std::vector<uint8_t> got;
            EXPECT_TRUE(r.d.Read(1, 0, &got));
            // File 3 came after the failure, so it is readable only when the second flush went
            // well.
            EXPECT_EQ(r.d.Read(3, 0, &got), failure == 0);
        }
    }
}

TEST(Archive, RepairFindsTheNewestTableAndDropsDamagedFiles) {
    FakeDisk d;
    d.Open(true);
    d.Run();
    Write(d, 1, 0, Bytes(1, 2000));
    Write(d, 1, 3, Bytes(11, 100));
    d.Run();
    Write(d, 2, 0, Bytes(2, 2000));
    Write(d, 3, 0, Bytes(3, 2000));
    d.Run();
    ExeArchiveAliasId(d.c, 4, 1);
    d.Run();
    d.Close();
    std::vector<uint8_t> image = d.durable;
    ArchiveHeader h = HeaderOf(image);
    // Damage one byte of file 1's second stream and of the current table.
    {
        // A read-only open is enough to learn the entry's index; its offset then comes from the
        // table in the image.
        Reopened probe(image, false);
        uint32_t e = ExeArchiveFindStream(probe.d.c, 1, 3);
        MftEntry m = EntryOf(image, h.tableOffset, e);
        image[m.offset + 5] ^= 0x40;
    }
    std::vector<uint8_t> tableDamaged = image;
    // Byte 30 lies in the second 24-byte slot. One changed bit makes the table's CRC wrong, so the
    // open has to scan for tables.
    tableDamaged[h.tableOffset + 30 * 1] ^= 1;

    std::vector<std::pair<uint32_t, uint32_t>> progress;
    // The callback is a plain function pointer, so the lambda may capture nothing and reaches the
    // vector through this static pointer.
    static std::vector<std::pair<uint32_t, uint32_t>>* sink;
    sink = &progress;
    auto onProgress = [](uint32_t done, uint32_t total) { sink->push_back({done, total}); };

    FakeDisk r;
    r.cache = r.durable = tableDamaged;
    uint32_t how;
    // Opened read-only, so the repair is done in memory.
    ASSERT_NE(r.Open(false, &how, onProgress), nullptr);
    EXPECT_EQ(how, uint32_t(ARCHIVE_REPAIRED));
    std::vector<uint8_t> got;
    // Only the stream with key 3 was damaged, but its file is dropped as a whole, so the intact
    // stream with key 0 is gone too.
    EXPECT_FALSE(r.Read(1, 0, &got));  // the whole file went, with its alias
    EXPECT_FALSE(r.Read(4, 0, &got));
    ASSERT_TRUE(r.Read(2, 0, &got));
    EXPECT_EQ(got, Bytes(2, 2000));
    ASSERT_TRUE(r.Read(3, 0, &got));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0u, 11u));  // 1 scanned chunk + 10
    EXPECT_EQ(progress.back(), std::make_pair(11u, 11u));
    r.Close();

    // The needs-check flag alone runs only the verify pass.
    std::vector<uint8_t> flagged = image;
    ArchiveHeader fh = HeaderOf(flagged);
    // The header CRC covers only the first 12 bytes, so the flags can change without a new CRC.
    fh.flags |= ARCHIVE_FLAG_NEEDS_CHECK;
    std::memcpy(flagged.data(), &fh, sizeof(fh));
    progress.clear();
    FakeDisk v;
    v.cache = v.durable = flagged;
    ASSERT_NE(v.Open(true, &how, onProgress), nullptr);
    EXPECT_EQ(how, uint32_t(ARCHIVE_REPAIRED));
    // The table is intact here, so the scanned chunk is not counted and the total is 10 instead of
    // 11.
    EXPECT_EQ(progress.back(), std::make_pair(10u, 10u));
    EXPECT_FALSE(v.Read(4, 3, &got));
    EXPECT_TRUE(v.Read(2, 0, &got));
    v.Run();
    EXPECT_EQ(HeaderOf(v.durable).flags & ARCHIVE_FLAG_NEEDS_CHECK, 0u);  // the repaired state was committed
    v.Close();
}

TEST(Archive, TrailerParsing) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool valid;
        uint32_t size;
    };
    // A record starts with a 2-byte length that includes its 4-byte head, then a 2-byte type whose
    // top bit means required; numbers are little-endian. In the first case the length is 8, the
    // type 0x8001 and the value 0x03E8 = 1000. The third case steps over 6 bytes and then reads 7
    // from the size record.
    const Case cases[] = {
        {{8, 0, 0x01, 0x80, 0xE8, 0x03, 0, 0}, true, 1000},
        {{8, 0, 0x02, 0x80, 0xE8, 0x03, 0, 0}, false, 0},                  // unknown required type
        {{6, 0, 0x05, 0x00, 1, 2, 8, 0, 0x01, 0x80, 7, 0, 0, 0}, true, 7},  // optional record skipped
        {{8, 0, 0x01, 0x80, 0xE8, 0x03, 0, 0, 0}, false, 0},               // records do not end at the length
        {{0, 0, 0x05, 0x00}, false, 0},                                    // a record that never advances
        {{6, 0, 0x01, 0x80, 1, 0}, false, 0},                              // size record of the wrong length
        {{}, true, 0},
    };
    for (const Case& k : cases) {
        // Starts at 99 so that the empty trailer proves the parser sets 0 itself.
        uint32_t size = 99;
        EXPECT_EQ(ArchiveParseTrailer(k.bytes.data(), uint32_t(k.bytes.size()), &size), k.valid);
        if (k.valid) {
            EXPECT_EQ(size, k.size);
        }
    }
}

TEST(Archive, TrailerBuildingWritesTheSizeRecordThatParsingReads) {
    // The second value has four different bytes and its top bit set, so a wrong byte order or a
    // signed conversion would show.
    const struct {
        uint32_t size;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {1000, {8, 0, 0x01, 0x80, 0xE8, 0x03, 0, 0}},
        {0xFEDCBA98u, {8, 0, 0x01, 0x80, 0x98, 0xBA, 0xDC, 0xFE}},
    };
    for (const auto& k : cases) {
        // One byte more than the trailer needs, to catch a write past its end.
        uint8_t out[ARCHIVE_SIZE_TRAILER_LENGTH + 1];
        out[ARCHIVE_SIZE_TRAILER_LENGTH] = 0x5A;
        ASSERT_EQ(ArchiveBuildTrailer(out, k.size), uint32_t(ARCHIVE_SIZE_TRAILER_LENGTH));
        EXPECT_EQ(std::vector<uint8_t>(out, out + ARCHIVE_SIZE_TRAILER_LENGTH), k.bytes);
        EXPECT_EQ(out[ARCHIVE_SIZE_TRAILER_LENGTH], 0x5A);  // nothing written behind it
        uint32_t parsed = 0;
        EXPECT_TRUE(ArchiveParseTrailer(out, ARCHIVE_SIZE_TRAILER_LENGTH, &parsed));
        EXPECT_EQ(parsed, k.size);
    }
}

// Writes the seed corpus of the archive fuzz target (disabled: run with
// --gtest_also_run_disabled_tests and VY_WRITE_SEEDS=<folder>).
TEST(ArchiveFuzzSeeds, DISABLED_Write) {
    const char* folder = std::getenv("VY_WRITE_SEEDS");
    ASSERT_NE(folder, nullptr);
    auto save = [&](const char* name, const std::vector<uint8_t>& image) {
        std::string path = std::string(folder) + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // An assertion inside a lambda returns from the lambda only, so the remaining seeds are
        // still written.
        ASSERT_NE(f, nullptr);
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    };
    FakeDisk d;
    d.Open(true);
    d.Run();
    save("empty-archive", d.durable);
    Write(d, 1, 0, Bytes(1, 700));
    Write(d, 1, 2, Bytes(2, 90));
    ExeArchiveAliasId(d.c, 3, 1);
    Write(d, 9, 0, std::vector<uint8_t>(300, 0x41));
    // The last argument marks the final 8 of the 12 bytes as the stream's trailer, so the corpus
    // has a stream with one.
    ExeArchiveWriteStream(d.c, 12, 0, "\x05\x00\x00\x00\x08\x00\x01\x80\x10\x00\x00\x00", 12, 8);
    d.Run();
    Write(d, 9, 0, Bytes(9, 400));  // an older table stays in free space
    d.Run();
    d.Close();
    save("files", d.durable);
    ArchiveHeader h = HeaderOf(d.durable);
    auto table = d.durable;
    table[h.tableOffset + 100] ^= 0x20;  // the current table fails: scan
    save("damaged-table", table);
    // Starts again from the undamaged bytes, so the table loads and the flag alone asks for the
    // check.
    auto check = d.durable;
    h.flags |= ARCHIVE_FLAG_NEEDS_CHECK;
    std::memcpy(check.data(), &h, sizeof(h));
    save("needs-check", check);
    // Made from the flagged image, so the verify pass runs over the damaged bytes.
    auto stream = check;
    stream[1024 + 10] ^= 1;
    save("damaged-stream", stream);
    // 20 bytes are too few for the 32-byte header.
    save("short", std::vector<uint8_t>(d.durable.begin(), d.durable.begin() + 20));
}

namespace {

// Rewrites a stored table in place through `change` and makes its CRC right
// again, so that the table loads and only its contents tell.
template <class F>
void Retable(std::vector<uint8_t>& image, uint64_t offset, F change) {
    // The table's first slot holds its record, which gives the number of slots to load, itself
    // included. The offset must point at a stored table.
    MftRecord r;
    std::memcpy(&r, &image[offset], sizeof(r));
    std::vector<MftEntry> table(r.count);
    std::memcpy(table.data(), &image[offset], r.count * sizeof(MftEntry));
    // Must run before the CRC is computed. The callback also gets the image, since the directory
    // is stored outside the table; the table itself has to be changed through the vector, which is
    // copied over the image at the end.
    change(table, image);
    auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
    // The CRC leaves out bytes 72 to 95, one 24-byte slot, because the table's own entry carries
    // the CRC and cannot be part of it. With 16 slots it covers 72 + 288 = 360 bytes. A table of
    // fewer than four slots would make the second length wrap.
    uint32_t crc = CrcCompute(CrcCompute(0, bytes, 72), bytes + 96, uint32_t(table.size() * 24 - 96));
    table[ARCHIVE_ENTRY_TABLE].crc = crc;
    std::memcpy(&image[offset], table.data(), table.size() * sizeof(MftEntry));
}

std::vector<std::u16string> LogLines(LogReader* reader) {
    std::vector<std::u16string> out;
    int32_t level;
    while (const char16_t* line = LogReaderNext(reader, &level)) out.push_back(line);
    return out;
}

// Widening one character at a time is right here because the text holds only digits.
std::u16string U16(uint32_t n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Looks for part of a line, so whatever the log puts around the message does not matter.
bool Logged(const std::vector<std::u16string>& lines, const char16_t* text) {
    for (auto& l : lines)
        if (l.find(text) != std::u16string::npos) return true;
    return false;
}

}  // namespace

TEST(Archive, DirectoryAndTableThatDisagreeAreMendedInMemory) {
    FakeDisk d;
    d.Open(true);
    d.Run();
    Write(d, 1, 0, Bytes(1, 600));
    Write(d, 1, 1, Bytes(2, 600));
    Write(d, 2, 0, Bytes(3, 600));
    Write(d, 3, 0, Bytes(4, 600));
    d.Run();
    // The indexes are looked up before the close because the edits and the expected messages below
    // need them.
    uint32_t e1 = ExeArchiveFindStream(d.c, 1, 0), e1b = ExeArchiveFindStream(d.c, 1, 1);
    uint32_t e3 = ExeArchiveFindStream(d.c, 3, 0);
    d.Close();
    std::vector<uint8_t> image = d.durable;
    ArchiveHeader h = HeaderOf(image);
    // Id 1 now names the second stream of its own file (not a first entry),
    // so file 1's chain is named by nobody; file 3's slot is cleared.
    Retable(image, h.tableOffset, [&](std::vector<MftEntry>& t, std::vector<uint8_t>& img) {
        // The directory is an array of 8-byte pairs of file id and entry index, stored where this
        // table entry points.
        MftEntry& dir = t[ARCHIVE_ENTRY_DIRECTORY];
        std::vector<DirectoryPair> slots(dir.size / 8);
        std::memcpy(slots.data(), &img[dir.offset], dir.size);
        for (auto& s : slots) {
            if (s.fileId == 1) s.entryIndex = e1b;
            if (s.fileId == 3) s = {0, 0};
        }
        std::memcpy(&img[dir.offset], slots.data(), dir.size);
        // The directory's CRC is kept in its table entry, so it has to be right before the table's
        // own CRC is computed over that entry.
        dir.crc = CrcCompute(0, slots.data(), dir.size);
    });
    // The reader is opened before the archive, so that the lines logged during the open are there
    // to read.
    LogReader* reader = LogReaderOpen(0);
    Reopened r(image, true);
    auto lines = LogLines(reader);
    LogReaderClose(reader);
    ASSERT_NE(r.d.c, nullptr);
    // The mending does not count as a repair.
    EXPECT_EQ(r.how, uint32_t(ARCHIVE_OPENED));
    EXPECT_TRUE(Logged(lines, (u"Entry " + U16(e1b) +
                               u" exists in directory but not mft").c_str()));
    EXPECT_TRUE(Logged(lines, (u"Entry " + U16(e1) +
                               u" exists in mft but not directory").c_str()));
    EXPECT_TRUE(Logged(lines, (u"Entry " + U16(e3) +
                               u" exists in mft but not directory").c_str()));
    std::vector<uint8_t> got;
    // Both entries of file 1 are gone: the slot for id 1 was dropped for naming a later stream,
    // and then no id led to the first one.
    EXPECT_FALSE(r.d.Read(1, 0, &got));
    EXPECT_FALSE(r.d.Read(3, 0, &got));
    ASSERT_TRUE(r.d.Read(2, 0, &got));
    EXPECT_EQ(got, Bytes(3, 600));
    ArchiveEntryList list;
    ExeArchiveGetEntries(r.d.c, &list);
    // Only file 2 keeps both a directory slot and a chain.
    EXPECT_EQ(list.size(), 1u);
}

TEST(Archive, TheScanPrefersTheNewerGenerationAcrossTheWrap) {
    FakeDisk d;
    d.Open(true);
    d.Run();
    Write(d, 1, 0, Bytes(1, 600));
    d.Run();
    // The table of the first write. The second write's commit puts its table elsewhere and leaves
    // this one in free space, where the scan can find it.
    const uint64_t older = HeaderOf(d.durable).tableOffset;
    Write(d, 2, 0, Bytes(2, 600));
    d.Run();
    d.Close();
    std::vector<uint8_t> image = d.durable;
    ArchiveHeader h = HeaderOf(image);
    const uint64_t newer = h.tableOffset;
    ASSERT_NE(older, newer);
    // Returns a callback for Retable that changes only the generation in the table's first slot.
    auto setGeneration = [](uint32_t g) {
        return [g](std::vector<MftEntry>& t, std::vector<uint8_t>&) {
            MftRecord r;
            std::memcpy(&r, &t[0], sizeof(r));
            r.generation = g;
            std::memcpy(&t[0], &r, sizeof(r));
        };
    };
    // The header names no table that loads: the scan chooses.
    h.tableSize = 0xFFFFFF00u;
    std::memcpy(image.data(), &h, sizeof(h));
    for (auto [olderGen, newerGen, wantFile2] : {std::tuple{0xFFFFFFFFu, 1u, true}, std::tuple{1u, 0xFFFFFFFFu, false},
                                                  std::tuple{7u, 8u, true}}) {
        // Generations are compared across the 32-bit wrap: 1 is two steps after 0xFFFFFFFF and so
        // counts as newer. The second case swaps the two numbers, so the table without file 2 must
        // win.
        std::vector<uint8_t> img = image;
        // Its generation is set one below the older table's, or its original 1 could tie with or
        // beat the tables under test.
        Retable(img, 512, setGeneration(olderGen - 1));  // the first table, still in free space
        Retable(img, older, setGeneration(olderGen));
        Retable(img, newer, setGeneration(newerGen));
        Reopened r(img, false);
        ASSERT_NE(r.d.c, nullptr);
        EXPECT_EQ(r.how, uint32_t(ARCHIVE_REPAIRED));
        std::vector<uint8_t> got;
        // File 1 is in both tables and must be readable whichever wins; file 2 tells which one was
        // chosen.
        EXPECT_TRUE(r.d.Read(1, 0, &got));
        EXPECT_EQ(r.d.Read(2, 0, &got), wantFile2) << olderGen << " vs " << newerGen;
    }
}
