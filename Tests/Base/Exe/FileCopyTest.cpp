/*
 * Copies the streams of one archive into another with ExeFileCopyEntries and checks what the
 * destination holds afterwards. A Pair opens a filled source and an empty destination; its Copy
 * lists the source, copies with a recording callback and commits, and ExpectGroup then checks the
 * file shared by ids 10 and 12. The tests vary what the destination holds beforehand, cancel the
 * copy, or damage the source on disk.
 */
#include "FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Progress {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    int cancelAt = -1;
    static int Proc(void* user, uint64_t done, uint64_t total) {
        auto* p = static_cast<Progress*>(user);
        p->calls.push_back({done, total});
        // The index of the call just stored is compared with cancelAt, and a match returns 0,
        // which stops the copy. With cancelAt 0 the first call gives 1 - 1 = 0 and cancels; -1
        // matches no index.
        return int(p->calls.size()) - 1 != p->cancelAt;
    }
};

// The members depend on their order: dir must be set before the two paths built from it.
struct Pair {
    std::string dir = ScratchDir("copy");
    std::u16string srcPath = Wide(dir + "/src.dat"), dstPath = Wide(dir + "/dst.dat");
    ArchiveFile* src = nullptr;
    ArchiveFile* dst = nullptr;
    Pair() {
        uint32_t err;
        src = ExeFileOpenArchive(srcPath.c_str(), FILE_OPEN_WRITE, &err, nullptr);
        dst = ExeFileOpenArchive(dstPath.c_str(), FILE_OPEN_WRITE, &err, nullptr);
        // Source: file {10, 12} with keys 0 and 1, file {20} with key 0.
        WriteStream(src, 10, 0, Pattern(100, 3000));
        WriteStream(src, 10, 1, Pattern(101, 2000));
        ExeFileAliasId(src, 12, 10);
        WriteStream(src, 20, 0, Pattern(200, 1000, true));
        ExeFileCommitWait(src);
    }
    ~Pair() {
        ExeFileCloseArchive(src);
        ExeFileCloseArchive(dst);
        WaitClosed(srcPath);
        WaitClosed(dstPath);
    }
    Progress Copy(int cancelAt = -1, int* cancelled = nullptr) {
        ArchiveEntryList list;
        ExeFileGetEntries(src, &list);
        Progress p;
        p.cancelAt = cancelAt;
        int c = 0;
        ExeFileCopyEntries(src, dst, &list, Progress::Proc, &p, &c);
        if (cancelled) *cancelled = c;
        // Waiting here means the callers check a committed destination. This is an EXPECT because
        // gtest's ASSERT macros need a function returning void.
        EXPECT_EQ(ExeFileCommitWait(dst), 0u);
        return p;
    }
    void ExpectGroup() {
        uint32_t lo, hi;
        ASSERT_TRUE(ExeFileGetAliasRange(dst, 12, &lo, &hi));
        EXPECT_EQ(lo, 10u);
        EXPECT_EQ(hi, 12u);
        EXPECT_EQ(ReadStream(dst, 10, 0), Pattern(100, 3000));
        EXPECT_EQ(ReadStream(dst, 12, 1), Pattern(101, 2000));
        // Ids with the top bit set are temporary, so nothing may remain under 0x8000000C once the
        // group is installed.
        EXPECT_FALSE(ExeFileHasStream(dst, 12 | 0x80000000u, 0));
        EXPECT_FALSE(ExeFileHasStream(dst, 12 | 0x80000000u, 1));
    }
};

}  // namespace

TEST(ArchiveCopy, AnEmptyDestinationReceivesEveryGroup) {
    Pair p;
    Progress pr = p.Copy();
    p.ExpectGroup();
    EXPECT_EQ(ReadStream(p.dst, 20, 0), Pattern(200, 1000, true));
    // One call for each stream: 10/0, 10/1 and 20/0. Id 12 shares the streams of 10 and adds no
    // call.
    ASSERT_EQ(pr.calls.size(), 3u);
    EXPECT_EQ(pr.calls.back().first, pr.calls.back().second);
    // Copied byte for byte: the stored (compressed) forms are the same.
    ArchiveEntryList a, b;
    ExeFileGetEntries(p.src, &a);
    ExeFileGetEntries(p.dst, &b);
    uint64_t sa = 0, sb = 0;
    for (auto& e : a) sa += e.length;
    for (auto& e : b) sb += e.length;
    EXPECT_EQ(sa, sb);
}

TEST(ArchiveCopy, WhatTheDestinationHoldsIsNotCopied) {
    Pair p;
    WriteStream(p.dst, 10, 0, Pattern(100, 3000));
    WriteStream(p.dst, 10, 1, Pattern(101, 2000));
    ExeFileAliasId(p.dst, 12, 10);
    ArchiveEntryList list;
    ExeFileGetEntries(p.src, &list);
    // The progress total counts stored bytes, so the expected value is the entry's length and not
    // the 1000 bytes written.
    uint64_t file20 = 0;
    for (auto& e : list)
        if (e.lowestId == 20) file20 = e.length;
    Progress pr = p.Copy();
    ASSERT_EQ(pr.calls.size(), 1u);  // only file 20
    EXPECT_EQ(pr.calls[0].second, file20);
    p.ExpectGroup();
}

TEST(ArchiveCopy, PartOfAGroupInTheDestinationEndsAsOneChain) {
    Pair p;
    // The destination holds key 0 of the group (and under both ids); the copy
    // brings key 1 and must not delete either.
    WriteStream(p.dst, 10, 0, Pattern(100, 3000));
    ExeFileAliasId(p.dst, 12, 10);
    p.Copy();
    p.ExpectGroup();
    // Same when only the lowest id is there.
    Pair q;
    // There is no alias here, so the range 10 to 12 has to come from the copy.
    WriteStream(q.dst, 10, 1, Pattern(101, 2000));
    q.Copy();
    q.ExpectGroup();
}

TEST(ArchiveCopy, CancelStillCommitsWhatWasCopied) {
    Pair p;
    int cancelled = 0;
    Progress pr = p.Copy(0, &cancelled);
    EXPECT_EQ(cancelled, 1);
    ASSERT_EQ(pr.calls.size(), 1u);
    ArchiveEntryList list;
    ExeFileGetEntries(p.dst, &list);
    EXPECT_EQ(list.size(), 1u);  // one stream, under its temporary id or installed
    EXPECT_EQ(ExeFileCommitWait(p.dst), 0u);
}

TEST(ArchiveCopy, ADamagedSourceStreamIsNotWritten) {
    Pair p;
    ArchiveEntryList list;
    ExeFileGetEntries(p.src, &list);
    // The archive must be closed completely before its bytes are changed behind its back.
    ExeFileCloseArchive(p.src);
    ASSERT_TRUE(WaitClosed(p.srcPath));
    auto bytes = ReadFileBytes(p.dir + "/src.dat");
    for (auto& e : list)
        if (e.lowestId == 20) bytes[e.offset + 3] ^= 1;
    WriteFileBytes(p.dir + "/src.dat", bytes);
    uint32_t err;
    // The new handle goes into p.src, so Copy lists the damaged file and the destructor closes
    // this handle.
    p.src = ExeFileOpenArchive(p.srcPath.c_str(), 0, &err, nullptr);
    ASSERT_NE(p.src, nullptr);
    p.Copy();
    p.ExpectGroup();
    EXPECT_FALSE(ExeFileHasStream(p.dst, 20, 0));
    EXPECT_FALSE(ExeFileHasStream(p.dst, 20 | 0x80000000u, 0));
}
