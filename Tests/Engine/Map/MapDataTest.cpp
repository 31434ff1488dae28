#include "Engine/Map/MapData.h"
#include "Engine/Map/Map.h"

#include <cmath>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Zones/ZnInternal.h"

#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/CollApi.h"
#include "Engine/Map/CubeMapApi.h"
#include "Engine/Map/LocApi.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/MapPath.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/Path.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Trn.h"
#include "MapTestUtil.h"

using maptest::Chunks;
using maptest::Fixture;
using maptest::LogLines;

namespace {

const char16_t kName[] = u"maps/test.map";  // a disk name: shown as it is

struct Progress {
    MsProgress p;
    Progress() { MsProgressInit(&p, nullptr, 0); }
};

MapObject* Load(const std::vector<uint8_t>& image, const char16_t* name = kName) {
    Progress progress;
    MapObject* map = MapLoadData(0, name, image.data(), uint32_t(image.size()), &progress.p);
    EXPECT_EQ(progress.p.ranges.count, 1u);
    return map;
}

bool Bloat(const std::vector<uint8_t>& image, std::vector<uint8_t>* result) {
    Progress progress;
    Array<uint8_t> out;
    const bool ok = MapBloat(kName, image.data(), uint32_t(image.size()), 0, MAP_STAGE_BLOATED, &progress.p, &out);
    result->assign(out.begin(), out.end());
    return ok;
}

std::vector<std::pair<uint32_t, char>>* gTrace;
void RecordTrace(uint32_t type, char op) { gTrace->push_back({type, op}); }

class MapDataTest : public ::testing::Test {
protected:
    MapDataTest() { GrLightResetAll(); }
    ~MapDataTest() override {
        MapSetTableTrace(nullptr);
        MapSetDiskPathsAllowed(false);
        GrLightResetAll();
    }
};

}  // namespace

