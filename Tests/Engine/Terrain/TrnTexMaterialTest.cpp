// The chunk's material by the device's capability word, the texture
// quality, the display mode and the shiny parameters, and the trial of the
// program-built kinds: a kind the device refused is not offered again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTexData.h"
#include "TrnLiveHarness.h"

namespace {

// Builds one chunk's last-stage material on a small live terrain and compares its program variant,
// texture count, pass count and source file with tables of expected values. A Fixture writes the
// capability word to the device, Finish runs the detail or the baked path, and Describe copies
// what it finds into plain values before the handle is closed. Each table row gets a fresh
// terrain, but the command handler and the cube map source are global, so the tests that replace
// them put them back.
constexpr uint32_t kAll = 0x200 | 0x8000 | 0x400000 | 0x800000;

// The pass count stays 0 unless the variant is SHADERS. Besides -1, file can be -2 for bytes that
// match no embedded file and -3 when no material was made; no table expects either, so both fail
// the comparison.
struct Made {
    GrStageProgram::Variant variant;
    uint32_t                textures;
    uint32_t                passes;  // of a program-built material
    int32_t                 file;    // the embedded file it came from, or -1
};

// Identifies the file by its content. The size is compared first, which also keeps memcmp from
// reading past the end of the shorter buffer.
int32_t FileOf(const GrStageProgram* program) {
    if (program->variant != GrStageProgram::FILE) return -1;
    const GrMaterialFileData* data = GrStageProgramFileData(program);
    for (uint32_t k = 0; k < kTrnTexFileCount; ++k)
        if (data->bytes.count == kTrnTexFiles[k].bytes && !memcmp(data->bytes.data, kTrnTexFiles[k].data, data->bytes.count))
            return int32_t(k);
    return -2;
}

Made Describe(Handle material) {
    GrMaterial* m = GrMaterialFromHandle(material);
    Made made{m->program->variant, m->set->textures.count, 0, FileOf(m->program)};
    if (made.variant == GrStageProgram::SHADERS) {
        // The loop ends when DdiStageProgramGetPass sets last, when a call fails (that pass is not
        // counted), or after eight passes.
        uint32_t       last = 0;
        GrStageRecord  rec[8];
        for (uint32_t p = 0; p < 8 && !last; ++p) {
            uint32_t caps[8] = {8, 8, 8, 8, 8, 8, 8, 8}, flags = 0;
            if (!DdiStageProgramGetPass(m->program->id, p, caps, rec, &flags, &last)) break;
            ++made.passes;
        }
    }
    return made;
}

// A running total over the whole command log, so callers read it before and after a step and use
// the difference.
uint32_t Prepares() {
    return uint32_t(std::count_if(grtest::executed.begin(), grtest::executed.end(),
                                  [](const grtest::Executed& e) { return e.opcode == DDI_PREPARE_PROGRAM; }));
}

struct Fixture {
    trnlive::Live live{2, 2};
    TerrainChunk  chunk{};
    Fixture(uint32_t caps) {
        // All three property sets get the word before set 2 is made active, so the result does not
        // depend on which of them is read.
        for (uint32_t set = 0; set < 3; ++set) GrDeviceSetProp(live.device.handle, set, 19, caps);
        GrDeviceSetActivePropSet(live.device.handle, 2);
        chunk.maxHeight = -100;
    }
    // Stage 5 of a high-detail chunk, or of a baked one at level 0.
    Made Finish(bool detail) {
        // Enough for either path: the last stage asks for 500 on the detail path and 1000 for a
        // baked chunk at level 0. It is set again on every call because finishing a material
        // spends it.
        live->update.budget = 5000;
        Handle m = nullptr;
        if (detail) {
            m = TrnTexEndDetail(live.t, &chunk);
        } else {
            // A successful TrnTexEndBaked leaves bakeImage null, so each call needs a new image.
            // Eleven levels are the full chain from 1024 down to 1.
            live->tex.bakeImage = GrImageAllocBits(IMG_FMT_DXT1, {1024, 1024}, 11, nullptr);
            live->tex.bakeLevel = 0;
            m = TrnTexEndBaked(live.t, &chunk);
        }
        EXPECT_TRUE(m);
        // EXPECT_TRUE records the failure and goes on, and ASSERT cannot be used in a function
        // that returns a value, so this return keeps Describe off a null handle.
        if (!m) return {GrStageProgram::OPS, 0, 0, -3};
        const Made made = Describe(m);
        HandleClose(m);
        return made;
    }
};

TEST(TrnTexMaterial, NormalMaterialByCapabilities) {
    using V = GrStageProgram;
    struct Case {
        const char* name;
        uint32_t    caps;
        bool        detail;
        uint32_t    option;
        Made        want;
    };
    // Bit 0x200 outranks the others: without it the material comes from a file even when the other
    // three are set. With it, the detail path needs both 0x8000 and 0x400000 for a pixel program.
    const Case cases[] = {
        {"layers program", kAll, true, 0, {V::SHADERS, 4, 1, -1}},
        {"layers program without the vertex bit 0x800000", 0x200 | 0x8000 | 0x400000, true, 0, {V::SHADERS, 4, 1, -1}},
        {"no 0x400000: the program description", 0x200 | 0x8000 | 0x800000, true, 0, {V::STAGES, 4, 0, -1}},
        {"no pixel programs: the program description", 0x200 | 0x400000, true, 0, {V::STAGES, 4, 0, -1}},
        {"no 0x200: the embedded file", 0x8000 | 0x400000 | 0x800000, true, 0, {V::FILE, 4, 0, kTrnFileDetail}},
        {"no 0x200, the option: its second file", 0, true, 1, {V::FILE, 4, 0, kTrnFileDetailOption}},
        {"baked program", kAll, false, 0, {V::SHADERS, 2, 1, -1}},
        {"baked without pixel programs: the chunk texture alone", 0x200 | 0x400000, false, 0, {V::OPS, 1, 0, -1}},
        {"baked, no 0x200: the embedded file", 0x8000, false, 0, {V::FILE, 2, 0, kTrnFileBaked}},
        {"baked, no 0x200, the option", 0, false, 1, {V::FILE, 2, 0, kTrnFileBakedOption}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.caps);
        f.live->tex.option = c.option;
        const Made got = f.Finish(c.detail);
        EXPECT_EQ(got.variant, c.want.variant);
        EXPECT_EQ(got.textures, c.want.textures);
        EXPECT_EQ(got.passes, c.want.passes);
        EXPECT_EQ(got.file, c.want.file);
    }
}

// The device's answers to the offers, in order (refused when the bit is set).
uint32_t g_refusals = 0, g_offers = 0;
// Bit n of g_refusals answers offer n, counted from the last reset of g_offers. The usual handler
// still runs first; only its answer is replaced.
uint32_t AnswerOffer(DxDevice* device, const DdiCommand* cmd) {
    grtest::Handler(device, cmd);
    return (g_refusals >> g_offers++) & 1 ? DDI_NOT_AVAILABLE : DDI_OK;
}

TEST(TrnTexMaterial, ARefusedKindIsNotOfferedAgain) {
    using V = GrStageProgram;
    struct Case {
        const char*             name;
        uint32_t                refusals;
        GrStageProgram::Variant first, second;
        uint32_t                offersFirst, offersSecond;
    };
    // Refusals 3 is binary 11: offers 0 and 1 are both refused, and the OPS program is then built
    // without an offer. The second build makes no offer in any row, as the outcome is remembered.
    const Case cases[] = {
        // an accepted kind is built again without the check
        {"accepted", 0, V::SHADERS, V::SHADERS, 1, 0},
        {"program refused: the description", 1, V::STAGES, V::STAGES, 2, 0},
        {"both refused: the atlas stages", 3, V::OPS, V::OPS, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both builds share this fixture because the remembered outcome belongs to the terrain; a
        // second fixture would start the trial over.
        Fixture f(kAll);
        g_refusals = c.refusals, g_offers = 0;
        DxDdiTestSetHandler(DDI_PREPARE_PROGRAM, AnswerOffer);
        uint32_t before = Prepares();
        EXPECT_EQ(f.Finish(true).variant, c.first);
        EXPECT_EQ(Prepares() - before, c.offersFirst);
        before = Prepares();
        EXPECT_EQ(f.Finish(true).variant, c.second);
        EXPECT_EQ(Prepares() - before, c.offersSecond);
        DxDdiTestSetHandler(DDI_PREPARE_PROGRAM, grtest::Handler);
    }
}

TEST(TrnTexMaterial, DisplayModes) {
    using V = GrStageProgram;
    struct Case {
        uint32_t mode;
        bool     detail;
        Made     want;
    };
    // The device has every ability here, so the OPS and FILE rows show that the mode overrides the
    // capability choice.
    const Case cases[] = {
        {1, true, {V::OPS, 4, 0, -1}},   // the atlas three times and the overlay
        {1, false, {V::OPS, 2, 0, -1}},  // the chunk texture and the overlay
        {3, true, {V::OPS, 4, 0, -1}},   // the atlas three times and the solid texture
        {4, true, {V::FILE, 4, 0, kTrnFileDetailAlt}},
        {4, false, {V::FILE, 2, 0, kTrnFileBakedAlt}},
        {2, true, {V::SHADERS, 4, 1, -1}},  // not shiny: the normal material
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.detail ? " detail" : " baked"));
        Fixture f(kAll);
        HGrTexture overlay = GrTexCreateSolid(0x80FF0000u);
        f.live->tex.overlay = overlay;
        // Written straight to the field, since TrnTexSetMode would also start a rebuild of the
        // terrain's chunks.
        f.live->tex.mode = c.mode;
        const Made got = f.Finish(c.detail);
        EXPECT_EQ(got.variant, c.want.variant);
        EXPECT_EQ(got.textures, c.want.textures);
        EXPECT_EQ(got.file, c.want.file);
        // The test owns the overlay, so the terrain must let go of it before the handle is closed
        // and the fixture is destroyed.
        f.live->tex.overlay = nullptr;
        HandleClose(overlay);
    }
}

