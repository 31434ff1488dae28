// The fixture map's coast: the Shore chunk's chains read with the shore
// texture from the archive (or a stand-in before there is one), the strips
// of each cell built around the eye, drawn with the map's first pass while
// water is in sight, and animated by the frame.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/File.h"
#include "Engine/Env/MapShore.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestUtil.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

using maptest::Fixture;

namespace {

// The shore texture's archive file id (the Shore chunk's one dependency)
// and its size, as the fixture generator writes them.
constexpr uint32_t kShoreTextureId = 0x303, kTextureWidth = 64, kTextureHeight = 32;
const Vec3 kUp{0, 0, -1};

class MapShoreTest : public ::testing::Test {
protected:
    MapShoreTest() : scratch("mapshore") { GrLightResetAll(); }
    ~MapShoreTest() override {
        MapInstall(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        GrLightResetAll();
    }
    // An archive holding the shore texture, as the running client has.
    void StoreTexture() {
        uint32_t err = 0;
        archive = FileOpenArchive(scratch.WPath("data.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
        ASSERT_TRUE(archive) << err;
        FileSetDefaultArchive(archive);
        const std::vector<uint8_t> tga = Fixture("shore.tga");
        HFile f = FileOpenStream(nullptr, kShoreTextureId, 0, FILE_FLAG_WRITE, nullptr);
        ASSERT_TRUE(f);
        FileWrite(f, tga.data(), uint32_t(tga.size()));
        HandleClose(f);
    }
    MapShore* Load() {
        const std::vector<uint8_t> data = Fixture("bloated.map");
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapObject* map = MapLoadData(0, u"coast.map", data.data(), uint32_t(data.size()), &progress);
        EXPECT_TRUE(map);
        MapInstall(map);
        return map ? map->shore : nullptr;
    }
    // A frame looking at the sea area around (800, 200), whose rest level
    // lies above the fixture's ground, towards the bay and the island.
    void Frame(float dt) {
        Vec3 direction;
        MapUpdate(Vec3{800, -600, -600}, Vec3{800, 200, 0}, dt, kUp, &direction);
    }
    static uint32_t Parts(MapShore* s, int32_t cx, int32_t cy) {
        const ShrCell* c = ShrCellAt(s, cx, cy);
        return c && c->model ? c->partCount : 0;
    }
    TestScratch scratch;
    HArchive archive = nullptr;
    grtest::TestDevice device;
};

// The vertices of part k of a cell's model.
std::vector<ShrVertex> PartVertices(Handle model, uint32_t k, std::vector<uint16_t>* indices) {
    auto* g = static_cast<GrGeoset*>(GrModelGetPartGeometry(GrModelFromHandle(model), k));
    if (!g) return {};
    uint32_t count = 0, indexCount = 0, used = 0, geosetId = 0, dataId = 0;
    const uint8_t* bytes = nullptr;
    const uint16_t* idx = nullptr;
    Fvf fvf = 0;
    DdiGeosetGetVertices(GrGeosetGetVertexDataId(g), &count, &bytes, &fvf);
    GrGeosetGetIds(g, &geosetId, &dataId);
    DdiGeosetGetIndices(geosetId, &indexCount, &idx, &used);
    indices->assign(idx, idx + indexCount);
    const auto* v = reinterpret_cast<const ShrVertex*>(bytes);
    return std::vector<ShrVertex>(v, v + count);
}

}  // namespace

// The bay (open) and the island (closed) both lie in cell (1, 1); the bay
// runs on into cell (2, 1). With the archive the strips are laid out by the
// texture's own size; without one by the 128 x 128 the size query answers,
// and the strips draw with a stand-in instead of stopping the process.
TEST_F(MapShoreTest, TheCoastIsBuiltAroundTheEyeWithTheArchivesTexture) {
    struct Case {
        const char* what;
        bool archive;
        uint32_t width, height;
    } cases[] = {{"with the archive", true, kTextureWidth, kTextureHeight}, {"without an archive", false, 128, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.archive) StoreTexture();
        MapShore* shore = Load();
        ASSERT_NE(shore, nullptr);
        ASSERT_EQ(shore->chains.count, 2u);
        Frame(0.1f);
        for (const ShoreChain* chain : shore->chains) {
            EXPECT_EQ(chain->texWidth, c.width);
            EXPECT_EQ(chain->texHeight, c.height);
        }
        EXPECT_EQ(Parts(shore, 1, 1), 2u);
        EXPECT_EQ(Parts(shore, 2, 1), 1u);
        for (int32_t cy = 0; cy < 2; ++cy)
            for (int32_t cx = 0; cx < 3; ++cx) {
                if (!(cy == 1 && cx >= 1)) {
                    EXPECT_EQ(Parts(shore, cx, cy), 0u) << cx << " " << cy;
                }
            }
        // The strips go with the map's first pass while water is in sight:
        // each built cell's model and its clone.
        ASSERT_TRUE(MapGetInstalled()->drawFlags & 2u) << "no water in sight";
        Array<Handle> list(64), second(64);
        uint32_t waterFlag = 0, fog = 0;
        MapDraw(&list, &second, 0.1f, &waterFlag, &fog);
        for (const int32_t cx : {1, 2}) {
            const ShrCell* cell = ShrCellAt(shore, cx, 1);
            uint32_t seen = 0;
            for (Handle h : list) seen += (h == cell->model) + (h == cell->clone);
            EXPECT_EQ(seen, 2u) << cx;
        }
        ArrayDestroy(&second);
        ArrayDestroy(&list);
        MapInstall(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        archive = nullptr;
    }
}

// The surf moves: the waves' phase runs with the frame's time, so each
// part's alpha and its texture offset change between frames (the bay's
// period is 4 s, the island's 2 s: 0.5 s and then 1.5 s into them).
TEST_F(MapShoreTest, TheSurfAnimatesWithTheFrames) {
    StoreTexture();
    MapShore* shore = Load();
    ASSERT_NE(shore, nullptr);
    Frame(0.5f);
    const ShrCell* cell = ShrCellAt(shore, 1, 1);
    ASSERT_TRUE(cell && cell->model);
    ASSERT_EQ(cell->partCount, 2u);
    GrModel* model = GrModelFromHandle(cell->model);
    uint32_t count = 0;
    // The texture matrix of each part (its offset across the strip).
    const auto offsets = [&] {
        const GrTransMatrix* t = GrModelGetTexTransforms(model, &count);
        std::vector<std::vector<float>> v;
        for (uint32_t k = 0; k < count; ++k) v.emplace_back(&t[k].m[0][0], &t[k].m[0][0] + 12);
        return v;
    };
    const auto colours = [&] {
        std::vector<uint32_t> c;
        for (uint32_t k = 0; k < 2; ++k) c.push_back(model->parts[k]->colour);
        return c;
    };
    const auto o1 = offsets();
    const std::vector<uint32_t> c1 = colours();
    ASSERT_EQ(o1.size(), 2u);
    Frame(1.0f);
    const auto o2 = offsets();
    const std::vector<uint32_t> c2 = colours();
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_NE(o2[k], o1[k]) << k;
        EXPECT_NE(c2[k] >> 24, c1[k] >> 24) << k;
    }
}

// The strips of every built cell for the numpy model of the strip, which
// recomputes them from the generator's own chains and texture size.
TEST_F(MapShoreTest, CTEST_CellDump) {
    const char* path = std::getenv("VY_SHORE_CELLS");
    ASSERT_NE(path, nullptr);
    StoreTexture();
    MapShore* shore = Load();
    ASSERT_NE(shore, nullptr);
    Frame(0.1f);
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    for (int32_t cy = shore->wy0; cy < shore->wy1; ++cy)
        for (int32_t cx = shore->wx0; cx < shore->wx1; ++cx) {
            const ShrCell* cell = ShrCellAt(shore, cx, cy);
            const float x0 = shore->extents[0] + kShrCellSize * float(cx);
            const float y0 = shore->extents[1] + kShrCellSize * float(cy);
            const uint32_t parts = cell && cell->model ? cell->partCount : 0;
            std::fprintf(f, "cell %.9g %.9g %.9g %.9g %u\n", x0, y0, x0 + kShrCellSize, y0 + kShrCellSize, parts);
            for (uint32_t k = 0; k < parts; ++k) {
                std::vector<uint16_t> idx;
                const std::vector<ShrVertex> v = PartVertices(cell->model, k, &idx);
                std::fprintf(f, "vertices %zu", v.size());
                for (const ShrVertex& x : v)
                    std::fprintf(f, " %.9g %.9g %.9g %u %.9g %.9g", x.x, x.y, x.z, x.colour, x.u, x.v);
                std::fprintf(f, "\nindices %zu", idx.size());
                for (uint16_t i : idx) std::fprintf(f, " %u", i);
                std::fprintf(f, "\n");
            }
        }
    std::fclose(f);
}
