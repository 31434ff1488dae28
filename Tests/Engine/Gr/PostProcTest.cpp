// Post-processing: the springs and fades of the manager, the outputs and
// constants the passes draw with, the pass-file check and the render paths
// on the test back end.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/PostProc.h"
#include "GrTestBackend.h"

namespace {

// Error texts caught by Sink. The vector is process-wide, so PostProcRender clears it in SetUp to
// keep one test's messages from satisfying the next test's search.
std::vector<std::u16string> g_log;
// Messages below LOG_LEVEL_ERROR are dropped here, so Logged() finds a text only if it was
// reported as an error or worse.
void Sink(int32_t level, const char16_t* text) {
    if (level >= LOG_LEVEL_ERROR) g_log.push_back(text);
}
// Matches by substring, so a test can name the telling part of a message without depending on what
// the logger puts around it.
bool Logged(const char16_t* part) {
    for (const auto& s : g_log)
        if (s.find(part) != std::u16string::npos) return true;
    return false;
}

// Tests of the manager's arithmetic alone: no device is made, and results are read from the state
// after PostProcManagerUpdate.
class PostProcManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager is process-wide: start from a master at rest.
        PostProcManagerShutdown();
        // A fade-out of zero time puts the master at 0 at once, and the zero-length update after
        // it recomputes the outputs. Without both, a master raised by an earlier test could still
        // weigh on this one.
        PostProcManagerFadeOut(0);
        PostProcManagerUpdate(0);
    }
    void TearDown() override { PostProcManagerShutdown(); }
    const PostProcManagerState& S() { return PostProcManagerGetState(); }
};

// The expected numbers fit a critically damped spring with smooth time 1 and step 0.1: w = 2 / 1 =
// 2, x = 2 * 0.1 = 0.2, k = 1 / (1 + x + x*x/2 + x*x*x/6) = 0.818777. From rest at distance 1 the
// velocity becomes 4 * 0.1 * k = 0.327511 and the position 1 - 1.2 * k = 0.017467.
TEST(PostProcSpring, OneStepMatchesTheClosedForm) {
    float c = 0, t = 1, v = 0;
    PostProcSpringStep(1.0f, 0.1f, 1, &c, &t, &v);
    EXPECT_NEAR(v, 0.3275109f, 1e-6);
    EXPECT_NEAR(c, 0.0174672f, 1e-6);
    // Components share w and k; each moves from its own state.
    float c3[3] = {0, 2, 1}, t3[3] = {1, 2, 0}, v3[3] = {0, 0, 0};
    // Three independent cases in one call: 0 towards 1 as above, 2 already at its target, which
    // must not move at all, and 1 towards 0, the mirror image of the first.
    PostProcSpringStep(1.0f, 0.1f, 3, c3, t3, v3);
    EXPECT_NEAR(c3[0], 0.0174672f, 1e-6);
    EXPECT_FLOAT_EQ(c3[1], 2.0f);
    EXPECT_NEAR(c3[2], 1.0f - 0.0174672f, 1e-6);
}

// The expected value is built by running the spring twice with the full 0.1, not with two halves
// of it. A fade therefore moves faster than its smooth time suggests, and replacing the two steps
// by one would change the timing of the effects.
TEST_F(PostProcManager, AnActiveMasterIsSteppedTwicePerUpdate) {
    PostProcManagerFadeIn(1.0f);
    PostProcManagerUpdate(0.1f);
    float c = 0, t = 1, v = 0;
    PostProcSpringStep(1.0f, 0.1f, 1, &c, &t, &v);
    PostProcSpringStep(1.0f, 0.1f, 1, &c, &t, &v);
    EXPECT_FLOAT_EQ(S().master.current[0], c);
    EXPECT_FLOAT_EQ(S().master.velocity[0], v);
}

