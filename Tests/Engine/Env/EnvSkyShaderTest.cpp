// The sky's shader path: chosen from the device's capabilities, its
// constants (blend weight, haze scale, cloud scrolls), the cloud dome and
// its scale, and the fixed-function fallback of a refused program material.
#include <cmath>
#include <new>

#include <gtest/gtest.h>

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Tests/Engine/Env/EnvTestUtil.h"

using envtest::EnvTest;
using envtest::kExtents;

namespace {

// Builds an environment on the test device with chosen capabilities, then checks which program
// draws the sky dome, what the shader constants hold and which domes reach the draw list. Make
// must come first, since it sets the capabilities and the back end's answer before the environment
// is created and bound. Blend then replaces the sky's blend list and updates the sky, so each test
// picks its weights directly. Only after that do the tests read constants, materials or draw lists
// through env, the state the helpers share.
class EnvSkyShaderTest : public EnvTest {
protected:
    // Runs before the base destructor, which expects an empty name pool, so the environment and
    // its interned cloud name must go here. The back end's answer is global and would leak into
    // later tests.
    ~EnvSkyShaderTest() override {
        if (env) EnvDestroy(env);
        grtest::answer[DDI_PREPARE_PROGRAM] = DDI_OK;
    }
    void Make(uint32_t caps, bool accepts = true) {
        GrDeviceSetProp(nullptr, 0, 19, caps);
        GrDeviceSetActivePropSet(nullptr, 0);
        grtest::answer[DDI_PREPARE_PROGRAM] = accepts ? DDI_OK : DDI_OK + 1;
        env = EnvAllocate();
        EnvSetBuiltInDefault(&env->defaultArea.set);
        // Only the default set names a cloud texture; the two areas below clear theirs, so the
        // blend decides whether clouds are drawn.
        env->defaultArea.set.skyTexture3 = EnvNameIntern(u"clouds.dds");
        for (int i = 0; i < 2; ++i) {
            auto* a = new (MemAlloc(sizeof(EnvArea), 0, "EnvSkyShaderTest", __LINE__)) EnvArea{};
            a->set = env->defaultArea.set;
            a->set.skyTexture3 = nullptr;
            a->set.present = ENV_GROUP_SKY;
            a->set.outerRadiusSq = 1;
            ArrayAdd(&env->areas, a);
        }
        EnvBind(env, kExtents, nullptr, nullptr);
    }
    // Entries pair an area index with a weight; index -1 is the default set.
    void Blend(std::initializer_list<EnvBlendEntry> entries) {
        ArrayTruncate(&env->sky.blend, 0);
        for (const EnvBlendEntry& e : entries) ArrayAdd(&env->sky.blend, e);
        EnvSkyUpdate(&env->sky, 0.5f, env, env->currentSet);
    }
    const float* Constant(const char* name) {
        GrDevice* d = GrDeviceGet(nullptr);
        const uint32_t id = GrMatConstLookup(name);
        // An id at or past the count has no stored value, hence null.
        return id < d->constants.count ? d->constants.data[id].v : nullptr;
    }
    GrStageProgram::Variant DomeProgram() {
        return GrModelFromHandle(env->sky.dome)->parts[0]->material->program->variant;
    }
    Environment* env = nullptr;
};

// Both bits are needed: with 0x800000 alone the dome uses OPS. Adding 0x200 to both moves it from
// FILE to SHADERS.
constexpr uint32_t kShaderCaps = 0x800000 | 0x8000;

}  // namespace