// Every generated damaged or edge-case file, loaded (stage 2 files) or
// expanded (stage 1 files): whether it succeeds and the message it leaves.
TEST_F(MapDataTest, GeneratedFilesLoadOrFailWithTheirMessages) {
    struct Case {
        const char* file;
        bool ok;
        std::vector<std::string> messages;
    } cases[] = {
        {"bloated.map", true, {}},
        {"no-water.map", true, {}},
        {"mission-empty.map", true, {}},
        {"deps-mid-name.map", true, {}},
        {"deps-old-signature.map", true, {}},
        {"params-level-0.map", true, {}},
        {"no-header.map", false, {"Map 'maps/test.map' missing chunk 'Header Bloated Data'"}},
        {"riff-type-2.map", false, {"Map 'maps/test.map' is not a valid riff type"}},
        {"truncated.map", false, {"Map 'maps/test.map' missing chunk 'Header Bloated Data'"}},
        {"header-version-4.map", false,
         {"Map incorrect header version (found 4, expected 3)", "corrupt chunk 'Header Bloated Data'"}},
        {"deps-empty-name.map", false, {"MapPath: Invalid filename ''", "corrupt chunk 'Props Bloated Dependencies'"}},
        {"deps-long-name.map", false, {"MapPath: Invalid filename 'AAAA", "corrupt chunk 'Props Bloated Dependencies'"}},
        {"deps-disk-name.map", false,
         {"MapPath: Refusing disk file name 'C:\\secret.txt'", "corrupt chunk 'Props Bloated Dependencies'"}},
        {"deps-bad-version.map", false, {"MapPath: Invalid version (found 2, expected 1)"}},
        {"deps-short.map", false, {"MapPath: Invalid size"}},
        {"locations-no-end.map", false, {"corrupt chunk 'Locations Bloated Data'"}},
        {"mission-short.map", false, {"corrupt chunk 'Mission Bloated Data'"}},
        {"light-short.map", false, {"corrupt chunk 'Light Bloated Data'"}},
        {"params-nan.map", false, {"corrupt chunk 'Map Parameters Bloated Data'"}},
        {"params-infinite.map", false, {"corrupt chunk 'Map Parameters Bloated Data'"}},
        {"params-inverted.map", false, {"corrupt chunk 'Map Parameters Bloated Data'"}},
        {"params-offgrid.map", false, {"corrupt chunk 'Map Parameters Bloated Data'"}},
        {"params-huge.map", false, {"corrupt chunk 'Map Parameters Bloated Data'"}},
        // Expansions of stripped files.
        {"stripped.map", true, {}},
        {"stripped-path-no-props.map", false, {"Map 'maps/test.map' corrupt chunk 'Path Stripped Data'"}},
        {"stripped-path-cut.map", false, {"PathData: checksum missing or cut short", "corrupt chunk 'Path Stripped Data'"}},
        {"stripped-path-odd-links.map", false, {"PathFlood: odd number of link points", "corrupt chunk 'Path Stripped Data'"}},
        {"collision-overflow.map", false, {"corrupt chunk 'Collision Stripped Data'"}},
        {"stripped-locations-bad-id.map", false, {"corrupt chunk 'Locations Stripped Data'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto image = Fixture(c.file);
        LogLines log;
        bool ok;
        if (image.size() > 4 && image[4] == 5) {
            std::vector<uint8_t> out;
            ok = Bloat(image, &out);
            if (!ok) {
                EXPECT_TRUE(out.empty());
            }
        } else {
            MapObject* map = Load(image);
            ok = map != nullptr;
            if (map) MapDestroy(map);
        }
        EXPECT_EQ(ok, c.ok);
        for (const auto& m : c.messages) EXPECT_EQ(log.Count(m), 1) << m;
        // A failure names its chunk once; a success logs nothing.
        EXPECT_EQ(log.Count("chunk '") + log.Count("not a valid riff type"), c.ok ? 0 : 1);
    }
}

// The expansion of the generated stripped map equals the generator's bloated
// map chunk for chunk: copied payloads, the expanded locations, and the
// dependency lists rewritten with their names.
TEST_F(MapDataTest, BloatOfTheStrippedMapMatchesTheGeneratedBloatedMap) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(Bloat(Fixture("stripped.map"), &out));
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[4], 3);
    auto got = Chunks(out);
    auto want = Chunks(Fixture("bloated.map"));
    // The Path chunk is rebuilt from the other layers (its own tests check
    // it); here it must be there and import.
    const uint32_t pathId = MapChunkId(MAP_CHUNK_PATH, MAP_STAGE_BLOATED);
    ASSERT_TRUE(got.count(pathId));
    const uint32_t guid[4] = {};
    PathWorld* world = PathWorldImport(guid, uint32_t(got[pathId].size()), got[pathId].data(), nullptr);
    ASSERT_TRUE(world);
    PathWorldDestroy(world);
    got.erase(pathId);
    want.erase(pathId);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [id, data] : want) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        ASSERT_TRUE(got.count(id));
        EXPECT_EQ(got.at(id), data);
    }
    // The result loads.
    MapObject* map = Load(out);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->locations->lists[0].count, 2u);
    MapDestroy(map);
}

TEST_F(MapDataTest, BloatRefusesMapsOfOtherContainerTypes) {
    auto image = Fixture("stripped.map");
    for (uint8_t type : {0, 2, 4, 8}) {
        image[4] = type;
        std::vector<uint8_t> out;
        LogLines log;
        EXPECT_FALSE(Bloat(image, &out)) << int(type);
        EXPECT_EQ(log.Count("is not a valid riff type"), 1);
    }
}

