// Every material path of the terrain drawn on headless OpenGL: a flat chunk
// whose left columns are one terrain type and whose right columns another,
// each type a texture of one colour, seen from above. Whatever path the
// device's abilities choose (the layers or baked pixel program, the program
// description, the atlas stages, the embedded files on the Direct3D 9 back
// end), the inside of each half shows its texture's colour, lit by a white
// ambient light at half strength where the material is lit; the light map
// darkens by at most its sunlit darkness. Shiny chunks add the reflection
// of a green cube map, scaled by the strength and the height fade.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrCube.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnPrefs.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnTexFile.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace {

constexpr uint32_t kW = 128, kH = 128;
constexpr uint32_t kClear = 0xFF102030;
// Pure 5-6-5 colours, exact through DXT3 and the bake's DXT1.
constexpr uint16_t kRed = 0xF800, kBlue = 0x001F;

// A terrain texture of one opaque colour, its full picture and its tiles.
TrnTexFile* Coloured(uint16_t colour) {
    auto* t = new TrnTexFile;
    TrnTexFileSolid(t);
    auto paint = [&](ImgLevels* levels, uint32_t side, uint32_t count) {
        for (uint32_t l = 0; l < count; ++l) {
            const uint32_t blocks = std::max(1u, (side >> l) / 4);
            for (uint32_t b = 0; b < blocks * blocks; ++b) memcpy(levels[l] + 16 * b + 8, &colour, 2);
        }
    };
    paint(t->full, 256, 9);
    paint(t->tiles, 128, 4);
    t->colour = colour;
    return t;
}

struct Path {
    const char* name;
    int32_t     backend;
    uint32_t    quality;        // 2: the near chunk on the shader path; 0: baked
    uint32_t    disableCaps;    // cleared on the device
    uint8_t     trials[3];      // the trial words the terrain starts with
    GrStageProgram::Variant variant;
    double                  level;    // of a full channel: lit by the half ambient, or unlit
    double                  shine;    // green added by the reflection of a green cube map, or none
    float                   shinyHeight = 200;
    uint32_t                mode = 0;  // display mode
};

Handle g_cube = nullptr;
Handle Cube(const float*) { return g_cube; }

class TrnTexShot : public testing::Test {
protected:
    void SetUp() override {
        GfxSetMachine(GfxMachineUsual());
        GfxSetExecution(GfxExecution::Headless);
        GfxLog().SetEnabled(false);
        TrnPrefsReset();
        TrnSetLodScale(nullptr, 1.0f);
        TrnUpdateSetRadiusScale(1);
    }
    void TearDown() override {
        if (light) HandleClose(light);
        GrLightResetAll();
        if (device) HandleClose(device);
        GrSelectBackendForget();
        GfxClearExecutionSetting();
        TrnPrefsReset();
    }

