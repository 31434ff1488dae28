/*
 * Exercises the file layer on real files in a scratch directory: plain disk files, archives of
 * streams, compression and the limit on pending writes. Most tests write through the layer, close,
 * and wait with WaitClosed before they look at the bytes on disk or open the file again, because
 * work can go on after the last close. Damage is made by changing the closed file directly or by
 * building an archive on a FakeDisk. The compressor and the pending limit are settings outside any
 * one file, so the tests that change them set them back.
 */
#include "ArchiveFakeDisk.h"
#include "ExeTestSupport.h"
#include "FileTestUtil.h"
#include "Base/Exe/ExeFileInternal.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Base/compress/CmpIo.h"

namespace {

// Gives each name in two forms: the narrow one for touching the file directly, and the UTF-16 one
// that the layer's own functions take.
struct Scratch {
    std::string dir = ScratchDir("file");
    std::string Path(const char* name) const { return dir + "/" + name; }
    std::u16string WPath(const char* name) const { return Wide(Path(name)); }
};

}  // namespace

TEST(FileLayer, OpensAreSharedAndKindsDoNotMix) {
    Scratch s;
    WriteFileBytes(s.Path("a.txt"), Pattern(1, 100));
    uint32_t err = 99;
    DiskFile* a = ExeFileOpenDisk(s.WPath("a.txt").c_str(), FILE_OPEN_LOAD, &err);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(err, 0u);
    // The file on disk is named a.txt, so getting the same object back shows that open files are
    // matched without regard to letter case.
    DiskFile* b = ExeFileOpenDisk(Wide(s.dir + "/A.TXT").c_str(), 0, &err);
    EXPECT_EQ(a, b);
    // The path is already open as a disk file, so opening it as an archive is refused even though
    // the flags ask for nothing special.
    EXPECT_EQ(ExeFileOpenArchive(s.WPath("a.txt").c_str(), 0, &err, nullptr), nullptr);
    EXPECT_EQ(err, uint32_t(FILE_ERROR_SHARING));
    uint32_t size = 0;
    auto* data = static_cast<uint8_t*>(ExeFileDiskReadAll(a, &size));
    ASSERT_EQ(size, 100u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), Pattern(1, 100));
    EXPECT_EQ(data[100], 0);  // always terminated
    ExeFileFreeData(data);
    EXPECT_EQ(ExeFileDeleteDisk(s.WPath("a.txt").c_str(), &err), 0);
    EXPECT_EQ(err, uint32_t(FILE_ERROR_SHARING));
    // Each successful open needs its own close, also when both returned the same pointer. Only
    // after the second one can the wait succeed and the delete go through.
    ExeFileCloseDisk(b);
    ExeFileCloseDisk(a);
    ASSERT_TRUE(WaitClosed(s.WPath("a.txt")));
    EXPECT_EQ(ExeFileDeleteDisk(s.WPath("a.txt").c_str(), &err), 1);

    EXPECT_EQ(ExeFileOpenDisk(s.WPath("missing").c_str(), 0, &err), nullptr);
    EXPECT_EQ(err, uint32_t(FILE_ERROR_NOT_FOUND));
}

// Replaces a file's whole content with shorter, longer, equal and empty data, and checks it twice:
// through the open object straight after the write, and on disk after the object is gone.
TEST(FileLayer, SafeWholeFileWrites) {
    Scratch s;
    struct Case {
        uint32_t before, after;
        bool safe;
        uint32_t fileSize;  // on disk once the object is gone
    };
    const Case cases[] = {
        {100, 10, true, 10}, {100, 150, true, 150}, {100, 100, true, 100},
        {100, 10, false, 10},  // the old tail goes when the object is destroyed
        {0, 50, true, 50},     {100, 0, true, 0},
    };
    int n = 0;
    for (const Case& k : cases) {
        std::string name = "w" + std::to_string(n++);
        WriteFileBytes(s.Path(name.c_str()), Pattern(7, k.before));
        uint32_t err;
        DiskFile* f = ExeFileOpenDisk(s.WPath(name.c_str()).c_str(), FILE_OPEN_WRITE, &err);
        ASSERT_NE(f, nullptr);
        auto data = Pattern(9, k.after);
        ExeFileDiskWrite(f, data.data(), k.after, k.safe);
        uint32_t size;
        auto* back = static_cast<uint8_t*>(ExeFileDiskReadAll(f, &size));
        EXPECT_EQ(std::vector<uint8_t>(back, back + size), data);  // visible at once
        ExeFileFreeData(back);
        ExeFileCloseDisk(f);
        // The size on disk is only final after this wait. For {100, 10, false} an earlier look
        // could still find the old bytes 10 to 99.
        ASSERT_TRUE(WaitClosed(s.WPath(name.c_str())));
        EXPECT_EQ(ReadFileBytes(s.Path(name.c_str())), data) << k.before << " -> " << k.after;
    }
}