// The group targets are still set when the master drops to 0, yet the outputs must equal the bases
// exactly, hence EXPECT_EQ and not a tolerance. This pins the master as the weight between base
// and group value.
TEST_F(PostProcManager, FadeOutAtOnceTurnsEveryGroupOff) {
    PostProcManagerSetBase(0, 0.25f);
    PostProcManagerSetBaseTint(0x00FF8000, 0.1f, 0.5f);
    PostProcManagerFadeIn(0.5f);
    PostProcManagerSetBloomTarget(1.0f);
    PostProcManagerSetBlur(0.5f, 2.0f);
    PostProcManagerSetTint(0xFF0000FF, 0.7f, 0.2f);
    PostProcManagerSetBlurVector(1.0f, 2.0f, 3.0f);
    // Half a second in five steps lifts the master and the groups off their starting values, so
    // the fade-out that follows has something to undo.
    for (int i = 0; i < 5; ++i) PostProcManagerUpdate(0.1f);
    // One bit for each of the four groups started above: bloom, motion blur, tint and distortion,
    // 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(S().active, 15u);
    EXPECT_GT(S().bloomOut, 0.25f);

    PostProcManagerFadeOut(0);
    EXPECT_EQ(S().master.current[0], 0.0f);
    EXPECT_EQ(S().master.smooth, 0.5f);  // a zero time keeps the smooth time
    PostProcManagerUpdate(0.1f);
    EXPECT_EQ(S().active, 0u);
    EXPECT_EQ(S().bloomOut, 0.25f);
    // The motion blur pair rests at (0, 1), not at (0, 0): the second value is neutral at 1.
    EXPECT_EQ(S().motionBlurOut[0], 0.0f);
    EXPECT_EQ(S().motionBlurOut[1], 1.0f);
    EXPECT_EQ(S().tintOut[0], 0.1f);
    EXPECT_EQ(S().tintOut[1], 0.5f);
    EXPECT_FLOAT_EQ(S().tintColorOut[0], 1.0f);
    // The base tint 0x00FF8000 is split into red, green and blue from the high byte down and
    // scaled by 1/255: 0xFF gives 1, 0x80 = 128 gives about 0.502, 0x00 gives 0.
    EXPECT_FLOAT_EQ(S().tintColorOut[1], 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(S().tintColorOut[2], 0.0f);
    // Bloom 0.25 and saturation 0.5 still ask for their passes.
    EXPECT_EQ(S().passesNeeded, uint32_t(POSTPROC_BLOOM | POSTPROC_TINT));
}

// The first call of a setter chooses the current value and marks the group active; later calls
// move the target and leave the current value to the spring. Restarting on a repeated call would
// make the picture jump.
TEST_F(PostProcManager, SettersStartTheirGroupOnlyOnce) {
    PostProcManagerSetBase(0, 0.4f);
    PostProcManagerSetBloomTarget(0.9f);
    EXPECT_EQ(S().bloom.current[0], 0.4f);  // starts from the base level
    // The base changes while bloom is already active. The current level must stay at 0.4, taken
    // from the base at the first call, although the new base is 0.1.
    PostProcManagerSetBase(0, 0.1f);
    PostProcManagerSetBloomTarget(0.8f);
    EXPECT_EQ(S().bloom.current[0], 0.4f);
    EXPECT_EQ(S().bloom.target[0], 0.8f);

    // The distortion swells in from amplitude 0.
    PostProcManagerSetBlurVector(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(S().distortion.current[0], 0.0f);
    EXPECT_EQ(S().distortion.current[1], 3.0f);
    EXPECT_EQ(S().distortion.current[2], 4.0f);
    PostProcManagerSetBlurVector(5.0f, 6.0f, 7.0f);
    EXPECT_EQ(S().distortion.current[1], 3.0f);
    EXPECT_EQ(S().distortion.target[2], 7.0f);

    // Motion blur and tint jump to their first values.
    PostProcManagerSetBlur(0.3f, 0.6f);
    EXPECT_EQ(S().motionBlur.current[1], 0.6f);
    PostProcManagerSetTint(0x80FF0000, 0.5f, 0.9f);
    EXPECT_FLOAT_EQ(S().tintColor.current[0], 1.0f);
    EXPECT_EQ(S().tintColor.current[1], 0.0f);
    EXPECT_EQ(S().tintAmounts.current[1], 0.9f);
    // The second tint asks for pure green, but the current colour keeps the red of the first call;
    // the change is seen in the target alone until an update runs.
    PostProcManagerSetTint(0x0000FF00, 0.1f, 0.2f);
    EXPECT_FLOAT_EQ(S().tintColor.current[0], 1.0f);
    EXPECT_FLOAT_EQ(S().tintColor.target[1], 1.0f);
    EXPECT_EQ(S().active, 15u);

    // Resetting the base also stops the groups: the active mask falls from 15 to 0 without a fade
    // or an update.
    PostProcManagerResetBase();
    EXPECT_EQ(S().active, 0u);
    EXPECT_EQ(S().baseLevel, 0.0f);
}

TEST_F(PostProcManager, PassesNeededFollowTheOutputs) {
    struct Case {
        float    bloomBase, tintAmount, saturation, blur;
        uint32_t passes;
    } cases[] = {
        {0, 0, 1.0f, 0, 0},
        {0.001953125f, 0, 1.0f, 0, 0},
        {0.002f, 0, 1.0f, 0, POSTPROC_BLOOM},
        {0, 0, 0.97f, 0, POSTPROC_TINT},
        {0, 0, 0.98f, 0, 0},
        {0, 0.01f, 1.0f, 0, POSTPROC_TINT},
        {0, 0, 1.0f, 0.5f, POSTPROC_MOTION_BLUR},
    };
    for (const Case& c : cases) {
        // Clears the base values and groups of the case before, so each row is judged by its own
        // numbers.
        PostProcManagerResetBase();
        PostProcManagerSetBase(0, c.bloomBase);
        PostProcManagerSetBaseTint(0xFFFFFF, c.tintAmount, c.saturation);
        // Motion blur has no base level to set here, so it shows up only through a raised master:
        // 40 updates of 0.1 give 4 s against a smooth time of 1. This row comes last, so no later
        // row starts with the master raised.
        if (c.blur > 0) {
            PostProcManagerFadeIn(1.0f);
            PostProcManagerSetBlur(c.blur, 1.0f);
            for (int i = 0; i < 40; ++i) PostProcManagerUpdate(0.1f);
        } else {
            PostProcManagerUpdate(0.1f);
        }
        EXPECT_EQ(S().passesNeeded, c.passes) << c.bloomBase << " " << c.tintAmount << " " << c.saturation;
    }
}

TEST_F(PostProcManager, ConstantsFromTheOutputs) {
    PostProcManagerSetBase(0, 0.5f);
    PostProcManagerSetBaseTint(0x00336699, 0.25f, 0.5f);
    PostProcManagerUpdate(0.1f);  // inactive: the outputs are the bases
    struct Case {
        const char* name;
        float       v[4];
    } cases[] = {
        {"BloomAmount", {0.498f, 0.498f, 0.498f, 0.498f}},
        {"PostProcSaturation", {0.498f, 0.498f, 0.498f, 0.498f}},
        {"PostProcTintColor", {0.2f, 0.4f, 0.6f, 0.25f}},
        {"PostProcTintColorComp", {0.8f, 0.6f, 0.4f, 0.25f}},
        {"MotionBlur", {0, 1.0f, 0, 0}},
    };
    // Worked from the bases set above: the level 0.5 arrives in the shader as 0.5 * 0.996 = 0.498.
    // The tint 0x336699 is 51, 102 and 153 over 255, so 0.2, 0.4 and 0.6; the Comp constant holds
    // one minus each, 0.8, 0.6 and 0.4. Both carry the tint amount 0.25 in the fourth component.
    for (const Case& c : cases) {
        float v[4];
        // An ASSERT, since v is not initialised: after a refused name the comparison below would
        // read indeterminate values.
        ASSERT_TRUE(PostProcManagerConstant(c.name, v)) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], c.v[i], 1e-6) << c.name << " " << i;
    }
    float v[4];
    EXPECT_FALSE(PostProcManagerConstant("Levels", v));

    // A motion blur of (0.4, 3): the second value sets the blend weights.
    PostProcManagerFadeIn(1.0f);
    PostProcManagerSetBlur(0.4f, 3.0f);
    // 8 s at a smooth time of 1 bring both the master and the blur pair within the 1e-4 tolerance
    // of their targets; fewer steps would leave a visible remainder.
    for (int i = 0; i < 80; ++i) PostProcManagerUpdate(0.1f);
    ASSERT_TRUE(PostProcManagerConstant("MotionBlur", v));
    // Twice the first weight plus the second is 1 both here (2 * 1 - 1) and at rest (2 * 0 + 1),
    // so the overall brightness weight stays the same while the second setting goes from 1 to 3.
    EXPECT_NEAR(v[0], 1.0f, 1e-4);
    EXPECT_NEAR(v[1], -1.0f, 1e-4);
    EXPECT_NEAR(v[3], 0.4f, 1e-4);

    // The distortion: amplitude scaled by the master, frequency by pi.
    PostProcManagerSetBlurVector(0.5f, 2.0f, 1.0f);
    for (int i = 0; i < 80; ++i) PostProcManagerUpdate(0.1f);
    ASSERT_TRUE(PostProcManagerConstant("DistortAFT", v));
    EXPECT_NEAR(v[0], 0.5f, 1e-4);
    EXPECT_NEAR(v[1], 2.0f * 3.1415927f, 1e-4);
    EXPECT_FLOAT_EQ(v[2], S().phase);
    EXPECT_GT(S().phase, 7.0f);  // about 8 s at rate 1, less the swell
    EXPECT_EQ(v[3], 0.0f);
}

