// Command 21: a draw batch. The batch's draw records become draw items
// (DxDrawItems.cpp); the items are then walked once per pass of each run of
// items that share a program, setting only the states that changed since
// the last draw, and each item is drawn with one triangle-list call.
#include "Engine/Dx/DxDraw.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxDrawItems.h"
#include "Engine/Dx/DxDrawState.h"
#include "Engine/Dx/DxFfShader.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx/DxStage.h"
#include "Engine/Dx/DxTexture.h"
#include "Platform/Gfx/GfxD3D8.h"

namespace {

const char kSrc[] = "DxDraw";

const DdiCallbackTable& Cb() { return *DxDdiCallbacks(); }

const D3DMATRIX* AsMatrix(const float* m) { return reinterpret_cast<const D3DMATRIX*>(m); }

// Splits a packed ARGB colour into floats in the order r, g, b, a. For example 0x80FF0000 gives 1,
// 0, 0 and 128/255, about 0.502.
void ColourToFloats(uint32_t argb, float out[4]) {
    out[0] = float(argb >> 16 & 255) / 255;
    out[1] = float(argb >> 8 & 255) / 255;
    out[2] = float(argb & 255) / 255;
    out[3] = float(argb >> 24 & 255) / 255;
}

// What one walk over the items keeps between items.
struct Walk {
    // Pass of the current run, counted from 0; each return to runFirst adds one.
    uint32_t   pass = 0;
    // True when the next change of run starts a new run, false when the current run still has
    // passes to draw. It starts true so that the first item opens a run.
    bool       restart = true;
    // Index of the item that opened the run, where every further pass starts again.
    int32_t    runFirst = -1;
    uint32_t   runItemShader = 0;  // the useShader of the items of the run
    DxPassInfo info;
    uint32_t   draws = 0, firstPassBindings = 0, bindings = 0;
};

// Lighting of the item (fixed function: render state and light enables;
// shader path: the light constants). Returns whether the draw is lit.
bool ApplyLighting(DxDevice* d, DxShadDevice* s, const DxDrawItem& item, uint32_t programFlags, bool shader) {
    DxDrawStateCache& c = d->stateCache;
    // Vertices that carry their own diffuse colour are not lit, even when the program asks for
    // lighting.
    const bool        lit = (programFlags & 0x80000) && !(item.format & D3DFVF_DIFFUSE);
    const uint32_t    mask = item.draw->lightMask;
    if (!shader) {
        if (c.lighting != (lit ? 1u : 0u)) {
            c.lighting = lit ? 1 : 0;
            d->d3dDevice->SetRenderState(D3DRS_LIGHTING, c.lighting);
        }
        if (lit) {
            // Each turn flips the highest light that differs, so unchanged lights cost no call.
            // With 0101 enabled and 0011 wanted, light 2 goes off, then light 1 comes on. The loop
            // ends when the masks agree, so __builtin_clz never sees 0, for which it is undefined.
            while (c.lightEnableMask != mask) {
                const uint32_t diff = c.lightEnableMask ^ mask;
                const uint32_t bit = 31 - uint32_t(__builtin_clz(diff));
                const bool     on = (mask >> bit) & 1;
                d->d3dDevice->LightEnable(bit, on ? 1 : 0);
                c.lightEnableMask ^= 1u << bit;
            }
        }
        return lit;
    }
    if (!lit) return false;
    // The mask alone is not enough: after a device reset it may still match although the constants
    // are gone. shaderLightsKnown, cleared with the state cache, forces the upload then.
    if (s->shaderLightMask != mask || !c.shaderLightsKnown) {
        s->shaderLightMask = mask;
        c.shaderLightMask = mask;
        c.shaderLightsKnown = 1;
        // The two counts serve as the next free register slots in DxDrawLightConstants, so they
        // must be zero before the lights are added again.
        c.directionalLights = c.pointLights = 0;
        float ambient[4] = {0, 0, 0, 1};
        for (int bit = 31; bit >= 0; --bit) {
            if (!((mask >> bit) & 1)) continue;
            const D3DLIGHT8& l = s->lights[bit];
            DxDrawLightConstants(d, l);
            // Ambient is summed for each light in the mask, including one that
            // DxDrawLightConstants skips because its eight slots are full. The sum goes to
            // constant 17.
            ambient[0] += l.Ambient.r;
            ambient[1] += l.Ambient.g;
            ambient[2] += l.Ambient.b;
        }
        DxShadSetConst(s, 17, ambient);
    }
    return true;
}

// The world matrix of a fixed-function draw.
void ApplyWorld(DxDevice* d, const DxDrawItem& item) {
    DxDrawStateCache& c = d->stateCache;
    if (!item.preTransformed) {
        uint32_t     count = 0;
        const float* m = Cb().TransGetPartMatrices44(item.draw->modelId, item.draw->part, &count);
        ASSERT_AT(count > 0, kSrc, 112);
        d->d3dDevice->SetTransform(D3DTS_WORLD, AsMatrix(m));
        // Remembers that the device holds a part's matrix. Pre-transformed items then put the
        // identity back once, and a run of them makes no further calls.
        c.worldSet = 1;
    } else if (c.worldSet) {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        d->d3dDevice->SetTransform(D3DTS_WORLD, AsMatrix(kIdentity));
        c.worldSet = 0;
    }
}

// Sends the texture matrices of a pass, to the device's transforms on the fixed-function path or
// to vertex constants on the shader path. p.n counts one more than the stages that have textures,
// so n = 3 means stages 0 and 1. The local arrays hold seven stages, so n must not exceed 8.
void ApplyTextureMatrices(DxDevice* d, DxShadDevice* s, const DxDrawItem& item, const DxPassInfo& p, bool shader) {
    if (!p.usesTextures || p.n < 2) return;
    const uint32_t stages = p.n - 1;
    bool           any = false;
    uint32_t       flags[7];
    for (uint32_t k = 0; k < stages; ++k) {
        // Bit 24 of the stage flags is handed to the engine as 0 or 1 along with the transform
        // index.
        flags[k] = (uint32_t(p.stageFlags[k]) >> 24) & 1;
        any |= p.transformIndex[k] != -1;
    }
    // Index -1 means the stage has no transform; with none at all, the engine callback is not
    // worth calling.
    if (!any) return;
    float m[7 * 16];
    Cb().TransGetStageMatrices(item.draw->modelId, stages, p.transformIndex, flags, m);
    for (uint32_t k = 0; k < stages; ++k) {
        if (p.transformIndex[k] == -1) continue;
        if (!shader) {
            d->d3dDevice->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + k), AsMatrix(&m[16 * k]));
            continue;
        }
        float t[16];
        // Direct3D matrices multiply row vectors, while a shader takes dot products with whole
        // registers, so each register must hold a column of the matrix.
        DxMatrixTranspose(&m[16 * k], t);
        // Stages 0-3 have four rows of their own; the others three.
        if (k < 4)
            DxShadSetConstRows4(s, DxShadTexTransId(k), t);
        else
            DxShadSetConstRows3(s, DxShadTexTransId(k), t);
    }
}