// Text comes out as UTF-16 in the machine's byte order with the mark 0xFEFF in front, whatever the
// input was.
TEST(FileLayer, TextFromEachEncoding) {
    Scratch s;
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<char16_t> units;
    };
    // FF FE marks low byte first, so 41 00 is 0x41; FE FF marks high byte first, so 00 41 is 0x41
    // too. Without a mark each byte becomes one unit and the mark is added.
    const Case cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00}, {0xFEFF, 0x41}},
        {{0xFE, 0xFF, 0x00, 0x41}, {0xFEFF, 0x41}},
        {{0x41, 0x42}, {0xFEFF, 0x41, 0x42}},
    };
    int n = 0;
    for (const Case& k : cases) {
        std::string name = "t" + std::to_string(n++);
        WriteFileBytes(s.Path(name.c_str()), k.bytes);
        uint32_t err, size, bytes;
        DiskFile* f = ExeFileOpenDisk(s.WPath(name.c_str()).c_str(), FILE_OPEN_LOAD, &err);
        ASSERT_NE(f, nullptr);
        void* data = ExeFileDiskReadAll(f, &size);
        // Only the returned text is freed below; data is not used again after this call.
        auto* text = static_cast<char16_t*>(ExeFileDataToText(data, size, &bytes));
        // The byte count takes in the mark but not the closing zero: the third case gives 3 units,
        // so 6 bytes, and the zero is text[3].
        ASSERT_EQ(bytes, k.units.size() * 2);
        EXPECT_EQ(std::vector<char16_t>(text, text + bytes / 2), k.units);
        EXPECT_EQ(text[bytes / 2], 0);  // and a zero unit after
        ExeFileFreeData(text);
        ExeFileCloseDisk(f);
        ASSERT_TRUE(WaitClosed(s.WPath(name.c_str())));
    }
}

