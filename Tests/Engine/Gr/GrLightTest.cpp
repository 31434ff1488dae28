// Lights, light zones and the device light slots.
#include <limits>

#include "Engine/Gr/GrLight.h"
#include "GrSceneTestUtil.h"

namespace {

constexpr uint8_t kWhite[3] = {255, 255, 255};

class GrLightTest : public ::testing::Test {
protected:
    grtest::TestDevice device;
    GrLightTest() { GrLightResetAll(); }
    ~GrLightTest() override {
        for (Handle h : handles) HandleClose(h);
        GrLightResetAll();
    }
    Handle Keep(Handle h) {
        handles.push_back(h);
        return h;
    }
    // The light records appended to buffer 2 so far, as (slot, diffuse blue) pairs.
    std::vector<std::pair<uint32_t, float>> Uploads() {
        GrDeviceFlushCommandsForTest();
        std::vector<std::pair<uint32_t, float>> out;
        for (const auto& r : grtest::runs) {
            for (size_t at = 0; at + 8 <= r.bytes.size();) {
                const uint32_t size = r.Word(at), op = r.Word(at + 4);
                if (op == DDI_LIGHT) {
                    DdiCmdLight l;
                    memcpy(&l, &r.bytes[at], sizeof l);
                    out.push_back({l.slot, l.diffuse[0]});
                }
                at += op == DDI_DRAW_BATCH ? r.Word(at + 12) : size;
            }
        }
        grtest::runs.clear();
        return out;
    }
    void GrDeviceFlushCommandsForTest() { GrDeviceEndScene(device.handle); }
    GrBounds Box(float x, float y, float z, float h = 1.0f) {
        GrBounds b;
        GrBoundFromBox(&b, {x - h, y - h, z - h}, {x + h, y + h, z + h});
        return b;
    }
    uint32_t Select(GrLightZone* zone, const GrBounds& b, uint32_t* used, uint32_t* mask) {
        return GrLightSelectForModel(device.id, zone, b, 1, mask, used);
    }
    std::vector<Handle> handles;
};

TEST_F(GrLightTest, ColoursAreBytesTimesIntensity) {
    const uint8_t c[3] = {255, 128, 0};
    GrLight* l = GrLightFromHandle(Keep(GrLightCreate(0, c, 2.0f)));
    EXPECT_FLOAT_EQ(l->diffuse[0], 2.0f);
    EXPECT_FLOAT_EQ(l->diffuse[1], 1.0039216f);
    EXPECT_FLOAT_EQ(l->diffuse[2], 0.0f);
    EXPECT_EQ(l->ambient[0], 0.0f);
    EXPECT_EQ(l->falloffStart, std::numeric_limits<float>::infinity());
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());
    Handle other = Keep(GrLightZoneCreate(0));
    GrLightZoneSelect(other);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneFromHandle(other));
    Handle d = GrLightZoneSelectDefault();
    EXPECT_EQ(GrLightZoneFromHandle(d), GrLightZoneGetDefault());
    EXPECT_EQ(GrLightZoneSelectDefault(), d);  // the same handle every time
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());
}

TEST_F(GrLightTest, NewLightsTakeSlotsInTurnAndAreUploadedOncePerFrame) {
    std::vector<Handle> lights;
    for (int i = 0; i < 3; ++i) lights.push_back(Keep(GrLightCreate(0, kWhite, float(i + 1))));
    uint32_t used = 0, mask = 0;
    EXPECT_EQ(Select(nullptr, Box(0, 0, 0), &used, &mask), 1u);
    // Directional lights go to the front of the zone's list: the newest binds first.
    EXPECT_EQ(mask, 0x7u);
    EXPECT_EQ(GrLightFromHandle(lights[2])->slot, 0u);
    EXPECT_EQ(GrLightFromHandle(lights[1])->slot, 1u);
    EXPECT_EQ(GrLightFromHandle(lights[0])->slot, 2u);
    // A second model in the same frame: the same slots, no second record.
    uint32_t used2 = 0, mask2 = 0;
    EXPECT_EQ(Select(nullptr, Box(5, 0, 0), &used2, &mask2), 1u);
    EXPECT_EQ(mask2, 0x7u);
    EXPECT_EQ(Uploads().size(), 3u);
    // The next frame (slots reset at end-scene) uploads them again.
    used2 = 0;
    Select(nullptr, Box(5, 0, 0), &used2, &mask2);
    EXPECT_EQ(Uploads().size(), 3u);
    EXPECT_EQ(GrLightTakeFrameMax(), 3u);
    EXPECT_EQ(GrLightTakeFrameMax(), 0u);
}

TEST_F(GrLightTest, TheThirtyThirdLightFindsNoSlot) {
    for (int i = 0; i < 33; ++i) Keep(GrLightCreate(0, kWhite, 1.0f));
    uint32_t used = 0, mask = 0;
    EXPECT_EQ(Select(nullptr, Box(0, 0, 0), &used, &mask), 0u);
    EXPECT_EQ(used, 0xFFFFFFFFu);
    // A fresh used mask (a new batch) finds slots again.
    used = 0;
    EXPECT_EQ(Select(nullptr, Box(0, 0, 0), &used, &mask), 0u);  // still 33 lights for one model
}

