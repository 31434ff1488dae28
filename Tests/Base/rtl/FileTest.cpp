// File helpers over the file layer: disk files, archive entries by file-id
// name and by id, the default archive, text reading and archive maintenance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Tests/Support/TestScratch.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"

namespace {

struct Scratch : TestScratch {
    Scratch() : TestScratch("filehelpers") {}
    const std::string& dir = Dir();
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Polls like the loaders do, then reads the whole content.
std::vector<uint8_t> ReadAll(HFile f) {
    for (int i = 0; i < 10000 && !FileIsAvailable(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint32_t size = 0;
    auto*    p    = static_cast<uint8_t*>(FileReadAll(f, &size));
    std::vector<uint8_t> out(p, p + size);
    FileFreeData(f, p);
    return out;
}

bool WaitClosed(const std::u16string& path) { return ExeFileWaitClosed(path.c_str(), 10000) != 0; }

std::vector<uint8_t> Text(uint32_t n) {
    std::vector<uint8_t> v;
    const char*          words = "file archive entry stream ";
    while (v.size() < n) v.push_back(uint8_t(words[v.size() % 26]));
    return v;
}

}  // namespace

TEST(File, DiskFilesWriteReadAndReportErrors) {
    Scratch  s;
    uint32_t err = 99;
    EXPECT_EQ(FileOpen(s.WPath("missing").c_str(), FILE_FLAG_READ, &err), nullptr);
    EXPECT_EQ(err, 2u);

    std::vector<uint8_t> data = Text(3000);
    HFile w = FileOpen(s.WPath("a.bin").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(err, 0u);
    FileWrite(w, data.data(), uint32_t(data.size()));
    EXPECT_NE(FileGetImpl(w), nullptr);
    HandleClose(w);
    ASSERT_TRUE(WaitClosed(s.WPath("a.bin")));
    EXPECT_EQ(ReadBytes(s.Path("a.bin")), data);

    HFile r = FileOpen(s.WPath("a.bin").c_str(), FILE_FLAG_READ, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(r), data);
    EXPECT_GT(FileGetTime(r), 116444736000000000ull);  // after 1970
    // A path that is open cannot be deleted; once closed it can.
    EXPECT_EQ(FileDelete(s.WPath("a.bin").c_str(), &err), 0);
    EXPECT_EQ(err, 5u);
    HandleClose(r);
    ASSERT_TRUE(WaitClosed(s.WPath("a.bin")));
    EXPECT_EQ(FileDelete(s.WPath("a.bin").c_str(), &err), 1);
    EXPECT_EQ(access(s.Path("a.bin").c_str(), F_OK), -1);
}

TEST(File, ReadTextReturnsUtf16WithTheMark) {
    Scratch s;
    struct Case {
        const char*           name;
        std::vector<uint8_t>  bytes;
        std::vector<char16_t> units;
    } cases[] = {
        {"le", {0xFF, 0xFE, 0x41, 0x00}, {0xFEFF, 0x41}},
        {"be", {0xFE, 0xFF, 0x00, 0x41}, {0xFEFF, 0x41}},
        {"ansi", {0x41, 0x42}, {0xFEFF, 0x41, 0x42}},
    };
    for (const Case& c : cases) {
        WriteBytes(s.Path(c.name), c.bytes);
        uint32_t err;
        HFile    f = FileOpen(s.WPath(c.name).c_str(), FILE_FLAG_READ, &err);
        ASSERT_NE(f, nullptr) << c.name;
        while (!FileIsAvailable(f)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        uint32_t  bytes = 0;
        char16_t* text  = FileReadText(f, &bytes);
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(bytes, c.units.size() * 2) << c.name;
        EXPECT_EQ(std::vector<char16_t>(text, text + c.units.size()), c.units) << c.name;
        EXPECT_EQ(text[c.units.size()], 0) << c.name;
        FileFreeData(f, text);
        HandleClose(f);
    }
}

TEST(File, ArchiveEntriesByNameIdAndStream) {
    Scratch  s;
    uint32_t err = 99;
    HArchive a   = FileOpenArchive(s.WPath("data.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr) << err;
    FileSetDefaultArchive(a);

    std::vector<uint8_t> one = Text(5000), two = Text(77), three = {1, 2, 3};
    char16_t             name[4];
    FileNameFromId(5, name);
    HFile w = FileOpen(name, FILE_FLAG_WRITE, &err);
    ASSERT_NE(w, nullptr);
    FileWrite(w, one.data(), uint32_t(one.size()));
    HandleClose(w);
    w = FileOpenStream(nullptr, 5, 3, FILE_FLAG_WRITE, &err);
    ASSERT_NE(w, nullptr);
    FileWrite(w, three.data(), uint32_t(three.size()));
    HandleClose(w);
    w = FileOpenStream(a, 9, 0, FILE_FLAG_WRITE, &err);
    FileWrite(w, two.data(), uint32_t(two.size()));
    HandleClose(w);

    EXPECT_EQ(FileHasStream(nullptr, 5, 0), 1);
    EXPECT_EQ(FileHasStream(a, 5, 3), 1);
    EXPECT_EQ(FileHasStream(a, 5, 4), 0);
    FileNameFromIdStream(5, 3, name);
    EXPECT_EQ(FileHasStreamByName(nullptr, name), 1);

    HFile r = FileOpenArchiveId(5, FILE_FLAG_READ, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(r), one);
    EXPECT_EQ(FileGetImpl(r), FileGetImpl(a));
    HandleClose(r);
    r = FileOpen(name, FILE_FLAG_READ, &err);  // (5, stream 3) by name
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(r), three);
    HandleClose(r);
    r = FileOpenStream(a, 9, 0, FILE_FLAG_READ, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(r), two);
    HandleClose(r);

    uint32_t lo = 7, hi = 7;
    EXPECT_EQ(FileGetAliasRange(nullptr, 9, &lo, &hi), 1);
    EXPECT_EQ(lo, 9u);
    EXPECT_EQ(hi, 9u);
    EXPECT_EQ(FileGetAliasRange(a, 12345, &lo, &hi), 0);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0u);

    // Deleting by name and by id; a missing entry is error 2.
    FileNameFromId(9, name);
    EXPECT_EQ(FileDelete(name, &err), 1);
    EXPECT_EQ(FileDelete(name, &err), 0);
    EXPECT_EQ(err, 2u);
    EXPECT_EQ(FileOpenArchiveId(9, FILE_FLAG_READ, &err), nullptr);
    EXPECT_EQ(err, 2u);
    EXPECT_EQ(FileDeleteId(a, 5), 1);
    EXPECT_EQ(FileHasStream(a, 5, 3), 0);

    FileArchiveSetMode(nullptr, 1);
    HandleClose(a);  // also clears the default archive
    ASSERT_TRUE(WaitClosed(s.WPath("data.dat")));
}

TEST(FileDeathTest, ContractViolationsAreFatal) {
    // The file layer runs worker threads: re-execute for each death test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Scratch s;
    char16_t name[4];
    FileNameFromId(1, name);
    // A file-id name with no default archive.
    EXPECT_DEATH(FileOpen(name, FILE_FLAG_READ, nullptr), "Assertion: s_defaultArchive != nullptr");
    // The last handle closed while a read buffer is still out.
    WriteBytes(s.Path("x"), {1, 2, 3});
    EXPECT_DEATH(
        {
            HFile    f = FileOpen(s.WPath("x").c_str(), FILE_FLAG_READ, nullptr);
            uint32_t size;
            FileReadAll(f, &size);
            HandleClose(f);
        },
        "Assertion: readLocks == 0");
    // An entry may not ask for more access than its archive has.
    EXPECT_DEATH(
        {
            HArchive a = FileOpenArchive(s.WPath("r.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
            HandleClose(a);
            while (!WaitClosed(s.WPath("r.dat"))) {}
            a = FileOpenArchive(s.WPath("r.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_READ_ONLY, nullptr, nullptr);
            FileOpenStream(a, 1, 0, FILE_FLAG_WRITE, nullptr);
        },
        "Assertion: \\(flags & 3 & ~archive->flags\\) == 0");
    // The default archive is set only outside every context.
    EXPECT_DEATH(
        {
            HArchive a = FileOpenArchive(s.WPath("c.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
            ExeSetContext(PropGetDefaultBlock());
            FileSetDefaultArchive(a);
        },
        "Assertion: ExeGetContext\\(\\) == nullptr");
}

// An entry keeps its archive alive: closing the archive's handle first must
// leave the entry usable, and the archive closes with the last entry.
TEST(File, EntryOutlivesItsArchiveHandle) {
    Scratch  s;
    uint32_t err = 99;
    // The archive exists first, so that no commit of its creation is still
    // in flight (and holding it) when its handle is closed below.
    HArchive a   = FileOpenArchive(s.WPath("keep.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr) << err;
    HandleClose(a);
    ASSERT_TRUE(WaitClosed(s.WPath("keep.dat")));
    a = FileOpenArchive(s.WPath("keep.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr) << err;
    std::vector<uint8_t> data = Text(3000);
    HFile w = FileOpenStream(a, 7, 0, FILE_FLAG_WRITE, &err);
    ASSERT_NE(w, nullptr);
    HandleClose(a);
    FileWrite(w, data.data(), uint32_t(data.size()));
    HandleClose(w);
    ASSERT_TRUE(WaitClosed(s.WPath("keep.dat")));

    a = FileOpenArchive(s.WPath("keep.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
    ASSERT_NE(a, nullptr) << err;
    HFile r = FileOpenStream(a, 7, 0, FILE_FLAG_READ, &err);
    ASSERT_NE(r, nullptr);
    HandleClose(a);
    EXPECT_EQ(ReadAll(r), data);
    HandleClose(r);
    ASSERT_TRUE(WaitClosed(s.WPath("keep.dat")));
}