TEST(FileLayer, ArchiveStreamsRoundTripAndReopen) {
    Scratch s;
    std::u16string path = s.WPath("data.dat");
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(a), uint32_t(ARCHIVE_CREATED));
    uint32_t h = 0;
    // Reading alone does not create a stream, so this fails with 0. With write access the same
    // open succeeds.
    EXPECT_EQ(ExeFileStreamOpen(a, 5, 0, FILE_STREAM_READ, &h), 0);
    EXPECT_EQ(ExeFileStreamOpen(a, 5, 0, FILE_STREAM_READ | FILE_STREAM_WRITE, &h), 1);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(ExeFileStreamOpen(a, 5, 0, FILE_STREAM_WRITE, &h), 1);
    auto zeros = std::vector<uint8_t>(1000, 0);
    auto random = Pattern(3, 5000);
    auto tiny = Pattern(4, 5);
    ExeFileStreamWrite(a, 5, 0, zeros.data(), 1000, 0, &h);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(ReadStream(a, 5, 0), zeros);  // readable at once
    ExeFileStreamClose(a, 5, 0, &h);
    WriteStream(a, 6, 0, random);
    // Key 1 is left out on purpose, so that the lookup after the reopen can show that a gap
    // between keys 0 and 2 is reported as missing.
    WriteStream(a, 6, 2, tiny);
    WriteStream(a, 7, 0, random, 1);
    EXPECT_EQ(ExeFileAliasId(a, 8, 6), 1);
    EXPECT_EQ(ExeFileCommitWait(a), 0u);
    ArchiveEntryList list;
    // The list is fetched after the commit and before the close, while the handle is still valid;
    // its offsets are then used on the closed file.
    ExeFileGetEntries(a, &list);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
    // 1000 zeros: compressed bytes and the trailer {8, 0x8001, 1000}; five
    // bytes: stored raw without a trailer.
    auto file = ReadFileBytes(s.Path("data.dat"));
    bool sawZeros = false, sawTiny = false;
    for (auto& e : list) {
        if (e.lowestId == 5) {
            // The entry's length also counts 8 bytes that follow the trailer. With a length of 40,
            // stored is 32 and the trailer occupies bytes 24 to 31 of the entry.
            uint32_t stored = e.length - 8;
            ASSERT_LT(stored, 1000u);
            // The fields are little-endian: 01 80 is 0x8001 and E8 03 00 00 is 1000.
            const uint8_t want[8] = {8, 0, 0x01, 0x80, 0xE8, 0x03, 0, 0};
            EXPECT_EQ(std::memcmp(&file[e.offset + stored - 8], want, 8), 0);
            sawZeros = true;
        }
        if (e.lowestId == 6 && e.key == 2) {
            EXPECT_EQ(e.length, 5u);
            EXPECT_EQ(std::memcmp(&file[e.offset], tiny.data(), 5), 0);
            sawTiny = true;
        }
    }
    // Without these flags the test would pass if the list lacked either entry, since the checks in
    // the loop would never run.
    EXPECT_TRUE(sawZeros && sawTiny);

    a = ExeFileOpenArchive(path.c_str(), 0, &err, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(a), uint32_t(ARCHIVE_OPENED));
    EXPECT_EQ(ReadStream(a, 5, 0), zeros);
    EXPECT_EQ(ReadStream(a, 8, 0), random);
    EXPECT_EQ(ReadStream(a, 8, 2), tiny);
    EXPECT_EQ(ReadStream(a, 7, 0), random);
    EXPECT_TRUE(ExeFileHasStream(a, 6, 2));
    EXPECT_FALSE(ExeFileHasStream(a, 6, 1));
    uint32_t lo, hi;
    // The range gives only the lowest and highest id. 7 lies between them, yet it was written as a
    // file of its own.
    EXPECT_TRUE(ExeFileGetAliasRange(a, 6, &lo, &hi));
    EXPECT_EQ(lo, 6u);
    EXPECT_EQ(hi, 8u);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
}

TEST(FileLayer, ADamagedStreamReadsAsEmptyAndFlagsTheArchive) {
    Scratch s;
    std::u16string path = s.WPath("data.dat");
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    WriteStream(a, 1, 0, Pattern(1, 3000));
    WriteStream(a, 2, 0, Pattern(2, 3000));
    ASSERT_EQ(ExeFileCommitWait(a), 0u);
    ArchiveEntryList list;
    ExeFileGetEntries(a, &list);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
    uint64_t offset = 0;
    for (auto& e : list)
        if (e.lowestId == 1) offset = e.offset;
    auto bytes = ReadFileBytes(s.Path("data.dat"));
    // One flipped bit inside the data of file 1 is enough; file 2 stays as written and must still
    // read back.
    bytes[offset + 100] ^= 0x10;
    WriteFileBytes(s.Path("data.dat"), bytes);

    a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    // The damage is met when the stream is read, which yields no data and marks the archive. The
    // mark is looked for on disk after the close.
    EXPECT_TRUE(ReadStream(a, 1, 0).empty());
    EXPECT_EQ(ReadStream(a, 2, 0), Pattern(2, 3000));
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
    bytes = ReadFileBytes(s.Path("data.dat"));
    ArchiveHeader h;
    // The header is at the very start of the file. Copying it out avoids reading the byte buffer
    // through a pointer to another type.
    std::memcpy(&h, bytes.data(), sizeof(h));
    EXPECT_TRUE(h.flags & ARCHIVE_FLAG_NEEDS_CHECK);

    // The next open verifies every stream and drops the damaged file.
    a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(a), uint32_t(ARCHIVE_REPAIRED));
    EXPECT_FALSE(ExeFileHasStream(a, 1, 0));
    EXPECT_EQ(ReadStream(a, 2, 0), Pattern(2, 3000));
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
}

