// The Direct3D 8 device's side of the performance display: text textures
// on the Direct3D 8 face, the drawing, the commands and the window keys.
#include "Base/rtl/Log.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPerfText.h"
#include "Engine/Dx/DxShadDevice.h"
#include "Engine/Dx/DxStage.h"
#include "Platform/Gfx/GfxD3D8.h"

namespace {

// Adapter in the form the shared panel code calls back for a text picture. The context has to be a
// GfxDevice8, since the cast is unchecked.
GfxTexture* MakeText(void* context, uint32_t lineCount, const char16_t* const* lines) {
    return DxPerfTextTexture(static_cast<GfxDevice8*>(context), lineCount, lines);
}

DxPerfHud* Hud(DxDevice* d) { return static_cast<DxPerfHud*>(d->perfHud); }

// Reads the vertices straight from the vector as a triangle list, so 12 vertices give 4 triangles.
// With fewer than 3 it returns before touching device state, which covers a panel text that has no
// quads.
void DrawText(GfxDevice8* dev, GfxTexture* texture, const std::vector<DxPerfTextVertex>& quads) {
    if (quads.size() < 3) return;
    dev->SetVertexShader(DX_PERF_TEXT_FVF);
    dev->SetTexture(0, texture);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(quads.size() / 3), quads.data(), sizeof(DxPerfTextVertex));
}

// The pointer is cleared after the delete because the key handlers, the drawing and the commands
// take a non-null perfHud for a live display.
void DestroyHud(DxDevice* d) {
    DxPerfHudDelete(Hud(d));
    d->perfHud = nullptr;
}
void TabKey(DxDevice* d, bool backwards) {
    if (d->perfHud) DxPerfHudTabKey(Hud(d), backwards);
}
void SysChar(DxDevice* d, uint32_t character) {
    if (d->perfHud) DxPerfHudKey(Hud(d), character);
}

}  // namespace

// Returns null without a device or when the texture can't be created. The height comes rounded up
// to a power of two, so 3 lines give a picture of 128 x 64.
GfxTexture* DxPerfTextTexture(GfxDevice8* device, uint32_t lineCount, const char16_t* const* lines) {
    const uint32_t height = DxPerfTextHeight(lineCount);
    GfxTexture*    tex = nullptr;
    if (!device || GfxFailed(device->CreateTexture(DX_PERF_TEXT_WIDTH, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex)))
        return nullptr;
    D3DLOCKED_RECT r{};
    if (!GfxFailed(tex->LockRect(0, &r, nullptr, 0))) {  // a failed lock leaves the texture unfilled
        DxPerfTextFill(r.pBits, uint32_t(r.Pitch), height, lineCount, lines);
        tex->UnlockRect(0);
    }
    return tex;
}

DxPerfHud* DxPerfHudCreate(GfxDevice8* device) {
    auto* hud = new DxPerfHud;
    PerfHudInit(hud, device);
    return hud;
}

// The panels are destroyed first, while the display that holds them still exists. Null is
// accepted.
void DxPerfHudDelete(DxPerfHud* hud) {
    if (!hud) return;
    DxPerfHudDestroyPanels(hud);
    delete hud;
}

void DxPerfHudTabKey(DxPerfHud* hud, bool backwards) { DxPerfHudStep(hud, backwards); }
void DxPerfHudKey(DxPerfHud* hud, uint32_t character) { PerfHudOnKey(hud, character, DxDdiCallbacks()); }