// Sets the 2 x 2 bump matrix of each stage that has both a transform index and flag 0x800000. The
// engine returns four floats a stage, so stage 2 reads m[8] to m[11].
void ApplyBumpMatrices(DxDevice* d, const DxDrawItem& item, const DxPassInfo& p) {
    if (p.n < 2) return;
    const uint32_t stages = p.n - 1;
    float          m[7 * 4] = {};
    Cb().TransGetBumpMatrices(item.draw->modelId, stages, p.transformIndex, m);
    for (uint32_t k = 0; k < stages; ++k) {
        if (p.transformIndex[k] == -1 || !(uint32_t(p.stageFlags[k]) & 0x800000)) continue;
        for (uint32_t i = 0; i < 4; ++i) {
            const float v = m[4 * k + i];
            ASSERT_AT(v >= -1.0f && v <= 1.0f, kSrc, 161);  // the engine keeps bump matrices in [-1, 1]
            uint32_t bits;
            // SetTextureStageState takes a 32-bit integer, so the float's bit pattern is passed
            // unconverted: 1.0f travels as 0x3F800000.
            memcpy(&bits, &v, 4);
            d->d3dDevice->SetTextureStageState(k, D3DTEXTURESTAGESTATETYPE(D3DTSS_BUMPENVMAT00 + i), bits);
        }
    }
}

