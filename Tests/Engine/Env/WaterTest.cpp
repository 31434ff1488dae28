// The water layer: its chunk payload, the technique each device and water
// group gives, the textures each technique keeps, the reflection target's
// size, the colours, constants and reflection wish of a frame, the frame
// animation and the reflection pass. Devices are the engine's test back end
// with a chosen capability word, size and video memory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Env/MapWater.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrView.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

constexpr uint32_t kAllCaps = WATER_CAP_PROGRAMS | WATER_CAP_PIXEL | WATER_CAP_REFLECTION | WATER_CAP_VERTEX;

EnvWaterParams Record(float fresnel, float specular, float bumpScale) {
    EnvWaterParams r{};
    r.waterLevel = 10;
    r.radius = 33941;
    const float p[9] = {1, 1, bumpScale, 1, 1, 1, fresnel, specular, 0.5f};
    for (int i = 0; i < 9; ++i) r.params[i] = p[i];
    r.windX = 1, r.windY = 0;
    r.absorptionColour = 0xC080B0D0u;
    r.patternColour = 0x60808080u;
    return r;
}

class WaterTest : public ::testing::Test {
protected:
    WaterTest() { WaterResetClocks(); }
    ~WaterTest() override {
        WaterDestroy(water);
        grtest::answer[DDI_PREPARE_PROGRAM] = DDI_OK;
    }
    // The device's size, capability word, video memory, and whether it
    // accepts the materials it is asked to prepare.
    void Device(uint32_t caps, uint32_t width = 1280, uint32_t height = 1024, uint32_t memory = 0x8000000u,
                bool accepts = true) {
        GrDeviceSetProp(nullptr, 0, 10, width);
        GrDeviceSetProp(nullptr, 0, 11, height);
        GrDeviceSetProp(nullptr, 0, 19, caps);
        GrDeviceSetProp(nullptr, 0, 25, memory);
        GrDeviceSetActivePropSet(nullptr, 0);
        grtest::answer[DDI_PREPARE_PROGRAM] = accepts ? DDI_OK : DDI_OK + 1;
    }
    int32_t Update(const EnvWaterParams& r, float dt = 0.1f) {
        const uint8_t light[3] = {10, 100, 200};
        return WaterUpdate(water, Vec3{0, 0, 0}, dt, Vec3{0, 0.6f, 0.8f}, light, r);
    }
    const float* Constant(const char* name) {
        GrDevice* d = GrDeviceGet(nullptr);
        const uint32_t id = GrMatConstLookup(name);
        return id < d->constants.count ? d->constants.data[id].v : nullptr;
    }
    grtest::TestDevice device;
    MapWater* water = WaterCreateDefault();
};

TEST_F(WaterTest, ThePayloadGivesTheReflectionQualityAndTheFrameNames) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t quality;
    } cases[] = {
        {{}, 1},                      // empty: high quality
        {{1, 0, 0, 0, 0}, 0},         // version 1, normal
        {{1, 0, 0, 0, 7}, 1},         // version 1, any other byte is high
        {{1, 0, 0, 0}, 0},            // cut short
        {{2, 0, 0, 0, 1}, 0},         // another version
    };
    const std::u16string names = std::u16string(u"f0\0f1\0", 6) + u'\0';
    for (const Case& c : cases) {
        MapWater* w = WaterLoad(uint32_t(c.bytes.size()), c.bytes.empty() ? nullptr : c.bytes.data(), names.c_str());
        EXPECT_EQ(w->reflectionQuality, c.quality) << c.bytes.size();
        EXPECT_EQ(std::u16string(w->frameNames.data, w->frameNames.count), names);
        EXPECT_EQ(w->technique, kWaterNoTechnique);
        WaterDestroy(w);
    }
}

