// The portal binding's loading: the library comes from the data archive,
// is written only into the user's private folder and loaded only when its
// SHA-256 digest matches the setting; an unchanged file is not rewritten, a
// changed one is; a library without the twelve exports is refused.
#include "Client/Net/GcPortal.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector and no error, so the test asserts that each
// library it reads is not empty before using it.
std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives 64 lowercase digits, the high half of each byte first, so a byte 0xA3 becomes "a3". The
// test uses the whole text as the digest setting and its first 16 digits in the expected file
// name.
std::string Sha256Hex(const std::vector<char>& b) {
    unsigned char d[32];
    unsigned int n = 32;
    EVP_Digest(b.data(), b.size(), d, &n, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned char c : d) s += {hex[c >> 4], hex[c & 15]};
    return s;
}

// No archive is named here, so the test sets its default archive before the first call. The
// function returns void because ASSERT_NE leaves it with a plain return.
void PutLibrary(const std::vector<char>& bytes) {
    uint32_t error = 0;
    HFile f = FileOpenStream(nullptr, GC_PORTAL_FILE_ID, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    ASSERT_NE(f, nullptr);
    FileWrite(f, bytes.data(), uint32_t(bytes.size()));
    HandleClose(f);
}

// Reads on to the last record even after a match, so each call uses up what was logged so far. A
// later call with the same reader therefore finds only messages logged since the one before.
bool LogHas(LogReader* r, const std::string& text) {
    bool found = false;
    int32_t level;
    while (const char16_t* t = LogReaderNext(r, &level)) {
        char b[1024];
        StrToUtf8(b, sizeof b, t);
        found |= std::string(b).find(text) != std::string::npos;
    }
    return found;
}

}  // namespace

TEST(GcPortal, LoadsOnlyTheLibraryOfTheDigestFromThePrivateFolder) {
    const std::string dir = TestScratchForProcess("portal");
    // Set before the first GcPortalInit, so that the private folder lies inside the scratch
    // directory and not in the cache of the user who runs the tests.
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    const std::string path = dir + "/Vy.dat";
    const std::u16string wide(path.begin(), path.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    FileSetDefaultArchive(archive);
    LogReader* logs = LogReaderOpen(0);
    // Starts at a value other than 0, so the check for 0 below proves that GcPortalInit wrote it.
    uint32_t stop = 7;

    // No library in the archive.
    EXPECT_EQ(GcPortalInit(u"", &stop), 0);
    EXPECT_EQ(stop, 0u);

    // Another digest: refused, nothing written.
    const std::vector<char> lib = ReadFile(VY_PORTAL_LIB);
    ASSERT_FALSE(lib.empty());
    PutLibrary(lib);
    GcPortalSetDigest(std::string(64, '0').c_str());
    EXPECT_EQ(GcPortalInit(u"", &stop), 0);
    EXPECT_TRUE(LogHas(logs, "Portal library refused"));
    const std::string folder = dir + "/cache/Velmora/portal";
    const std::string file = folder + "/VyLoginClient-" + Sha256Hex(lib).substr(0, 16) + ".so";
    struct stat st;
    // stat has to fail here: the digest is checked before anything reaches the disk.
    EXPECT_NE(stat(file.c_str(), &st), 0);

    // The build's own digest: written (owner only) and loaded.
    GcPortalSetDigest(nullptr);
    ASSERT_EQ(GcPortalInit(u"", &stop), 1);
    EXPECT_EQ(GcPortalIsLoaded(), 1);
    EXPECT_EQ(std::string(GcPortalLibraryPath()), file);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    struct stat dirStat;
    ASSERT_EQ(stat(folder.c_str(), &dirStat), 0);
    EXPECT_EQ(dirStat.st_mode & 0777, 0700u);
    GcPortalStartCleanup();
    GcPortalUnload();

    // Unchanged: not rewritten. Changed on disk: written again.
    ASSERT_EQ(GcPortalInit(u"127.0.0.1:7000", &stop), 1);
    struct stat again;
    ASSERT_EQ(stat(file.c_str(), &again), 0);
    // A file replaced by rename would have another inode, and one rewritten in place another
    // modification time, so the two checks together cover both ways of writing.
    EXPECT_EQ(again.st_ino, st.st_ino);
    EXPECT_EQ(again.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    GcPortalUnload();
    // (Replaced, not rewritten in place: the loaded copy stays mapped.)
    std::ofstream(file + ".new", std::ios::binary) << "not the library";
    ASSERT_EQ(rename((file + ".new").c_str(), file.c_str()), 0);
    ASSERT_EQ(GcPortalInit(u"", &stop), 1);
    // The name still carried the right digest while the content did not, so this holds only if the
    // content on disk is compared as well.
    EXPECT_EQ(ReadFile(file), lib);
    GcPortalUnload();

    // A library of the right digest without the exports.
    const std::vector<char> other = ReadFile("/lib/x86_64-linux-gnu/libz.so.1");
    ASSERT_FALSE(other.empty());
    PutLibrary(other);
    // The digest now matches the other library, so the digest check passes and the refusal must
    // come from the missing exports.
    GcPortalSetDigest(Sha256Hex(other).c_str());
    EXPECT_EQ(GcPortalInit(u"", &stop), 0);
    EXPECT_TRUE(LogHas(logs, "Portal function PortalInitialize not found in DLL"));
    EXPECT_EQ(GcPortalIsLoaded(), 0);
    GcPortalSetDigest(nullptr);

    LogReaderClose(logs);
    // The archive stops being the default before its handle is closed, so no later file call can
    // reach a closed archive.
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

TEST(GcPortal, VersionGateLanguagesAndNotificationNames) {
    // The major number decides first: 4.9 fails despite its high minor number and 6.0 passes
    // despite its 0. The minor number counts only for major 5, where 5.1 is the lowest pair here
    // that passes.
    struct V { uint32_t major, minor; int ok; } versions[] = {{5, 0, 0}, {5, 1, 1}, {4, 9, 0}, {6, 0, 1}, {10, 0, 1}};
    for (const V& v : versions) EXPECT_EQ(GcPortalVersionOk(v.major, v.minor), v.ok) << v.major << "." << v.minor;
    const char* const codes[] = {"en", "ko", "fr", "de", "it", "es", "zh-Hant", "zh-Hans", "ja", "pl", "ru"};
    for (uint32_t i = 0; i < 11; ++i) EXPECT_STREQ(GcPortalLanguageCode(i), codes[i]);
    EXPECT_EQ(GcPortalLanguageCode(11), nullptr);
    EXPECT_STREQ(GcPortalNotifyName(5), "PORTAL_NOTIFY_MIGRATE_ACCOUNT");
    EXPECT_STREQ(GcPortalNotifyName(7), "PORTAL_NOTIFY_AUTH_ASSOCIATE_DEVICE");
    EXPECT_STREQ(GcPortalNotifyName(16), "PORTAL_NOTIFY_PRESENCE_CHANNEL_TALK");
    // 3 and 6 are gaps between known codes and 17 lies just past 16; each gives the fallback name,
    // not a null pointer.
    EXPECT_STREQ(GcPortalNotifyName(3), "PORTAL_NOTIFY_UNKNOWN_CODE");
    EXPECT_STREQ(GcPortalNotifyName(6), "PORTAL_NOTIFY_UNKNOWN_CODE");
    EXPECT_STREQ(GcPortalNotifyName(17), "PORTAL_NOTIFY_UNKNOWN_CODE");
}
