// The login link's archive files: the remembered good address (its age rule
// and exact size) and the machine identifier (kept while the computer name
// matches or after three renewals, renewed otherwise), across fresh runs.
#include "Client/Net/GcAuthFiles.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class GcAuthFiles : public ::testing::Test {
protected:
    // Put, Get and the deletion below pass a null archive and so rely on the default set here. The
    // reset then drops what an earlier test left in memory.
    void SetUp() override {
        const std::string path = TestScratchForProcess("authfiles") + "/Vy.dat";
        const std::u16string wide(path.begin(), path.end());
        uint32_t error = 0;
        archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr) << error;
        FileSetDefaultArchive(archive);
        GcAuthFilesResetForTest();
    }
    void Put(uint32_t stream, const std::vector<uint8_t>& bytes) {
        uint32_t error = 0;
        HFile f = FileOpenStream(nullptr, GC_AUTH_FILE_ID, stream, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    // A stream that does not open gives an empty vector, so a missing file fails the size and
    // content checks instead of crashing. The bytes are copied out before the data is freed, and
    // the data is freed while its file is still open.
    std::vector<uint8_t> Get(uint32_t stream) {
        uint32_t error = 0, size = 0;
        HFile f = FileOpenStream(nullptr, GC_AUTH_FILE_ID, stream, FILE_FLAG_READ, &error);
        if (!f) return {};
        auto* data = static_cast<uint8_t*>(FileReadAll(f, &size));
        std::vector<uint8_t> out(data, data + size);
        FileFreeData(f, data);
        HandleClose(f);
        return out;
    }
    // Consecutive bytes from the seed: seed 1 gives 1 to 24, which cannot be confused with the
    // all-zero answer for no address.
    static std::vector<uint8_t> Addr(uint8_t seed) {
        std::vector<uint8_t> a(24);
        for (int k = 0; k < 24; ++k) a[k] = uint8_t(seed + k);
        return a;
    }
    HArchive archive = nullptr;
};

TEST_F(GcAuthFiles, RememberedAddressAgeRule) {
    // The results follow the unsigned difference now - written, which must be below 43200 seconds,
    // or 12 hours. A time one second ahead gives 0xFFFFFFFF and fails, while 5 - 0xFFFFFFF0 wraps
    // to 21 and passes.
    const struct {
        uint32_t now, written;
        int      usable;
    } cases[] = {
        {100000 + 43199, 100000, 1}, {100000 + 43200, 100000, 0}, {100000, 100000, 1},
        {100000, 100001, 0},  // written in the future
        {5, 0xFFFFFFF0u, 1},  // across the wrap of the 32-bit seconds
    };
    for (const auto& c : cases) EXPECT_EQ(GcAuthGoodAddressUsable(c.now, c.written), c.usable) << c.now << " " << c.written;
}

TEST_F(GcAuthFiles, RememberedAddressSurvivesARunOnlyWhenWellFormedAndFresh) {
    const std::vector<uint8_t> a = Addr(1);
    GcAuthStoreGoodAddress(a.data());
    std::vector<uint8_t> file = Get(GC_AUTH_STREAM_GOOD_ADDR);
    // The 24 address bytes are followed by the 4-byte time of writing, which the bad records below
    // change at offset 24.
    ASSERT_EQ(file.size(), 28u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), file.begin()));

    uint8_t out[24];
    // Without the reset the load could answer from memory and the file would not be tested.
    GcAuthFilesResetForTest();  // a new run reads the file
    GcAuthLoadGoodAddress(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 24), a);

    const uint32_t now = TimeGetSeconds2001();
    const struct {
        const char*          name;
        // This record and the next keep a fresh time or most of it, so it is the size that must
        // get them refused, by one byte either way.
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"27 bytes", std::vector<uint8_t>(file.begin(), file.end() - 1)},
        {"29 bytes", [&] { auto v = file; v.push_back(0); return v; }()},
        {"a day old", [&] { auto v = file; uint32_t t = now - 86400; std::memcpy(&v[24], &t, 4); return v; }()},
        {"from tomorrow", [&] { auto v = file; uint32_t t = now + 86400; std::memcpy(&v[24], &t, 4); return v; }()},
    };
    for (const auto& c : bad) {
        Put(GC_AUTH_STREAM_GOOD_ADDR, c.bytes);
        GcAuthFilesResetForTest();
        // The fill shows that a refused file makes the load write 24 zero bytes rather than leave
        // the output alone.
        std::memset(out, 0xCC, 24);
        GcAuthLoadGoodAddress(out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 24), std::vector<uint8_t>(24, 0)) << c.name;
    }
}

TEST_F(GcAuthFiles, MachineIdKeptOrRenewed) {
    // Room for 256 units and a terminator; the zeroed array stays terminated even if all 256 are
    // written.
    char16_t name[257] = {};
    OsGetComputerName(256, name);
    const uint32_t hash = StrHashI(name);
    // The stored record is 24 bytes: the identifier in 0 to 15, the renewal count at 16 and the
    // hash of the computer name at 20.
    auto record = [](const std::vector<uint8_t>& guid, uint32_t count, uint32_t h) {
        std::vector<uint8_t> v = guid;
        v.resize(24);
        std::memcpy(&v[16], &count, 4);
        std::memcpy(&v[20], &h, 4);
        return v;
    };
    const std::vector<uint8_t> old(16, 0x5A);
    // A record is kept when its hash matches or its count has reached 3. A renewal adds one to the
    // count of a well-formed record, so 1 becomes 2, and starts at 1 without one. hash + 1 is
    // certain to differ from this computer's hash. The new count is not looked at in the rows that
    // are kept.
    const struct {
        const char*          name;
        std::vector<uint8_t> file;  // empty: none
        bool                 kept;
        uint32_t             newCount;
    } cases[] = {
        {"no file", {}, false, 1},
        {"same computer", record(old, 1, hash), true, 0},
        {"other computer, renewed once", record(old, 1, hash + 1), false, 2},
        {"other computer, renewed three times", record(old, 3, hash + 1), true, 0},
        {"short file", std::vector<uint8_t>(20, 0x5A), false, 1},
    };
    for (const auto& c : cases) {
        // Each case must start from its own file, so the one left by the case before is deleted
        // when none is wanted.
        if (c.file.empty()) FileDeleteId(nullptr, GC_AUTH_FILE_ID);
        else Put(GC_AUTH_STREAM_MACHINE, c.file);
        GcAuthFilesResetForTest();
        // The two calls form one range, which holds only because both return the same buffer. They
        // come before the stream is read back because loading is what writes a renewed record.
        const std::vector<uint8_t> id(GcLoadMachineId(), GcLoadMachineId() + 16);
        const std::vector<uint8_t> stored = Get(GC_AUTH_STREAM_MACHINE);
        if (c.kept) {
            EXPECT_EQ(id, old) << c.name;
            EXPECT_EQ(stored, c.file) << c.name << ": the file is left as it was";
        } else {
            // The short file also begins with the old identifier's 16 bytes, so this shows that a
            // record of the wrong size is not used even in part.
            EXPECT_NE(id, old) << c.name;
            EXPECT_NE(id, std::vector<uint8_t>(16, 0)) << c.name;
            // The renewed record carries this computer's hash. That is why the fresh run below
            // finds a match and keeps the identifier instead of renewing it again.
            EXPECT_EQ(stored, record(id, c.newCount, hash)) << c.name;
            GcAuthFilesResetForTest();  // the next run keeps it
            EXPECT_EQ(std::vector<uint8_t>(GcLoadMachineId(), GcLoadMachineId() + 16), id) << c.name;
        }
    }
}

}  // namespace
