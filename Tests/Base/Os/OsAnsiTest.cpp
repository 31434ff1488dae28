/*
 * Runs the wide-character file calls against the real file system below a scratch folder, and
 * checks the error texts. Paths go in as UTF-16, converted from the UTF-8 folder name. Within a
 * test the steps build on each other: files made by one step are searched, marked, moved and
 * deleted by later ones, so their order matters. The last error is read right after the call that
 * failed, before another call can change it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

#include "Base/Os/OsAnsi.h"
#include "Tests/Support/TestScratch.h"
#include "Base/Os/OsStr.h"
#include "Platform/Posix/PosixThread.h"

namespace {

std::u16string U(const std::string& s) {
    char16_t buf[4096];
    OsStrToWideCp(buf, s.c_str(), 4096, OS_CP_UTF8);
    return buf;
}

class OsAnsiTest : public ::testing::Test {
protected:
    std::u16string P(const std::string& name) { return U(dir + "/" + name); }
    // Declared before dir, because members are initialised in declaration order and dir asks
    // scratch for its folder.
    TestScratch scratch{"osansi"};
    std::string dir = scratch.Dir();
};

}  // namespace

TEST_F(OsAnsiTest, FilesDirectoriesAndSearch) {
    // Backslashes separate parts as well; non-ASCII names survive the round trip.
    std::u16string sub = U(dir) + u"\\Sub\u00E9";
    ASSERT_TRUE(OsCreateDirectory(sub.c_str(), nullptr));
    EXPECT_FALSE(OsCreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(PlatGetLastError(), uint32_t(PLAT_ERROR_ALREADY_EXISTS));
    EXPECT_EQ(OsGetFileAttributes(sub.c_str()), uint32_t(OS_FILE_ATTRIBUTE_DIRECTORY));

    for (const char* name : {"a.txt", "B.TXT", "c.dat", ".hidden.txt"}) {
        // The bytes C3 A9 are the UTF-8 form of U+00E9, so this path names the directory created
        // above from UTF-16.
        OsFileHandle f = OsCreateFile(P(std::string("Sub\xC3\xA9/") + name).c_str(), OS_GENERIC_WRITE, 0, nullptr,
                                      OS_CREATE_NEW, 0, OS_INVALID_FILE);
        ASSERT_NE(f, OS_INVALID_FILE) << name;
        // The file handle is a POSIX descriptor in another type, so write takes it directly. The
        // five bytes are the size the search expects below.
        ASSERT_EQ(write(int(f), "12345", 5), 5);
        OsCloseFile(f);
    }
    // The create-new mode fails on an existing file instead of emptying it.
    EXPECT_EQ(OsCreateFile(P("Sub\xC3\xA9/a.txt").c_str(), OS_GENERIC_WRITE, 0, nullptr, OS_CREATE_NEW, 0,
                           OS_INVALID_FILE),
              OS_INVALID_FILE);
    EXPECT_EQ(OsCreateFile(P("missing").c_str(), OS_GENERIC_READ, 0, nullptr, OS_OPEN_EXISTING, 0, OS_INVALID_FILE),
              OS_INVALID_FILE);
    EXPECT_EQ(PlatGetLastError(), uint32_t(PLAT_ERROR_FILE_NOT_FOUND));

    OsFindData data;
    // A set, because a directory search promises no order. The file c.dat is there too but does
    // not match the pattern.
    std::set<std::u16string> names;
    OsFind* find = OsFindFirstFile((sub + u"/*.txt").c_str(), &data);
    ASSERT_NE(find, nullptr);
    do {
        names.insert(data.fileName);
        EXPECT_EQ(data.sizeLow, 5u);
        EXPECT_NE(data.lastWriteTime.high, 0u);
        if (std::u16string(data.fileName) == u".hidden.txt") {
            EXPECT_TRUE(data.attributes & OS_FILE_ATTRIBUTE_HIDDEN);
        }
    } while (OsFindNextFile(find, &data));
    OsFindClose(find);
    EXPECT_EQ(names, (std::set<std::u16string>{u"a.txt", u"B.TXT", u".hidden.txt"}));  // case-insensitive match
    EXPECT_EQ(OsFindFirstFile((sub + u"/*.none").c_str(), &data), nullptr);

    std::u16string a = sub + u"/a.txt", c = sub + u"/c.dat", moved = sub + u"/moved.bin";
    ASSERT_TRUE(OsSetFileAttributes(a.c_str(), OS_FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(OsGetFileAttributes(a.c_str()) & OS_FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(OsSetFileAttributes(a.c_str(), OS_FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(OsGetFileAttributes(a.c_str()), uint32_t(OS_FILE_ATTRIBUTE_NORMAL));

    EXPECT_FALSE(OsMoveFile(a.c_str(), c.c_str()));  // never replaces an existing file
    EXPECT_EQ(PlatGetLastError(), uint32_t(PLAT_ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(OsMoveFile(a.c_str(), moved.c_str()));
    EXPECT_EQ(OsGetFileAttributes(a.c_str()), uint32_t(OS_INVALID_FILE_ATTRIBUTES));

    EXPECT_FALSE(OsRemoveDirectory(sub.c_str()));  // not empty
    for (const char16_t* n : {u"/moved.bin", u"/B.TXT", u"/c.dat", u"/.hidden.txt"})
        EXPECT_TRUE(OsDeleteFile((sub + n).c_str()));
    EXPECT_TRUE(OsRemoveDirectory(sub.c_str()));
    EXPECT_FALSE(OsDeleteFile(a.c_str()));

    // A name of 5000 characters is refused with its own error, not reported as a file that was not
    // found.
    std::u16string tooLong = U(dir) + u"/" + std::u16string(5000, u'x');
    EXPECT_EQ(OsGetFileAttributes(tooLong.c_str()), uint32_t(OS_INVALID_FILE_ATTRIBUTES));
    EXPECT_EQ(PlatGetLastError(), uint32_t(PLAT_ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(OsAnsiTest, PathsAndFolders) {
    char16_t out[512];
    char16_t* part = nullptr;
    std::u16string in = U(dir) + u"/x/./y/../z\\name.ext";
    // The dot goes, y and the two dots cancel out, and the backslash becomes a slash. None of
    // these folders exist, so the path is worked out from its text alone. The part pointer ends up
    // inside out, at the last name.
    uint32_t n = OsGetFullPathName(in.c_str(), 512, out, &part);
    EXPECT_EQ(std::u16string(out), U(dir) + u"/x/z/name.ext");
    EXPECT_EQ(n, std::u16string(out).size());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::u16string(part), u"name.ext");
    // Too small: the size needed, terminator included.
    EXPECT_EQ(OsGetFullPathName(in.c_str(), 4, out, nullptr), n + 1);

    // The working directory belongs to the whole process, so it is put back before the test goes
    // on.
    char16_t saved[512];
    ASSERT_GT(OsGetCurrentDirectory(512, saved), 0u);
    ASSERT_TRUE(OsSetCurrentDirectory(U(dir).c_str()));
    OsGetFullPathName(u"rel/../file", 512, out, nullptr);
    EXPECT_EQ(std::u16string(out), U(dir) + u"/file");
    EXPECT_EQ(OsGetCurrentDirectory(512, out), U(dir).size());
    // As with the full path, a buffer that is too small yields the size needed with the
    // terminator, one more than the length returned on success.
    EXPECT_EQ(OsGetCurrentDirectory(3, out), U(dir).size() + 1);
    ASSERT_TRUE(OsSetCurrentDirectory(saved));
    EXPECT_FALSE(OsSetCurrentDirectory(P("missing").c_str()));

    n = OsGetTempPath(512, out);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(out[n - 1], u'/');

    // Neither docs nor deeper exists yet, so the call has to create both levels.
    std::string docs = dir + "/docs/deeper";
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    n = OsGetPersonalFolder(512, out);
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(std::u16string(out), U(docs));
    EXPECT_EQ(OsGetFileAttributes(out), uint32_t(OS_FILE_ATTRIBUTE_DIRECTORY));  // created

    n = GetModuleName(nullptr, out, 512);
    EXPECT_NE(std::u16string(out).find(u"Test_Base_Os"), std::u16string::npos);
    // A cut module name returns the full capacity: four characters and the terminator make 5. The
    // error text below counts differently, returning 5 characters for a capacity of 6.
    EXPECT_EQ(GetModuleName(nullptr, out, 5), 5u);  // cut, terminated
    EXPECT_EQ(out[4], 0);

    EXPECT_GT(OsGetDiskFreeSpace(U(dir).c_str()), 0u);
    // Zero stands for failure here, as the folder does not exist.
    EXPECT_EQ(OsGetDiskFreeSpace(P("missing/dir").c_str()), 0u);
}

TEST(OsAnsi, FormatError) {
    char16_t out[128];
    EXPECT_GT(OsFormatError(PLAT_ERROR_FILE_NOT_FOUND, 128, out), 0u);
    EXPECT_EQ(std::u16string(out), u"No such file or directory");
    OsFormatError(PLAT_WSAECONNREFUSED, 128, out);
    EXPECT_EQ(std::u16string(out), u"Connection refused");
    EXPECT_EQ(OsFormatError(PLAT_ERROR_FILE_NOT_FOUND, 6, out), 5u);  // cut and terminated
    EXPECT_EQ(std::u16string(out), u"No su");
    EXPECT_EQ(OsFormatError(0x12345, 128, out), 0u);  // a number without a message
    EXPECT_EQ(out[0], 0);
    // A capacity of zero leaves no room even for the terminator, so it is an assertion and not an
    // error return.
    EXPECT_DEATH(OsFormatError(2, 0, out), "Assertion: n != 0");
}