// The emulation shader of a shader-path item and its constants.
bool ApplyShader(DxDevice* d, DxShadDevice* s, const DxDrawItem& item, uint32_t programId, uint32_t programFlags,
                 uint32_t pass, const DxPassInfo& p, bool lit) {
    // View, projection, eye and view id are read from the state cache here, so DxDrawSetView has
    // to run before this function, as it does in the batch loop.
    DxDrawStateCache& c = d->stateCache;
    // With a vertex shader Direct3D takes clip planes in clip space. Planes transform by the
    // inverse transpose of the point matrix, here view times projection. The view id tags the
    // result, so it is worked out again when the view changes, not for each draw.
    if (DxDeviceGetClipPlaneTransform(d) != c.viewId) {
        float vp[16], inv[16];
        DxMatrixMultiply(c.view, c.projection, vp);
        DxMatrixInverse(vp, inv);
        DxMatrixTranspose(inv, inv);
        DxDeviceSetClipPlaneTransform(d, inv, c.viewId);
    }
    uint32_t texCoord[7] = {}, texFlags[7] = {};
    if (p.n) DxProgramPassTexCoords(s, programId, pass, p.n, texCoord, texFlags);
    DxShadKeyInputs in{};
    in.fvf = item.format;
    in.programFlags = programFlags;
    in.passActive = true;
    in.vertexProgram = p.vertexProgram;
    // The cached counts may remain from an earlier lit draw, so an unlit draw must pass zero to
    // get a shader without lights.
    in.dirLights = lit ? c.directionalLights : 0;
    in.pointLights = lit ? c.pointLights : 0;
    in.stageCount = p.n;
    in.texCoord = texCoord;
    in.texFlags = texFlags;
    uint32_t usage = 0;
    // On failure the caller skips the draw of this item and goes on with the next.
    if (!DxShadGetVertexShader(s, &s->draw, in, &usage)) return false;
    // The device's current shader is now a handle, no longer a format.
    c.fvf = 0;

    // Pre-transformed vertices keep this identity, so the matrices built from world below reduce
    // to view and projection.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!item.preTransformed) {
        uint32_t     count = 0;
        const float* m = Cb().TransGetPartMatrices44(item.draw->modelId, item.draw->part, &count);
        ASSERT_AT(count > 0, kSrc, 199);
        // Three rows a matrix (column j of the 4x4 is row j of the 3x4).
        float rows[7 * 12];
        // Seven matrices of three rows fill constants 75 to 95, the last of the 96 registers; a
        // part with more matrices is cut to its first seven.
        const uint32_t n = count < 7 ? count : 7;
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t r = 0; r < 3; ++r)
                for (uint32_t k = 0; k < 4; ++k) rows[12 * j + 4 * r + k] = m[16 * j + 4 * k + r];
        DxDeviceSetVertexConstants(d, 75, rows, 3 * n);
        // The products below use the part's first matrix alone; the others reach the shader
        // through the constants from 75 on.
        memcpy(world, m, sizeof world);
    }
    float t[16], wv[16];
    // The usage bits returned with the shader choose which constants are uploaded. The matrix
    // blocks do not overlap: 0-3 world-view-projection, 4-6 world, 7-9 view, 10-12 world-view,
    // 13-16 view-projection.
    if (usage & 0x1) DxShadSetConst(s, 69, c.eye);
    if (usage & 0x4) {
        DxMatrixMultiply(c.view, c.projection, t);
        DxMatrixTranspose(t, t);
        DxShadSetConstRows4(s, 13, t);
    }
    if (usage & 0x8) {
        DxMatrixTranspose(world, t);
        // Three rows are enough for an affine matrix: after the transpose its fourth row is 0, 0,
        // 0, 1.
        DxShadSetConstRows3(s, 4, t);
    }
    if (usage & 0x2) {
        DxMatrixTranspose(c.view, t);
        DxShadSetConstRows3(s, 7, t);
    }
    // Both 0x10 and 0x20 need world times view, so it is computed ahead of them when either bit is
    // set.
    if (usage & 0x30) DxMatrixMultiply(world, c.view, wv);
    if (usage & 0x10) {
        DxMatrixTranspose(wv, t);
        DxShadSetConstRows3(s, 10, t);
    }
    if (usage & 0x20) {
        DxMatrixMultiply(wv, c.projection, t);
        DxMatrixTranspose(t, t);
        DxShadSetConstRows4(s, 0, t);
    }
    const auto* consts = DdiAddrAs<const DxShadDrawConst>(item.draw->constants);
    // A draw without constants passes a null pointer with count 0, whatever its constantCount
    // says.
    DxShadUploadVertexConsts(s, &s->draw, consts, consts ? item.draw->constantCount : 0);
    return true;
}

