// The sky dome, the cloud disc and the water surface as the device receives
// them: each drawn alone through both back ends on a recording device, and
// the vertices, indices and generated texture levels read back from the
// device's call log and buffers. The CTEST_ dumps feed the numpy models
// of their formulas (see CMakeLists.txt); the plain tests check what a
// model-free reading can.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Env/EnvCloud.h"
#include "Engine/Env/MapWater.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Platform/Gfx/GfxFormat.h"
#include "Tests/Engine/Env/EnvDrawnMesh.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

using envtest::DrawnMesh;
using envtest::DrawnMeshes;

namespace {

constexpr uint32_t kW = 64, kH = 48;
const int32_t kBackends[] = {DDI_BACKEND_DX9, DDI_BACKEND_DX8};
const char* BackendName(int32_t b) { return b == DDI_BACKEND_DX9 ? "dx9" : "dx8"; }

// A recording device of the back end (no OpenGL: the calls and the memory
// behind them are what is read) and a camera at `eye` looking at `at`.
class Scene {
public:
    // With `fogColour` the device's fog is on in that colour.
    Scene(int32_t backend, Vec3 eye, Vec3 at, uint32_t fogColour = 0) {
        device = grtest::TargetDevice(backend, kW, kH);
        if (!device || GrDeviceValidate(device) != 1) return;
        if (fogColour) GrDeviceSetFog(device, fogColour, 1000, 30000);
        GrTransResetAll();
        GrTransPush(GR_STACK_PROJECTION);
        GrTransPush(GR_STACK_VIEW);
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 40000, float(kW) / kH);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, eye, at, Vec3{0, 0, -1});
        ready = true;
    }
    ~Scene() {
        if (ready) {
            GrTransPop(GR_STACK_VIEW, 1);
            GrTransPop(GR_STACK_PROJECTION, 1);
        }
        if (device) HandleClose(device);
    }
    // The draws of one frame of the model; the call log holds that frame
    // alone afterwards (it starts empty, so a full ring never hides it).
    std::vector<DrawnMesh> Draw(Handle model) {
        GrModelSetView(model);
        const uint32_t size[2] = {kW, kH};
        std::vector<uint32_t> pixels(kW * kH);
        GfxLog().Clear();
        GrDeviceClear(device, 3, 0);
        GrDeviceRender(device, 1, &model, 0);
        GrDeviceReadPixels(device, IMG_FMT_ARGB8888, size, pixels.data());
        const GrDevice* gr = GrDeviceGet(device);
        deviceFog = gr->fog.count ? gr->fog.data[gr->fog.count - 1].color : 0;
        fogSent.clear();
        for (int32_t i = GfxLog().Find(GfxMethod::SetRenderState); i >= 0;
             i = GfxLog().Find(GfxMethod::SetRenderState, uint32_t(i) + 1))
            if (GfxLog().At(uint32_t(i)).arg[0] == D3DRS_FOGCOLOR) fogSent.push_back(uint32_t(GfxLog().At(uint32_t(i)).arg[1]));
        std::vector<DrawnMesh> drawn = DrawnMeshes(0);
        GrDeviceEndFrame(device);
        return drawn;
    }
    HGrDevice device = nullptr;
    bool ready = false;
    std::vector<uint32_t> fogSent;  // the fog colours the last frame set, in order
    uint32_t deviceFog = 0;         // and the device's own then
};

// An environment of the built-in default set alone, bound to the fixture
// maps' rectangle.
Environment* DefaultEnvironment(const char16_t* cloudTexture = nullptr) {
    Environment* env = EnvAllocate();
    EnvSetBuiltInDefault(&env->defaultArea.set);
    if (cloudTexture) {
        env->defaultArea.set.cloudTexture = EnvNameIntern(cloudTexture);
        env->defaultArea.set.cloudAltitude = 600;
        env->defaultArea.set.cloudOpacity = 1;
    }
    const float extents[4] = {-3072, -3072, 3072, 3072};
    EnvBind(env, extents, nullptr, nullptr);
    return env;
}

EnvWaterParams Wish(float fresnel, float specular, float bump) {
    EnvWaterParams r{};
    r.radius = 33941;
    const float p[9] = {0, 1, bump, 1, 1, 1, fresnel, specular, 0.5f};
    for (int i = 0; i < 9; ++i) r.params[i] = p[i];
    r.windX = 1;
    r.absorptionColour = 0xC0204060u;
    r.patternColour = 0x60A08040u;
    return r;
}