    // Draws the chunk on a path and checks both halves.
    void Shoot(const Path& p) {
        SCOPED_TRACE(p.name);
        device = grtest::TargetDevice(p.backend, kW, kH);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(GrDeviceValidate(device), 1u);
        if (p.disableCaps) GrDeviceDisableCaps(device, p.disableCaps);
        const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
        light = GrLightCreate(0, black, 0.0f);
        GrLightSetAmbient(light, white, 0.5f);
        GrLightSetDirection(light, {0, 0, 1}, 0);
        // the same light as the per-frame constants the files' technique reads
        float lightAmbient[4], lightSum[4];
        const float sun[3] = {0, 0, 1};
        TrnTexSetLightConstants(black, 0.0f, white, 0.5f, sun, lightAmbient, lightSum);

        Terrain* t = TrnCreateDefault({0, 0, 2 * 3072.0f, 2 * 3072.0f}, 0);
        // types: columns 0 to 15 of every row type 0, the rest type 1
        for (uint32_t j = 0; j <= t->height; ++j)
            for (uint32_t i = 0; i <= t->width; ++i) *SampleBlockGridAt(&t->map.types, i, j) = i < 16 ? 0 : 1;
        ArrayTruncate(&t->map.typeTextures, 0);
        ArrayAdd(&t->map.typeTextures, uint8_t(0));
        ArrayAdd(&t->map.typeTextures, uint8_t(1));
        TrnTexState* tex = &t->tex;
        ArrayTruncate(&tex->layers, 0);
        ArrayTruncate(&tex->layerColours, 0);
        for (uint16_t c : {kRed, kBlue}) {
            TrnTexFile* f = Coloured(c);
            ArrayAdd(&tex->loaded, f);
            ArrayAdd(&tex->layers, f);
            ArrayAdd(&tex->layerColours, c);
        }
        TrnTexAtlasInit(tex, 2);
        for (TrnTexFile* f : tex->layers) TrnTexAtlasAdd(tex, f);
        memcpy(tex->trial, p.trials, 3);
        if (p.mode) {
            // the alternative view: the base layer times the light map's
            // colour, the shadow colour (grey 0x8410: 132 of 255)
            TrnTexSetShadowColour(t, 0x8410);
            TrnTexSetMode(t, p.mode);
        }
        if (p.shine) {
            // at half strength; the ground (z = -100) well below the shiny
            // height 200 is not faded and the reflection adds half the
            // cube's colour; at the height 100 the fade x = (0.5 - 0.472)
            // 17.857 = 0.5 leaves 1 - x^2 (3 - 2 x) = 0.5 of it
            g_cube = GrTexCreateSolidCube(0xFF00FF00u, 0);
            TrnTexSetCubeMapSource(Cube);
            TrnTexSetShiny(tex, nullptr, 0.5f, 4, 1, p.shinyHeight);
        }
        TrnPrefsSet(2, p.quality);
        TrnPrefsApply(t);

        // over the seam between the types (sample column 15.5 of chunk
        // (0, 0)), looking straight down from 600 above the ground
        const float eye[3] = {15.5f * 96, 3072 + 1536, -100 - 600};
        const float at[3] = {eye[0], eye[1], -100};
        TrnUpdateFrame(t, eye, at, 1);
        for (int k = 0; k < 10000 && t->tasks.total; ++k) TrnUpdateRun(t, 0);
        ASSERT_EQ(t->tasks.total, 0u);
        TerrainChunk* chunk = TrnUpdateChunk(t, 0, 0);
        ASSERT_TRUE(chunk && chunk->model && chunk->material);
        EXPECT_EQ((chunk->flags & kTrnChunkHighDetail) != 0, p.quality >= 2);
        EXPECT_EQ(GrMaterialFromHandle(chunk->material)->program->variant, p.variant);

        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 100000.0f, 1.0f);
        GrTransLookAt(GR_STACK_VIEW, {eye[0], eye[1], eye[2]}, {at[0], at[1], at[2]}, {0, 1, 0});
        Handle model = chunk->model;
        GrModelSetViewMulti(1, reinterpret_cast<const HGrModel*>(&model));
        std::vector<uint32_t> pixels;
        ASSERT_EQ(grtest::RenderThreeFrames(device, 1, &model, kClear, kW, kH, pixels), 1u);
        // The view is about 8.5 cells across; the middle cell holds the seam,
        // the cells left of it type 0 and right of it type 1 alone. Light map darkness in full sun is 4 of 255 at most.
        if (const char* dir = std::getenv("VY_TRN_SHOTS")) {
            // the picture, for a person to look at
            const std::string path = std::string(dir) + "/" + p.name + ".ppm";
            if (FILE* f = fopen(path.c_str(), "wb")) {
                fprintf(f, "P6 %u %u 255\n", kW, kH);
                for (uint32_t px : pixels) fputc(int(px >> 16 & 255), f), fputc(int(px >> 8 & 255), f), fputc(int(px & 255), f);
                fclose(f);
            }
        }
        auto region = [&](uint32_t x0, uint32_t x1, const char* what, double r, double b) {
            grtest::ExpectRegion(pixels, kW, x0, x1, 4, 124, r, p.shine, b, what);
        };
        region(4, 46, "left: type 0", p.level, 0);
        region(82, 124, "right: type 1", 0, p.level);
        // the seam cell's right corners are type 1, whose tiles are opaque:
        // its transition layer covers the whole cell (the shader path's
        // alternative view shows the base layer alone)
        if (!(p.mode == 4 && p.quality >= 2)) region(60, 68, "the seam cell: type 1 laid over type 0", 0, p.level);
        TrnDestroy(t);
        TrnTexSetCubeMapSource(nullptr);
        if (g_cube) HandleClose(g_cube);
        g_cube = nullptr;
        if (light) HandleClose(light);
        light = nullptr;
        GrLightResetAll();
        HandleClose(device);
        device = nullptr;
        GrSelectBackendForget();
    }

    HGrDevice device = nullptr;
    Handle    light = nullptr;
};

TEST_F(TrnTexShot, CTEST_EveryMaterialPathDrawsTheTypesTextures) {
    using V = GrStageProgram;
    const Path paths[] = {
        {"layers pixel program", DDI_BACKEND_DX8, 2, 0, {1, 1, 1}, V::SHADERS, 128, 0},
        {"baked pixel program", DDI_BACKEND_DX8, 0, 0, {1, 1, 1}, V::SHADERS, 128, 0},
        {"program description", DDI_BACKEND_DX8, 2, 0x400000, {1, 1, 1}, V::STAGES, 128, 0},
        {"atlas stages", DDI_BACKEND_DX8, 2, 0, {0, 0, 1}, V::OPS, 128, 0},
        {"chunk texture stage", DDI_BACKEND_DX8, 0, 0x400000, {1, 1, 1}, V::OPS, 128, 0},
        // the files' technique lit by the per-frame light constants
        {"embedded file, shader path", DDI_BACKEND_DX9, 2, 0, {1, 1, 1}, V::FILE, 128, 0},
        {"embedded file, baked", DDI_BACKEND_DX9, 0, 0, {1, 1, 1}, V::FILE, 128, 0},
        // shiny: the layers (or baked) program, then the reflection added
        {"plain reflection, shader path", DDI_BACKEND_DX8, 2, 0, {1, 1, 1}, V::SHADERS, 128, 128},
        {"bumped reflection, shader path", DDI_BACKEND_DX8, 3, 0, {1, 1, 1}, V::SHADERS, 128, 128},
        {"plain reflection, baked", DDI_BACKEND_DX8, 0, 0, {1, 1, 1}, V::SHADERS, 128, 128},
        {"plain reflection, half faded", DDI_BACKEND_DX8, 2, 0, {1, 1, 1}, V::SHADERS, 128, 63.75, 100},
        {"bumped reflection, half faded", DDI_BACKEND_DX8, 3, 0, {1, 1, 1}, V::SHADERS, 128, 63.75, 100},
        // display mode 4: the alternative files (stage lists only, unlit),
        // on both back ends
        {"alternative file, shader path", DDI_BACKEND_DX8, 2, 0, {1, 1, 1}, V::FILE, 132, 0, 200, 4},
        {"alternative file, baked", DDI_BACKEND_DX8, 0, 0, {1, 1, 1}, V::FILE, 132, 0, 200, 4},
        {"alternative file, Direct3D 9", DDI_BACKEND_DX9, 2, 0, {1, 1, 1}, V::FILE, 132, 0, 200, 4},
    };
    for (const Path& p : paths) Shoot(p);
}

}  // namespace