TEST(FileLayer, MalformedTrailersAndBlocksReadAsCorruptAndHarmNothingElse) {
    Scratch s;
    // Streams stored with trailers of every kind of damage, through the
    // container itself (their CRCs are right: only the contents are bad).
    FakeDisk d;
    d.Open(true);
    d.Run();
    struct Case {
        uint32_t id;
        std::vector<uint8_t> bytes;  // data, then an 8-byte trailer
    };
    // Appends the 8 trailer bytes: the length 8, the type and the size, low byte first. Type
    // 0x8002 becomes 02 80. The size is copied as it lies in memory, which gives that order on a
    // little-endian machine.
    auto trailer = [](std::vector<uint8_t> data, uint16_t type, uint32_t size) {
        uint8_t t[8] = {8, 0, uint8_t(type), uint8_t(type >> 8)};
        std::memcpy(t + 4, &size, 4);
        data.insert(data.end(), t, t + 8);
        return data;
    };
    const Case cases[] = {
        {1, trailer(Pattern(1, 100), 0x8001, 0xFFFFFF00u)},  // impossible size
        {2, trailer(Pattern(2, 100), 0x8002, 100)},          // unknown required record
        {3, trailer(Pattern(3, 100), 0x8001, 5000)},         // not a compressed block
    };
    // The last argument is 8, the size of the trailer at the end of the bytes; the good stream
    // below has no trailer and passes 0.
    for (const Case& k : cases)
        ExeArchiveWriteStream(d.c, k.id, 0, k.bytes.data(), uint32_t(k.bytes.size()), 8);
    auto good = Pattern(9, 777);
    ExeArchiveWriteStream(d.c, 9, 0, good.data(), uint32_t(good.size()), 0);
    d.Run();
    d.Close();
    WriteFileBytes(s.Path("bad.dat"), d.durable);

    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(s.WPath("bad.dat").c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    // The sizes claimed in the trailers must not be believed: the first one promises almost 4 GB
    // from 100 bytes of data.
    for (const Case& k : cases) EXPECT_TRUE(ReadStream(a, k.id, 0).empty()) << k.id;
    EXPECT_EQ(ReadStream(a, 9, 0), good);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(s.WPath("bad.dat")));
}

TEST(FileLayer, AReadOnlyOpenIsNotSharedWithAWriter) {
    Scratch s;
    WriteFileBytes(s.Path("ro.bin"), Pattern(1, 10));
    uint32_t err = 0;
    DiskFile* r = ExeFileOpenDisk(s.WPath("ro.bin").c_str(), FILE_OPEN_READ_ONLY, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ExeFileOpenDisk(s.WPath("ro.bin").c_str(), FILE_OPEN_WRITE, &err), nullptr);
    EXPECT_EQ(err, uint32_t(FILE_ERROR_SHARING));  // the stored reason write access was not tried
    // Flags of 0 do not ask for write access, so this open can share the read-only object. It
    // counts as a second open and needs its own close.
    DiskFile* again = ExeFileOpenDisk(s.WPath("ro.bin").c_str(), 0, &err);
    EXPECT_EQ(again, r);
    ExeFileCloseDisk(again);
    ExeFileCloseDisk(r);
    ASSERT_TRUE(WaitClosed(s.WPath("ro.bin")));
}

TEST(FileLayerDeathTest, StreamMisuseIsFatal) {
    EXE_DEATH_TEST_RERUNS();
    Scratch s;
    std::u16string path = s.WPath("d.dat");
    // The block runs in a child process, so its exit does not end the test program. Both the exit
    // code and the message on the error output must match.
    EXPECT_EXIT(
        {
            uint32_t err;
            ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
            ExeFileStreamIsReady(a, 5, 0);  // never opened
        },
        ::testing::ExitedWithCode(1), "deleted while open for reading");
}

TEST(FileLayer, AFileTooLargeToLoadIsRefused) {
    Scratch s;
    std::string path = s.Path("huge.bin");
    // A sparse file of 5 GB: no disk space is used.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 5 GB is 5368709120 bytes, more than the layer's 32-bit sizes can express. The cast comes
    // before the shift because the result would not fit an int.
    ASSERT_EQ(ftruncate(fileno(f), off_t(5) << 30), 0);
    std::fclose(f);
    uint32_t err = 0;
    EXPECT_EQ(ExeFileOpenDisk(s.WPath("huge.bin").c_str(), FILE_OPEN_LOAD, &err), nullptr);
    EXPECT_EQ(err, uint32_t(FILE_ERROR_DENIED));
    // A refused open must not leave an object behind that keeps the path open.
    EXPECT_FALSE(ExeFileIsOpen(s.WPath("huge.bin").c_str()));
}