// What each device and water group draws with, and the textures kept.
TEST_F(WaterTest, TheTechniqueFollowsTheCapabilitiesAndTheWaterGroup) {
    struct Case {
        uint32_t caps;
        float    fresnel, specular, bump;
        bool     accepts;
        uint32_t technique;
    } cases[] = {
        {kAllCaps, 0.5f, 1, 1, true, 4},
        {kAllCaps, 0.5f, 0, 1, true, 3},
        {kAllCaps & ~WATER_CAP_PROGRAMS, 0.5f, 0, 1, true, 3},  // the embedded material file
        {kAllCaps & ~WATER_CAP_PIXEL, 0.5f, 0, 1, true, 2},     // no pixel programs: bump
        {kAllCaps & ~WATER_CAP_PIXEL, 0.5f, 0, 0, true, 2},     // a shader wish falls to bump, scale 0 or not
        {kAllCaps & ~WATER_CAP_PIXEL, 0, 0, 0, true, 1},        // no bump asked: animated
        {kAllCaps, 0, 0, 1, true, 2},
        {kAllCaps, 0, 0, 0, true, 1},
        {kAllCaps & ~WATER_CAP_REFLECTION, 0.5f, 1, 1, true, 0},
        {kAllCaps, 0.5f, 1, 1, false, 0},  // every material refused: the environment texture alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.caps << " " << c.fresnel << " " << c.specular << " "
                                        << c.bump << " " << c.accepts);
        WaterDestroy(water);
        water = WaterCreateDefault();
        Device(c.caps, 1280, 1024, 0x8000000u, c.accepts);
        const int32_t reflect = Update(Record(c.fresnel, c.specular, c.bump));
        const uint32_t t = water->technique;
        EXPECT_EQ(t, c.technique);
        ASSERT_NE(water->model, nullptr);
        EXPECT_EQ(water->meshRadius, 33941.0f);
        EXPECT_EQ(reflect, t >= 1 ? 1 : 0);
        EXPECT_EQ(water->reflectionTarget != nullptr, t >= 1);
        EXPECT_EQ(water->absorptionTexture != nullptr, t == 1 || t == 2);
        EXPECT_EQ(water->frameTextures[31] != nullptr, t == 1);
        EXPECT_EQ(water->materials[31] != nullptr, t == 1);
        EXPECT_EQ(water->bumpTexture != nullptr, t >= 2);
        EXPECT_EQ(water->falloffTexture != nullptr, t >= 3);
        EXPECT_EQ(water->glowTexture != nullptr, t == 4);
        EXPECT_NE(water->environmentTexture, nullptr);
        Array<Handle> list(4);
        WaterDraw(water, &list);
        EXPECT_EQ(list.count, 1u);
        // A refused technique stays refused for the object's life.
        if (!c.accepts) {
            for (uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(water->available[k], 0) << k;
        }
        ArrayDestroy(&list);
    }
}

TEST_F(WaterTest, AChangedWishRebuildsOnlyWhileTheWishedTechniqueIsAvailable) {
    Device(kAllCaps & ~WATER_CAP_PIXEL);
    Update(Record(0.5f, 0, 1));
    EXPECT_EQ(water->technique, 2u);
    const Handle model = water->model;
    // Technique 3 is unavailable here: the water keeps what it has.
    Update(Record(0.5f, 0, 1));
    EXPECT_EQ(water->model, model);
    // Technique 1 is available: the water rebuilds for it.
    Update(Record(0, 0, 0));
    EXPECT_EQ(water->technique, 1u);
    // A new texture name releases everything; the next frame builds again.
    WaterSetTextureName(water, u"sea.dds");
    EXPECT_EQ(water->model, nullptr);
    EXPECT_EQ(water->technique, kWaterNoTechnique);
    Update(Record(0, 0, 0));
    EXPECT_EQ(water->technique, 1u);
}

TEST_F(WaterTest, TheReflectionTargetFitsTheDeviceAndItsMemory) {
    struct Case {
        uint32_t width, height, memory, quality;
        uint32_t targetWidth, targetHeight, qualityAfter;
    } cases[] = {
        {1280, 1024, 0x8000000u, 1, 1024, 512, 1},
        {1280, 1024, 0x8000000u, 0, 512, 256, 0},
        {640, 480, 0x8000000u, 0, 256, 128, 0},
        {1280, 1024, 0x2000000u, 1, 512, 256, 0},  // 32 MiB: normal quality for good
        {4096, 64, 0x8000000u, 1, 512, 64, 1},     // at most 8 to 1
        {256, 4096, 0x8000000u, 1, 256, 256, 1},   // never taller than wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
        WaterDestroy(water);
        water = WaterCreateDefault();
        water->reflectionQuality = c.quality;
        Device(kAllCaps, c.width, c.height, c.memory);
        Update(Record(0, 0, 0));
        EXPECT_EQ(water->targetWidth, c.targetWidth);
        EXPECT_EQ(water->targetHeight, c.targetHeight);
        EXPECT_EQ(water->reflectionQuality, c.qualityAfter);
    }
    // A device of one pixel or less leaves no target, and nothing to render into.
    uint32_t w = 9, h = 9;
    WaterReflectionSize(1, 768, 1, &w, &h);
    EXPECT_EQ(w + h, 0u);
    // Such a device draws the environment texture alone, and asks for no reflection.
    WaterDestroy(water);
    water = WaterCreateDefault();
    Device(kAllCaps, 1, 768);
    EXPECT_EQ(Update(Record(0.5f, 1, 1)), 0);
    EXPECT_EQ(water->technique, 0u);
    EXPECT_NE(water->model, nullptr);
    // Grown again, the water builds the technique it wished for.
    Device(kAllCaps, 800, 600);
    EXPECT_EQ(Update(Record(0.5f, 1, 1)), 1);
    EXPECT_EQ(water->technique, 4u);
}