TEST_F(MapDataTest, LoadedLayersHoldThePayloads) {
    MapObject* map = Load(Fixture("bloated.map"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->params.x0, -3072.0f);
    // The Zones chunk's one zone, its definition and model name from the
    // chunk's dependency list.
    ASSERT_TRUE(map->zones);
    ASSERT_EQ(map->zones->set.zones.count, 1u);
    ASSERT_TRUE(map->zones->set.zones[0]->def);
    EXPECT_EQ(map->zones->set.zones[0]->def->entries[0].names[0][0], char16_t(0x401));
    EXPECT_EQ(map->params.x1, 6144.0f);
    EXPECT_EQ(MapParamsGetLevel(&map->params), 2u);
    EXPECT_EQ(ModelGetPreviewMode(), 0u);
    // Mission: camera, headings from their codes, list 2 points.
    EXPECT_EQ(map->mission.eye[0], 100.0f);
    ASSERT_EQ(map->mission.lists[0].count, 2u);
    EXPECT_FLOAT_EQ(map->mission.lists[0][0].heading, float(M_PI));
    EXPECT_FLOAT_EQ(map->mission.lists[0][1].heading, -float(M_PI));
    EXPECT_EQ(map->mission.lists[0][1].word, 9u);
    ASSERT_EQ(map->mission.lists[2].count, 1u);
    EXPECT_EQ(map->mission.lists[2][0].y, -6.25f);
    // Light: intensity code 128 is 0.
    ASSERT_EQ(map->light->records.count, 2u);
    EXPECT_EQ(map->light->records[0].intensity, 0.0f);
    EXPECT_EQ(map->light->records[0].position[2], -300.0f);
    EXPECT_EQ(map->light->records[1].rangeEnd, 1.0f);
    EXPECT_EQ(map->light->lights.count, 2u);
    // Locations: angle code 64 and value code 65535 bloat to pi/2 and 65534.
    const LocEntry& e = map->locations->lists[0][0];
    EXPECT_EQ(e.angle, 1.5707964f);
    EXPECT_EQ(e.value, 65534.0f);
    EXPECT_EQ(map->locations->lists[1].count, 1u);
    // The map import keeps an empty collision layer.
    ASSERT_TRUE(map->collision);
    EXPECT_EQ(map->collision->shapes.count, 0u);
    MapDestroy(map);

    map = Load(Fixture("params-level-3.map"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->params.format & kMapFormatHighLevel, kMapFormatHighLevel);
    EXPECT_EQ(ModelGetPreviewMode(), 1u);
    MapDestroy(map);
    EXPECT_EQ(ModelGetPreviewMode(), 0u);

    map = Load(Fixture("params-level-0.map"));
    ASSERT_TRUE(map);
    EXPECT_EQ(MapParamsGetLevel(&map->params), 1u);
    EXPECT_EQ(map->params.format & kMapFormatHighLevel, 0u);
    MapDestroy(map);
}

// The GUID words are unscrambled with the file name: two names give two
// GUIDs, and the bloat context's fixed name gives what a map of that name sees.
TEST_F(MapDataTest, TheGuidDependsOnTheFileName) {
    const auto image = Fixture("bloated.map");
    MapObject* a = Load(image, u"one.map");
    MapObject* b = Load(image, u"two.map");
    ASSERT_TRUE(a && b);
    EXPECT_NE(std::memcmp(a->params.guid, b->params.guid, 16), 0);
    const uint32_t k = StrHashI(u"one.map") ^ (StrHashI(u"ne.map") << 1);
    EXPECT_EQ(a->params.guid[0], 0x11111111u ^ k);
    MapDestroy(a);
    MapDestroy(b);

    MapParams direct{}, context{};
    const auto chunks = Chunks(image);
    const auto& payload = chunks.at(MapChunkId(MAP_CHUNK_PARAMETERS, MAP_STAGE_BLOATED));
    ASSERT_TRUE(MapParamsLoad(&direct, u"FILT", uint32_t(payload.size()), payload.data()));
    MapBloatContext ctx{};
    ASSERT_TRUE(MapGetChunkType(MAP_CHUNK_PARAMETERS).bloatFn(MAP_STAGE_BLOATED, 0, uint32_t(payload.size()),
                                                              payload.data(), u"", &ctx, nullptr, nullptr));
    context = ctx.params;
    EXPECT_EQ(std::memcmp(direct.guid, context.guid, 16), 0);
}

// n types of the kind's list advance the tracker by exactly 1/n each, and a
// failing k-th type destroys the k-1 layers before it in reverse order.
TEST_F(MapDataTest, ProgressAdvancesPerTypeAndAFailureUnwindsInReverse) {
    static std::vector<float> values;
    values.clear();
    MsProgress p;
    MsProgressInit(&p, [](uint32_t code, uintptr_t, float v) { if (code == 0) values.push_back(v); }, 0);
    std::vector<std::pair<uint32_t, char>> trace;
    gTrace = &trace;
    MapSetTableTrace(&RecordTrace);
    const auto image = Fixture("bloated.map");
    MapObject* map = MapLoadData(0, kName, image.data(), uint32_t(image.size()), &p);
    ASSERT_TRUE(map);
    const uint32_t n = MapGetKind(0).count;
    // Layers that report their own steps (the terrain's import) add values
    // around their type's share; the type ends land on i / n.
    ASSERT_GE(values.size(), n);
    for (float v : values) EXPECT_LE(v, 1.0f);
    for (uint32_t i = 0; i < n; ++i) {
        const float end = float(i + 1) / float(n);
        bool seen = false;
        for (float v : values) seen = seen || std::fabs(v - end) <= 1e-6f;
        EXPECT_TRUE(seen) << i;
    }
    EXPECT_EQ(trace.size(), n);  // one import or default per type
    trace.clear();
    MapDestroy(map);
    // Destroy: every row with a destroy operation, last listed first.
    std::vector<uint32_t> destroyed;
    for (auto& t : trace) destroyed.push_back(t.first);
    EXPECT_EQ(destroyed, (std::vector<uint32_t>{22, 21, 20, 18, 17, 16, 15, 10, 9, 8, 6, 2, 19, 14, 3, 4}));

    // Locations is the 12th type: the 11 before it were built, 8 of them
    // have a destroy operation.
    trace.clear();
    LogLines log;
    const auto broken = Fixture("locations-no-end.map");
    Progress fresh;
    EXPECT_FALSE(MapLoadData(0, kName, broken.data(), uint32_t(broken.size()), &fresh.p));
    std::vector<std::pair<uint32_t, char>> destroys;
    for (auto& t : trace) {
        if (t.second == 'd') destroys.push_back(t);
    }
    EXPECT_EQ(destroys, (std::vector<std::pair<uint32_t, char>>{
                            {9, 'd'}, {8, 'd'}, {6, 'd'}, {2, 'd'}, {19, 'd'}, {14, 'd'}, {3, 'd'}, {4, 'd'}}));
    gTrace = nullptr;
}

TEST_F(MapDataTest, CreateMakesTheDefaultLayers) {
    Progress progress;
    MapObject* map = MapCreate(0, 9216, 6144, &progress.p);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->params.x0, -3072.0f);
    EXPECT_EQ(map->params.x1, 6144.0f);
    EXPECT_EQ(map->params.y0, -3072.0f);
    EXPECT_EQ(map->params.y1, 3072.0f);
    EXPECT_EQ(MapParamsGetLevel(&map->params), 3u);
    EXPECT_EQ(map->params.format & kMapFormatHighLevel, kMapFormatHighLevel);
    EXPECT_EQ(map->mission.eye[2], -7000.0f);
    EXPECT_EQ(map->mission.target[1], 1.0f);
    EXPECT_TRUE(map->terrain && map->props && map->zones && map->collision && map->locations && map->light);
    EXPECT_FALSE(map->visData);
    EXPECT_FLOAT_EQ(progress.p.current, 1.0f);
    MapDestroy(map);
}

// A map made without a Terrain chunk gets the flat terrain over its
// rectangle, and the installed map's iterator walks all of its samples.
TEST_F(MapDataTest, CreatedMapsHaveTheFlatTerrainThroughTheFacade) {
    Progress progress;
    MapObject* map = MapCreate(0, 9216, 6144, &progress.p);
    ASSERT_TRUE(map && map->terrain);
    EXPECT_EQ(map->terrain->width, 96u);
    EXPECT_EQ(map->terrain->height, 64u);
    EXPECT_EQ(map->terrain->rect.x0, -3072.0f);
    EXPECT_EQ(map->terrain->rect.y1, 3072.0f);
    MapInstall(map);
    MapIter<float> it{};
    MapTerrainIterBegin(&it, {0, 0, 97, 65});
    uint32_t samples = 0, runs = 0;
    for (uint32_t row = 0; row < 65; ++row) {
        for (int32_t left = 97; left > 0; ++runs) {
            for (const float* p = it.cur; p <= it.last; ++p, ++samples) ASSERT_EQ(*p, -100.0f);
            MapIterSkipRun(&it, &left);
        }
    }
    EXPECT_EQ(samples, 97u * 65);
    EXPECT_EQ(runs, 4u * 65);  // three blocks and the edge strip per row
    uint32_t count = 0;
    EXPECT_EQ(MapGetTerrainTypeSurfaces(&count)[0], 0u);
    EXPECT_EQ(count, 1u);
    MapInstall(nullptr);  // destroys it
}

// The stripped fixture map expands and its terrain loads from the expansion.
TEST_F(MapDataTest, TheExpandedFixtureMapsTerrainLoads) {
    const auto stripped = Fixture("stripped.map");
    Progress progress;
    Array<uint8_t> out;
    ASSERT_TRUE(MapBloat(kName, stripped.data(), uint32_t(stripped.size()), 0, MAP_STAGE_BLOATED, &progress.p, &out));
    const std::vector<uint8_t> bloated(out.begin(), out.end());
    MapObject* map = Load(bloated);
    ASSERT_TRUE(map && map->terrain);
    EXPECT_EQ(map->terrain->width, 96u);
    EXPECT_EQ(map->terrain->height, 64u);
    MapInstall(map);
    MapIter<float> it{};
    MapTerrainIterBegin(&it, {90, 60, 97, 65});
    uint32_t samples = 0;
    for (uint32_t row = 0; row < 5; ++row)
        for (int32_t left = 7; left > 0;) {
            for (const float* p = it.cur; p <= it.last; ++p, ++samples) EXPECT_EQ(*p, -100.0f);
            MapIterSkipRun(&it, &left);
        }
    EXPECT_EQ(samples, 35u);
    uint32_t count = 0;
    EXPECT_EQ(MapGetTerrainTypeSurfaces(&count)[0], 0x11u);
    EXPECT_EQ(count, 1u);
    MapInstall(nullptr);
}

TEST_F(MapDataTest, DependencyListsReadBackWhatIsWritten) {
    const char16_t names[] = {0x101, 0x100, 0, 0x1FF, 0x105, 0, 0};
    Array<uint8_t> payload;
    MapPathWrite(names, &payload);
    EXPECT_EQ(payload.count, 5u + 12u);
    Array<char16_t> read;
    ArrayAdd(&read, char16_t(7));  // what the caller had
    ASSERT_TRUE(MapPathRead(payload.count, payload.data, &read));
    EXPECT_EQ(std::u16string(read.begin(), read.end()), std::u16string(u"\x0007") + std::u16string(names, 6));

    // A refused list leaves the caller's array as it was.
    const char16_t disk[] = u"a.txt\0";
    Array<uint8_t> bad;
    MapPathWrite(disk, &bad);
    LogLines log;
    EXPECT_FALSE(MapPathRead(bad.count, bad.data, &read));
    EXPECT_EQ(read.count, 7u);
    MapSetDiskPathsAllowed(true);
    EXPECT_TRUE(MapPathRead(bad.count, bad.data, &read));
    EXPECT_EQ(read.count, 13u);
}

TEST_F(MapDataTest, DisplayNamesShowArchiveIds) {
    char16_t name[4], out[32];
    FileNameFromId(0x3405, name);
    MapDisplayName(name, out, 32);
    EXPECT_EQ(std::u16string(out), u"0x003405");
    MapDisplayName(u"maps/a.map", out, 32);
    EXPECT_EQ(std::u16string(out), u"maps/a.map");
}

TEST_F(MapDataTest, CollisionEdgesMarkLinksAndChainEnds) {
    // Two shapes: (0, 0) flag 1, (3072, 0), (3072, 3072) flag 2; then
    // (-10, -10), (-20, -10).
    const uint8_t payload[] = {
        0x50, 0x85, 0x9A, 0xFA, 0x00, 0x02, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00,
        0x00, 0x0C, 0x00, 0x00, 0x02, 0x02, 0xF6, 0xFF, 0xFF, 0xFF, 0xF6, 0xFF, 0xFF, 0xFF, 0x00, 0xEC,
        0xFF, 0xFF, 0xFF, 0xF6, 0xFF, 0xFF, 0xFF, 0x00};
    CollLayer* layer = CollLoad(sizeof payload, payload, true);
    ASSERT_TRUE(layer);
    Array<PropOutlinePoint> outline;
    Array<CollLinkPoint> links;
    CollGatherEdges(layer, &outline, &links);
    ASSERT_EQ(outline.count, 5u);
    // Shape 0: p0 flag 1, p1 none, p2 flag 2 (last); shape 1 unflagged.
    EXPECT_EQ(outline[0].flags, 0x0Cu);
    EXPECT_EQ(outline[0].link, 0x8000);
    EXPECT_EQ(outline[1].flags, 0u);
    EXPECT_EQ(outline[2].flags, 0x14u | 2u);
    EXPECT_EQ(outline[2].link, 0x8001);
    EXPECT_EQ(outline[3].flags, 0u);
    EXPECT_EQ(outline[4].flags, 2u);
    // Links: p0 opens, p1 closes; p2 opens (its segment ends with the shape).
    ASSERT_EQ(links.count, 3u);
    EXPECT_EQ(links[1].x, 3072.0f);
    EXPECT_EQ(links[2].y, 3072.0f);
    CollDestroy(layer);
    CollGatherEdges(nullptr, &outline, &links);
    EXPECT_EQ(outline.count, 5u);

    // Two flagged points in a row followed by a third: p1, p2, p2, p3.
    const uint8_t three[] = {0x50, 0x85, 0x9A, 0xFA, 0, 1, 0, 3, 0, 3,
                             1, 0, 0, 0, 1, 0, 0, 0, 1,
                             2, 0, 0, 0, 2, 0, 0, 0, 2,
                             3, 0, 0, 0, 3, 0, 0, 0, 0};
    layer = CollLoad(sizeof three, three, true);
    ASSERT_TRUE(layer);
    Array<PropOutlinePoint> o2;
    Array<CollLinkPoint> l2;
    CollGatherEdges(layer, &o2, &l2);
    ASSERT_EQ(l2.count, 4u);
    const float xs[] = {1, 2, 2, 3};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(l2[i].x, xs[i]) << i;
    CollDestroy(layer);
}

TEST_F(MapDataTest, TheBaseGeneratorMatchesTheFixtureModel) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/lcg.txt");
    uint64_t seed, steps, last, crc;
    int lines = 0;
    while (in >> seed >> steps >> last >> crc) {
        RandLcg g;
        RandLcgSeed(&g, uint32_t(seed));
        std::vector<uint32_t> values(steps);
        for (auto& v : values) v = RandLcgNext(&g);
        EXPECT_EQ(values.back(), last) << seed;
        EXPECT_EQ(CrcCompute(0, values.data(), uint32_t(values.size() * 4)), crc) << seed;
        ++lines;
    }
    EXPECT_GE(lines, 5);
}