namespace {
// A compressor whose blocks do not expand back to their input.
void BrokenCompress(void* output, uint32_t* outSize, const void*, uint32_t size) {
    // Claims half the input size, 2000 bytes for 4000, so the block looks worth storing and only
    // expanding it again can show that it is wrong.
    std::memset(output, 0, size / 2);
    *outSize = size / 2;
}
}  // namespace

TEST(FileLayer, ACompressedFormThatDoesNotExpandBackIsNotStored) {
    Scratch s;
    std::u16string path = s.WPath("c.dat");
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    auto data = Pattern(5, 4000, true);
    ExeFileSetCompressor(BrokenCompress);
    WriteStream(a, 1, 0, data);
    // Passing nullptr brings back the real compressor, so file 2 holds the same data compressed
    // properly for comparison.
    ExeFileSetCompressor(nullptr);
    WriteStream(a, 2, 0, data);
    ExeFileCommitWait(a);
    ArchiveEntryList list;
    ExeFileGetEntries(a, &list);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
    for (auto& e : list) {
        if (e.lowestId == 1) {
            EXPECT_EQ(e.length, 4000u);  // raw, no trailer
        } else {
            EXPECT_LT(e.length, 4000u);  // the real compressor's block is kept
        }
    }
    // Reading after a reopen makes the data come from the stored file and not from what the
    // writing object still held.
    a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ReadStream(a, 1, 0), data);
    EXPECT_EQ(ReadStream(a, 2, 0), data);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
}

namespace {
// A compressor that, inside its call, waits for another thread to finish a
// file-layer operation: that thread can only do so while no file-layer lock
// is held by the writer.
std::mutex g_gate;
std::condition_variable g_gateChanged;
// All three flags are guarded by g_gate: the compressor reports that it has started, the other
// thread that its operation is finished, and the last one keeps whether that happened in time.
bool g_compressing = false, g_otherDone = false, g_otherSeenInside = false;

void GatedCompress(void* output, uint32_t* outSize, const void* input, uint32_t size) {
    std::unique_lock<std::mutex> g(g_gate);
    g_compressing = true;
    g_gateChanged.notify_all();
    // The wait releases g_gate, so the other thread can set its flag. It returns false after 10
    // seconds, so an operation blocked by the writer ends in a failed check and not in a hang.
    g_otherSeenInside = g_gateChanged.wait_for(g, std::chrono::seconds(10), [] { return g_otherDone; });
    g.unlock();
    CmpCompress(output, outSize, input, size, nullptr, 0, 0);
}
}  // namespace

// Compressing a large stream takes long; other threads' file operations (and
// their own stream writes) go on meanwhile, and the stream is stored as the
// compressing write stores it, in two steps as in one.
TEST(FileLayer, StreamsAreCompressedOutsideTheFileLayerLock) {
    Scratch s;
    std::u16string path = s.WPath("parallel.dat");
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    auto data = Pattern(7, 200000, true);
    // Written with the normal compressor before the gate is set: the other thread needs an
    // existing stream to ask for, and its length is the one the later two are compared with.
    WriteStream(a, 1, 0, data);
    ExeFileSetCompressor(GatedCompress);
    std::thread other([&] {
        {
            std::unique_lock<std::mutex> g(g_gate);
            // Waiting for g_compressing places the operation below inside the compressor's call,
            // not before it.
            g_gateChanged.wait(g, [] { return g_compressing; });
        }
        // This runs without g_gate held, and g_otherDone is set only after it has returned, so the
        // flag proves that the operation got through.
        EXPECT_TRUE(ExeFileHasStream(a, 1, 0));
        std::lock_guard<std::mutex> g(g_gate);
        g_otherDone = true;
        g_gateChanged.notify_all();
    });
    WriteStream(a, 2, 0, data);
    other.join();
    ExeFileSetCompressor(nullptr);
    EXPECT_TRUE(g_otherSeenInside) << "the other thread's operation waited for the compression";

    // The two-step form: packing does the compression, and the write only hands over the result.
    // The size is read before that, and packed is not touched or freed here afterwards.
    ArchivePacked* packed = ExeFilePackStream(3, 0, data.data(), uint32_t(data.size()), 0);
    const uint32_t stored = ExeFilePackedSize(packed);
    uint32_t h = 0;
    ExeFileStreamWritePacked(a, 3, 0, packed, &h);
    ExeFileStreamClose(a, 3, 0, &h);
    ExeFileFreePacked(ExeFilePackStream(4, 0, data.data(), uint32_t(data.size()), 0));  // made, never written
    ExeFileCommitWait(a);
    ArchiveEntryList list;
    ExeFileGetEntries(a, &list);
    // Files 1, 2 and 3 only: the packed form made for id 4 was freed unwritten and leaves no
    // entry.
    ASSERT_EQ(list.size(), 3u);
    for (auto& e : list) EXPECT_EQ(e.length, list[0].length) << "file " << e.lowestId;
    // Not an equality, because an entry's length can count bytes beyond the packed data and its
    // trailer.
    EXPECT_GE(list[0].length, stored);
    EXPECT_LT(stored, data.size() / 2) << "compressed, with its trailer";
    for (uint32_t id : {1u, 2u, 3u}) EXPECT_EQ(ReadStream(a, id, 0), data) << "file " << id;
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
}