// The one readable draw of a frame.
const DrawnMesh* Only(const std::vector<DrawnMesh>& drawn) {
    EXPECT_GE(drawn.size(), 1u);
    if (drawn.empty()) return nullptr;
    EXPECT_TRUE(drawn[0].readable);
    return drawn[0].readable ? &drawn[0] : nullptr;
}

void DumpSky(std::ostream& out, const DrawnMesh& m) {
    out << "radius 33941\nvertices " << m.vertexCount << '\n';
    out.precision(9);
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        const auto v = m.Vertex<EnvSkyVertex>(i);
        out << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.colour << ' ' << v.u << ' ' << v.v << '\n';
    }
    out << "indices " << m.indices.size() << '\n';
    for (uint32_t i : m.indices) out << i << '\n';
}

void DumpCloud(std::ostream& out, const DrawnMesh& m) {
    out.precision(9);
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        const auto p = m.Vertex<EnvSkyVertex>(i);
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << ' ' << (p.colour >> 24) << ' ' << (p.colour & 0xFFFFFF)
            << ' ' << p.u << ' ' << p.v << '\n';
    }
    for (uint32_t i : m.indices) out << "i " << i << '\n';
}

// One byte per texel of a level, the byte at `channel` of each texel of
// `bytes` bytes.
std::vector<int> LevelBytes(const envtest::DrawnTexture::Level& s, uint32_t bytes, uint32_t channel, bool isSigned) {
    std::vector<int> out;
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x) {
            const uint8_t b = s.bytes[size_t(y) * s.pitch + size_t(x) * bytes + channel];
            out.push_back(isSigned ? int(int8_t(b)) : int(b));
        }
    return out;
}

// One frame of each of the three surfaces on the back end, with the calls
// read back.
struct Drawn {
    std::vector<DrawnMesh> dome, cloud, water;
    std::vector<uint32_t> domeFog, cloudFog, waterFog;  // the fog colours each frame set
    uint32_t deviceFog[3] = {};                          // the device's own in each frame
    uint32_t waterTechnique = 0;
    float waterRadius = 0;
};

// With `fogColour` each surface is drawn with the device's fog on in it.
Drawn DrawAll(int32_t backend, uint32_t fogColour = 0) {
    Drawn d;
    {
        Scene scene(backend, Vec3{0, -400, -200}, Vec3{0, 0, 0}, fogColour);
        EXPECT_TRUE(scene.ready);
        if (!scene.ready) return d;
        Environment* env = DefaultEnvironment();
        ArrayTruncate(&env->sky.blend, 0);
        ArrayAdd(&env->sky.blend, EnvBlendEntry{-1, 1.0f});
        EnvSkyUpdate(&env->sky, 0.1f, env, env->currentSet);
        d.dome = scene.Draw(env->sky.dome);
        d.domeFog = scene.fogSent, d.deviceFog[0] = scene.deviceFog;
        EnvDestroy(env);
    }
    {
        Scene scene(backend, Vec3{0, 0, 0}, Vec3{0, 1000, -1000}, fogColour);
        Environment* env = DefaultEnvironment(u"cloud.dds");
        EnvUpdate(env, nullptr, 0.1f, Vec3{0, 0, 0}, Vec3{0, 0.7f, -0.7f});
        Array<Handle> list(2);
        EnvCloudDraw(&env->cloud, Vec3{0, 0, 0}, &list);
        EXPECT_EQ(list.count, 1u);
        if (list.count) d.cloud = scene.Draw(list[0]);
        d.cloudFog = scene.fogSent, d.deviceFog[1] = scene.deviceFog;
        ArrayDestroy(&list);
        EnvDestroy(env);
    }
    {
        Scene scene(backend, Vec3{0, -400, -200}, Vec3{0, 0, 0}, fogColour);
        WaterResetClocks();
        MapWater* water = WaterCreateDefault();
        const uint8_t light[3] = {255, 255, 255};
        WaterUpdate(water, Vec3{0, 0, 0}, 0.1f, Vec3{0, 0.6f, 0.8f}, light, Wish(0.5f, 64, 1));
        d.waterTechnique = water->technique;
        d.waterRadius = water->meshRadius;
        d.water = scene.Draw(water->model);
        d.waterFog = scene.fogSent, d.deviceFog[2] = scene.deviceFog;
        WaterDestroy(water);
    }
    return d;
}

