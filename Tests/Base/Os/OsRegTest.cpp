#include "Base/Os/OsReg.h"
#include "Tests/Support/TestScratch.h"
#include "Base/rtl/Log.h"
#include "Platform/Os/PlatReg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::u16string> g_logged;
void Sink(int32_t, const char16_t* text) { g_logged.push_back(text); }

class OsRegTest : public ::testing::Test {
protected:
    TestScratch scratch{"reg"};
    std::string dir = scratch.Dir();
    void SetUp() override {
        PlatRegSetHiveFile(PLAT_REG_USER, (dir + "/user/registry").c_str(), false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, (dir + "/machine").c_str(), false);
        g_logged.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, false);
    }
    // Forgets the cached trees, as a new process would.
    void Reload() {
        PlatRegSetHiveFile(PLAT_REG_USER, (dir + "/user/registry").c_str(), false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, (dir + "/machine").c_str(), false);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Logged(const char16_t* part) {
        for (auto& t : g_logged)
            if (t.find(part) != std::u16string::npos) return true;
        return false;
    }
};

TEST_F(OsRegTest, ValuesSurviveAReloadWithNamesComparedWithoutCase) {
    OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, u"Software\\Velmora\\Game", KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    OsRegWriteString(key, u"Path", u"C:\\Games\\Velmora \"x\"\n\u00e9\u4e2d");
    OsRegWriteDword(key, u"Count", 0xDEADBEEF);
    OsRegCloseKey(key);
    Reload();

    key = OsRegOpenKey(HKEY_CURRENT_USER, u"SOFTWARE\\velmora\\GAME", KEY_READ);
    ASSERT_NE(key, nullptr);
    char16_t text[64];
    OsRegReadString(key, u"PATH", 64, text);
    EXPECT_EQ(std::u16string(text), u"C:\\Games\\Velmora \"x\"\n\u00e9\u4e2d");
    uint32_t value = 1;
    EXPECT_EQ(OsRegReadDword(key, u"count", &value), 1);
    EXPECT_EQ(value, 0xDEADBEEFu);
    // A key opened for reading cannot change a value.
    OsRegWriteDword(key, u"Count", 5);
    EXPECT_EQ(OsRegReadDword(key, u"Count", &value), 1);
    EXPECT_EQ(value, 0xDEADBEEFu);
    OsRegCloseKey(key);

    struct stat st;
    ASSERT_EQ(stat((dir + "/user/registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir + "/user").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(OsRegTest, ReadsDemandTheExactType) {
    OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, u"Types", KEY_ALL_ACCESS);
    const char16_t expand[] = u"%HOME%";
    ASSERT_EQ(PlatRegValueSet(PLAT_REG_USER, u"Types", u"Expand", REG_EXPAND_SZ, expand, sizeof expand), 0);
    const unsigned char blob[] = {0, 1, 2, 0xFF};
    ASSERT_EQ(PlatRegValueSet(PLAT_REG_USER, u"Types", u"Blob", REG_BINARY, blob, sizeof blob), 0);
    OsRegWriteString(key, u"Text", u"12");

    char16_t text[16] = u"junk";
    OsRegReadString(key, u"Expand", 16, text);
    EXPECT_EQ(text[0], 0);
    uint32_t value = 7;
    EXPECT_EQ(OsRegReadDword(key, u"Text", &value), 0);
    EXPECT_EQ(value, 0u);
    value = 7;
    EXPECT_EQ(OsRegReadDword(nullptr, u"Text", &value), 0);
    EXPECT_EQ(value, 7u);  // a null key leaves the output alone
    EXPECT_EQ(OsRegReadDword(key, u"Missing", &value), 0);

    // Exact type and bytes come back after a reload.
    Reload();
    uint32_t type = 0;
    unsigned char back[8];
    uint32_t size = sizeof back;
    ASSERT_EQ(PlatRegValueGet(PLAT_REG_USER, u"types", u"BLOB", &type, back, &size), 0);
    EXPECT_EQ(type, uint32_t(REG_BINARY));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(back, blob, 4), 0);
    size = 2;
    EXPECT_EQ(PlatRegValueGet(PLAT_REG_USER, u"types", u"BLOB", &type, back, &size), PLAT_REG_MORE_DATA);
    EXPECT_EQ(size, 4u);

    // A string longer than the caller's buffer reads as empty; one that fits
    // exactly is terminated.
    OsRegWriteString(key, u"Long", u"abcdefgh");
    OsRegReadString(key, u"Long", 5, text);
    EXPECT_EQ(text[0], 0);
    OsRegReadString(key, u"Long", 9, text);
    EXPECT_EQ(std::u16string(text), u"abcdefgh");
    OsRegCloseKey(key);
}

TEST_F(OsRegTest, DeletingKeysAndValues) {
    OsRegCloseKey(OsRegCreateKey(HKEY_CURRENT_USER, u"A\\B\\C", KEY_ALL_ACCESS));
    EXPECT_EQ(OsRegDeleteKey(HKEY_CURRENT_USER, u"A\\B"), OS_REG_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(OsRegDeleteKey(HKEY_CURRENT_USER, u"a\\b\\c"), OS_REG_OK);
    EXPECT_EQ(OsRegOpenKey(HKEY_CURRENT_USER, u"A\\B\\C", KEY_READ), nullptr);
    EXPECT_EQ(OsRegDeleteKey(HKEY_CURRENT_USER, u"A\\B\\C"), OS_REG_NOT_FOUND);
    EXPECT_EQ(OsRegDeleteKey(nullptr, u"A"), OS_REG_INVALID);

    OsRegKey b = OsRegOpenKey(HKEY_CURRENT_USER, u"A\\B", KEY_ALL_ACCESS);
    ASSERT_NE(b, nullptr);
    OsRegWriteDword(b, u"V", 1);
    OsRegDeleteValue(b, u"v");
    uint32_t value;
    EXPECT_EQ(OsRegReadDword(b, u"V", &value), 0);
    // Keys opened below an open key.
    OsRegKey d = OsRegCreateKey(b, u"D", KEY_ALL_ACCESS);
    ASSERT_NE(d, nullptr);
    OsRegCloseKey(d);
    OsRegKey again = OsRegOpenKey(HKEY_CURRENT_USER, u"A\\B\\D", KEY_READ);
    EXPECT_NE(again, nullptr);
    OsRegCloseKey(again);
    OsRegCloseKey(b);
    // Empty components and control characters are not key names.
    EXPECT_EQ(OsRegCreateKey(HKEY_CURRENT_USER, u"A\\\\B", KEY_ALL_ACCESS), nullptr);
    EXPECT_EQ(OsRegCreateKey(HKEY_CURRENT_USER, u"A\nB", KEY_ALL_ACCESS), nullptr);
}

TEST_F(OsRegTest, DamagedHiveIsRefusedLoggedAndKeptAside) {
    mkdir((dir + "/user").c_str(), 0700);
    const std::string damaged = "VelmoraRegistry 1\nK \"Software\"\nV \"x\" 4 0102zz\n";
    {
        std::ofstream out(dir + "/user/registry", std::ios::binary);
        out << damaged;
    }
    EXPECT_EQ(OsRegOpenKey(HKEY_CURRENT_USER, u"Software", KEY_READ), nullptr);
    EXPECT_TRUE(Logged(u"is damaged (bad value data, line 3)"));
    EXPECT_EQ(Read(dir + "/user/registry.bad"), damaged);
    // The store goes on empty and writable.
    OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, u"Software", KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    OsRegWriteDword(key, u"x", 3);
    OsRegCloseKey(key);
    EXPECT_EQ(Read(dir + "/user/registry.bad"), damaged);

    // Other kinds of damage, one file each.
    const char* cases[] = {
        "NotARegistry\n",
        "VelmoraRegistry 1\nV \"orphan\" 4 01000000\n",
        "VelmoraRegistry 1\nK \"A\\\\\\\\B\"\n",
        "VelmoraRegistry 1\nK \"A\"\nV \"x\" 4 01\nV \"X\" 4 02\n",
        "VelmoraRegistry 1\nK \"A\"\nV \"x\" 99999999999 01\n",
        "VelmoraRegistry 1\nK \"\\xff\"\n",
        "VelmoraRegistry 1\nK \"A\"",
    };
    for (const char* text : cases) {
        g_logged.clear();
        unlink((dir + "/user/registry.bad").c_str());
        {
            std::ofstream out(dir + "/user/registry", std::ios::binary);
            out << text;
        }
        Reload();
        EXPECT_EQ(OsRegOpenKey(HKEY_CURRENT_USER, u"A", KEY_READ), nullptr) << text;
        EXPECT_TRUE(Logged(u"is damaged")) << text;
        EXPECT_EQ(Read(dir + "/user/registry.bad"), text);
    }
}

TEST_F(OsRegTest, AnOversizedHiveIsKeptAsideNotOverwritten) {
    mkdir((dir + "/user").c_str(), 0700);
    // Larger than the store reads: before, the next save replaced it.
    std::string big = "VelmoraRegistry 1\n";
    big.append(17u << 20, '#');
    {
        std::ofstream out(dir + "/user/registry", std::ios::binary);
        out << big;
    }
    EXPECT_EQ(OsRegOpenKey(HKEY_CURRENT_USER, u"Software", KEY_READ), nullptr);
    EXPECT_TRUE(Logged(u"kept as"));
    OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, u"Software", KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    OsRegWriteDword(key, u"x", 3);
    OsRegCloseKey(key);
    EXPECT_EQ(Read(dir + "/user/registry.bad"), big);
    EXPECT_LT(Read(dir + "/user/registry").size(), 4096u);
}

TEST_F(OsRegTest, ASaveNeverWritesThroughAPlantedTemporaryName) {
    mkdir((dir + "/user").c_str(), 0700);
    const std::string victim = dir + "/victim";
    {
        std::ofstream out(victim, std::ios::binary);
        out << "precious";
    }
    // A link where the save puts its new text, and a hard link as well.
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/user/registry.tmp").c_str()), 0);
    for (int round = 0; round < 2; ++round) {
        OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, u"Software", KEY_ALL_ACCESS);
        ASSERT_NE(key, nullptr);
        OsRegWriteDword(key, u"x", uint32_t(round));
        OsRegCloseKey(key);
        EXPECT_EQ(Read(victim), "precious") << round;
        ASSERT_EQ(link(victim.c_str(), (dir + "/user/registry.tmp").c_str()), 0);
    }
    Reload();
    OsRegKey key = OsRegOpenKey(HKEY_CURRENT_USER, u"Software", KEY_READ);
    ASSERT_NE(key, nullptr);
    OsRegCloseKey(key);
    struct stat st;
    ASSERT_EQ(stat((dir + "/user/registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // owner-only
}

// The lock file beside the hive is never followed through a link planted in
// its place: no file is made where a dangling one points, none it names is
// locked; the link goes and a lock file of the registry's own takes its name.
TEST_F(OsRegTest, APlantedLinkInPlaceOfTheLockFileIsNotFollowed) {
    mkdir((dir + "/user").c_str(), 0700);
    const std::string lock = dir + "/user/registry.lock";
    const std::string victim = dir + "/victim";
    std::ofstream(victim) << "precious";
    chmod(victim.c_str(), 0644);
    const struct {
        const char* what;
        std::string target;
    } cases[] = {{"dangling", dir + "/made-through-link"}, {"to a file", victim}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(lock.c_str());
        ASSERT_EQ(symlink(c.target.c_str(), lock.c_str()), 0);
        g_logged.clear();
        OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, u"Software", KEY_ALL_ACCESS);
        ASSERT_NE(key, nullptr);
        OsRegWriteDword(key, u"x", 1);
        OsRegCloseKey(key);
        struct stat st;
        ASSERT_EQ(lstat(lock.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);
        EXPECT_TRUE(Logged(u"is not a regular file; replaced"));
    }
    struct stat st;
    EXPECT_NE(lstat((dir + "/made-through-link").c_str(), &st), 0);
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Read(victim), "precious");
    // With the lock file its own, a change logs nothing more.
    g_logged.clear();
    OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, u"Software", KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    OsRegWriteDword(key, u"x", 2);
    OsRegCloseKey(key);
    EXPECT_FALSE(Logged(u"Registry lock"));
}

TEST_F(OsRegTest, MachineHiveWritableByOthersIsIgnored) {
    PlatRegSetHiveFile(PLAT_REG_MACHINE, (dir + "/machine").c_str(), true);
    {
        std::ofstream out(dir + "/machine", std::ios::binary);
        out << "VelmoraRegistry 1\nK \"Software\\\\Velmora\"\nV \"Path\" 1 2f0061000000\n";
    }
    // Every other user could have written this file.
    chmod((dir + "/machine").c_str(), 0666);
    EXPECT_EQ(OsRegOpenKey(HKEY_LOCAL_MACHINE, u"Software\\Velmora", KEY_READ), nullptr);
    EXPECT_TRUE(Logged(u"writable by others; ignored"));
}

TEST_F(OsRegTest, ReadPathPrefersTheMachineHive) {
    OsRegKey user = OsRegCreateKey(HKEY_CURRENT_USER, u"Software\\Velmora", KEY_ALL_ACCESS);
    OsRegWriteString(user, u"Path", u"/home/u/velmora");
    OsRegCloseKey(user);
    char16_t out[64];
    OsRegReadPath(u"Velmora", u"Path", out, 64);
    EXPECT_EQ(std::u16string(out), u"/home/u/velmora");

    OsRegKey machine = OsRegCreateKey(HKEY_LOCAL_MACHINE, u"Software\\Velmora", KEY_ALL_ACCESS);
    OsRegWriteString(machine, u"Path", u"/opt/velmora");
    OsRegCloseKey(machine);
    OsRegReadPath(u"Velmora", u"Path", out, 64);
    EXPECT_EQ(std::u16string(out), u"/opt/velmora");

    OsRegReadPath(u"Nobody", u"Path", out, 64);
    EXPECT_EQ(out[0], 0);
}

TEST(OsRegDeathTest, CallerErrorsAreAssertions) {
    char16_t out[4];
    EXPECT_EXIT(OsRegOpenKey(nullptr, u"x", KEY_READ), ::testing::ExitedWithCode(1), "OsReg");
    EXPECT_EXIT(OsRegCreateKey(HKEY_CURRENT_USER, nullptr, KEY_READ), ::testing::ExitedWithCode(1), "OsReg");
    EXPECT_EXIT(OsRegReadString(HKEY_CURRENT_USER, u"x", 0, out), ::testing::ExitedWithCode(1), "OsReg");
    EXPECT_EXIT(OsRegReadDword(HKEY_CURRENT_USER, nullptr, nullptr), ::testing::ExitedWithCode(1), "OsReg");
}

}  // namespace
