// Props over box models: gathering around the camera, lazy models, the two
// passes, the fade of props in the way, the debug view, the shared colour
// entries and the ray, pick and altitude questions.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/PlaceholderPostProcTarget.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Props/Props.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Engine/Map/MapTestUtil.h"
#include "Tests/Support/TestScratch.h"

namespace {

const float kRect[4] = {0, 0, 49152, 49152};

struct Placed {
    uint16_t name;
    float x, y, z;
    uint8_t flags = 0;
    float scale = 1.0f;
};

// A bloated payload of the props (no outlines, ids for every prop: id = index + 100).
std::vector<uint8_t> Payload(const std::vector<Placed>& props) {
    std::vector<uint8_t> b;
    auto put = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    auto sub = [&](uint8_t id, const std::vector<uint8_t>& body) {
        const uint32_t n = uint32_t(body.size());
        put(&id, 1), put(&n, 4), put(body.data(), n);
    };
    const uint32_t sig = kPropsSignature;
    const uint8_t ver = 17;
    put(&sig, 4), put(&ver, 1);
    std::vector<uint8_t> s0(2);
    const uint16_t n = uint16_t(props.size());
    std::memcpy(s0.data(), &n, 2);
    for (const Placed& p : props) {
        PropRecord r{};
        r.name = p.name;
        r.position[0] = p.x, r.position[1] = p.y, r.position[2] = p.z;
        r.up[2] = -1, r.forward[1] = 1;
        r.scale = p.scale;
        r.flags = p.flags;
        const auto* q = reinterpret_cast<const uint8_t*>(&r);
        s0.insert(s0.end(), q, q + sizeof r);
    }
    sub(0, s0);
    for (uint8_t id : {1, 2, 3}) sub(id, std::vector<uint8_t>(4, 0));
    std::vector<uint8_t> s4(2);
    std::memcpy(s4.data(), &n, 2);
    for (uint16_t i = 0; i < n; ++i) {
        const PropIdEntry e{uint16_t(100 + i), i};
        const auto* q = reinterpret_cast<const uint8_t*>(&e);
        s4.insert(s4.end(), q, q + 4);
    }
    sub(4, s4);
    sub(255, {});
    return b;
}

class PropsFrame : public ::testing::Test {
protected:
    grtest::TestDevice device;
    TestScratch scratch{"propsframe"};
    std::u16string names;
    Props* props = nullptr;
    uint32_t frame = 0;