// The water's mesh of the first draw and the generated levels its stages
// hold: the bump map (V8U8) at stage 0, the falloff (A8) at stage 2, and
// the glow (L8) at stage 1 of a second pass where there is one.
void DumpWater(std::ostream& out, const std::vector<DrawnMesh>& draws, float radius) {
    const DrawnMesh& m = draws[0];
    out.precision(9);
    out << "radius " << radius << '\n';
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        const auto p = m.Vertex<WaterVertex>(i);
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.nz << '\n';
    }
    for (uint32_t i : m.indices) out << "i " << i << '\n';
    if (const envtest::DrawnTexture& t = m.textures[2]; t.format == D3DFMT_A8)
        for (const auto& s : t.levels) {
            out << "falloff " << s.width << ' ' << s.height;
            for (int b : LevelBytes(s, 1, 0, false)) out << ' ' << b;
            out << '\n';
        }
    if (const envtest::DrawnTexture& t = m.textures[0]; t.format == D3DFMT_V8U8) {
        float k = 1;
        for (const auto& s : t.levels) {
            const std::vector<int> u = LevelBytes(s, 2, 0, true), v = LevelBytes(s, 2, 1, true);
            out << "bump " << s.width << ' ' << k;
            for (size_t i = 0; i < u.size(); ++i) out << ' ' << u[i] << ' ' << v[i];
            out << '\n';
            k *= 0.75f;
        }
    }
    if (draws.size() > 1)
        if (const envtest::DrawnTexture& t = draws[1].textures[1]; t.format == D3DFMT_L8)
            for (const auto& s : t.levels) {
                out << "glow " << s.width;
                for (int b : LevelBytes(s, 1, 0, false)) out << ' ' << b;
                out << '\n';
            }
}

}  // namespace

// Each surface reaches the device whole: one readable triangle-list draw a
// pass, of the layout the surface was built in, with the builder's very
// vertices and indices.
TEST(DrawnGeometry, EachSurfaceReachesTheDeviceAsBuilt) {
    std::vector<EnvSkyVertex> dome(264);
    std::vector<uint16_t> domeIdx(1380);
    EnvSkyBuildDome(33941, dome.data(), domeIdx.data());
    std::vector<EnvSkyVertex> disc(kEnvCloudVertices);
    std::vector<uint16_t> discIdx(kEnvCloudIndices);
    EnvCloudBuildDisc(disc.data(), discIdx.data());
    std::vector<WaterVertex> mesh(kWaterMeshVertices);
    std::vector<uint16_t> meshIdx(kWaterMeshIndices);
    const auto same = [](const DrawnMesh& m, const void* vertices, size_t vertexBytes,
                         const std::vector<uint16_t>& indices) {
        EXPECT_EQ(m.vertices.size(), vertexBytes);
        EXPECT_TRUE(m.vertices.size() == vertexBytes && !memcmp(m.vertices.data(), vertices, vertexBytes));
        EXPECT_EQ(m.indices, std::vector<uint32_t>(indices.begin(), indices.end()));
    };
    for (const int32_t backend : kBackends) {
        SCOPED_TRACE(BackendName(backend));
        const Drawn d = DrawAll(backend);
        // The environment's dome radius sizes the water's mesh.
        EXPECT_EQ(d.waterRadius, 33941.0f);
        WaterBuildMesh(d.waterRadius, mesh.data(), meshIdx.data());
        // Position, colour and one texture set; position and normal.
        const uint32_t skyFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, waterFvf = D3DFVF_XYZ | D3DFVF_NORMAL;
        struct Case {
            const char* what;
            const std::vector<DrawnMesh>& draws;
            uint32_t passes, fvf;
            const void* vertices;
            size_t bytes;
            const std::vector<uint16_t>& indices;
        } cases[] = {
            {"dome", d.dome, 1, skyFvf, dome.data(), dome.size() * sizeof(EnvSkyVertex), domeIdx},
            {"cloud", d.cloud, 1, skyFvf, disc.data(), disc.size() * sizeof(EnvSkyVertex), discIdx},
            // The Direct3D 8 device draws technique 4 in its two passes.
            {"water", d.water, backend == DDI_BACKEND_DX8 ? 2u : 1u, waterFvf, mesh.data(),
             mesh.size() * sizeof(WaterVertex), meshIdx},
        };
        EXPECT_EQ(d.waterTechnique, 4u);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(c.draws.size(), c.passes);
            for (const DrawnMesh& m : c.draws) {
                ASSERT_TRUE(m.readable);
                EXPECT_EQ(m.stride, 24u);
                if (m.face == 9) {
                    EXPECT_EQ(m.fvf, c.fvf);
                }
                same(m, c.vertices, c.bytes, c.indices);
            }
        }
    }
}

