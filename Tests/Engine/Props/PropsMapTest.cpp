// The props layer inside the installed map: the map's frame gathers, makes
// and draws the props around a moving camera, and the facade's prop
// services answer by prop id.
#include <gtest/gtest.h>

#include "Engine/Env/EnvApi.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Props/Props.h"
#include "Engine/Services/MsProgress.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

namespace {

class PropsInTheMap : public ::testing::Test {
protected:
    grtest::TestDevice device;
    TestScratch scratch{"propsmap"};
    MapObject* map = nullptr;
    float x0 = 0, y0 = 0;

    // Props of one box model along the map's diagonal, ids 100 + index.
    void SetUp() override {
        const char text[] = "bounds 0 75 120 0\nbox -50 -50 -120 50 50 0 0xFF808080\n";
        HFile f = FileOpen(scratch.WPath("hut").c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, text, uint32_t(std::strlen(text)));
        HandleClose(f);
        const std::u16string names = scratch.WPath("hut") + u'\0' + u'\0';
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapInstall(MapCreate(0, 24576, 24576, &progress));
        map = MapGetInstalled();
        x0 = map->params.x0, y0 = map->params.y0;
        std::vector<uint8_t> p;
        auto put = [&](const void* d, size_t n) { p.insert(p.end(), (const uint8_t*)d, (const uint8_t*)d + n); };
        auto sub = [&](uint8_t id, const std::vector<uint8_t>& body) {
            const uint32_t n = uint32_t(body.size());
            put(&id, 1), put(&n, 4), put(body.data(), n);
        };
        const uint32_t sig = kPropsSignature;
        const uint8_t ver = 17;
        put(&sig, 4), put(&ver, 1);
        const uint16_t count = 8;
        std::vector<uint8_t> s0(2), s4(2);
        std::memcpy(s0.data(), &count, 2);
        std::memcpy(s4.data(), &count, 2);
        for (uint16_t i = 0; i < count; ++i) {
            PropRecord r{};
            r.position[0] = x0 + 1000 + 3000 * i, r.position[1] = y0 + 1000 + 3000 * i;
            r.up[2] = -1, r.forward[1] = 1, r.scale = 1;
            const auto* q = reinterpret_cast<const uint8_t*>(&r);
            s0.insert(s0.end(), q, q + sizeof r);
            const PropIdEntry e{uint16_t(100 + i), i};
            const auto* k = reinterpret_cast<const uint8_t*>(&e);
            s4.insert(s4.end(), k, k + 4);
        }
        sub(0, s0);
        for (uint8_t id : {1, 2, 3}) sub(id, std::vector<uint8_t>(4, 0));
        sub(4, s4);
        sub(255, {});
        PropsDestroy(map->props);
        const float rect[4] = {map->params.x0, map->params.y0, map->params.x1, map->params.y1};
        map->props = PropsImport(rect, uint32_t(p.size()), p.data(), names.c_str(), false);
        ASSERT_NE(map->props, nullptr);
        // The map's environment fogs nothing out here: the props' own view
        // distance decides what is made.
        ASSERT_NE(map->environment, nullptr);
        map->environment->defaultArea.set.fogEnd = 1.0e9f;
        map->environment->currentSet.fogEnd = 1.0e9f;
    }
    void TearDown() override {
        MapInstall(nullptr);
        MapResetOptionsForTest();
    }
    // One frame looking along the diagonal from (x, y); the scene list.
    std::vector<Handle> Frame(float x, float y) {
        Vec3 direction{};
        MapUpdate({x0 + x, y0 + y, -400}, {x0 + x + 500, y0 + y + 500, 0}, 0.05f, {0, 0, -1}, &direction);
        Array<Handle> list(64);
        uint32_t water = 0, fog = 0;
        MapDraw(&list, nullptr, 0.05f, &water, &fog);
        return std::vector<Handle>(list.begin(), list.end());
    }
    bool Made(uint32_t i) const { return map->props->props.data[i]->model != nullptr; }
};

TEST_F(PropsInTheMap, TheFrameMakesAndDrawsThePropsAroundTheCamera) {
    std::vector<Handle> list = Frame(0, 0);
    // Within the view distance (14 cells of 1536 around the camera's cell).
    std::vector<uint32_t> made;
    for (uint32_t i = 0; i < 8; ++i)
        if (Made(i)) made.push_back(i);
    EXPECT_EQ(made, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    // Each drawn prop's box is in the scene list.
    for (uint32_t i : made) {
        const IProps::Prop* p = map->props->props.data[i];
        ASSERT_EQ(p->objectCount, 1u);
        EXPECT_NE(std::find(list.begin(), list.end(), map->props->objects.data[p->firstObject]), list.end());
    }
    // Moving to the far corner brings the last one in; the others keep their models.
    // (The ground counts as all visible, as after a load: what the map's
    // visibility hides is the visibility's own matter.)
    map->updateFlags &= ~1u;
    Frame(22000, 22000);
    EXPECT_TRUE(Made(7));
    EXPECT_TRUE(Made(0));
    EXPECT_EQ(map->props->visible.count, 7u);
}

TEST_F(PropsInTheMap, TheFacadeAnswersByIdAndAlongRays) {
    Frame(0, 0);
    MapPropPlaySequence(101, 0x44, 2);
    MapPropPlaySequence(999, 0x55, 2);  // no such prop: nothing
    EXPECT_EQ(ModelGetSequenceId(map->props->props.data[1]->model, nullptr), 0x44u);
    EXPECT_EQ(MapPropResetTexture(999, 1), 0);
    const uint32_t values[5] = {1, 2, 3, 4, 5};
    MapPropSetColorAdjust(102, values);
    EXPECT_EQ(map->props->props.data[2]->colorIndex, 1u);
    EXPECT_EQ(MapGetPropCount(), 8u);
    EXPECT_EQ(std::u16string(MapGetPropName(3)), scratch.WPath("hut"));
    // The box of prop 1 spans (3950..4050, 3950..4050) from the map's corner.
    float fraction = 1.0f;
    int32_t prop = -1;
    EXPECT_TRUE(MapPickProp({x0 + 3000, y0 + 4000, -60}, {x0 + 5000, y0 + 4000, -60}, &fraction, &prop));
    EXPECT_EQ(prop, 1);
    EXPECT_NEAR(fraction, 950.0f / 2000, 1e-3);
    Vec3 hit{};
    uint32_t plane = 7;
    EXPECT_TRUE(MapRayCast({x0 + 3000, y0 + 4000, -60}, {1, 0, 0}, &hit, &plane));
    EXPECT_NEAR(hit.x, x0 + 3950, 1e-2);
    EXPECT_EQ(plane, 0u);  // no path map for the prop
    // The debug view of the map reaches the props' models.
    MapCyclePropDebug();
    EXPECT_EQ(map->props->debugView, MapGetPropDebug());
    EXPECT_EQ(ModelGetDebugOverlay(map->props->props.data[0]->model), 1u);
}

TEST_F(PropsInTheMap, SurfaceTypesOfTheGroundAndOfPropPlanes) {
    ASSERT_NE(map->terrain, nullptr);
    ASSERT_EQ(map->terrain->map.typeSurfaces.count, 1u);  // one type, every sample
    struct Case {
        const char* what;
        uint32_t surface;
        float x, y;
        uint32_t plane, want;
    } cases[] = {
        {"surface bits kept by the mask", 0x1F3, 500, 500, 0, 0x30},
        {"no bits in the mask: 4", 0x103, 500, 500, 0, 4},
        {"beyond half a sample off the grid", 0x1F3, -49, 500, 0, 0},
        {"within half a sample of the grid", 0x1F3, -48, 500, 0, 0x30},
        {"a prop plane without a path layer", 0x1F3, 500, 500, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map->terrain->map.typeSurfaces[0] = c.surface;
        EXPECT_EQ(MapGetSurfaceType(PathPoint{x0 + c.x, y0 + c.y, c.plane, 0}), c.want);
    }
}

}  // namespace