// The map kind is the caller's, never the file's: the client loads and
// expands with kind 0 only, and a server map handed to it that way is
// refused with a line naming the map, without stopping the process.
TEST_F(MapDataTest, ServerMapsHandedToTheClientAreRefusedByName) {
    const struct Case {
        const char* file;
        const char* load;
        const char* bloat;
    } cases[] = {
        {"server-bloated.map", "Map 'maps/test.map' corrupt chunk 'Props Bloated Data'",
         "Map 'maps/test.map' missing chunk 'Header Stripped Data'"},
        {"server-stripped.map", "Map 'maps/test.map' missing chunk 'Header Bloated Data'",
         "Map 'maps/test.map' corrupt chunk 'Props Stripped Data'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto image = Fixture(c.file);
        maptest::LogLines log;
        Progress progress;
        EXPECT_EQ(MapLoadData(0, kName, image.data(), uint32_t(image.size()), &progress.p), nullptr);
        EXPECT_EQ(log.Count(c.load), 1);
        Array<uint8_t> out;
        EXPECT_FALSE(MapBloat(kName, image.data(), uint32_t(image.size()), 0, MAP_STAGE_BLOATED, &progress.p, &out));
        EXPECT_EQ(out.count, 0u);
        EXPECT_EQ(log.Count(c.bloat), 1);
    }
}

// Asking for another kind is a caller error inside the program.
TEST_F(MapDataTest, ClientRestrictionsAreFatal) {
    const auto server = Fixture("server-bloated.map");
    Progress progress;
    EXPECT_DEATH(MapLoadData(2, kName, server.data(), uint32_t(server.size()), &progress.p),
                 "Only clients can bloat client maps");
    Array<uint8_t> out;
    const auto stripped = Fixture("server-stripped.map");
    EXPECT_DEATH(MapBloat(kName, stripped.data(), uint32_t(stripped.size()), 2, MAP_STAGE_BLOATED, &progress.p, &out),
                 "Only servers can bloat server maps");
    EXPECT_DEATH(MapCreate(2, 6144, 6144, &progress.p), "Client cannot create server maps");
}

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A CubeMap payload: head, sub-chunk 0 with the samples, sub-chunk 255.
struct CubeSample {
    float x, y, z;
    uint32_t flags;
    std::vector<uint8_t> dds;
};
std::vector<uint8_t> CubePayload(const std::vector<CubeSample>& samples) {
    std::vector<uint8_t> p;
    auto put = [&p](const void* v, size_t n) {
        const auto* b = static_cast<const uint8_t*>(v);
        p.insert(p.end(), b, b + n);
    };
    const uint32_t head[2] = {kCubeMapSignature, kCubeMapVersion};
    put(head, 8);
    p.push_back(0);
    const uint16_t n = uint16_t(samples.size());
    put(&n, 2);
    for (const auto& s : samples) {
        const uint32_t size = uint32_t(s.dds.size());
        put(&size, 4);
        put(&s.x, 4);
        put(&s.y, 4);
        put(&s.z, 4);
        put(&s.flags, 4);
        put(s.dds.data(), s.dds.size());
    }
    p.push_back(255);
    return p;
}

}  // namespace