// In fog, the sky dome, the clouds and the water fade into the world's fog
// colour at a distance, on both back ends: the colour their passes fog
// towards is the device's own, not black (a pass's fixed fog colour is for
// passes that add or multiply what is behind them).
TEST(DrawnGeometry, InFogEachSurfaceFadesIntoTheWorldsFogColour) {
    constexpr uint32_t kFog = 0xFF8899AAu;
    for (const int32_t backend : kBackends) {
        SCOPED_TRACE(BackendName(backend));
        const Drawn d = DrawAll(backend, kFog);
        const std::vector<uint32_t>* sent[3] = {&d.domeFog, &d.cloudFog, &d.waterFog};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k == 0 ? "dome" : k == 1 ? "cloud" : "water");
            // The environment sets its own fog over the test's.
            EXPECT_NE(d.deviceFog[k] & 0xFFFFFF, 0u);
            // The surface's own pass comes first (the water's second pass on
            // Direct3D 8 adds its glow, and fogs towards black, which adds
            // nothing).
            ASSERT_FALSE(sent[k]->empty()) << "no fog colour was set";
            EXPECT_EQ(sent[k]->front(), d.deviceFog[k]) << std::hex << sent[k]->front();
        }
    }
}

// The drawn surfaces for their numpy models: dome, cloud and water files of
// each back end in the directory VY_DRAWN_DIR.
TEST(DrawnGeometry, CTEST_Dump) {
    const char* dir = std::getenv("VY_DRAWN_DIR");
    ASSERT_NE(dir, nullptr);
    for (const int32_t backend : kBackends) {
        SCOPED_TRACE(BackendName(backend));
        const Drawn d = DrawAll(backend);
        const std::string at = std::string(dir) + "/" + BackendName(backend);
        const DrawnMesh* dome = Only(d.dome);
        const DrawnMesh* cloud = Only(d.cloud);
        ASSERT_TRUE(dome && cloud && !d.water.empty() && d.water[0].readable);
        std::ofstream a(at + "-dome.txt"), b(at + "-cloud.txt"), c(at + "-water.txt");
        DumpSky(a, *dome);
        DumpCloud(b, *cloud);
        DumpWater(c, d.water, d.waterRadius);
    }
}

// A map's water bump scale is any finite value; the devices take bump
// matrices within [-1, 1] only, a larger one being a fatal assertion. Each
// technique that perturbs (2 by stages, 3 and 4 by programs or the material
// file) draws on both back ends with its matrix held to that range.
TEST(DrawnGeometry, AnyBumpScaleDrawsWithABumpMatrixTheDeviceTakes) {
    struct Case {
        float bumpScale;
        float wantEntry;   // the largest |BUMPENVMAT| the device is given
    } cases[] = {{1, 0.04f}, {25, 1}, {50, 1}, {1e30f, 1}};
    const struct {
        float fresnel, specular;
        uint32_t technique;
    } techniques[] = {{0, 0, 2}, {0.5f, 0, 3}, {0.5f, 64, 4}};
    for (const int32_t backend : kBackends)
        for (const auto& t : techniques)
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << BackendName(backend) << ", technique " << t.technique
                                                << ", bump scale " << c.bumpScale);
                Scene scene(backend, Vec3{0, -400, -200}, Vec3{0, 0, 0});
                ASSERT_TRUE(scene.ready);
                WaterResetClocks();
                MapWater* water = WaterCreateDefault();
                const uint8_t light[3] = {255, 255, 255};
                WaterUpdate(water, Vec3{0, 0, 0}, 0.1f, Vec3{0, 0.6f, 0.8f}, light,
                            Wish(t.fresnel, t.specular, c.bumpScale));
                EXPECT_EQ(water->technique, t.technique);
                EXPECT_FALSE(scene.Draw(water->model).empty());
                float largest = 0;
                for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
                    const GfxCall& call = GfxLog().At(i);
                    if (call.method != GfxMethod::SetTextureStageState || call.arg[1] < D3DTSS_BUMPENVMAT00 ||
                        call.arg[1] > D3DTSS_BUMPENVMAT11)
                        continue;
                    float v;
                    const uint32_t bits = uint32_t(call.arg[2]);
                    memcpy(&v, &bits, 4);
                    largest = std::max(largest, std::fabs(v));
                }
                // The stages the bump offsets take the model's bump matrices.
                EXPECT_FLOAT_EQ(largest, c.wantEntry);
                WaterDestroy(water);
            }
}
