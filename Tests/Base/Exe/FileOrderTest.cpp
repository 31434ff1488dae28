// What follows the last close of a disk file while its writes are still on
// the disk thread (held there by a gate): the path queries see the file as
// open under any spelling of its path, a delete comes after the writes, and
// a small read sees what was written. Small reads of files nobody has open.
#include "Tests/Base/Exe/DiskGate.h"
#include "Tests/Base/Exe/FileTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// Writes data as the whole file at path (the full form) and closes it.
void WriteAndClose(const std::string& path, const std::vector<uint8_t>& data, bool safe) {
    uint32_t err = 99;
    DiskFile* f = ExeFileOpenDisk(Wide(path).c_str(), FILE_OPEN_WRITE, &err);
    ASSERT_NE(f, nullptr) << path << ": error " << err;
    ExeFileDiskWrite(f, data.data(), uint32_t(data.size()), safe);
    ExeFileCloseDisk(f);
}

// Spellings of one path, each also a name of the file on disk (the letters
// keep their case: the disk's names are case-sensitive).
struct Spelling {
    const char* label;
    std::string (*spell)(const std::string& dir, const std::string& leaf);
};
const Spelling kSpellings[] = {
    {"as opened", [](const std::string& d, const std::string& l) { return d + "/" + l; }},
    {"backslashes", [](const std::string& d, const std::string& l) { return Backslashed(d + "/" + l); }},
    {"dot parts", [](const std::string& d, const std::string& l) { return d + "/./sub/../" + l; }},
    {"mixed", [](const std::string& d, const std::string& l) { return Backslashed(d) + "/.\\" + l; }},
};

TEST(FileOrder, ADeleteRightAfterTheLastCloseComesAfterItsWrites) {
    const std::string dir = ScratchDir("order");
    int n = 0;
    for (const Spelling& s : kSpellings) {
        for (bool twice : {false, true}) {
            SCOPED_TRACE(std::string(s.label) + (twice ? ", saved twice" : ""));
            const std::string leaf = "file" + std::to_string(n++) + ".txt";
            const std::string path = dir + "/" + leaf;
            const std::u16string asked = Wide(s.spell(dir, leaf));
            {
                DiskGate gate;
                WriteAndClose(path, Pattern(1, 300), true);
                // Saved again at once: the object the writes hold is used again.
                if (twice) WriteAndClose(path, Pattern(2, 200), true);
                EXPECT_EQ(ExeFileIsOpen(asked.c_str()), 1);
                EXPECT_EQ(ExeFileWaitClosed(asked.c_str(), 0), 0);

                gate.OpenWhenWaitedFor();
                uint32_t err = 99;
                EXPECT_EQ(ExeFileDeleteDisk(asked.c_str(), &err), 1);
                EXPECT_EQ(err, 0u);
                EXPECT_EQ(gate.WaitedFor(), asked + u"\n");
            }
            EXPECT_FALSE(Exists(path));
            EXPECT_EQ(ExeFileIsOpen(asked.c_str()), 0);
        }
    }
}

TEST(FileOrder, AWaitUnderAnotherSpellingEndsWhenTheWritesHaveLanded) {
    const std::string dir = ScratchDir("order");
    const std::string path = dir + "/late.txt";
    const std::u16string asked = Wide(Backslashed(path));
    {
        DiskGate gate;
        WriteAndClose(path, Pattern(3, 500), false);
        EXPECT_EQ(ExeFileWaitClosed(asked.c_str(), 0), 0);
        gate.Open();
        EXPECT_EQ(ExeFileWaitClosed(asked.c_str(), 10000), 1);
    }
    EXPECT_EQ(ReadFileBytes(path), Pattern(3, 500));
}

TEST(FileOrder, AFileStillOpenIsNotDeletedAndNotWaitedFor) {
    const std::string path = ScratchDir("order") + "/held.txt";
    const std::u16string asked = Wide(Backslashed(path));
    uint32_t err = 99;
    {
        DiskGate gate;
        gate.OpenWhenWaitedFor();
        DiskFile* keep = ExeFileOpenDisk(Wide(path).c_str(), FILE_OPEN_WRITE, &err);
        ASSERT_NE(keep, nullptr);
        WriteAndClose(path, Pattern(4, 100), true);  // a second open of the same object
        EXPECT_EQ(ExeFileDeleteDisk(asked.c_str(), &err), 0);
        EXPECT_EQ(err, uint32_t(FILE_ERROR_SHARING));
        EXPECT_EQ(gate.WaitedFor(), u"");
        ExeFileCloseDisk(keep);
    }
    ASSERT_TRUE(WaitClosed(Wide(path)));
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(ReadFileBytes(path), Pattern(4, 100));
    EXPECT_EQ(ExeFileDeleteDisk(asked.c_str(), &err), 1);
    EXPECT_FALSE(Exists(path));
}

TEST(FileOrder, ASmallReadOfAFileStillBeingWrittenSeesTheWrite) {
    const std::string path = ScratchDir("order") + "/written.txt";
    const std::u16string asked = Wide(Backslashed(path));
    WriteFileBytes(path, Pattern(6, 80));
    {
        DiskGate gate;
        WriteAndClose(path, Pattern(5, 40), true);
        uint32_t size = 0, err = 99;
        EXPECT_EQ(ExeFileReadSmall(asked.c_str(), 39, &size, &err), nullptr);
        EXPECT_EQ(err, uint32_t(FILE_ERROR_DENIED));
        EXPECT_EQ(size, 40u);
        auto* p = static_cast<uint8_t*>(ExeFileReadSmall(asked.c_str(), 40, &size, &err));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(err, 0u);
        EXPECT_EQ(std::vector<uint8_t>(p, p + size), Pattern(5, 40));
        ExeFileFreeData(p);
    }
    ASSERT_TRUE(WaitClosed(Wide(path)));
    EXPECT_EQ(ReadFileBytes(path), Pattern(5, 40));
}

TEST(FileLayer, SmallReadsOfClosedFiles) {
    const std::string dir = ScratchDir("small");
    WriteFileBytes(dir + "/empty", {});
    WriteFileBytes(dir + "/ten", Pattern(7, 10));
    WriteFileBytes(dir + "/eleven", Pattern(8, 11));
    mkdir((dir + "/folder").c_str(), 0700);
    struct Case {
        const char* name;
        uint32_t    error, size;  // size: of the data, or the size reported with the refusal
    };
    const Case cases[] = {
        {"empty", 0, 0},
        {"ten", 0, 10},
        {"eleven", FILE_ERROR_DENIED, 11},
        {"missing", FILE_ERROR_NOT_FOUND, 0},
        {"folder", FILE_ERROR_NOT_FOUND, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t size = 99, err = 99;
        auto* p = static_cast<uint8_t*>(ExeFileReadSmall(Wide(dir + "/" + k.name).c_str(), 10, &size, &err));
        EXPECT_EQ(err, k.error);
        EXPECT_EQ(size, k.size);
        EXPECT_EQ(p != nullptr, k.error == 0);
        EXPECT_EQ(ExeFileIsOpen(Wide(dir + "/" + k.name).c_str()), 0);  // read without an object of its own
        if (!p) continue;
        EXPECT_EQ(std::vector<uint8_t>(p, p + size), ReadFileBytes(dir + "/" + k.name));
        EXPECT_EQ(p[size], 0);  // terminated like every whole-file load
        EXPECT_EQ(p[size + 1], 0);
        ExeFileFreeData(p);
    }
}

}  // namespace