    // A model description on disk; its name goes to the name list.
    void Model(const char* file, const std::string& text) {
        const std::string path = scratch.Path(file);
        HFile f = FileOpen(scratch.WPath(file).c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, text.data(), uint32_t(text.size()));
        HandleClose(f);
        names += scratch.WPath(file) + u'\0';
    }
    void Load(const std::vector<Placed>& placed) {
        const std::vector<uint8_t> bytes = Payload(placed);
        const std::u16string list = names + u'\0';
        props = PropsImport(kRect, uint32_t(bytes.size()), bytes.data(), list.c_str(), false);
        ASSERT_NE(props, nullptr);
    }
    ~PropsFrame() override {
        if (props) PropsDestroy(props);
    }
    void Frame(const Vec3& eye, const Vec3& target, float dt, bool reflection = false) {
        ++frame;
        PropsUpdate(props, eye, target, 1e9f, nullptr, nullptr);
        Array<Handle> list(64);
        if (reflection) PropsDraw(props, 1, dt, frame, &list, nullptr);
        PropsDraw(props, 0, dt, frame, &list, nullptr);
    }
    IProps::Prop* P(uint32_t i) { return props->props.data[i]; }
    std::vector<IProps::Prop*> Visible() { return {props->visible.begin(), props->visible.end()}; }
    std::vector<IProps::Prop*> Reflection() { return {props->reflection.begin(), props->reflection.end()}; }
};

// A 100-unit wide tower 200 high (e0 60, e1 200): tall enough to fade.
const char kTower[] = "bounds 0 60 200 0\nbox -50 -50 -200 50 50 0 0xFF808080\n";
const char kLow[] = "bounds 0 60 30 0\nbox -50 -50 -30 50 50 0 0xFF808080\n";
const char kNoFade[] = "flags 0x40\nbounds 0 60 200 0\nbox -50 -50 -200 50 50 0 0xFF808080\n";

TEST_F(PropsFrame, GatheredOncePerListAndModelsMadeOnFirstDraw) {
    Model("tower", kTower);
    // On a cell edge (cells of 1536), in a far corner, and one of the always list.
    Load({{0, 1536, 1536, 0}, {0, 45000, 45000, 0}, {0, 20000, 100, 0, PROP_ALWAYS}});
    EXPECT_TRUE(P(0)->entry.cells.x1 - P(0)->entry.cells.x0 == 2);  // spans two columns (radius 200)
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(P(i)->model, nullptr);
    const Vec3 eye{1500, 1000, -300}, target{1600, 2000, 0};
    Frame(eye, target, 0.1f, true);
    EXPECT_EQ(Visible(), (std::vector<IProps::Prop*>{P(0), P(2)}));
    EXPECT_EQ(Reflection(), (std::vector<IProps::Prop*>{P(0), P(2)}));
    EXPECT_NE(P(0)->model, nullptr);
    EXPECT_NE(P(2)->model, nullptr);
    EXPECT_EQ(P(1)->model, nullptr);  // never in a list: no model
    EXPECT_EQ(ModelGetRenderGroup(P(0)->model), 3u);
    // Ids keep props from impostors.
    EXPECT_EQ(ModelGetImpostorRange(P(0)->model), std::numeric_limits<float>::infinity());
    // The model file's extents are read from the first model made.
    EXPECT_EQ(P(0)->file->e1, 200.0f);
    // The always prop follows the camera anywhere; the models stay.
    Frame({45000, 44000, -300}, {45000, 45000, 0}, 0.1f);
    EXPECT_EQ(Visible(), (std::vector<IProps::Prop*>{P(1), P(2)}));
    EXPECT_NE(P(0)->model, nullptr);
}

TEST_F(PropsFrame, ReflectionThenSceneAdvancesOnce) {
    Model("tower", kTower);
    Load({{0, 1000, 1000, 0}});
    Frame({1000, 0, -300}, {1000, 900, 0}, 0.5f, true);
    float time = 0;
    ModelGetPlaying(P(0)->model, nullptr, &time);
    EXPECT_FLOAT_EQ(time, 0.5f);  // the reflection pass's advance; the scene pass adds 0
    Frame({1000, 0, -300}, {1000, 900, 0}, 0.5f);
    ModelGetPlaying(P(0)->model, nullptr, &time);
    // Frame 2: the first prop of the list advances by the factor of 2 mod 7.
    EXPECT_FLOAT_EQ(time, 0.5f + 0.5f * 1.01f);
}

TEST_F(PropsFrame, PropsInTheWayFadeAndComeBack) {
    struct Case {
        const char* what;
        const char* model;
        bool fadeOn;
        float after1s, after2s;
    } cases[] = {
        {"a tower in the way", kTower, true, 1.0f, 0.2f},
        {"too low to fade", kLow, true, 1.0f, 1.0f},
        {"a model that never fades", kNoFade, true, 1.0f, 1.0f},
        {"with the fade off", kTower, false, 1.0f, 1.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (props) PropsDestroy(props);
        props = nullptr;
        names.clear();
        Model(("m" + std::to_string(n++)).c_str(), c.model);
        Load({{0, 1000, 1000, 0}});
        PropsSetFadeEnabled(props, c.fadeOn);
        const Vec3 eye{1000, 0, -10}, target{1000, 2000, -10};
        for (int i = 0; i < 4; ++i) Frame(eye, target, 0.25f);
        EXPECT_FLOAT_EQ(P(0)->opacity, c.after1s);
        for (int i = 0; i < 4; ++i) Frame(eye, target, 0.25f);
        EXPECT_FLOAT_EQ(P(0)->opacity, c.after2s);
        EXPECT_EQ(ModelGetOpacity(P(0)->model), uint32_t(c.after2s * 255 + 0.5f));
        // The view clears: 0.5 s of delay, then back at 4 per second.
        const Vec3 aside{3000, 2000, -10};
        Frame(eye, aside, 0.25f);
        Frame(eye, aside, 0.25f);
        EXPECT_FLOAT_EQ(P(0)->opacity, c.after2s);
        Frame(eye, aside, 0.25f);
        EXPECT_FLOAT_EQ(P(0)->opacity, 1.0f);
        EXPECT_FLOAT_EQ(P(0)->fadeDelay, 1.5f);
    }
}

TEST_F(PropsFrame, AnEyeOnItsTargetKeepsTheOpacitiesAndLogsOnce) {
    Model("tower", kTower);
    Load({{0, 1000, 1000, 0}});
    const Vec3 eye{1000, 0, -10};
    for (int i = 0; i < 8; ++i) Frame(eye, {1000, 2000, -10}, 0.25f);
    ASSERT_FLOAT_EQ(P(0)->opacity, 0.2f);
    maptest::LogLines log;
    for (int i = 0; i < 3; ++i) Frame(eye, eye, 0.25f);
    EXPECT_FLOAT_EQ(P(0)->opacity, 0.2f);
    EXPECT_EQ(log.Count("Props: uVec="), 1);
}

TEST_F(PropsFrame, DebugViewsCycleAndColourEntriesAreShared) {
    Model("tower", kTower);
    Load({{0, 1000, 1000, 0, PROP_NO_OUTLINE}, {0, 1200, 1000, 0, PROP_NO_SIGHT}});
    Frame({1000, 0, -300}, {1000, 900, 0}, 0.1f);
    const uint32_t want[2][7] = {{0, 1, 0, 9, 10, 0, 0}, {2, 0, 0, 9, 10, 0, 0}};
    for (uint32_t i = 0; i < 7; ++i) {
        PropsCycleDebugView(props);
        EXPECT_EQ(props->debugView, i == 6 ? 6u : i);
        for (uint32_t k = 0; k < 2; ++k) {
            EXPECT_EQ(ModelGetDebugOverlay(P(k)->model), want[k][i]) << i;
            EXPECT_EQ(ModelGetMaterialDebug(P(k)->model), i == 5 ? 2u : 0u) << i;
        }
    }
    const uint32_t values[5] = {0x3F000000, 0x3F800000, 0, 0x3F800000, 0x3F800000};
    PropsSetColorAdjust(props, 0, values);
    PropsSetColorAdjust(props, 1, values);
    EXPECT_EQ(props->colors.count, 2u);
    EXPECT_EQ(P(0)->colorIndex, 1u);
    EXPECT_EQ(P(1)->colorIndex, 1u);
    PropsSetColorAdjust(props, 0, values);
    EXPECT_EQ(props->colors.count, 2u);
    // Texture procedures: context 0 clears, a known context keeps its first procedure.
    int calls = 0;
    PropsSetTextureProc(props, 0, 7, [&](Handle, uint32_t, uint32_t) { ++calls; });
    PropsSetTextureProc(props, 1, 7, [&](Handle, uint32_t, uint32_t) { calls += 100; });
    EXPECT_EQ(props->procs.count, 2u);
    PropsSetTextureProc(props, 1, 0, nullptr);
    EXPECT_EQ(P(1)->procIndex, 0u);
    // Sequences are kept for the model and passed to it.
    PropsPlaySequence(props, 1, 0x55, 2);
    uint32_t flags = 0;
    EXPECT_EQ(ModelGetSequenceId(P(1)->model, &flags), 0x55u);
    EXPECT_EQ(flags, 2u);
}

TEST_F(PropsFrame, BoundsModelRayAndAltitude) {
    Model("tower", kTower);
    Load({{0, 1000, 1000, 0}, {0, 40000, 40000, 0}});  // the second out of the camera's reach
    // Before a model exists the extents are unknown: the cylinder is empty.
    struct Case {
        const char* what;
        Vec3 origin, dir;
        float length;
        bool hit;
        float distance;
    };
    Frame({1000, 0, -300}, {1000, 900, 0}, 0.1f);
    const Case cases[] = {
        {"through the side", {1000, 0, -100}, {0, 1, 0}, 2000, true, 940},
        {"shorter than 0.1", {1000, 939.95f, -100}, {0, 1, 0}, 0.09f, false, 0},
        {"above the top", {1000, 0, -250}, {0, 1, 0}, 2000, false, 0},
        {"below the bottom", {1000, 0, 10}, {0, 1, 0}, 2000, false, 0},
        {"stopping short", {1000, 0, -100}, {0, 1, 0}, 900, false, 0},
        {"from inside, measured back", {1000, 1000, -100}, {0, 1, 0}, 2000, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float length = c.length;
        EXPECT_EQ(PropsIntersectBounds(props, 0, c.origin, c.dir, &length) != 0, c.hit);
        if (c.hit) {
            EXPECT_NEAR(length, c.distance, c.distance * 0.005f);
        }
    }
    // The model: the box front at y = 950.
    float length = 2000;
    EXPECT_EQ(PropsIntersectModel(props, 0, {1000, 0, -100}, {0, 1, 0}, &length), 1);
    EXPECT_NEAR(length, 950, 1e-2);
    length = 2000;
    EXPECT_EQ(PropsIntersectModel(props, 1, {40000, 39000, -100}, {0, 1, 0}, &length), 0);  // not drawn
    uint32_t record = 9, part = 9;
    length = 25000;
    EXPECT_EQ(PropsRayCast(props, {1000, 0, -100}, {0, 1, 0}, &length, &record, &part), 1);
    EXPECT_EQ(record, 0u);
    EXPECT_EQ(part, 1u);
    EXPECT_NEAR(length, 950, 1e-2);
    EXPECT_EQ(PropsRayCast(props, {1000, 0, -100}, {1, 0, 0}, &length, &record, &part), 0);
    EXPECT_EQ(record, 0u);
    EXPECT_EQ(part, 0u);
    float altitude = 5;
    EXPECT_EQ(PropsQueryAltitude(props, 0, 0, {1010, 990, 0}, 0, &altitude), 1);
    EXPECT_EQ(altitude, -200.0f);
    EXPECT_EQ(PropsQueryAltitude(props, 1, 0, {40000, 40000, 0}, 0, &altitude), 0);  // no model yet
    EXPECT_EQ(altitude, 0.0f);
}

TEST_F(PropsFrame, CreationTexturesFlagsAndTheSecondList) {
    Model("tower", kTower);
    Load({{0, 1000, 1000, 0, PROP_CUBE_MAP}, {0, 1200, 1000, 0, PROP_POST_TARGET}, {0, 1400, 1000, 0, PROP_IMPOSTOR_SETUP}});
    Handle cube = GrBuildColorTexture(0xFF0000FF, 0);
    Handle target = GrBuildColorTexture(0xFF00FF00, 0);
    Handle later = GrBuildColorTexture(0xFFFF0000, 0);
    Vec3 asked{};
    PropsSetCubeMapSource(props, [&](const Vec3& p) {
        asked = p;
        return cube;
    });
    PostProcSetTargetForTest(3, target);
    PropsUpdate(props, {1200, 0, -300}, {1200, 900, 0}, 1e9f, nullptr, nullptr);
    Array<Handle> list(16), second(16);
    PropsDraw(props, 0, 0.1f, 1, &list, &second);
    // The texture object in a model slot (the slots hold their own handles).
    auto slot = [&](uint32_t prop, uint32_t s) -> HandleObject* {
        Handle t = nullptr;
        ModelGetTexture(P(prop)->model, s, &t, nullptr);
        HandleObject* object = t ? t->object : nullptr;
        if (t) HandleClose(t);
        return object;
    };
    EXPECT_EQ(slot(0, 4), cube->object);  // the probe nearest the prop
    EXPECT_EQ(asked.x, 1000.0f);
    EXPECT_EQ(slot(0, 5), nullptr);
    EXPECT_EQ(slot(1, 5), target->object);
    EXPECT_EQ(slot(1, 4), nullptr);
    EXPECT_EQ(ModelGetCreateFlags(P(2)->model), 0x40u);
    EXPECT_EQ(ModelGetCreateFlags(P(0)->model), 0u);
    // Only the prop of flag 0x40 goes to the second list too.
    EXPECT_EQ(list.count, 3u);
    ASSERT_EQ(second.count, 1u);
    EXPECT_EQ(second.data[0], props->objects.data[P(1)->firstObject]);
    // A new post-processing target reaches the slot on the next draw.
    PostProcSetTargetForTest(3, later);
    PropsDraw(props, 0, 0.1f, 2, &list, nullptr);
    EXPECT_EQ(slot(1, 5), later->object);
    EXPECT_EQ(slot(0, 5), nullptr);
    PostProcSetTargetForTest(3, nullptr);
    PropsDraw(props, 0, 0.1f, 3, &list, nullptr);
    EXPECT_EQ(slot(1, 5), nullptr);
    PropsDestroy(props);
    props = nullptr;
    for (Handle t : {cube, target, later}) HandleClose(t);
}

}  // namespace