// The level starts at 128 without bloom and is capped at 255, which 2 and 10 both reach. A bloom
// of 1 adds 63 (191), and with the half flag it adds 31 (159), about half as much.
TEST_F(PostProcManager, BrightnessOverlayLevel) {
    struct Case {
        uint32_t half;
        float    bloom;
        uint32_t level;
    } cases[] = {{0, 0, 128}, {0, 1.0f, 191}, {1, 1.0f, 159}, {0, 2.0f, 255}, {0, 10.0f, 255}};
    for (const Case& c : cases) {
        PostProcManagerSetBase(c.half, c.bloom);
        // No time needs to pass: with the groups inactive, a zero-length update is enough to carry
        // the new base into the outputs.
        PostProcManagerUpdate(0);
        EXPECT_EQ(PostProcBrightnessLevel(), c.level) << c.half << " " << c.bloom;
    }
}

// ------------------------------------------------------------ pass files

std::vector<uint8_t> BuiltFile(uint32_t pass) {
    // The builder is called twice: with a null buffer it returns the size needed, then it fills a
    // buffer of exactly that size.
    std::vector<uint8_t> f(PostProcPassBuildFile(pass, nullptr, 0));
    PostProcPassBuildFile(pass, f.data(), uint32_t(f.size()));
    return f;
}