// Software vertex processing may leave other coordinate indices on the
// stages than the pass set: put the pass's back.
void RestoreTexCoordIndex(DxDevice* d, DxShadDevice* s) {
    for (uint32_t k = 0; k < 7; ++k) {
        uint32_t value = 0;
        // A stage whose value cannot be read is left as it is.
        if (GfxFailed(d->d3dDevice->GetTextureStageState(k, D3DTSS_TEXCOORDINDEX, &value))) continue;
        // The stageMask bit tells whether the pass set a coordinate index for the stage. Without
        // it the Direct3D default applies, where stage k uses coordinate set k.
        const uint32_t want = (s->stageMask[k] >> D3DTSS_TEXCOORDINDEX & 1) ? s->stageValue[k][D3DTSS_TEXCOORDINDEX] : k;
        if (value != want) d->d3dDevice->SetTextureStageState(k, D3DTSS_TEXCOORDINDEX, want);
    }
}

// Issues the item's one draw call, indexed when it has an index allocation. Trouble is reported
// through needsReset, not a return value; the loop in DxCmdDrawBatch tests that flag before its
// next item.
void Draw(DxDevice* d, const DxDrawItem& item) {
    GfxDevice8* dev = d->d3dDevice;
    HRESULT     r = D3D_OK;
    const bool  indexed = item.indexAlloc != nullptr;
    try {
        if (indexed) {
            uint32_t first = 0, count = 0;
            // Direct3D 8 takes the base vertex in SetIndices and not in the draw call, so the
            // vertex allocation is passed to the index binding too.
            DxBufferBindIndices(d, item.vertexAlloc, item.indexAlloc);
            DxBufferRange(item.indexAlloc, &first, &count);
            // The call wants a count of triangles, so 36 indices become 12.
            r = dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, item.vertexCount, first, count / 3);
        } else {
            uint32_t first = 0, count = 0;
            DxBufferRange(item.vertexAlloc, &first, &count);
            // The buffer range supplies the start vertex, while the number of vertices comes from
            // the item.
            r = dev->DrawPrimitive(D3DPT_TRIANGLELIST, first, item.vertexCount / 3);
        }
    } catch (const std::exception&) {
        LogMsgA(LOG_LEVEL_ERROR,
                indexed ? "Exception inside DrawIndexedPrimitive." : "Exception inside DrawPrimitive.");
        // An exception out of the driver leaves the device in an unknown state, so it is reset
        // before further drawing.
        d->needsReset = 1;
        return;
    }
    if (r == D3DERR_DRIVERINTERNALERROR) d->needsReset = 1;
}

}  // namespace

// Puts one light into the next free slot of its kind: directional lights use constants 18-25 and
// 26-33, point lights 34-41 and 42-49. The limit of eight keeps these blocks apart. Other light
// types and a ninth light of a kind are ignored.
void DxDrawLightConstants(DxDevice* d, const D3DLIGHT8& l) {
    DxDrawStateCache& c = d->stateCache;
    DxShadDevice*     s = d->shad;
    if (l.Type == D3DLIGHT_DIRECTIONAL && c.directionalLights < 8) {
        // The shader takes the direction as it is; the fixed-function
        // pipeline normalises it, so the constant is normalised here.
        const float len = std::sqrt(l.Direction.x * l.Direction.x + l.Direction.y * l.Direction.y +
                                    l.Direction.z * l.Direction.z);
        // A zero-length direction stays zero instead of dividing by zero. A direction of 0, 0, -2
        // has length 2 and becomes 0, 0, -1.
        const float k = len > 0 ? 1 / len : 0;
        const float dir[4] = {l.Direction.x * k, l.Direction.y * k, l.Direction.z * k, 0};
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a};
        DxShadSetConst(s, 18 + c.directionalLights, dir);
        DxShadSetConst(s, 26 + c.directionalLights, diffuse);
        ++c.directionalLights;
    } else if (l.Type == D3DLIGHT_POINT && c.pointLights < 8) {
        // The fourth component holds the reciprocal of the linear attenuation, or 0 when there is
        // none: 0.05 becomes 20.
        const float pos[4] = {l.Position.x, l.Position.y, l.Position.z,
                              l.Attenuation1 != 0 ? 1 / l.Attenuation1 : 0};
        // The light's range takes the place of the diffuse alpha.
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Range};
        DxShadSetConst(s, 34 + c.pointLights, pos);
        DxShadSetConst(s, 42 + c.pointLights, diffuse);
        ++c.pointLights;
    }
}

