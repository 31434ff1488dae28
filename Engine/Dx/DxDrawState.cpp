// Per-draw states of the draw batches.
#include "Engine/Dx/DxDrawState.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx/DxTexture.h"
#include "Platform/Gfx/GfxD3D8.h"

namespace {
const char kSrc[] = "DxDrawState";
}

// The product is built in a local array, so out may be one of the inputs; DxDrawSetView relies on
// this when it multiplies into proj.
void DxMatrixMultiply(const float* a, const float* b, float* out) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// Works through a local copy as well, which lets DxDrawSetView transpose a matrix in place.
void DxMatrixTranspose(const float* m, float* out) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[4 * j + i] = m[4 * i + j];
    std::memcpy(out, r, sizeof r);
}

// inv receives the cofactors already transposed, so only the division by the determinant remains.
// For a diagonal of 2, 2, 2, 1, inv[0] is 4 and the determinant 8, which gives 0.5.
void DxMatrixInverse(const float* m, float* out) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // First row of m times first column of the cofactor result, which reuses terms computed above.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Written as a negated comparison so that a NaN determinant also ends in the zero matrix
    // instead of spreading through the result.
    if (!(det > 1e-8f)) {
        std::memset(out, 0, 16 * sizeof(float));
        return;
    }
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
}

// Stage 0 takes no part in the map, so ids[0] belongs to stage 1. With stageCount 3, map {1, -1}
// and a list {10, 11}, the ids passed on are {11, -1}.
void DxDrawSetTextures(DxDevice* d, const DdiCmdDrawTextures* t, uint32_t stageCount, const int32_t* map) {
    ASSERT_AT(stageCount >= 2, kSrc, 90);
    if (stageCount < 2) return;
    uint32_t        count = 0;
    const uint32_t* list = DxDdiCallbacks()->MaterialGetTextures(t->textureSetId, &count);
    int32_t         ids[8];
    for (uint32_t i = 1; i < stageCount && i <= 8; ++i) {
        const int32_t k = map[i - 1];
        // -1 is a regular "no texture" entry and must be tested before the range check, which
        // would report it as an error.
        if (k == -1) {
            ids[i - 1] = -1;
        } else if (k < 0 || uint32_t(k) >= count) {
            ASSERT_AT(false, kSrc, 101);  // the map names a texture the list lacks
            ids[i - 1] = -1;
        } else {
            ids[i - 1] = int32_t(list[k]);
        }
    }
    DxSetStageTextures(d, stageCount - 1, ids, t->priority);
}

// The id alone decides whether anything happens. Code that changes the clip planes or the matrices
// behind an unchanged id must make the cached id differ, or the old transforms stay set.
void DxDrawSetView(DxDevice* d, uint32_t viewId) {
    DxDrawStateCache& c = d->stateCache;
    if (c.viewId == int32_t(viewId)) return;
    c.viewId = int32_t(viewId);
    float view[16], proj[16];
    Vec3  eye;
    DxDdiCallbacks()->TransGetView(viewId, view, proj, &eye);
    c.eye[0] = eye.x;
    c.eye[1] = eye.y;
    c.eye[2] = eye.z;
    c.eye[3] = 1.0f;
    GfxDevice8* dev = d->d3dDevice;
    dev->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(view));
    if (d->activeClipPlanes && (d->adapter.compatFlags & DX_COMPAT_NO_CLIP_PLANES)) {
        // Without user clip planes the one plane becomes the depth of clip
        // space: its third column gives each point's distance to the plane.
        ASSERT_AT(d->activeClipPlanes == 1 && d->clipPlanes.size() >= 4, kSrc, 127);
        float cm[16], inv[16];
        // A plane given in world space moves to clip space by the inverse transpose of view x
        // projection. The dot product of point and plane keeps its value, so q measures a
        // clip-space point just as p measures the world point.
        DxMatrixMultiply(view, proj, cm);
        DxMatrixInverse(cm, inv);
        DxMatrixTranspose(inv, inv);
        const float* p = d->clipPlanes.data();
        float        q[4];
        for (int j = 0; j < 4; ++j) q[j] = p[0] * inv[j] + p[1] * inv[4 + j] + p[2] * inv[8 + j] + p[3] * inv[12 + j];
        // An identity whose third column is q leaves x, y and w alone and replaces z by the plane
        // distance. For the plane (0, 1, 0, -2), a point at height 5 gets z = 3, and one at height
        // 1 gets z = -1 and is cut off by the z >= 0 limit of Direct3D clip space.
        float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 4; ++i) r[4 * i + 2] = q[i];
        DxMatrixMultiply(proj, r, proj);
    }
    dev->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(proj));
    // The cached projection is the one sent to the device, with the clip plane already folded in.
    std::memcpy(c.view, view, sizeof view);
    std::memcpy(c.projection, proj, sizeof proj);
}

// The first three branches choose function and writes; the flag tests after them override the
// result, so their order matters. Draw flag 0x4 forces an equal test even with noDepth, while the
// writes stay off.
DxDepthStates DxDrawDepthRule(bool noDepth, uint32_t pf, uint32_t df, uint32_t pass, bool stageEqualDepth) {
    DxDepthStates s{D3DCMP_LESSEQUAL, 1, 1};
    if (noDepth) {
        s.func = D3DCMP_ALWAYS;
        s.write = 0;
    } else if ((pf & 0x4000000) && stageEqualDepth) {
        s.func = D3DCMP_EQUAL;
        s.write = 0;
    } else {
        // Later passes test for equal depth so that they touch only pixels the first pass left in
        // front: with both flag words 0, pass 0 gives LESSEQUAL and pass 1 gives EQUAL.
        s.func = (pass != 0 && !(pf & 0x44000000) && !(df & 0x40)) ? D3DCMP_EQUAL : D3DCMP_LESSEQUAL;
        // Any bit of 0x3800000 turns writes off. With 0x4000000 they stay on only if 0x400000 is
        // set and the draw has none of 0xE0000: program flags 0x4400000 write with draw flags 0,
        // but not with 0x20000.
        const bool off = (pf & 0x3800000) || ((pf & 0x4000000) && !(pf & 0x400000)) ||
                         ((pf & 0x4000000) && (pf & 0x400000) && (df & 0xE0000));
        s.write = off ? 0 : 1;
    }
    if (pf & 0x100) s.write = 0;
    if (pf & 0x80) s.enable = 0;
    if (df & 0x4) s.func = D3DCMP_EQUAL;
    return s;
}

// Each assignment inside a call updates the cache together with the device. Code that sets one of
// these three states directly must update the cache too, or a needed change is skipped here.
void DxDrawApplyDepth(DxDevice* d, const DxDepthStates& s) {
    DxDrawStateCache& c = d->stateCache;
    GfxDevice8*       dev = d->d3dDevice;
    if (c.zFunc != s.func) dev->SetRenderState(D3DRS_ZFUNC, c.zFunc = s.func);
    if (c.zWrite != s.write) dev->SetRenderState(D3DRS_ZWRITEENABLE, c.zWrite = s.write);
    if (c.zEnable != s.enable) dev->SetRenderState(D3DRS_ZENABLE, c.zEnable = s.enable);
}

uint32_t DxDrawColourWrites(uint32_t pf) {
    // Tested first, so these bits win over 0x40. The masks below are 8 for alpha alone and 15 for
    // all four channels.
    if (pf & 0x1800020) return 0;
    return (pf & 0x40) ? 8 : 15;
}