TEST(PostProcPassFile, BuiltInFilesAreSoundAndFitOnlyTheirPass) {
    for (uint32_t pass = 0; pass < POSTPROC_PASS_COUNT; ++pass) {
        uint32_t size;
        const uint8_t* data = PostProcPassFile(pass, &size);
        // A null answer means accepted; otherwise the check returns the reason as text. The file
        // must satisfy both the pass's own check and the general material check.
        EXPECT_EQ(PostProcPassFileCheck(pass, size, data), nullptr) << pass;
        EXPECT_EQ(GrMaterialFileCheck(size, data), nullptr) << pass;
    }
    // Each file fits only its own pass: the texture counts or sort codes differ.
    std::vector<uint8_t> blur = BuiltFile(POSTPROC_PASS_BLUR_1);
    EXPECT_STREQ(PostProcPassFileCheck(POSTPROC_PASS_BLOOM, uint32_t(blur.size()), blur.data()),
                 "Wrong texture count");
    // Both passes take one texture, so the texture count cannot tell them apart and the check has
    // to get as far as the sort code.
    EXPECT_STREQ(PostProcPassFileCheck(POSTPROC_PASS_MOTION_BLUR, uint32_t(blur.size()), blur.data()),
                 "Wrong sort code");
}

// Each case damages one thing in a sound file and expects the exact reason, which also pins the
// order of the checks: an early fault must not be reported as a later one.
TEST(PostProcPassFile, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = BuiltFile(POSTPROC_PASS_BLOOM);
    // Layout of a built file: an 8-byte header with the version at 4, then the GRMT chunk at 8
    // (tag, size, 24 bytes of data from 16), then the DX9S chunk at 40. These must stay
    // compile-time constants, because the lambdas below use them without a capture and are stored
    // as plain function pointers.
    const size_t grmt = 8, g = grmt + 8, dx9s = g + 24;
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* reason;
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }, "No or insufficient data"},
        {"signature", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, "Incorrect signature"},
        {"version", [](std::vector<uint8_t>& f) { f[4] = 3; }, "Incorrect version"},
        {"truncated", [](std::vector<uint8_t>& f) { f.pop_back(); }, "Damaged chunk"},
        {"chunk past the end", [](std::vector<uint8_t>& f) { f[grmt + 4] = 0xF0; }, "Damaged chunk"},
        {"short GRMT",
         [](std::vector<uint8_t>& f) {
             // A 4-byte GRMT chunk followed by the rest as an unknown chunk.
             f[grmt + 4] = 4;
             // Of the 24 data bytes, 4 stay with GRMT and 8 become the new chunk's header, leaving
             // 12. The sum is still 24, so DX9S is found at its old place and the short GRMT chunk
             // is the one fault.
             const uint32_t rest = 24 - 4 - 8, tag = 0x4B4E554A;
             memcpy(&f[grmt + 12], &tag, 4);
             memcpy(&f[grmt + 16], &rest, 4);
         },
         "GRMT chunk too short"},
        {"no GRMT", [](std::vector<uint8_t>& f) { f[grmt] = 'X'; }, "No GRMT chunk"},
        {"texture count", [](std::vector<uint8_t>& f) { f[g + 1] = 1; }, "Wrong texture count"},
        {"texture count 255", [](std::vector<uint8_t>& f) { f[g + 1] = 255; }, "Wrong texture count"},
        {"array range", [](std::vector<uint8_t>& f) { f[g] = 9; }, "GRMT ranges out of bounds"},
        {"sort code", [](std::vector<uint8_t>& f) { f[g + 3] = 8; }, "Wrong sort code"},
        {"level masks", [](std::vector<uint8_t>& f) { f[g + 16] = 1; }, "Wrong level masks"},
        {"no DX9S", [](std::vector<uint8_t>& f) { f[dx9s] = 'X'; }, "No DX9S data"},
        {"empty DX9S",
         [](std::vector<uint8_t>& f) {
             // Keeps just the chunk's tag and size and sets the size to 0, so the chunk still ends
             // exactly at the end of the file and is not refused as damaged before its emptiness
             // is noticed.
             f.resize(dx9s + 8);
             memset(&f[dx9s + 4], 0, 4);
         },
         "No DX9S data"},
        {"DX9S technique count",
         [](std::vector<uint8_t>& f) { f[dx9s + 24] = 0xFF; },
         "DX9S data not sound"},
        {"DX9S without techniques",
         [](std::vector<uint8_t>& f) { memset(&f[dx9s + 24], 0, 4); },
         "DX9S data not sound"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damages do not add up.
        std::vector<uint8_t> f = good;
        c.damage(f);
        const char* bad = PostProcPassFileCheck(POSTPROC_PASS_BLOOM, uint32_t(f.size()), f.data());
        EXPECT_STREQ(bad, c.reason) << c.what;
    }
    EXPECT_STREQ(PostProcPassFileCheck(POSTPROC_PASS_COUNT, uint32_t(good.size()), good.data()), "Unknown pass");
}