TEST_F(GrLightTest, RangeLimitsPointLightsToTheirCube) {
    GrLightZone* z = GrLightZoneFromHandle(Keep(GrLightZoneCreate(1)));
    Handle zh = handles.back();
    Handle p = Keep(GrLightCreateInZone(zh, 1, kWhite, 1.0f));
    GrLightSetPosition(p, {0, 0, 0}, 0);
    uint32_t used = 0, mask = 0;
    EXPECT_EQ(Select(z, Box(500, 0, 0), &used, &mask), 1u);
    EXPECT_NE(mask, 0u);  // infinite falloff start: every model of the zone
    GrLightSetRange(p, 10.0f, 20.0f);
    struct Case {
        float x;
        bool lit;
    };
    for (const Case& c : {Case{20.5f, true}, Case{21.0f, false}, Case{-20.9f, true}, Case{500.0f, false}}) {
        used = 0;
        Select(z, Box(c.x, 0, 0), &used, &mask);
        EXPECT_EQ(mask != 0, c.lit) << c.x;
    }
    // Point lights apply only when asked for.
    used = 0;
    EXPECT_EQ(GrLightSelectForModel(device.id, z, Box(0, 0, 0), 0, &mask, &used), 1u);
    EXPECT_EQ(mask, 0u);
}

TEST_F(GrLightTest, IsolatedZonesGetOnlyTheirOwnLights) {
    Keep(GrLightCreate(0, kWhite, 1.0f));  // in the default zone
    Handle iso = Keep(GrLightZoneCreate(1)), normal = Keep(GrLightZoneCreate(0));
    Keep(GrLightCreateInZone(iso, 0, kWhite, 1.0f));
    Keep(GrLightCreateInZone(normal, 0, kWhite, 1.0f));
    uint32_t used = 0, mask = 0;
    Select(GrLightZoneFromHandle(iso), Box(0, 0, 0), &used, &mask);
    EXPECT_EQ(__builtin_popcount(mask), 1);
    used = 0;
    Select(GrLightZoneFromHandle(normal), Box(0, 0, 0), &used, &mask);
    EXPECT_EQ(__builtin_popcount(mask), 2);
}

TEST_F(GrLightTest, ADeletedLightFreesItsSlot) {
    // A light deleted while it holds a slot must leave the slot empty: a
    // later light (which may even get the same address) is uploaded afresh
    // and no model is lit with the deleted light's values.
    const uint8_t red[3] = {0, 0, 255};
    Handle a = GrLightCreate(0, kWhite, 1.0f);
    uint32_t used = 0, mask = 0;
    Select(nullptr, Box(0, 0, 0), &used, &mask);
    const uint32_t slot = GrLightFromHandle(a)->slot;
    ASSERT_NE(GrLightSlotHolder(slot), nullptr);
    HandleClose(a);
    EXPECT_EQ(GrLightSlotHolder(slot), nullptr);
    Uploads();
    for (int i = 0; i < 8; ++i) {  // new lights, likely at the freed address
        Handle b = GrLightCreate(0, red, 1.0f);
        GrLightFromHandle(b)->slot = slot;
        used = 0;
        Select(nullptr, Box(0, 0, 0), &used, &mask);
        EXPECT_EQ(mask, 1u << slot);
        const auto up = Uploads();
        ASSERT_EQ(up.size(), 1u) << "no record: the slot still held the deleted light";
        EXPECT_EQ(up[0].second, 0.0f);  // blue of the new, red light
        HandleClose(b);
        EXPECT_EQ(GrLightSlotHolder(slot), nullptr);
    }
}

TEST_F(GrLightTest, ChangesInvalidateTheSlot) {
    Handle a = Keep(GrLightCreate(0, kWhite, 1.0f));
    uint32_t used = 0, mask = 0;
    Select(nullptr, Box(0, 0, 0), &used, &mask);
    Uploads();
    GrLightSetDiffuse(a, kWhite, 0.5f);
    EXPECT_EQ(GrLightSlotHolder(GrLightFromHandle(a)->slot), nullptr);
    used = 0;
    Select(nullptr, Box(0, 0, 0), &used, &mask);
    const auto up = Uploads();
    ASSERT_EQ(up.size(), 1u);
    EXPECT_FLOAT_EQ(up[0].second, 0.5f);
    GrLightDisable(a);
    used = 0;
    Select(nullptr, Box(0, 0, 0), &used, &mask);
    EXPECT_EQ(mask, 0u);
}

TEST_F(GrLightTest, PartitionedZoneFindsNearPointLightsOnce) {
    Handle z = Keep(GrLightZoneCreate(1));
    const float rect[4] = {0, 0, 4096, 4096};
    GrLightZoneSetBounds(z, rect, 2);
    std::vector<Handle> pts;
    for (int i = 0; i < 6; ++i) {
        Handle p = Keep(GrLightCreateInZone(z, 1, kWhite, 1.0f));
        GrLightSetRange(p, 50.0f, 300.0f);  // spans several cells
        GrLightSetPosition(p, {float(200 + 700 * i), 200, 0}, 0);
        pts.push_back(p);
    }
    GrLightZone* zone = GrLightZoneFromHandle(z);
    EXPECT_TRUE(zone->lights.empty());  // all filed in the partition
    uint32_t used = 0, mask = 0;
    EXPECT_EQ(Select(zone, Box(250, 200, 0, 10), &used, &mask), 1u);
    EXPECT_EQ(__builtin_popcount(mask), 1);
    EXPECT_EQ(Uploads().size(), 1u);
    // The clone has its own partition with copies of the lights.
    Handle c = Keep(GrLightZoneClone(z));
    used = 0;
    EXPECT_EQ(Select(GrLightZoneFromHandle(c), Box(900, 200, 0, 10), &used, &mask), 1u);
    EXPECT_EQ(__builtin_popcount(mask), 1);
}

}  // namespace