uint32_t DxCmdDrawBatch(DxDevice* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    const uint32_t begun = DxDeviceBeginScene(d);
    if (begun != DDI_OK) return begun;
    if (d->lost) return DDI_LOST;
    DxShadDevice* s = DxDeviceShad(d);
    ASSERT_AT(s, kSrc, 295);
    GfxDevice8*       dev = d->d3dDevice;
    DxDrawStateCache& c = d->stateCache;
    const auto*       batch = reinterpret_cast<const DdiCmdDrawBatch*>(cmd);
    // ambientKnown is cleared with the state cache, so the render state is sent again after a
    // reset even when the batch's colour equals the stored one.
    if (batch->ambient != d->ambient || !c.ambientKnown) {
        d->ambient = batch->ambient;
        c.ambientKnown = 1;
        dev->SetRenderState(D3DRS_AMBIENT, d->ambient);
    }
    DxDrawBuildItems(d, batch);
    // The list is held by reference and walked by index, so it must not be rebuilt before the walk
    // ends.
    const std::vector<DxDrawItem>& items = DxDrawItems();
    if (DxDrawFirstItem() < 0) return DDI_OK;
    if (d->needsReset) return DDI_NEEDS_RESET;
    // The returns above leave nothing to undo. From here on every way out of the loop leads
    // through the clean-up below, which clears this flag.
    d->batchActive = 1;

    Walk w;
    int32_t at = DxDrawFirstItem();
    while (!d->needsReset && !d->lost) {
        // A negative index marks the end of the list. The null item still counts as a change, so
        // that the last run gets its remaining passes before the loop ends.
        const DxDrawItem* item = at >= 0 ? &items[size_t(at)] : nullptr;
        const bool changed = !item || item->program != c.program || item->useShader != w.runItemShader;
        if (changed) {
            if (w.restart) {
                if (!item) break;
                c.program = item->program;
                w.pass = 0;
                w.runFirst = at;
                w.runItemShader = item->useShader;
            } else {
                // The run has passes left: once more from its first item.
                ++w.pass;
                // Take items A, A, B where A's program has two passes. Pass 0 draws both A; B is a
                // change with restart false, so the walk returns to the first A for pass 1. That
                // pass is the last and sets restart, so reaching B again opens its run.
                at = w.runFirst;
                item = &items[size_t(at)];
            }
            if (!DxProgramGetPass(s, item->program->programId, w.pass, item->useShader != 0, &w.info)) {
                w.restart = true;
                // With no program in the cache the next item counts as a change, even if it has
                // the same program, and opens a run of its own.
                c.program = nullptr;
                at = item->next;
                continue;
            }
            w.restart = w.info.isLast;
            // The shader path is chosen for the whole pass, either because the pass has a vertex
            // program or because the run's items ask for emulation.
            c.useShader = (w.info.vertexProgram != -1 || item->useShader) ? 1 : 0;
        }
        const int32_t next = item->next;
        // An item without vertices draws nothing, but it has already taken part in the run
        // handling above.
        if (!item->vertexAlloc) {
            at = next;
            continue;
        }
        const uint32_t pf = item->program->programFlags;
        const uint32_t df = item->draw->materialFlags;
        const bool     shader = c.useShader != 0;

        // Textures.
        if ((changed || item->textures != c.textures || w.pass != c.pass)) {
            c.textures = item->textures;
            c.pass = w.pass;
            c.stageCount = w.info.n;
            if (item->textures && w.info.n >= 2) {
                DxDrawSetTextures(d, item->textures, w.info.n, w.info.textureIndex);
                ++w.bindings;
                if (w.pass == 0) ++w.firstPassBindings;
            }
        }
        // Colour writes.
        const uint32_t writes = DxDrawColourWrites(pf);
        if (c.colourWrites != writes) dev->SetRenderState(D3DRS_COLORWRITEENABLE, c.colourWrites = writes);
        // Fog and multisampling.
        const uint32_t flags = (df & 0x300) | (d->fogOn ? 0u : 0x100u);
        // Bit 0x100 means fog off and 0x200 multisampling off. With 0x100 cached, fog on and no
        // material flags, flags is 0 and flip is 0x100, so fog is enabled and multisampling is
        // left alone.
        const uint32_t flip = flags ^ c.drawFlags;
        if (flip & 0x100) dev->SetRenderState(D3DRS_FOGENABLE, (flags & 0x100) ? 0 : 1);
        if ((flip & 0x200) && d->multiSampleType) dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, (flags & 0x200) ? 0 : 1);
        c.drawFlags = flags;
        // Depth.
        const bool stageEqual =
            (pf & 0x4000000) && (DxProgramPassFlags(s, item->program->programId, w.pass) & 0x80000);
        DxDrawApplyDepth(d, DxDrawDepthRule(d->noDepth != 0, pf, df, w.pass, stageEqual));
        // Constant colour.
        if ((pf & 0x40000) && c.textureFactor != 0) {
            c.textureFactor = 0;
            dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
            const float zero[4] = {0, 0, 0, 0};
            DxShadSetConst(s, 70, zero);
        } else if ((pf & 0x20000) && item->draw->color != c.textureFactor) {
            c.textureFactor = item->draw->color;
            // The colour goes to the render state and, as floats, to constant 70, so that
            // fixed-function and shader draws both find it.
            dev->SetRenderState(D3DRS_TEXTUREFACTOR, c.textureFactor);
            float v[4];
            ColourToFloats(c.textureFactor, v);
            DxShadSetConst(s, 70, v);
        }
        // Must come before ApplyShader, which builds its shader key from the result and from the
        // light counts updated here.
        const bool lit = ApplyLighting(d, s, *item, pf, shader);
        if (!shader) ApplyWorld(d, *item);
        ApplyTextureMatrices(d, s, *item, w.info, shader);
        if (pf & 0x4000) ApplyBumpMatrices(d, *item, w.info);
        DxDrawSetView(d, item->draw->viewId);
        // Vertex blending.
        const uint32_t blend = (item->format & D3DFVF_LASTBETA_UBYTE4) ? 1 : 0;
        // Vertices with a matrix index use indexed blending with no weights, so each vertex
        // follows exactly one matrix.
        if (c.vertexBlend != blend) {
            c.vertexBlend = blend;
            dev->SetRenderState(D3DRS_VERTEXBLEND, blend ? D3DVBF_0WEIGHTS : D3DVBF_DISABLE);
            dev->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, blend);
        }
        DxBufferBindVertices(d, item->vertexAlloc);
        // Vertex processing.
        bool ok = true;
        if (shader) {
            ok = ApplyShader(d, s, *item, item->program->programId, pf, w.pass, w.info, lit);
        } else {
            // ApplyShader sets the cached format to 0, so the first fixed-function item after a
            // shader item sets its format again.
            if (c.fvf != item->format) {
                dev->SetVertexShader(item->format);
                c.fvf = item->format;
                s->draw.currentHandle = 0;  // the current shader is now a format
            }
            // The fixed-function pipeline takes clip planes in world space, so planes left
            // transformed by a shader draw are put back.
            if (DxDeviceGetClipPlaneTransform(d) != -1) DxDeviceSetClipPlaneTransform(d, nullptr, -1);
        }
        if (ok) {
            const auto* consts = DdiAddrAs<const DxShadDrawConst>(item->draw->constants);
            DxShadUploadPixelConsts(s, item->program->programId, pf, w.pass, consts,
                                    consts ? item->draw->constantCount : 0);
            Draw(d, *item);
            if (d->softwareVertexProcessing) RestoreTexCoordIndex(d, s);
            ++w.draws;
        }
        at = next;
    }

    // Unbinding the buffers drops the device's references to them. The allocator's record of the
    // bound vertices is cleared to match, or a later bind of the same buffer could be taken as
    // already done.
    ASSERT_AT(!GfxFailed(dev->SetStreamSource(0, nullptr, 0)), kSrc, 404);
    ASSERT_AT(!GfxFailed(dev->SetIndices(nullptr, 0)), kSrc, 405);
    if (d->bufferAlloc) {
        d->bufferAlloc->boundVertices = nullptr;
        d->bufferAlloc->boundStride = 0;
    }
    d->batchActive = 0;
    DxUnbindStageTextures(d);
    // These entries are compared by address or id, which means nothing once the batch is over: a
    // later batch may place other data at the same address. A null program also makes the next
    // batch's first item open a run.
    c.textures = nullptr;
    c.viewId = -1;
    c.program = nullptr;
    c.streamBuffer = nullptr;
    // The counter callback is optional. Draws are counted per item and pass, texture bindings both
    // for pass 0 alone and for all passes.
    if (Cb().PerfAddCounter) {
        Cb().PerfAddCounter(2, w.draws);
        Cb().PerfAddCounter(6, w.firstPassBindings);
        Cb().PerfAddCounter(7, w.bindings);
    }
    return d->needsReset ? DDI_NEEDS_RESET : DDI_OK;
}