// ---------------------------------------------------------- on a device

// Render-target textures, textures of any size and pixel shaders 2.0.
constexpr uint32_t kCaps = 0x80000 | 0x4000 | 0x20000;

// Render tests on a device whose back end records the operations it executes. The tests count
// those records rather than look at pixels.
class PostProcRender : public ::testing::Test {
protected:
    void SetUp() override {
        LogAddSink(Sink);
        g_log.clear();
        PostProcManagerShutdown();
        GrDeviceSetActivePropSet(dev.handle, 0);
        // Property 19 holds the capability bits and 25 the memory size;
        // InitFollowsTheDeviceCapabilities varies these two.
        GrDeviceSetProp(dev.handle, 0, 19, kCaps);
        GrDeviceSetProp(dev.handle, 0, 25, 0x2000000);
        GrDeviceSetProp(dev.handle, 0, 9, 1);
        GrDeviceSetProp(dev.handle, 0, 10, 64);
        GrDeviceSetProp(dev.handle, 0, 11, 32);
        GrDeviceValidate(dev.handle);
    }
    void TearDown() override {
        PostProcManagerShutdown();
        // A replaced pass file outlives the manager's shutdown, so each pass is given its built-in
        // file back; otherwise the damaged file of one test would switch post-processing off in
        // the next.
        for (uint32_t p = 0; p < POSTPROC_PASS_COUNT; ++p) PostProcPassSetFile(p, 0, nullptr);
        LogRemoveSink(Sink);
    }
    // Counts from a position noted earlier, because the record keeps growing across frames;
    // passing the size before a render limits the count to what came after it.
    uint32_t Count(uint32_t opcode, size_t from) {
        uint32_t n = 0;
        for (size_t i = from; i < grtest::executed.size(); ++i) n += grtest::executed[i].opcode == opcode;
        return n;
    }
    // As a member the device is built before SetUp and destroyed after TearDown, so the manager is
    // shut down while the device still exists.
    grtest::TestDevice dev;
};