TEST_F(MapDataTest, CubeMapsServeTheNearestSampleAndStandInForBadTextures) {
    const auto dds = ReadBytes(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/fixtures/nv_cube_rgba.dds");
    ASSERT_FALSE(dds.empty());
    std::vector<uint8_t> junk(dds.size(), 0x5A);
    const auto payload = CubePayload({{0, 0, 0, 0, dds}, {100, 0, 0, 1, junk}, {0, 100, 0, 0, dds}});
    LogLines log;
    CubeMapLayer* layer = CubeMapLoad(uint32_t(payload.size()), payload.data(), nullptr);
    ASSERT_TRUE(layer);
    EXPECT_EQ(log.Count("Failed to load cubeMap sample cube texture data."), 1);
    ASSERT_EQ(layer->samples.count, 3u);
    for (const auto& s : layer->samples) EXPECT_TRUE(s.texture);
    const float nearSecond[3] = {90, 10, 0}, nearThird[3] = {10, 90, 0}, tie[3] = {50, 0, 0};
    EXPECT_EQ(CubeMapGetTexture(layer, nearSecond), layer->samples[1].texture);
    EXPECT_EQ(CubeMapGetTexture(layer, nearThird), layer->samples[2].texture);
    EXPECT_EQ(CubeMapGetTexture(layer, tie), layer->samples[0].texture);  // the first on ties
    // Only index 1 means sample 0, and only when the models may use it.
    EXPECT_EQ(CubeMapGetForModel(layer, 0), nullptr);
    EXPECT_EQ(CubeMapGetForModel(layer, 1), nullptr);
    CubeMapDestroy(layer);

    const auto usable = CubePayload({{0, 0, 0, 1, dds}});
    layer = CubeMapLoad(uint32_t(usable.size()), usable.data(), nullptr);
    ASSERT_TRUE(layer);
    Handle forModel = CubeMapGetForModel(layer, 1);
    EXPECT_TRUE(forModel);
    EXPECT_EQ(CubeMapGetForModel(layer, 2), nullptr);
    HandleClose(forModel);
    CubeMapDestroy(layer);

    // No samples: one grey texture, the same on every call.
    const auto empty = CubePayload({});
    layer = CubeMapLoad(uint32_t(empty.size()), empty.data(), nullptr);
    ASSERT_TRUE(layer);
    const float anywhere[3] = {1, 2, 3}, elsewhere[3] = {-500, 0, 9};
    Handle grey = CubeMapGetTexture(layer, anywhere);
    EXPECT_TRUE(grey);
    EXPECT_EQ(CubeMapGetTexture(layer, elsewhere), grey);
    CubeMapDestroy(layer);

    // Reads past the payload or a wrong end id fail the load.
    for (size_t cut : {size_t(1), size_t(3), payload.size() - 9}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(CubeMapLoad(uint32_t(payload.size() - cut), payload.data(), nullptr), nullptr);
    }
    auto wrongEnd = empty;
    wrongEnd.back() = 254;
    EXPECT_EQ(CubeMapLoad(uint32_t(wrongEnd.size()), wrongEnd.data(), nullptr), nullptr);
}
