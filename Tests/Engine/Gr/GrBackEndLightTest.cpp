// One lit scene drawn by the whole stack through both back ends on headless
// OpenGL: the Direct3D 8 back end lights it with the fixed-function pipeline
// (a point light's Attenuation1 = 32 / range), the Direct3D 9 back end with
// its generated vertex shaders (a point light's intensity range / 32 in
// grLightPtPos.w). Both must come to range / (32 distance), and nothing at
// or beyond the range, so the two pictures must agree pixel by pixel; a few
// probe pixels are also compared with tools/lightprobes.py, a numpy
// evaluation of the lighting and haze formulas (data/light_probes.txt).
//
// The scene: a 128 x 96 target; an orthographic projection of x -20..20 and
// y -15..15; a quad of 40 x 30 cells of one unit, normal -z, placed at depth
// 10 by its model matrix, textured with one colour times the lit diffuse
// colour; one directional light with an ambient part and two point lights
// hanging in front of the quad, each with a range shorter than the quad is
// wide, so that part of the quad lies beyond each.
// The second scene tilts the quad about x (depth 4 at the bottom to 16 at
// the top) and turns on fog and height haze: the Direct3D 8 back end then
// draws through its emulation vertex shader, the Direct3D 9 back end through
// the generated shader's distance and height haze.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Engine/Gr/GrBackEndScene.h"

namespace {

// The scene; tools/lightprobes.py holds the same numbers.
constexpr uint32_t kW = 128, kH = 96;
constexpr uint32_t kClear = 0xFF102030, kTexture = 0xFFC0B0A0;
constexpr float kX0 = -20, kX1 = 20, kY0 = -15, kY1 = 15, kDepth = 10;
constexpr uint32_t kCellsX = 40, kCellsY = 30;
const Vec3 kDirection = {0.3f, 0.4f, 0.8660254f};
constexpr uint8_t kDirColour[3] = {90, 80, 70}, kDirAmbient[3] = {40, 50, 60};
struct PointLight {
    Vec3    position;
    float   range;
    uint8_t colour[3];
    float   intensity;
};
const PointLight kPoints[2] = {{{-9, 4, 7}, 9.3f, {255, 200, 120}, 12},
                               {{10, -5, 8}, 7.42f, {100, 180, 255}, 10}};

constexpr uint32_t kFogColour = 0xFF708090;
constexpr float kFogStart = 2, kFogEnd = 40, kHazeStart = 3, kHazeEnd = 13, kTilt = 0.41151685f;  // sin 0.4

using V = grtest::LitVertex;

struct SceneCase {
    const char* name;
    bool        hazed;  // tilted, with fog and haze
};
const SceneCase kScenes[] = {{"lights", false}, {"haze", true}};

class GrBackEndLight : public grtest::BackEndScene {
protected:
    // The scene through one back end, read back after a few frames (ARGB,
    // rows from the top).
    std::vector<uint32_t> Draw(int32_t backend, const SceneCase& scene) {
        std::vector<uint32_t> pixels;
        HGrDevice device = OpenTarget(backend, kW, kH);
        if (!device) return {};

        GrTransResetAll();
        GrTransOrtho(GR_STACK_PROJECTION, GrRect{kX0, kY0, kX1, kY1}, 100);
        if (scene.hazed) {
            GrDeviceSetFog(device, kFogColour, kFogStart, kFogEnd);
            GrDeviceSetHaze(device, kHazeStart, kHazeEnd);
        }

        Handle sun = Keep(GrLightCreate(0, kDirColour, 1.0f));
        GrLightSetAmbient(sun, kDirAmbient, 1.0f);
        GrLightSetDirection(sun, kDirection, 0);
        for (const PointLight& p : kPoints) {
            Handle l = Keep(GrLightCreate(1, p.colour, p.intensity));
            GrLightSetPosition(l, p.position, 0);
            GrLightSetRange(l, 0, p.range);
        }

        // The tessellated quad: lighting is per vertex, so the grid carries
        // the light's fall-off and the edge of its range.
        std::vector<V> v;
        for (uint32_t j = 0; j <= kCellsY; ++j)
            for (uint32_t i = 0; i <= kCellsX; ++i) {
                const float x = kX0 + (kX1 - kX0) * float(i) / kCellsX, y = kY0 + (kY1 - kY0) * float(j) / kCellsY;
                v.push_back({x, y, 0, 0, 0, -1, float(i) / kCellsX, float(j) / kCellsY});
            }
        std::vector<uint16_t> idx;
        for (uint32_t j = 0; j < kCellsY; ++j)
            for (uint32_t i = 0; i < kCellsX; ++i) {
                const uint16_t a = uint16_t(j * (kCellsX + 1) + i), b = uint16_t(a + kCellsX + 1);
                for (uint16_t k : {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)}) idx.push_back(k);
            }
        Handle geo = Keep(GrGeosetCreate(uint32_t(v.size()), FvfPosition | FvfNormal | FvfTexSet, v.data(),
                                         uint32_t(idx.size()), idx.data(), 0));
        const ImgSize size{4, 4};
        ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
        for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = kTexture;
        HGrTexture     tex = Keep(GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT));
        const int32_t  ops[1] = {0};
        const uint32_t sf[1] = {0x2 | 0x20};  // texture x diffuse
        HGrMaterial    mat = Keep(GrMaterialCreate(1, &tex, ops, sf, nullptr, nullptr, 0, 2));
        Handle         model = Keep(GrModelCreate(1, &geo, &mat, nullptr, nullptr));
        GrModelSetView(model);
        const float   c = std::cos(scene.hazed ? kTilt : 0.f), s = std::sin(scene.hazed ? kTilt : 0.f);
        const GrTransMatrix place = {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, kDepth}}, 0};
        GrTransLoad(GR_STACK_MODEL, place);
        GrModelSetTransform(model, 0);

        EXPECT_EQ(grtest::RenderThreeFrames(device, 1, &model, kClear, kW, kH, pixels), 1u);
        Close();
        return pixels;
    }
};