Handle g_cube = nullptr;
Handle Cube(const float*) { return g_cube; }

TEST(TrnTexMaterial, ShinyChunks) {
    using V = GrStageProgram;
    struct Case {
        const char* name;
        uint32_t    caps, quality;
        float       strength, chunkMax;
        Made        want;
    };
    // The plain reflection adds one texture to the normal four, giving 5; the bumped one adds a
    // second pass of four stages, giving 8.
    const Case cases[] = {
        // the layers and the light map, then the normal map and the cube map
        // (stages 1 and 2 of the second pass carry the frame rows)
        {"quality 3: the bumped reflection", kAll, 3, 0.5f, -100, {V::SHADERS, 8, 2, -1}},
        {"quality 2: the plain reflection", kAll, 2, 0.5f, -100, {V::SHADERS, 5, 2, -1}},
        {"no vertex programs: not shiny", 0x200 | 0x8000 | 0x400000, 3, 0.5f, -100, {V::SHADERS, 4, 1, -1}},
        {"quality 3, no 0x200: the six-texture file", 0x8000 | 0x800000, 3, 0.5f, -100, {V::FILE, 6, 0, kTrnFileDetailShiny6}},
        {"quality 1, no 0x200: the five-texture file", 0x8000 | 0x800000, 1, 0.5f, -100, {V::FILE, 5, 0, kTrnFileDetailShiny5}},
        {"no strength: the normal material", kAll, 3, 0, -100, {V::SHADERS, 4, 1, -1}},
        {"a chunk higher than the shiny height", kAll, 3, 0.5f, -300, {V::SHADERS, 4, 1, -1}},
    };
    g_cube = GrTexCreateSolid(0xFF808080u);
    TrnTexSetCubeMapSource(Cube);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.caps);
        TrnTexSetQuality(&f.live->tex, c.quality);
        // Heights grow towards negative z: a chunkMax of -100 is 100 up, under the shiny height
        // 200, while -300 is 300 up and gets the normal material.
        TrnTexSetShiny(&f.live->tex, nullptr, c.strength, 4, 1, 200);
        f.chunk.maxHeight = c.chunkMax;
        const Made got = f.Finish(true);
        EXPECT_EQ(got.variant, c.want.variant);
        EXPECT_EQ(got.textures, c.want.textures);
        EXPECT_EQ(got.passes, c.want.passes);
        EXPECT_EQ(got.file, c.want.file);
    }
    // The source is removed before the cube map is closed, as Cube would otherwise go on handing
    // out a closed handle.
    TrnTexSetCubeMapSource(nullptr);
    HandleClose(g_cube);
    g_cube = nullptr;
}

}  // namespace
