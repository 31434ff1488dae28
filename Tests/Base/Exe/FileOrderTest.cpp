// What follows the last close of a disk file while its writes are still on
// the disk thread (held there by a gate): the path queries see the file as
// open under any spelling of its path, and a delete comes after the writes.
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

}  // namespace