int Channel(uint32_t argb, int c) { return int(argb >> (16 - 8 * c) & 255); }

struct Probe {
    std::string scene;
    uint32_t    x, y;
    int         rgb[3];
};
std::vector<Probe> ReadProbes(const char* scene) {
    std::ifstream      f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/data/light_probes.txt");
    std::vector<Probe> out;
    std::string        line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Probe              p{};
        if (s >> p.scene >> p.x >> p.y >> p.rgb[0] >> p.rgb[1] >> p.rgb[2] && p.scene == scene) out.push_back(p);
    }
    return out;
}

TEST_F(GrBackEndLight, BothBackEndsLightOneSceneAlike) {
    for (const SceneCase& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        const std::vector<uint32_t> dx8 = Draw(DDI_BACKEND_DX8, scene);
        ASSERT_EQ(dx8.size(), size_t(kW * kH));
        const std::vector<uint32_t> dx9 = Draw(DDI_BACKEND_DX9, scene);
        ASSERT_EQ(dx9.size(), size_t(kW * kH));
        if (const char* out = getenv("VELMORA_WRITE_LIGHT_SCENE")) {
            for (int k = 0; k < 2; ++k) {
                std::ofstream o(std::string(out) + "." + scene.name + (k ? ".dx9.ppm" : ".dx8.ppm"), std::ios::binary);
                o << "P6\n" << kW << " " << kH << "\n255\n";
                for (uint32_t p : k ? dx9 : dx8) o << char(p >> 16) << char(p >> 8) << char(p);
            }
        }

        // Pixel by pixel, the whole picture (the quad and, where it is tilted,
        // the clear colour above and below it).
        uint32_t bad = 0, worst = 0;
        for (uint32_t i = 0; i < kW * kH; ++i)
            for (int c = 0; c < 3; ++c) {
                const uint32_t d = uint32_t(std::abs(Channel(dx8[i], c) - Channel(dx9[i], c)));
                worst = std::max(worst, d);
                if (d > 2) {
                    if (bad++ < 8)
                        ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << " channel " << c << ": Direct3D 8 "
                                      << Channel(dx8[i], c) << ", Direct3D 9 " << Channel(dx9[i], c);
                    break;
                }
            }
        EXPECT_EQ(bad, 0u) << "worst difference " << worst;

        // Probes against the formulas: lit by the sun only, by each point light
        // near its foot, part-way out and inside its range, beyond each range;
        // for the hazed scene across the terms of the haze.
        const std::vector<Probe> probes = ReadProbes(scene.name);
        ASSERT_GE(probes.size(), 6u) << "data/light_probes.txt";
        for (const Probe& p : probes)
            for (int k = 0; k < 2; ++k) {
                const uint32_t got = (k ? dx9 : dx8)[p.y * kW + p.x];
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(Channel(got, c), p.rgb[c], 3)
                        << (k ? "Direct3D 9" : "Direct3D 8") << " probe " << p.x << "," << p.y << " channel " << c;
            }
    }
}

}  // namespace