TEST_F(PostProcRender, InitFollowsTheDeviceCapabilities) {
    struct Case {
        uint32_t caps, memory, enabled;
    } cases[] = {
        {kCaps, 0x2000000, 0xFFFFFFFF},
        {kCaps | 0x200, 0x2000000, 0},
        {kCaps & ~0x4000u, 0x2000000, 0},
        {kCaps & ~0x80000u, 0x2000000, 0},
        {kCaps, 0x1FFFFFF, 0},
        // Pixel shaders older than 2.0 run none of the passes.
        {0x80000 | 0x4000 | 0x8000 | 0x10000, 0x2000000, 0},
    };
    // The answer is all or nothing: a single missing capability, the forbidden bit 0x200 or a
    // memory size one below 0x2000000 clears the whole mask. The manager still counts as
    // initialised then, so callers must look at the mask to know whether passes will run.
    for (const Case& c : cases) {
        GrDeviceSetProp(dev.handle, 0, 19, c.caps);
        GrDeviceSetProp(dev.handle, 0, 25, c.memory);
        PostProcManagerInit();
        EXPECT_EQ(PostProcManagerGetState().enabledMask, c.enabled) << std::hex << c.caps << " " << c.memory;
        EXPECT_EQ(PostProcManagerIsInitialized(), 1u);
        PostProcManagerShutdown();
        EXPECT_EQ(PostProcManagerIsInitialized(), 0u);
    }
}

TEST_F(PostProcRender, ADamagedPassFileLeavesPostProcessingOff) {
    std::vector<uint8_t> f = BuiltFile(POSTPROC_PASS_COPY);
    f.resize(f.size() - 3);
    // The file is replaced before PostProcManagerInit, which is where the check and its error
    // message happen. One bad file disables the whole set, not just the copy pass.
    PostProcPassSetFile(POSTPROC_PASS_COPY, uint32_t(f.size()), f.data());
    PostProcManagerInit();
    EXPECT_EQ(PostProcManagerGetState().enabledMask, 0u);
    EXPECT_TRUE(Logged(u"Post-processing pass file 'copy' refused: Damaged chunk"));

    // The plain render with the brightening overlay still draws the frame.
    PostProcManagerSetBase(0, 0.5f);
    PostProcManagerUpdate(0.1f);
    const size_t from = grtest::executed.size();
    PostProcManagerRender(0, nullptr, 0, nullptr, 1, 0xFF000000);
    GrDeviceEndFrame(dev.handle);
    EXPECT_EQ(Count(DDI_RENDER_TARGET, from), 0u);
    EXPECT_EQ(Count(DDI_CLEAR, from), 1u);
    EXPECT_EQ(Count(DDI_DRAW_BATCH, from), 1u);  // the overlay

    // Restoring the file turns it on at the next initialisation.
    PostProcPassSetFile(POSTPROC_PASS_COPY, 0, nullptr);
    PostProcManagerShutdown();
    PostProcManagerInit();
    EXPECT_EQ(PostProcManagerGetState().enabledMask, 0xFFFFFFFFu);
}

TEST_F(PostProcRender, BloomDrawsThroughTheTargets) {
    PostProcManagerInit();
    ASSERT_EQ(PostProcManagerGetState().enabledMask, 0xFFFFFFFFu);
    PostProcManagerSetBase(0, 0.5f);
    PostProcManagerUpdate(0.1f);
    // Makes sure bloom is the sole effect asked for; another pass would add operations and upset
    // the counts below.
    ASSERT_EQ(PostProcManagerGetState().passesNeeded, uint32_t(POSTPROC_BLOOM));
    const uint32_t resets = GrDeviceGetResetCount(dev.handle);
    size_t from = grtest::executed.size();
    PostProcManagerRender(0, nullptr, 0, nullptr, 0, 0);
    GrDeviceEndFrame(dev.handle);
    // The targets were made and checked once (a device reset follows).
    EXPECT_EQ(GrDeviceGetResetCount(dev.handle), resets + 1);
    // Checking targets 3, 1, 2 and back; the scene into 3; downsample, four
    // blurs; the composite onto the back buffer.
    const uint32_t checks = 4, frame = 1 + 1 + 4 + 1;
    // 4 + 7 = 11 target switches in the first frame. The second frame must show 7 and no further
    // reset, which proves that the check is not repeated.
    EXPECT_EQ(Count(DDI_RENDER_TARGET, from), checks + frame);

    // The next frame reuses the targets.
    from = grtest::executed.size();
    PostProcManagerRender(0, nullptr, 0, nullptr, 0, 0);
    GrDeviceEndFrame(dev.handle);
    EXPECT_EQ(Count(DDI_RENDER_TARGET, from), frame);
    EXPECT_EQ(GrDeviceGetResetCount(dev.handle), resets + 1);
}