TEST_F(WaterTest, TheDeviceResizedRebuildsTheTargetAndTheModel) {
    Device(kAllCaps);
    Update(Record(0.5f, 0, 1));
    const Handle model = water->model;
    Update(Record(0.5f, 0, 1));
    EXPECT_EQ(water->model, model);
    Device(kAllCaps, 640, 480);
    Update(Record(0.5f, 0, 1));
    EXPECT_NE(water->model, model);
    EXPECT_EQ(water->targetWidth, 256u);
    EXPECT_EQ(water->technique, 3u);
}

TEST_F(WaterTest, TheAlphasDecideDrawingTheReflectionWishAndTheConstants) {
    Device(kAllCaps);
    struct Case {
        uint32_t absorption, pattern;
        bool     drawn;
        int32_t  reflect;
        float    absorptionAlpha;
    } cases[] = {
        {0xFF102030u, 0x00405060u, true, 1, 254 / 255.0f},   // absorption 255 is 254
        {0x00102030u, 0x80405060u, true, 1, 1 / 255.0f},     // and 0 is 1
        {0x80102030u, 0xFF405060u, true, 0, 128 / 255.0f},   // an opaque pattern hides the reflection
        {0x00102030u, 0x00405060u, false, 0, 0},             // nothing to see
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.absorption << " " << c.pattern);
        EnvWaterParams r = Record(0.5f, 0, 1);
        r.absorptionColour = c.absorption, r.patternColour = c.pattern;
        EXPECT_EQ(Update(r), c.reflect);
        EXPECT_EQ(water->drawn, c.drawn);
        Array<Handle> list(4);
        WaterDraw(water, &list);
        EXPECT_EQ(list.count, c.drawn ? 1u : 0u);
        ArrayDestroy(&list);
        if (!c.drawn) continue;
        const float* a = Constant("waterAbsorption");
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a[0], 0x10 / 255.0f);  // red first
        EXPECT_FLOAT_EQ(a[2], 0x30 / 255.0f);
        EXPECT_FLOAT_EQ(a[3], c.absorptionAlpha);
        const float* p = Constant("waterPattern");
        EXPECT_FLOAT_EQ(p[0], 0x40 / 255.0f);
        EXPECT_FLOAT_EQ(p[3], float(c.pattern >> 24) / 255.0f);
        EXPECT_FLOAT_EQ(Constant("waterFresnel")[1], 0.5f);
        uint32_t colour = 0;
        std::memcpy(&colour, &GrModelFromHandle(water->model)->parts.data[0]->colour, 4);
        EXPECT_EQ(colour, c.pattern);
    }
}

