// The per-draw states of a draw batch that depend on nothing but the draw,
// its records and the device: the textures of a pass, the view and
// projection (with a single clip plane folded into the projection where the
// adapter has no user clip planes) and the depth states.
#pragma once
#include <cstdint>

struct DxDevice;
struct DdiCmdDrawTextures;

// Stage i (1 <= i < stageCount) gets the texture list's entry map[i - 1],
// or none for -1; then the stages are bound with the record's priority.
void DxDrawSetTextures(DxDevice* device, const DdiCmdDrawTextures* textures, uint32_t stageCount, const int32_t* map);
// Sets the view and projection of a view id when it is not the cached one.
void DxDrawSetView(DxDevice* device, uint32_t viewId);

// The depth states of a draw: function, writes, test.
struct DxDepthStates {
    uint32_t func, write, enable;
};
// `stageEqualDepth`: the pass's stage states ask for an equal depth test.
DxDepthStates DxDrawDepthRule(bool noDepth, uint32_t programFlags, uint32_t drawFlags, uint32_t pass,
                              bool stageEqualDepth);
// Sets the states of the rule that differ from the cache.
void DxDrawApplyDepth(DxDevice* device, const DxDepthStates& states);
// D3DRS_COLORWRITEENABLE for the program flags.
uint32_t DxDrawColourWrites(uint32_t programFlags);

// 4x4 helpers on row-major matrices (row vectors, p' = p x M).
void DxMatrixMultiply(const float* a, const float* b, float* out);
// The inverse by cofactors; the zero matrix when the determinant is not
// greater than 1e-8.
void DxMatrixInverse(const float* m, float* out);
void DxMatrixTranspose(const float* m, float* out);