TEST_F(PostProcRender, MotionBlurDrawsOnTheBackBufferAndKeepsTheFrame) {
    PostProcManagerInit();
    PostProcManagerFadeIn(1.0f);
    PostProcManagerSetBlur(0.5f, 1.0f);
    PostProcManagerUpdate(0.1f);
    ASSERT_EQ(PostProcManagerGetState().passesNeeded, uint32_t(POSTPROC_MOTION_BLUR));
    // This first frame is not counted: it creates the targets and leaves a kept picture behind, so
    // the measured frame below shows the steady state.
    PostProcManagerRender(0, nullptr, 0, nullptr, 0, 0);
    GrDeviceEndFrame(dev.handle);
    const size_t from = grtest::executed.size();
    PostProcManagerRender(0, nullptr, 0, nullptr, 0, 0);
    GrDeviceEndFrame(dev.handle);
    // Scene and blur pass on the back buffer, then the frame is kept in
    // target 3 for the next one: no target switch at all.
    EXPECT_EQ(Count(DDI_RENDER_TARGET, from), 0u);
    EXPECT_EQ(Count(DDI_COPY_TO_TEXTURE, from), 1u);
    EXPECT_EQ(Count(DDI_DRAW_BATCH, from), 1u);
}

TEST_F(PostProcRender, ATargetThatCannotBeSetTurnsThePassesOff) {
    PostProcManagerInit();
    PostProcManagerSetBase(0, 0.5f);
    PostProcManagerUpdate(0.1f);
    // Makes the back end answer target switches with something other than DDI_OK, as a device that
    // refuses the target would.
    grtest::answer[DDI_RENDER_TARGET] = DDI_OK + 1;
    PostProcManagerRender(0, nullptr, 0, nullptr, 0, 0);
    GrDeviceEndFrame(dev.handle);
    EXPECT_TRUE(Logged(u"Post-processing render targets cannot be set"));
    // The back end accepts targets again before the second frame, so the absence of switches there
    // comes from the manager remembering the failure. It also keeps the shared answer table from
    // affecting later tests.
    grtest::answer[DDI_RENDER_TARGET] = DDI_OK;
    const size_t from = grtest::executed.size();
    PostProcManagerRender(0, nullptr, 0, nullptr, 0, 0);
    GrDeviceEndFrame(dev.handle);
    EXPECT_EQ(Count(DDI_RENDER_TARGET, from), 0u);  // off until the next initialisation
}

}  // namespace

// ------------------------------------------------------------ fuzz seeds

// The seeds of the PostProcPass fuzz target: a byte choosing the pass, then
// the file. Every built-in file as the builder makes it, and damaged ones
// that each stop at a later step of the check, down to the shader chunk's
// parse.
struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
    const char* reason;  // the check's answer (null: accepted)
};

