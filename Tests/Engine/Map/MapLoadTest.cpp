// The map's life in the context: expansion of a downloaded map into the
// archive entry's second stream, loading with one re-bloat and the default
// map as the last resort, installation and unloading.
#include "Engine/Map/Map.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/MapData.h"
#include "Tests/Engine/Map/MapSoundRecorder.h"
#include "MapTestUtil.h"
#include "Tests/Support/TestScratch.h"

using maptest::Chunks;
using maptest::Fixture;
using maptest::LogLines;
using maptest::WithoutPath;

namespace {

// Loading, expansion and unloading run against a scratch archive that is made the default one,
// with a single entry whose stream 0 holds the downloaded map and stream 1 the expanded copy. The
// tests fill these streams with good or damaged fixtures, call MapLoad with the entry's name, and
// tell from the extents and the captured log which map came out. The fixture map reaches 6144 in
// x, the default map only 3072. The last test needs no archive and checks that the installed map
// belongs to the current context.
constexpr uint32_t kId = 0x3401;

class MapLoadTest : public ::testing::Test {
protected:
    MapLoadTest() : scratch("mapload") {
        GrLightResetAll();
        uint32_t err = 0;
        archive = FileOpenArchive(scratch.WPath("maps.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
        EXPECT_TRUE(archive) << err;
        FileSetDefaultArchive(archive);
        FileNameFromId(kId, name);
    }
    // The map goes first, and the archive stops being the default before its handle is closed. The
    // playback hook and the disk path permission are put back here because tests switch them on
    // and leave them on.
    ~MapLoadTest() override {
        MapInstall(nullptr);
        MapSetPlaybackHook(nullptr);
        MapSetDiskPathsAllowed(false);
        FileSetDefaultArchive(nullptr);
        HandleClose(archive);
        GrLightResetAll();
    }
    // A failed open ends only this helper, not the test that called it, though the test is still
    // marked as failed.
    void WriteStream(uint32_t stream, const std::vector<uint8_t>& bytes) {
        HFile f = FileOpenStream(nullptr, kId, stream, FILE_FLAG_WRITE, nullptr);
        ASSERT_TRUE(f);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    // A stream that can't be opened gives an empty vector, the same answer as a stream without
    // bytes.
    std::vector<uint8_t> ReadStream(uint32_t stream) {
        HFile f = FileOpenStream(nullptr, kId, stream, FILE_FLAG_READ, nullptr);
        if (!f) return {};
        uint32_t size = 0;
        auto* data = static_cast<uint8_t*>(FileReadAll(f, &size));
        // The bytes are copied out before FileFreeData, which must come before the handle is
        // closed because it takes the file.
        std::vector<uint8_t> out(data, data + size);
        FileFreeData(f, data);
        HandleClose(f);
        return out;
    }
    void ExpectExtents(float x0, float y0, float x1, float y1) {
        float r[4];
        MapGetExtents(r);
        EXPECT_EQ(r[0], x0);
        EXPECT_EQ(r[1], y0);
        EXPECT_EQ(r[2], x1);
        EXPECT_EQ(r[3], y1);
    }

    // Declared before the archive handle; the destructor's body closes that handle before the
    // scratch directory object is destroyed.
    TestScratch scratch;
    HArchive archive = nullptr;
    char16_t name[4];
};

}  // namespace

TEST_F(MapLoadTest, ADownloadedMapIsExpandedIntoItsSecondStreamAndLoadsFromIt) {
    const auto stripped = Fixture("stripped.map");
    WriteStream(0, stripped);
    Array<uint8_t> out;
    ASSERT_TRUE(MapBloatFile(kId, stripped.data(), uint32_t(stripped.size()), &out, nullptr, 0));
    const auto stored = ReadStream(1);
    // The caller's array and the stored stream must hold the same bytes.
    EXPECT_EQ(stored, std::vector<uint8_t>(out.begin(), out.end()));
    // The path chunk is left out of the comparison, so a difference in it would not show here.
    EXPECT_EQ(WithoutPath(Chunks(stored)), WithoutPath(Chunks(Fixture("bloated.map"))));

    LogLines log;
    ASSERT_TRUE(MapLoad(name, nullptr, 0));
    ASSERT_TRUE(MapIsLoaded());
    ExpectExtents(-3072, -3072, 6144, 3072);
    // A silent log shows that the stored copy loaded at first try, without another expansion or
    // the default map.
    EXPECT_TRUE(log.Lines().empty());
}

// Stream 1 damaged: one re-bloat from stream 0, which rewrites stream 1.
// Both damaged: the default map, with the messages naming the file id.
TEST_F(MapLoadTest, ADamagedCopyIsExpandedAgainOnceThenTheDefaultMapStandsIn) {
    const auto stripped = Fixture("stripped.map");
    WriteStream(0, stripped);
    WriteStream(1, Fixture("truncated.map"));
    {
        LogLines log;
        ASSERT_TRUE(MapLoad(name, nullptr, 0));
        EXPECT_EQ(log.Count("Map file '0x003401' failed to load.  Attempting to re-bloat."), 1);
        EXPECT_EQ(log.Count("Creating default map"), 0);
        ExpectExtents(-3072, -3072, 6144, 3072);
        EXPECT_EQ(WithoutPath(Chunks(ReadStream(1))), WithoutPath(Chunks(Fixture("bloated.map"))));
    }
    // Now the source is bad as well, so expanding it again can't repair stream 1.
    WriteStream(0, Fixture("stripped-path-no-props.map"));
    WriteStream(1, Fixture("no-header.map"));
    {
        LogLines log;
        // MapLoad still reports success, since the default map took the place of the damaged one;
        // only the log and the extents show it.
        ASSERT_TRUE(MapLoad(name, nullptr, 0));
        EXPECT_EQ(log.Count("Attempting to re-bloat."), 1);
        EXPECT_EQ(log.Count("Map '0x003401' failed to load"), 1);
        EXPECT_EQ(log.Count("Creating default map"), 1);
        ExpectExtents(-3072, -3072, 3072, 3072);
    }
    // While a record is replayed the fall-back messages stay out of the log.
    MapSetPlaybackHook([] { return true; });
    {
        LogLines log;
        ASSERT_TRUE(MapLoad(name, nullptr, 0));
        EXPECT_EQ(log.Count("Attempting to re-bloat."), 1);
        EXPECT_EQ(log.Count("Map '0x003401' failed to load"), 0);
        EXPECT_EQ(log.Count("Creating default map"), 0);
    }
}

TEST_F(MapLoadTest, NamesOutsideTheArchiveAreRefusedAndAnEmptyNameIsTheDefaultMap) {
    const std::string path = scratch.Path("disk.map");
    {
        const auto bloated = Fixture("bloated.map");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bloated.data(), 1, bloated.size(), f);
        std::fclose(f);
    }
    // Widens the path one char at a time, which is right only for ASCII paths.
    const std::u16string wide(path.begin(), path.end());
    {
        LogLines log;
        // A refused name also ends in the default map and a true result, but with a message,
        // unlike the empty name further down.
        ASSERT_TRUE(MapLoad(wide.c_str(), nullptr, 0));
        EXPECT_EQ(log.Count("is not an archive file name; refused"), 1);
        ExpectExtents(-3072, -3072, 3072, 3072);
    }
    {
        // A developer may load maps from disk.
        MapSetDiskPathsAllowed(true);
        LogLines log;
        ASSERT_TRUE(MapLoad(wide.c_str(), nullptr, 0));
        EXPECT_TRUE(log.Lines().empty());
        ExpectExtents(-3072, -3072, 6144, 3072);
    }
    {
        LogLines log;
        ASSERT_TRUE(MapLoad(u"", nullptr, 0));
        EXPECT_TRUE(log.Lines().empty());
        ExpectExtents(-3072, -3072, 3072, 3072);
    }
}

TEST_F(MapLoadTest, UnloadStopsTheSoundsWithAFadeAndEmptiesTheSlot) {
    ASSERT_TRUE(MapLoad(u"", nullptr, 0));
    MapSetMapId(77);
    EXPECT_EQ(MapGetMapId(), 77u);
    {
        // The recorder starts after the load, so the single call it holds comes from MapUnload.
        const MapSoundRecorder sound;
        MapUnload();
        ASSERT_EQ(MapSoundRecorder::Calls().size(), 1u);
        EXPECT_EQ(MapSoundRecorder::Calls()[0].what, 'A');
        EXPECT_EQ(MapSoundRecorder::Calls()[0].fadeMs, 500u);
    }
    EXPECT_FALSE(MapIsLoaded());
    EXPECT_EQ(MapGetMapId(), 0u);
}

TEST_F(MapLoadTest, AnExpansionThatFailsWritesNothing) {
    const auto bad = Fixture("stripped-path-no-props.map");
    LogLines log;
    EXPECT_FALSE(MapBloatFile(kId, bad.data(), uint32_t(bad.size()), nullptr, nullptr, 0));
    EXPECT_EQ(log.Count("Map '0x003401' corrupt chunk 'Path Stripped Data'"), 1);
    // Together with the fresh archive this shows that no expanded bytes were stored.
    EXPECT_TRUE(ReadStream(1).empty());
}

// A context that ends with a map installed destroys the map with its slots;
// another context's map is its own.
TEST(MapContext, EachContextHoldsItsOwnMapAndReleasesItAtItsEnd) {
    // Static so that the lambda can reach it without a capture; set to zero separately because a
    // static keeps its value if the test is repeated in one process.
    static int destroyed;
    destroyed = 0;
    MapSetTableTrace([](uint32_t type, char op) { destroyed += op == 'd' && type == MAP_CHUNK_HEADER + 2; });
    MsProgress p;
    MsProgressInit(&p, nullptr, 0);
    PropBlock* was = ExeGetContext();
    // The map world lives in the interactive context (its environment makes light zones).
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE | PROP_FLAG_NO_CREATORS);
    ExeSetContext(block);
    MapInstall(MapCreate(0, 3072, 3072, &p));
    // Back in the first context no map is loaded, although the other context still holds its own.
    ExeSetContext(was);
    EXPECT_FALSE(MapIsLoaded());
    ExeSetContext(block);
    EXPECT_TRUE(MapIsLoaded());
    // The block must not be the current context when it is destroyed.
    ExeSetContext(was);
    PropDestroy(block);
    EXPECT_EQ(destroyed, 1);  // the terrain layer went with the map
    // The trace would otherwise go on counting in later tests.
    MapSetTableTrace(nullptr);
}
