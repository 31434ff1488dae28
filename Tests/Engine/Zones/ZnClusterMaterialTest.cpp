// The clusters' material by the device's capability word: the embedded
// material files for devices drawing techniques, the programs once the
// device took them (and never again after it refused them), one stage over
// the atlas otherwise; and the wind constant every draw sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Zones/ZnClusterData.h"
#include "Engine/Zones/ZnInternal.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/LogLines.h"

namespace {

// Builds cluster materials on a test device and checks which kind comes back. A Fixture sets the
// capability word and owns a map; its Build asks ZnClusterMaterial for one material and boils it
// down to a Made, which the tests compare with what they expect. The program tests also count
// prepare commands in the test back end's record, and the last test steps the wind on the map's
// grid.
const float kRect[4] = {-3072.0f, -3072.0f, 3072.0f, 3072.0f};
// Dropping one bit changes the path: without 0x200 the material files are used, without 0x8000 or
// 0x800000 a single stage.
constexpr uint32_t kAll = 0x200 | 0x8000 | 0x800000;

struct Made {
    GrStageProgram::Variant variant;
    uint32_t                textures;
    // Two more negatives mark failures: -2 is a file material whose bytes match no embedded file,
    // -3 is no material at all.
    int32_t                 file;  // the embedded file it came from, or -1
    uint32_t                flags; // the cluster's flag bits 0 and 1
};

struct Fixture {
    grtest::TestDevice device;
    ZnZones*           zn = nullptr;
    HGrTexture         light = nullptr;
    Fixture(uint32_t caps, uint32_t mapFlags = 0) {
        // Each of the three property sets gets the word, so the active one carries it whichever is
        // selected.
        for (uint32_t set = 0; set < 3; ++set) GrDeviceSetProp(device.handle, set, 19, caps);
        GrDeviceSetActivePropSet(device.handle, 2);
        zn = ZnZonesNew(kRect, mapFlags, false);
        zn->grid.atlas = GrTextureCreateEmpty(IMG_FMT_DXT3, {64, 64}, 0, 0);
        light = GrTextureCreateEmpty(IMG_FMT_DXT3, {64, 64}, 0, 0);
    }
    ~Fixture() {
        HandleClose(light);
        ZnDestroy(zn);
    }
    // Everything is read out of the material before its handle is closed, so the returned Made
    // holds plain values and no pointers.
    Made Build(bool animated, bool withLight = true) {
        ZnCluster c;
        c.flags = 3;  // cleared by every build
        Handle m = ZnClusterMaterial(zn, withLight ? light : nullptr, &c, animated);
        EXPECT_TRUE(m);
        // EXPECT_TRUE does not stop the test, so a null handle has to leave here before it is
        // dereferenced.
        if (!m) return {GrStageProgram::OPS, 0, -3, 0};
        GrMaterial* g = GrMaterialFromHandle(m);
        Made made{g->program->variant, g->set->textures.count, -1, c.flags & 3};
        if (made.variant == GrStageProgram::FILE) {
            const GrMaterialFileData* data = GrStageProgramFileData(g->program);
            made.file = -2;
            // Sizes are compared first, so memcmp never reads past the end of the shorter file.
            for (int32_t k = 0; k < 4; ++k)
                if (data->bytes.count == kZnClusterFiles[k].bytes &&
                    !memcmp(data->bytes.data, kZnClusterFiles[k].data, data->bytes.count))
                    made.file = k;
        }
        HandleClose(m);
        return made;
    }
};

TEST(ZnClusterMaterial, ChosenByTheDevicesCapabilities) {
    using V = GrStageProgram;
    struct Case {
        const char* name;
        uint32_t    caps, mapFlags;
        bool        animated, light;
        Made        want;
    };
    // For file materials, map flag 0x20 adds 1 to the index and animation adds 2, so animated with
    // doubled light gives file 3. In the flags, bit 1 goes with the light texture and bit 0 with
    // the sway; one-stage results have neither.
    const Case cases[] = {
        {"programs, still: the pixel program", kAll, 0, false, true, {V::SHADERS, 2, -1, 2}},
        {"programs, animated: the sway too", kAll, 0, true, true, {V::SHADERS, 2, -1, 3}},
        {"no light texture: one stage", kAll, 0, false, false, {V::OPS, 1, -1, 0}},
        {"no pixel programs: one stage", 0x200 | 0x800000, 0, true, true, {V::OPS, 1, -1, 0}},
        {"no vertex programs: one stage", 0x200 | 0x8000, 0, false, true, {V::OPS, 1, -1, 0}},
        {"techniques, still", 0x8000 | 0x800000, 0, false, true, {V::FILE, 2, 0, 2}},
        {"techniques, still, doubled light", 0x8000 | 0x800000, 0x20, false, true, {V::FILE, 2, 1, 2}},
        {"techniques, animated", 0x8000 | 0x800000, 0, true, true, {V::FILE, 2, 2, 3}},
        {"techniques, animated, doubled light", 0x8000 | 0x800000, 0x20, true, true, {V::FILE, 2, 3, 3}},
        {"techniques without the light texture: one stage", 0x8000 | 0x800000, 0, true, false, {V::OPS, 1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map for each case, because the grid remembers the outcome of preparing the
        // programs.
        Fixture f(c.caps, c.mapFlags);
        const Made got = f.Build(c.animated, c.light);
        EXPECT_EQ(got.variant, c.want.variant);
        EXPECT_EQ(got.textures, c.want.textures);
        EXPECT_EQ(got.file, c.want.file);
        EXPECT_EQ(got.flags, c.want.flags);
    }
}

// The record is shared and keeps growing, so callers compare against an earlier count.
uint32_t Prepares() {
    return uint32_t(std::count_if(grtest::executed.begin(), grtest::executed.end(),
                                  [](const grtest::Executed& e) { return e.opcode == DDI_PREPARE_PROGRAM; }));
}

TEST(ZnClusterMaterial, TheProgramsArePreparedOnceAndARefusalIsFinal) {
    {
        Fixture f(kAll);
        const uint32_t before = Prepares();
        EXPECT_EQ(f.Build(true).variant, GrStageProgram::SHADERS);
        EXPECT_EQ(f.zn->grid.programState, 2u);
        EXPECT_EQ(Prepares(), before + 1);
        EXPECT_EQ(f.Build(false).variant, GrStageProgram::SHADERS);
        EXPECT_EQ(Prepares(), before + 1);  // prepared once a map
    }
    Fixture f(kAll);
    LogLines log;
    grtest::answer[DDI_PREPARE_PROGRAM] = DDI_NOT_AVAILABLE;
    const Made refused = f.Build(true);
    // The device would accept from here on, so the unchanged count below shows that the map's own
    // state stops a second offer.
    grtest::answer[DDI_PREPARE_PROGRAM] = 0;
    EXPECT_EQ(refused.variant, GrStageProgram::OPS);
    EXPECT_EQ(refused.flags, 0u);
    EXPECT_EQ(f.zn->grid.programState, 0u);
    EXPECT_EQ(log.Count("the device refused the clusters' programs"), 1);
    const uint32_t before = Prepares();
    EXPECT_EQ(f.Build(true).variant, GrStageProgram::OPS);  // not offered again
    EXPECT_EQ(Prepares(), before);
}

TEST(ZnClusterMaterial, EachDrawSetsTheWindConstant) {
    Fixture f(kAll);
    f.zn->grid.windPhase = 6.0f;
    ZnWindAdvance(&f.zn->grid, 0.5f, 1.0f);
    // The phase wraps at one turn: 6.0 + 0.5 = 6.5 passes 2 pi, leaving about 0.217.
    EXPECT_NEAR(f.zn->grid.windPhase, 6.5f - 6.2831855f, 1e-5f);
    EXPECT_EQ(f.zn->grid.afsIndex, GrMatConstLookup("znAfs"));
}

}  // namespace