// The result depends on the builder alone, so repeated calls give the same bytes and the committed
// corpus can be compared with them.
std::vector<Seed> FuzzSeeds() {
    const size_t grmt = 8, g = grmt + 8, dx9s = g + 24;
    auto put = [](std::vector<uint8_t>& f, size_t at, uint32_t w) { memcpy(&f[at], &w, 4); };
    // Takes the file by value, so putting the pass byte in front leaves the caller's f as it was.
    auto seed = [](uint32_t pass, std::vector<uint8_t> file) {
        file.insert(file.begin(), uint8_t(pass));
        return file;
    };
    std::vector<Seed> seeds;
    for (uint32_t pass = 0; pass < POSTPROC_PASS_COUNT; ++pass)
        seeds.push_back({"pass" + std::to_string(pass) + ".bin", seed(pass, BuiltFile(pass)), nullptr});
    std::vector<uint8_t> f = BuiltFile(POSTPROC_PASS_MOTION_BLUR);
    seeds.push_back({"empty.bin", {uint8_t(POSTPROC_PASS_MOTION_BLUR)}, "No or insufficient data"});
    f[4] = 3;
    seeds.push_back({"version.bin", seed(POSTPROC_PASS_MOTION_BLUR, f), "Incorrect version"});
    f = BuiltFile(POSTPROC_PASS_COPY);
    f.pop_back();
    seeds.push_back({"truncated.bin", seed(POSTPROC_PASS_COPY, f), "Damaged chunk"});
    f = BuiltFile(POSTPROC_PASS_DOWNSAMPLE);
    // The GRMT size goes from 24 to 240, so the walk over the chunks no longer lands on the DX9S
    // header at 40.
    f[grmt + 4] = 0xF0;
    seeds.push_back({"overrun.bin", seed(POSTPROC_PASS_DOWNSAMPLE, f), "Damaged chunk"});
    f = BuiltFile(POSTPROC_PASS_BLUR_1);
    f[g + 1] = 2;
    seeds.push_back({"texcount.bin", seed(POSTPROC_PASS_BLUR_1, f), "Wrong texture count"});
    f = BuiltFile(POSTPROC_PASS_BLOOM_TINT);
    f[dx9s] = 'X';
    seeds.push_back({"nodx9s.bin", seed(POSTPROC_PASS_BLOOM_TINT, f), "No DX9S data"});
    const uint32_t distort = POSTPROC_PASS_BLOOM_TINT_DISTORT;
    f = BuiltFile(distort);
    put(f, dx9s + 24, 0xFF);  // technique count
    seeds.push_back({"dx9s-techcount.bin", seed(distort, f), "DX9S data not sound"});
    f = BuiltFile(distort);
    put(f, dx9s + 24, 0);
    seeds.push_back({"dx9s-notech.bin", seed(distort, f), "DX9S data not sound"});
    f = BuiltFile(distort);
    put(f, dx9s + 20, 0x7FFFFFF0);  // the shader array far past the chunk
    seeds.push_back({"dx9s-offset.bin", seed(distort, f), "DX9S data not sound"});
    // Cut inside the shaders, the chunk's size cut to match: the chunk lies
    // within the file, its contents do not.
    f = BuiltFile(POSTPROC_PASS_BLOOM_HALF);
    uint32_t half;
    memcpy(&half, &f[dx9s + 4], 4);
    half /= 2;
    put(f, dx9s + 4, half);
    f.resize(dx9s + 8 + half);
    seeds.push_back({"dx9s-cut.bin", seed(POSTPROC_PASS_BLOOM_HALF, f), "DX9S data not sound"});
    return seeds;
}

// The committed corpus is these seeds, so that it follows the builder (with
// VELMORA_WRITE_POSTPROC_SEEDS=<folder> the seeds are written there).
TEST(PostProcPassFile, TheFuzzCorpusHoldsTheBuildersFiles) {
    const std::string corpus = std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/PostProcPass/corpus";
    const char* write = getenv("VELMORA_WRITE_POSTPROC_SEEDS");
    std::set<std::string> names;
    for (const Seed& s : FuzzSeeds()) {
        names.insert(s.name);
        // The first byte is the pass and the rest the file, hence the size less one. EXPECT_STREQ
        // treats two null pointers as equal, so sound seeds must be accepted and damaged ones
        // refused for the stated reason, also when the seeds are being written.
        EXPECT_STREQ(PostProcPassFileCheck(s.bytes[0], uint32_t(s.bytes.size() - 1), s.bytes.data() + 1), s.reason)
            << s.name;
        if (write) {
            std::ofstream(std::string(write) + "/" + s.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
            continue;
        }
        // A file that is not there reads as an empty vector. Since each seed has at least its pass
        // byte, a missing file fails the comparison instead of passing unnoticed.
        std::ifstream in(corpus + "/" + s.name, std::ios::binary);
        const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(committed == s.bytes) << s.name << " is not the builder's (rewrite the seeds)";
    }
    // When writing, the output folder may be a different one, so the corpus is not searched for
    // leftovers.
    if (write) return;
    // The opposite direction of the comparison: a file left in the corpus after its seed was
    // renamed or removed is reported here.
    for (const auto& e : std::filesystem::directory_iterator(corpus))
        EXPECT_TRUE(names.count(e.path().filename().string())) << e.path() << " is no seed of the builder";
}
