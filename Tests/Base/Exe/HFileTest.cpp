/*
 * Exercises the handle-based file calls on two kinds of storage: streams inside an archive,
 * reached by id or by a name built from one, and plain disk files reached by path. The archive
 * fixture opens an archive in a scratch folder; its destructor closes the handle and then waits
 * for the path to be let go, so a test closes its stream handles before the fixture ends. The
 * default archive is state outside the fixture, set and cleared by the test that uses it. Error
 * variables start at 99, so a later 0 or 2 shows that the call wrote them.
 */
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>

namespace {

struct ArchiveHandle {
    std::string dir = ScratchDir("hfile");
    std::u16string path = Wide(dir + "/Vy.dat");
    HArchive archive = nullptr;
    ArchiveHandle() {
        uint32_t err = 99;
        archive = FileOpenArchive(path.c_str(), 3, &err, nullptr);
        EXPECT_EQ(err, 0u);
    }
    ~ArchiveHandle() {
        // The handle goes first: while it is open the archive stays in use and the wait would run
        // to its time limit.
        if (archive) HandleClose(archive);
        WaitClosed(path);
    }
};

}  // namespace

TEST(FileApi, EntriesByIdNameThroughTheDefaultArchive) {
    ArchiveHandle a;
    ASSERT_NE(a.archive, nullptr);
    FileSetDefaultArchive(a.archive);
    char16_t name[4];
    FileNameFromIdStream(7, 3, name);
    uint32_t err = 99;
    // Reading does not create: the absent stream gives null and error 2, while the write open
    // below succeeds on the same name.
    EXPECT_EQ(FileOpen(name, FILE_FLAG_READ, &err), nullptr);
    EXPECT_EQ(err, 2u);
    HFile w = FileOpen(name, FILE_FLAG_WRITE, &err);
    ASSERT_NE(w, nullptr);
    const char text[] = "plain ANSI text";
    FileWrite(w, text, sizeof(text) - 1);
    HandleClose(w);
    EXPECT_TRUE(FileHasStream(nullptr, 7, 3));
    EXPECT_TRUE(FileHasStreamByName(a.archive, name));

    HFile r = FileOpenStream(nullptr, 7, 3, FILE_FLAG_READ, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(FileIsAvailable(r) == 0 || FileIsAvailable(r) == 1);
    uint32_t bytes = 0;
    char16_t* t = FileReadText(r, &bytes);
    // The 15 stored ANSI bytes come back as UTF-16: a byte order mark plus 15 characters is 16
    // units, or 32 bytes. The terminator that ends the string is not counted.
    ASSERT_EQ(bytes, 2u * sizeof(text));
    EXPECT_EQ(t[0], 0xFEFF);
    EXPECT_EQ(std::u16string(t + 1), u"plain ANSI text");
    FileFreeData(r, t);
    EXPECT_EQ(FileGetImpl(r), FileGetImpl(a.archive));
    HandleClose(r);

    uint32_t lo, hi;
    EXPECT_EQ(FileGetAliasRange(nullptr, 7, &lo, &hi), 1);
    EXPECT_EQ(lo, 7u);
    EXPECT_EQ(FileDelete(name, &err), 1);
    EXPECT_EQ(FileDelete(name, &err), 0);
    EXPECT_EQ(err, 2u);
    FileArchiveSetMode(nullptr, 1);
    // Cleared while the archive is still open, since the fixture closes its handle right after
    // this.
    FileSetDefaultArchive(nullptr);
}

TEST(FileApi, DiskFilesByPath) {
    std::string dir = ScratchDir("hfile-disk");
    WriteFileBytes(dir + "/a.bin", Pattern(5, 300));
    uint32_t err = 99;
    EXPECT_EQ(FileOpen(Wide(dir + "/missing").c_str(), FILE_FLAG_READ, &err), nullptr);
    EXPECT_EQ(err, 2u);
    HFile f = FileOpen(Wide(dir + "/a.bin").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err);
    ASSERT_NE(f, nullptr);
    uint32_t size = 0;
    auto* p = static_cast<uint8_t*>(FileReadAll(f, &size));
    EXPECT_EQ(std::vector<uint8_t>(p, p + size), Pattern(5, 300));
    FileFreeData(f, p);
    auto next = Pattern(6, 40);
    // The write replaces the whole content: 40 bytes over the former 300 leave a file of 40, as
    // the read-back below checks.
    FileWrite(f, next.data(), 40);
    EXPECT_NE(FileGetTime(f), 0u);
    HandleClose(f);
    ASSERT_TRUE(WaitClosed(Wide(dir + "/a.bin")));
    EXPECT_EQ(ReadFileBytes(dir + "/a.bin"), next);
    EXPECT_EQ(FileDelete(Wide(dir + "/a.bin").c_str(), &err), 1);
}

TEST(FileApiDeathTest, CallerErrorsAreFatal) {
    char16_t name[4];
    FileNameFromId(9, name);
    EXPECT_EXIT(FileOpen(name, FILE_FLAG_READ, nullptr), ::testing::ExitedWithCode(1), "");
    std::string dir = ScratchDir("hfile-death");
    WriteFileBytes(dir + "/b.bin", Pattern(1, 10));
    EXPECT_EXIT(
        {
            HFile f = FileOpen(Wide(dir + "/b.bin").c_str(), FILE_FLAG_READ, nullptr);
            uint32_t size;
            FileReadAll(f, &size);
            HandleClose(f);  // the buffer was not given back
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(FileApi, ADamagedArchiveIsRebuiltWithAClearMessage) {
    std::string dir = ScratchDir("hfile-damaged");
    WriteFileBytes(dir + "/Vy.dat", Pattern(3, 5000));  // not an archive at all
    // Opened before the archive, so that the line logged during the rebuild can be read back.
    LogReader* reader = LogReaderOpen(0);
    uint32_t err = 99;
    HArchive a = FileOpenArchive(Wide(dir + "/Vy.dat").c_str(), 3, &err, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(err, 0u);
    bool said = false;
    int32_t level;
    while (const char16_t* line = LogReaderNext(reader, &level))
        said |= std::u16string(line).find(u"a new empty archive was created") != std::u16string::npos;
    LogReaderClose(reader);
    EXPECT_TRUE(said);
    EXPECT_EQ(FileHasStream(a, 1, 0), 0);
    HandleClose(a);
    ASSERT_TRUE(WaitClosed(Wide(dir + "/Vy.dat")));
    // Read-only, a file that is not an archive is refused.
    WriteFileBytes(dir + "/Other.dat", Pattern(4, 100));
    EXPECT_EQ(FileOpenArchive(Wide(dir + "/Other.dat").c_str(), FILE_FLAG_READ, &err, nullptr), nullptr);
    EXPECT_EQ(err, uint32_t(FILE_ERROR_ARCHIVE));
}
