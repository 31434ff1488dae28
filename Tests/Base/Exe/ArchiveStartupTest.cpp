#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>

// The start-up open of the data archive through the handle-level API: a
// damaged archive is rebuilt with a clear message, never a crash.
TEST(FileApi, ADamagedArchiveIsRebuiltWithAClearMessage) {
    std::string dir = ScratchDir("hfile-damaged");
    WriteFileBytes(dir + "/Vy.dat", Pattern(3, 5000));  // not an archive at all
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