TEST_F(EnvSkyShaderTest, ProgramsOrTheMaterialFileDrawTheDomeOnAShaderDevice) {
    const struct {
        uint32_t caps;
        bool     shader;
        GrStageProgram::Variant program;
    } cases[] = {
        {kShaderCaps | 0x200, true, GrStageProgram::SHADERS},  // the sky's own programs
        {kShaderCaps, true, GrStageProgram::FILE},             // the embedded material files
        {0x800000 | 0x200, false, GrStageProgram::OPS},        // no pixel programs: fixed function
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.caps);
        // Make overwrites env, and the destructor only frees the last one.
        if (env) EnvDestroy(env);
        Make(c.caps);
        Blend({{-1, 1}});
        EXPECT_EQ(env->sky.shaderPath, c.shader);
        EXPECT_EQ(env->sky.cloudDome != nullptr, c.shader);
        EXPECT_EQ(DomeProgram(), c.program);
    }
}

TEST_F(EnvSkyShaderTest, TheConstantsCarryTheBlendTheHazeAndTheScrolls) {
    Make(kShaderCaps | 0x200);
    GrDevice* d = GrDeviceGet(nullptr);
    Blend({{-1, 1}});
    const uint32_t weights = GrMatConstLookup("skyBlendWeights0");
    // One environment: no blend weights sent.
    EXPECT_TRUE(weights >= d->constants.count || Constant("skyBlendWeights0")[3] == 0);
    Blend({{0, 0.5f}, {-1, 0.3f}, {1, 0.2f}});
    // The two heaviest entries are normalised between themselves: 0.5 / (0.5 + 0.3) = 0.625; the
    // 0.2 is left out.
    EXPECT_NEAR(Constant("skyBlendWeights0")[3], 0.625f, 1e-6f);
    EnvSet s = env->currentSet;
    s.hazeHeight = 0, s.hazeOffset = 250, s.cloudDomeSize = 1;
    Array<Handle> list(4);
    EnvSkyDraw(&env->sky, s, &list);
    // A haze height of zero gives a large finite scale instead of a division by zero.
    EXPECT_EQ(Constant("skyHazeScale")[0], 1e8f);
    EXPECT_EQ(Constant("skyHazeScale")[1], -250.0f);
    // The phase is in radians and is sent as a fraction of a turn: 3 pi would give 0.5.
    EXPECT_NEAR(Constant("skyCloudScroll2")[0], std::fmod(env->sky.phase2 / 6.28318530717959f, 1.0f), 1e-6f);
    // The area with the most weight has no cloud texture, the default has: the cloud dome draws, scaled.
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list[1], env->sky.cloudDome);
    EXPECT_NEAR(GrModelGetBoneMatrix(GrModelFromHandle(env->sky.cloudDome), 0)->m[0][0], 0.975f, 1e-6f);
    ArrayTruncate(&list, 0);
    s.hazeHeight = 2, s.cloudDomeSize = 0;
    EnvSkyDraw(&env->sky, s, &list);
    EXPECT_EQ(Constant("skyHazeScale")[0], 0.25f);
    EXPECT_NEAR(GrModelGetBoneMatrix(GrModelFromHandle(env->sky.cloudDome), 0)->m[0][0], 0.5f, 1e-6f);
    // Sets without a cloud texture: no cloud dome.
    Blend({{0, 0.6f}, {1, 0.4f}});
    ArrayTruncate(&list, 0);
    // The set passed is unchanged, so the dome's absence comes from the new blend alone.
    EnvSkyDraw(&env->sky, s, &list);
    EXPECT_EQ(list.count, 1u);
    ArrayDestroy(&list);
}

TEST_F(EnvSkyShaderTest, ARefusedProgramMaterialFallsBackToFixedFunction) {
    Make(kShaderCaps | 0x200, false);
    Blend({{-1, 1}});
    // The path follows the capabilities, so it stays true even though the material was refused.
    EXPECT_TRUE(env->sky.shaderPath);
    EXPECT_EQ(DomeProgram(), GrStageProgram::OPS);
    EXPECT_FALSE(env->sky.hasCloudTexture);  // the cloud dome stays hidden
    Array<Handle> list(4);
    EnvSkyDraw(&env->sky, env->currentSet, &list);
    EXPECT_EQ(list.count, 1u);
    ArrayDestroy(&list);
}