// Draws the current panel in its own scene, lines before texts so that the texts lie on top. It
// relies on the stage 0 arguments and the alpha blending that DxDeviceDrawHud puts in place
// beforehand.
void DxPerfHudDraw(DxPerfHud* hud, GfxDevice8* dev) {
    DxPerfHudPanel* p = DxPerfHudCurrent(hud);
    if (!p) return;
    GfxSurface* back = nullptr;
    if (GfxFailed(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
    D3DSURFACE_DESC desc{};
    const bool described = !GfxFailed(back->GetDesc(&desc));
    // GetBackBuffer added a reference. It is given back before the result is looked at, so the
    // early return below can't leak it; a back buffer still held would make a device reset fail.
    back->Release();
    if (!described || !DxPerfPanelPrepare(p, desc.Width, desc.Height, MakeText, dev)) return;
    dev->BeginScene();
    // Lines carry no texture coordinates: stage 0 takes the vertex colour
    // for them, and goes back to the default program for the texts.
    dev->SetTexture(0, nullptr);
    // Argument 2 is the diffuse colour. For alpha it is the current value, which at stage 0 is the
    // diffuse alpha as well.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetVertexShader(DX_PERF_LINE_FVF);
    if (p->lines.size() >= 2)
        dev->DrawPrimitiveUP(D3DPT_LINELIST, uint32_t(p->lines.size() / 2), p->lines.data(), sizeof(DxPerfLineVertex));
    dev->SetVertexShader(DX_PERF_LINE_FVF);
    // A strip of 10 points has 9 segments; a single point makes no line and is skipped.
    for (const auto& s : p->series)
        if (s.size() >= 2)
            dev->DrawPrimitiveUP(D3DPT_LINESTRIP, uint32_t(s.size() - 1), s.data(), sizeof(DxPerfLineVertex));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    DrawText(dev, p->labelTexture, p->labelQuads);
    DrawText(dev, p->titleTexture, p->titleQuads);
    DrawText(dev, p->legendTexture, p->legendQuads);
    DrawText(dev, p->toggleTexture, p->toggleQuads);
    dev->EndScene();
}

void DxDeviceDrawHud(DxDevice* d) {
    if (!d->perfHud || !d->d3dDevice) return;
    if (d->shad) {
        DxProgramApplyDefault(d->shad);
    } else {
        // No stage-program state on this device: the same one-stage pass
        // set directly.
        GfxDevice8* dev = d->d3dDevice;
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        dev->SetRenderState(D3DRS_SRCBLEND, 5);   // source alpha
        dev->SetRenderState(D3DRS_DESTBLEND, 6);  // inverse source alpha
    }
    DxPerfHudDraw(Hud(d), d->d3dDevice);
    // The display set the vertex format and stage 0's ops behind the caches.
    d->stateCache.fvf = 0;
    if (d->shad) {
        d->shad->draw.currentHandle = 0;
        // These are the two ops that DxPerfHudDraw sets directly on the device, so the stage cache
        // can't know their values. Once forgotten, the next pass sends them again.
        DxProgramForgetStates(d->shad, 0, 1u << D3DTSS_COLOROP | 1u << D3DTSS_ALPHAOP);
    }
    d->d3dDevice->SetTexture(0, nullptr);
    // Keeps the binding table in step with the null texture just set; the test covers a table with
    // no stages.
    if (d->boundStageCount > 0) d->boundTextures[0] = -1;
}

// Switching off hides the display but keeps the object, so switching on again shows the same one.
// The hooks are put in place before the display is created.
uint32_t DxCmdPerfHud(DxDevice* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) {
        LogMsgA(LOG_LEVEL_ERROR, "Performance display asked for before the Direct3D device exists");
        return DDI_NO_DEVICE;
    }
    if (d->lost) return DDI_LOST;
    // A command too short to hold the word counts as a request to switch off.
    const uint32_t on = cmd->size >= sizeof(DdiCmdWord) ? reinterpret_cast<const DdiCmdWord*>(cmd)->value : 0;
    if (on) {
        g_dxDeviceHooks.drawHud = DxDeviceDrawHud;
        g_dxDeviceHooks.destroyHud = DestroyHud;
        g_dxDeviceHooks.hudTabKey = TabKey;
        g_dxDeviceHooks.hudSysChar = SysChar;
        if (!d->perfHud) d->perfHud = DxPerfHudCreate(d->d3dDevice);
        else DxPerfHudSetVisible(Hud(d), 1);
    } else if (d->perfHud) {
        DxPerfHudSetVisible(Hud(d), 0);
    }
    return DDI_OK;
}

// Samples are dropped, still with an OK result, when there is no display or the command yields
// none.
uint32_t DxCmdPerfGraph(DxDevice* d, const DdiCommand* cmd) {
    uint32_t     graphId = 0;
    const float* samples = DxPerfGraphSamples(cmd, &graphId);
    if (d && d->perfHud && samples)
        DxPerfHudAddSamples(Hud(d), DxDdiCallbacks(), d->deviceId, graphId, samples, MakeText, Hud(d)->device);
    return DDI_OK;
}

void DxPerfHudReleaseGraph(DxDevice* d, uint32_t id) {
    if (d && d->perfHud) PerfHudReleaseGraph(Hud(d), id);
}