TEST(FileLayer, ALongRunStoredFarBelowItsSizeReadsBack) {
    // Blocks whose codes are empty cost a few dozen bytes for up to 17 MB, so
    // long runs shrink by far more than a thousandfold; the read must accept
    // every size the block format can reach.
    Scratch s;
    std::u16string path = s.WPath("run.dat");
    uint32_t err;
    ArchiveFile* a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr);
    const std::vector<uint8_t> zeros(8u << 20, 0);
    std::vector<uint8_t> run(24u << 20, 0xA5);
    // One different byte early in the run means the read must put a value at the right place, not
    // just repeat a single byte.
    run[12345] = 7;
    WriteStream(a, 1, 0, zeros);
    WriteStream(a, 2, 0, run);
    EXPECT_EQ(ExeFileCommitWait(a), 0u);
    ArchiveEntryList list;
    ExeFileGetEntries(a, &list);
    // The 8388608 zeros must fit in 1677 bytes and the 25165824-byte run in 5033. The product is
    // taken in 64 bits so that a large length cannot wrap and pass.
    for (const auto& e : list) EXPECT_LT(uint64_t(e.length) * 5000, e.lowestId == 1 ? zeros.size() : run.size());
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));

    a = ExeFileOpenArchive(path.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(ReadStream(a, 1, 0) == zeros);
    EXPECT_TRUE(ReadStream(a, 2, 0) == run);
    ExeFileCloseArchive(a);
    ASSERT_TRUE(WaitClosed(path));
}

// With a pending limit, a write waits (without polling) until the transfers
// in flight are below it: with a limit of one byte, each write finds the ones
// before it done, and every file ends with its own bytes.
TEST(FileLayer, APendingLimitHoldsEachWriteUntilThePreviousOnesAreDone) {
    Scratch s;
    constexpr uint32_t kSize = 256 * 1024;
    constexpr int kFiles = 8;
    // With a limit of 1 even a single pending byte is not below it, so a write goes ahead only
    // when nothing else is in flight.
    ExeFileSetPendingLimit(1);
    std::vector<DiskFile*> files;
    for (int i = 0; i < kFiles; ++i) {
        uint32_t err = 0;
        std::string name = "limited" + std::to_string(i);
        DiskFile* f = ExeFileOpenDisk(s.WPath(name.c_str()).c_str(), FILE_OPEN_WRITE, &err);
        ASSERT_NE(f, nullptr) << err;
        files.push_back(f);
        // Each file gets its own seed, so data that ended up in the wrong file would be noticed.
        auto data = Pattern(40 + uint32_t(i), kSize);
        ExeFileDiskWrite(f, data.data(), kSize, false);
        // If an earlier write were still pending, the count could reach 2 * 262144 = 524288.
        EXPECT_LE(ExeFilePendingBytes(), kSize) << "file " << i;  // its own write at most
    }
    // The limit is not tied to a file, so it is set back to 0 before the closes and for the tests
    // that follow.
    ExeFileSetPendingLimit(0);
    for (int i = 0; i < kFiles; ++i) {
        ExeFileCloseDisk(files[size_t(i)]);
        std::string name = "limited" + std::to_string(i);
        ASSERT_TRUE(WaitClosed(s.WPath(name.c_str())));
        EXPECT_EQ(ReadFileBytes(s.Path(name.c_str())), Pattern(40 + uint32_t(i), kSize)) << "file " << i;
    }
}