TEST_F(WaterTest, TheGlowTechniqueGetsTheSunsSpecularColour) {
    Device(kAllCaps);
    Update(Record(0.5f, 127.5f, 1));
    ASSERT_EQ(water->technique, 4u);
    const float* s = Constant("waterSpecularColor");
    ASSERT_NE(s, nullptr);
    // Light bytes (blue 10, green 100, red 200), each scaled by 1/255 and by specular / 255.
    EXPECT_NEAR(s[0], 200 / 255.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(s[1], 100 / 255.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(s[2], 10 / 255.0f * 0.5f, 1e-6f);
    EXPECT_EQ(s[3], 1.0f);
    // Slots 0 to 3 carry texture matrices, 0, 1 and 3 the bump matrix.
    uint32_t n = 0, b = 0;
    GrModelGetTexTransforms(GrModelFromHandle(water->model), &n);
    GrModelGetBumpMatrices(GrModelFromHandle(water->model), &b);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(b, 4u);
}

TEST_F(WaterTest, TheHeightRisesAndFallsWithThreeWaves) {
    Device(0);
    EnvWaterParams r = Record(0, 0, 0);
    r.params[WATER_WAVE_HEIGHT] = 3;
    const float periods[3] = {21.96f, 6.73f, 2.70f};
    double phase[3] = {};
    for (int frame = 0; frame < 200; ++frame) {
        Update(r, 0.37f);
        for (int i = 0; i < 3; ++i) {
            phase[i] += 0.37 * 2 * M_PI / periods[i];
            if (phase[i] >= 2 * M_PI) phase[i] -= 2 * M_PI;
        }
        const double s = 0.75 * std::sin(phase[0]) + 0.5 * std::sin(phase[1]) + 0.25 * std::sin(phase[2]);
        ASSERT_NEAR(WaterGetHeight(water), 2 * 3 * s - 10, 2e-3) << frame;
    }
}

TEST_F(WaterTest, TheAnimatedTechniqueShowsThirtyTwoFramesInThreeSeconds) {
    Device(kAllCaps);
    EnvWaterParams r = Record(0, 0, 0);
    Update(r, 0);
    ASSERT_EQ(water->technique, 1u);
    GrModel* m = GrModelFromHandle(water->model);
    auto material = [&] { return m->parts.data[0]->material; };
    Update(r, 3.0f / 32 * 5.5f);  // five and a half frames on
    EXPECT_EQ(water->lastFrame, 5);
    EXPECT_EQ(material(), GrMaterialFromHandle(water->materials[5]));
    // A detail scale of 0 freezes the frame.
    r.params[WATER_DETAIL_SCALE] = 0;
    Update(r, 1.0f);
    EXPECT_EQ(water->lastFrame, 5);
    r.params[WATER_DETAIL_SCALE] = 1;
    Update(r, 3.0f);  // one whole turn of 32 frames
    EXPECT_EQ(water->lastFrame, 5);
    Update(r, 3.0f / 32 * 27);
    EXPECT_EQ(water->lastFrame, 0);
}

TEST_F(WaterTest, TheReflectionPassRendersAboveTheSurfaceIntoTheTarget) {
    Device(kAllCaps);
    EnvWaterParams r = Record(0.5f, 0, 1);
    r.params[WATER_WAVE_HEIGHT] = 0;
    Update(r);
    ASSERT_NE(water->reflectionTarget, nullptr);
    const size_t from = grtest::executed.size();
    Array<Handle> list(4);
    WaterRenderReflection(water, 0, &list);
    GrDeviceEndFrame(nullptr);
    std::vector<uint32_t> ops;
    for (size_t i = from; i < grtest::executed.size(); ++i) ops.push_back(grtest::executed[i].opcode);
    auto at = [&](uint32_t op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
    EXPECT_LT(at(DDI_RENDER_TARGET), at(DDI_CLIP_PLANES));
    EXPECT_LT(at(DDI_CLIP_PLANES), at(DDI_CLEAR));
    EXPECT_LT(at(DDI_CLEAR), long(ops.size()));
    ArrayDestroy(&list);
}

TEST_F(WaterTest, TheProgramsPassTheShaderChecks) {
    // Each program relocates its named constants onto the device's registers.
    Device(kAllCaps);
    for (uint32_t pass = 0; pass < 2; ++pass) {
        for (const WaterProgramData d : {WaterPixelProgram(pass), WaterVertexProgram(pass)}) {
            EXPECT_EQ(d.bytes % 4, 0u);
            EXPECT_EQ(d.tokens[d.bytes / 4 - 1], 0x0000FFFFu);
        }
    }
    EXPECT_EQ(WaterPixelProgram(0).tokens[0], 0xFFFF0101u);
    EXPECT_EQ(WaterVertexProgram(1).tokens[0], 0xFFFE0101u);
    const WaterProgramData file = WaterMaterialFile();
    EXPECT_EQ(GrMaterialFileCheck(file.bytes, reinterpret_cast<const uint8_t*>(file.tokens)), nullptr);
}

// The mesh and the generated levels, for the numpy model of their formulas
// (Tools/Data/MkMapFixtures/water_model.py; see CMakeLists.txt).
TEST_F(WaterTest, CTEST_GeometryDump) {
    const char* path = std::getenv("VY_WATER_DUMP");
    ASSERT_NE(path, nullptr);
    std::ofstream out(path);
    std::vector<WaterVertex> v(kWaterMeshVertices);
    std::vector<uint16_t> idx(kWaterMeshIndices);
    WaterBuildMesh(28072, v.data(), idx.data());
    out.precision(9);
    for (const WaterVertex& p : v) out << "v " << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.nz << '\n';
    for (uint16_t i : idx) out << "i " << i << '\n';
    for (uint32_t w = 256, h = 4; w >= 1; w /= 2, h = std::max(h / 2, 1u)) {
        std::vector<uint8_t> f(w * h);
        WaterFalloffLevel(w, h, f.data());
        out << "falloff " << w << ' ' << h;
        for (uint8_t b : f) out << ' ' << int(b);
        out << '\n';
    }
    float k = 1;
    for (uint32_t n = 256; n >= 1; n /= 2, k *= 0.75f) {
        std::vector<int8_t> b(2 * n * n);
        WaterBumpLevel(n, n, k, b.data());
        out << "bump " << n << ' ' << k;
        for (int8_t x : b) out << ' ' << int(x);
        out << '\n';
        std::vector<uint8_t> g(n * n);
        WaterGlowLevel(n, n, g.data());
        out << "glow " << n;
        for (uint8_t x : g) out << ' ' << int(x);
        out << '\n';
    }
}

}  // namespace
