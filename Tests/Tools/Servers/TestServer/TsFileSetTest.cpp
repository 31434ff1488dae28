// The loopback file server's file set: the list `mkdata.py serve` writes is
// read or refused with the line at fault, and the start-up files name each
// content's version so that a changed file gets a new file id.
#include "Tools/Servers/TestServer/TsFileServer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

class FileSetDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vy-fileset-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        Write("a.bin", "alpha");
        Write("b.bin", "beta");
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    std::string dir;
};

TEST_F(FileSetDir, ListsAreReadOrRefusedWithTheLine) {
    struct Case {
        const char* name;
        std::string list;
        const char* error;  // a part of the error; null: read
    };
    const Case cases[] = {
        {"relative and absolute paths, comments and blank lines",
         "# the set\n\n7 a.bin\n0x20 " + dir + "/b.bin\n", nullptr},
        {"an id that is not a number", "7 a.bin\nseven b.bin\n", ":2: \"seven\" is not a file id"},
        {"file id 0", "0 a.bin\n", ":1: \"0\" is not a file id"},
        {"a negative id", "-7 a.bin\n", "is not a file id"},
        {"an id beyond 32 bits", "4294967296 a.bin\n", "is not a file id"},
        {"no path", "7\n", ":1: expected ID PATH"},
        {"a word after the path", "7 a.bin b.bin\n", ":1: expected ID PATH"},
        {"an id listed twice", "7 a.bin\n7 b.bin\n", ":2: file 7 is listed twice"},
        {"a file that is not there", "7 a.bin\n8 gone.bin\n", ":2: cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("files.list", c.list);
        ts::FileSet set = {{99, Bytes{'o', 'l', 'd'}}};
        std::string error;
        const bool read = ts::ReadFileList(dir + "/files.list", &set, &error);
        EXPECT_EQ(read, c.error == nullptr) << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(set, (ts::FileSet{{99, Bytes{'o', 'l', 'd'}}})) << "a refused list adds nothing";
        } else {
            EXPECT_EQ(set, (ts::FileSet{{7, Bytes{'a', 'l', 'p', 'h', 'a'}}, {0x20, Bytes{'b', 'e', 't', 'a'}},
                                        {99, Bytes{'o', 'l', 'd'}}}));
        }
    }
    std::string error;
    ts::FileSet set;
    EXPECT_FALSE(ts::ReadFileList(dir + "/no.list", &set, &error));
    EXPECT_NE(error.find("cannot read the file list"), std::string::npos) << error;
}

TEST(FileSetVersions, AChangedContentAloneGetsANewFileIdAndTheListWithIt) {
    const std::vector<uint32_t> manifest = {13290, 175191};
    ts::FileSet set = {{96337, Bytes{'f', 'o', 'r', 'm'}}, {65288, Bytes{'m', 'a', 'p'}}};
    ts::FileService one, two;
    const auto first = ts::AddStartupFiles(&one, manifest, set, 379771);
    set[96337].push_back('\n');
    const auto second = ts::AddStartupFiles(&two, manifest, set, 379771);
    ASSERT_EQ(first.size(), 5u);  // the manifest's two, the set's two, the list (0x1001)
    std::set<uint32_t> ids;
    for (const auto& [base, fileId] : first) {
        SCOPED_TRACE(base);
        ids.insert(fileId);
        // Versions lie above every base id of the set, where none names
        // another file.
        EXPECT_GE(fileId, 0x40000000u);
        EXPECT_LT(fileId, 0x80000000u);
        const bool changed = base == 96337 || base == 0x1001;
        EXPECT_EQ(second.at(base) != fileId, changed);
    }
    EXPECT_EQ(ids.size(), first.size()) << "two bases share a version id";
    EXPECT_EQ(ts::FileVersionId(Bytes{'m', 'a', 'p'}, 65288), first.at(65288));
    // Same content under another base id: another version id.
    EXPECT_NE(ts::FileVersionId(Bytes{'m', 'a', 'p'}, 65289), first.at(65288));
}

}  // namespace
