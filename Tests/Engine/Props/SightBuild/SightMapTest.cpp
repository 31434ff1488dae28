// The sight layer built on the way into the game: the fixture map, as
// downloaded, is expanded with its zone model in the archive, and the
// loaded map's sight traces meet the zone's models.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Props/Sight.h"
#include "Tests/Support/TestScratch.h"

namespace {

constexpr uint32_t kMapId = 0x3401;
constexpr uint32_t kZoneModelId = 0x302;  // the fixture zone's model, by its dependency list

std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The payload of a chunk of a chunked file; empty when absent.
std::vector<uint8_t> ChunkOf(const std::vector<uint8_t>& file, uint32_t id) {
    for (size_t at = 5; at + 8 <= file.size();) {
        uint32_t got, size;
        std::memcpy(&got, &file[at], 4);
        std::memcpy(&size, &file[at + 4], 4);
        if (got == id) return std::vector<uint8_t>(file.begin() + long(at + 8), file.begin() + long(at + 8 + size));
        at += 8 + size;
    }
    return {};
}

class SightMapTest : public ::testing::Test {
protected:
    SightMapTest() {
        GrLightResetAll();
        uint32_t err = 0;
        archive = FileOpenArchive(scratch.WPath("maps.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
        EXPECT_TRUE(archive) << err;
        FileSetDefaultArchive(archive);
    }
    ~SightMapTest() override {
        MapInstall(nullptr);
        FileSetDefaultArchive(nullptr);
        HandleClose(archive);
        GrLightResetAll();
    }
    void Write(uint32_t id, uint32_t stream, const std::vector<uint8_t>& bytes) {
        HFile f = FileOpenStream(nullptr, id, stream, FILE_FLAG_WRITE, nullptr);
        ASSERT_TRUE(f);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    TestScratch scratch{"sightmap"};
    HArchive archive = nullptr;
};

}  // namespace

TEST_F(SightMapTest, TheExpandedMapSeesTheZoneModels) {
    const std::string src = VY_SOURCE_DIR;
    const auto stripped = Read(src + "/Tests/Engine/Map/data/stripped.map");
    Write(kZoneModelId, 0, Read(src + "/Tests/Engine/Props/SightBuild/data/zone-model.mdl"));
    Write(kMapId, 0, stripped);

    Array<uint8_t> out;
    ASSERT_TRUE(MapBloatFile(kMapId, stripped.data(), uint32_t(stripped.size()), &out, nullptr, 0));
    const std::vector<uint8_t> bloated(out.begin(), out.end());
    const std::vector<uint8_t> sight = ChunkOf(bloated, MapChunkId(MAP_CHUNK_SIGHT, MAP_STAGE_BLOATED));
    ASSERT_GT(sight.size(), 8u + 5 + 16 + 5 + 5 + 5) << "blockers were built";
    uint32_t treeBytes, blockerBytes;
    std::memcpy(&treeBytes, &sight[9], 4);
    ASSERT_LT(8 + 5 + treeBytes + 5, sight.size());
    EXPECT_EQ(sight[8 + 5 + treeBytes], 1);
    std::memcpy(&blockerBytes, &sight[8 + 5 + treeBytes + 1], 4);
    EXPECT_EQ(blockerBytes % kSightBlockerSize, 0u);
    EXPECT_GT(blockerBytes / kSightBlockerSize, 10u) << "one blocker per placed zone model";
    // The expansion is the same each time.
    Array<uint8_t> again;
    ASSERT_TRUE(MapBloatFile(kMapId, stripped.data(), uint32_t(stripped.size()), &again, nullptr, 0));
    EXPECT_EQ(bloated, std::vector<uint8_t>(again.begin(), again.end()));

    char16_t name[4];
    FileNameFromId(kMapId, name);
    ASSERT_TRUE(MapLoad(name, nullptr, 0));
    ASSERT_TRUE(MapIsLoaded());
    // Across the zone (x -1000 to 1100, y -900 to 1300) at the models'
    // height a line is blocked; across an empty part of the map it is not.
    float f = -1;
    EXPECT_TRUE(MapTraceSight({-1500, 200, -20}, {1600, 200, -20}, 8, &f, 0));
    EXPECT_GT(f, 0.1f);
    EXPECT_LT(f, 0.5f);
    f = -1;
    EXPECT_FALSE(MapTraceSight({2000, 2000, -20}, {5000, 2500, -20}, 8, &f, 0));
    EXPECT_EQ(f, 1.0f);
}
