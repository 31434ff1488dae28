// Post-processing: the scene is drawn into off-screen targets and put back
// on screen through full-screen passes (bloom, saturation and tint, a screen
// distortion, motion blur). PostProcManager holds the effect values and
// blends them in and out with damped springs; PostProc owns the render
// targets, the pass models and materials and draws the passes.
// Interactive thread only.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"

using HGrModel = Handle;

// Effect groups (the active flags) and the passes a frame needs.
enum : uint32_t {
    POSTPROC_BLOOM = 1,
    POSTPROC_DISTORT = 2,
    POSTPROC_MOTION_BLUR = 4,
    POSTPROC_TINT = 8,
};

// A damped spring towards a target, of one to three components.
template <int N>
struct PostProcSpring {
    float smooth = 1.0f;
    float current[N] = {};
    float target[N] = {};
    float velocity[N] = {};
};
void PostProcSpringStep(float smooth, float dt, uint32_t n, float* current, const float* target, float* velocity);

void     PostProcManagerInit();
void     PostProcManagerShutdown();
uint32_t PostProcManagerIsInitialized();
void     PostProcManagerUpdate(float dt);
void     PostProcManagerFadeIn(float smooth);
void     PostProcManagerFadeOut(float smooth);
void     PostProcManagerSetBloomTarget(float level);
void     PostProcManagerSetBlurVector(float amplitude, float frequency, float phaseRate);
void     PostProcManagerSetBlur(float a, float b);
void     PostProcManagerSetTint(uint32_t color, float amount, float saturation);
void     PostProcManagerSetBase(uint32_t half, float baseLevel);
void     PostProcManagerSetBaseTint(uint32_t color, float amount, float saturation);
void     PostProcManagerResetBase();
void     PostProcManagerRender(uint32_t sceneCount, const HGrModel* scene, uint32_t secondCount,
                               const HGrModel* second, uint32_t clearColorFlag, uint32_t clearColor);

// The manager's state, for inspection.
struct PostProcManagerState {
    PostProcSpring<1> master;
    uint32_t          active = 0;
    PostProcSpring<1> bloom;
    PostProcSpring<3> distortion;
    float             phase = 0;
    PostProcSpring<2> motionBlur;
    PostProcSpring<2> tintAmounts;
    PostProcSpring<3> tintColor;
    float             baseLevel = 0;
    uint32_t          half = 0;
    float             motionBlurBase[2] = {0, 1.0f};
    float             tintBase[2] = {0, 1.0f};
    float             baseColor[3] = {1, 1, 1};
    float             bloomOut = 0;
    float             motionBlurOut[2] = {0, 1.0f};
    float             tintOut[2] = {0, 1.0f};
    float             tintColorOut[3] = {1, 1, 1};
    uint32_t          passesNeeded = 0;
    uint32_t          enabledMask = 0;
    uint32_t          initialized = 0;
};
const PostProcManagerState& PostProcManagerGetState();

// The four floats of a named pass constant from the current outputs
// ("BloomAmount", "PostProcSaturation", "PostProcTintColor",
// "PostProcTintColorComp", "DistortAFT", "MotionBlur"); false for another
// name.
bool PostProcManagerConstant(const char* name, float out[4]);
// The brightness overlay's colour byte for the plain render.
uint32_t PostProcBrightnessLevel();

// ------------------------------------------------------------- pass files

enum PostProcPassKind : uint32_t {
    POSTPROC_PASS_MOTION_BLUR,
    POSTPROC_PASS_BLUR_1,
    POSTPROC_PASS_BLUR_2,
    POSTPROC_PASS_BLOOM,
    POSTPROC_PASS_BLOOM_SATURATION,
    POSTPROC_PASS_BLOOM_TINT,
    POSTPROC_PASS_BLOOM_TINT_DISTORT,
    POSTPROC_PASS_BLOOM_HALF,
    POSTPROC_PASS_COPY,
    POSTPROC_PASS_DOWNSAMPLE,
    POSTPROC_PASS_COUNT
};

struct PostProcPassInfo {
    const char* name;
    uint32_t    slot;
    uint32_t    grid;
    uint32_t    textureCount;
    uint32_t    sortCode;
    uint32_t    levelMasks[4];
};
const PostProcPassInfo& PostProcPassGetInfo(uint32_t pass);

// Checks a pass's material file before it is used: an "AMAT" file of
// version 4 whose chunks lie within the data, with a "GRMT" chunk of the
// pass's texture count, sort code and level masks and a non-empty "DX9S"
// chunk. Null when sound, else the reason.
const char* PostProcPassFileCheck(uint32_t pass, uint32_t size, const void* bytes);
// The pass file in use (the built-in one unless replaced).
const uint8_t* PostProcPassFile(uint32_t pass, uint32_t* size);
// Replaces a pass's file (a data update, or tests); null restores the
// built-in file. The bytes are copied. Takes effect at the next
// PostProcManagerInit.
void PostProcPassSetFile(uint32_t pass, uint32_t size, const void* bytes);
// The "DX9S" chunk (from its tag on) of a built-in pass: its vertex and
// pixel shaders (Engine/Gr/PostProcPassShaders.cpp, generated).
const uint8_t* PostProcPassShaderChunk(uint32_t pass, uint32_t* size);
// Builds a pass file of the layout above (the built-in files use it).
uint32_t PostProcPassBuildFile(uint32_t pass, uint8_t* out, uint32_t capacity);

// Checks every pass file; false (with a logged error for each bad one) when
// any is damaged, and then post-processing stays off.
bool PostProcPassFilesCheck();
