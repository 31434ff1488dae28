// The Direct3D 9 device's side of the performance display (see the header).
#include "Engine/Dx9/Dx9PerfHud.h"

#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Platform/Gfx/GfxCore.h"

namespace {

// Draws the performance graph over the finished frame on the Direct3D 9 device and passes samples
// from commands to the shared panel code, which calls back here to turn text lines into textures.
// Dx9PerfHudDraw first has the shader state return to plain drawing, lets Dx9PerfHudGraphDraw make
// its own device calls, then makes the shader state forget what those calls overwrote. The display
// hangs off the device record from Dx9PerfHudCreate to Dx9PerfHudDestroy, and the command handlers
// test for it before use.
GfxTexture* MakeText(void* context, uint32_t lineCount, const char16_t* const* lines) {
    auto* d = static_cast<Dx9Device*>(context);
    return d->shader ? Dx9ShaderMakeTextTexture(d->shader, lineCount, lines) : nullptr;
}

void DrawText(GfxDevice* dev, GfxTexture* texture, const std::vector<DxPerfTextVertex>& quads) {
    // Fewer than three vertices make no triangle; a text without quads is skipped here.
    if (quads.size() < 3) return;
    dev->SetFVF(DX_PERF_TEXT_FVF);
    dev->SetTexture(0, texture);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(quads.size() / 3), quads.data(), sizeof(DxPerfTextVertex));
}

}  // namespace

Dx9PerfHud* Dx9PerfHudCreate(Dx9Device* d) {
    auto* hud = new Dx9PerfHud;
    PerfHudInit(hud, d->d3dDevice);
    d->perfHud = hud;
    return hud;
}

void Dx9PerfHudDestroy(Dx9Device* d) {
    if (!d->perfHud) return;
    DxPerfHudDestroyPanels(d->perfHud);
    delete d->perfHud;
    d->perfHud = nullptr;
}

void Dx9PerfHudOnGraphSample(Dx9Device* d, uint32_t graphId, const float* samples) {
    DxPerfHudAddSamples(d->perfHud, Dx9DdiCallbacks(), d->deviceId, graphId, samples, MakeText, d);
}

void Dx9PerfHudGraphDraw(Dx9Device* d, Dx9PerfHudGraph* g) {
    GfxDevice*  dev = d->d3dDevice;
    GfxSurface* back = nullptr;
    if (GfxFailed(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
    D3DSURFACE_DESC desc{};
    const bool described = !GfxFailed(back->GetDesc(&desc));
    // GetBackBuffer adds a reference. It is dropped whether or not GetDesc worked, because a back
    // buffer still referenced makes a later device reset fail.
    back->Release();
    if (!described || !DxPerfPanelPrepare(g, desc.Width, desc.Height, MakeText, d)) return;
    dev->BeginScene();
    // Lines carry no texture coordinates: stage 0 takes the vertex colour
    // for them, and goes back to the plain program for the texts.
    dev->SetTexture(0, nullptr);
    // SELECTARG2 passes on the second argument: the diffuse colour set by Dx9ShaderResetToPlain
    // and, for alpha, the current value, which in stage 0 is diffuse too.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetFVF(DX_PERF_LINE_FVF);
    if (g->lines.size() >= 2)
        dev->DrawPrimitiveUP(D3DPT_LINELIST, uint32_t(g->lines.size() / 2), g->lines.data(), sizeof(DxPerfLineVertex));
    // A strip joins each vertex to the next, so 5 vertices give 4 lines.
    for (const auto& s : g->series)
        if (s.size() >= 2)
            dev->DrawPrimitiveUP(D3DPT_LINESTRIP, uint32_t(s.size() - 1), s.data(), sizeof(DxPerfLineVertex));
    // The plain block recorded MODULATE for both operations. Putting it back makes the manager's
    // tables true again; otherwise a later block would skip a send it needs.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    DrawText(dev, g->labelTexture, g->labelQuads);
    DrawText(dev, g->titleTexture, g->titleQuads);
    DrawText(dev, g->legendTexture, g->legendQuads);
    DrawText(dev, g->toggleTexture, g->toggleQuads);
    dev->EndScene();
}

void Dx9PerfHudDraw(Dx9Device* d) {
    if (!d->perfHud || !d->d3dDevice) return;
    Dx9ShaderState* s = d->shader;
    DxPerfHudPanel* g = DxPerfHudCurrent(d->perfHud);
    if (!g) return;
    GfxDevice* dev = d->d3dDevice;
    if (s) {
        Dx9ShaderResetToPlain(s);
        // Pre-transformed vertices need the fixed-function path.
        if (s->currentVs) {
            dev->SetVertexShader(nullptr);
            // Cleared with the device, so the next shader binding sees a difference and sets its
            // shader.
            s->currentVs = nullptr;
        }
    }
    Dx9PerfHudGraphDraw(d, g);
    // The display set the format and stage 0 behind the managers' backs.
    if (s) {
        // No format counts as set now, and the raised epoch keeps the pass memo from answering for
        // states changed here.
        s->currentFvf = 0xFFFFFFFF;
        ++s->epoch;
    }
    dev->SetTexture(0, nullptr);
    if (d->trackedStages > 0) d->boundTexture[0] = -1;
}

void Dx9PerfHudOnTab(Dx9Device* d, bool backwards) {
    if (d->perfHud) Dx9PerfHudPage(d->perfHud, backwards);
}

void Dx9PerfHudOnSysChar(Dx9Device* d, uint32_t character) {
    if (d->perfHud) PerfHudOnKey(d->perfHud, character, Dx9DdiCallbacks());
}

uint32_t Dx9CmdPerfHud(Dx9Device* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    if (d->lost) return DDI_LOST;
    // A record too short to hold the value reads as 0, which hides the display.
    const uint32_t on = cmd->size >= sizeof(DdiCmdWord) ? reinterpret_cast<const DdiCmdWord*>(cmd)->value : 0;
    if (on) {
        if (!d->perfHud) Dx9PerfHudCreate(d);
        else PerfHudSetVisible(d->perfHud, 1);
    } else if (d->perfHud) {
        // Hiding keeps the record and its graphs, so showing it again creates nothing.
        PerfHudSetVisible(d->perfHud, 0);
    }
    return DDI_OK;
}

uint32_t Dx9CmdPerfGraph(Dx9Device* d, const DdiCommand* cmd) {
    uint32_t graphId = 0;
    const float* samples = DxPerfGraphSamples(cmd, &graphId);
    // Samples arriving without a display are dropped, and the command still succeeds.
    if (d && d->perfHud && samples) Dx9PerfHudOnGraphSample(d, graphId, samples);
    return DDI_OK;
}

void Dx9PerfHudReleaseGraph(Dx9Device* d, uint32_t id) {
    if (d && d->perfHud) PerfHudReleaseGraph(d->perfHud, id);
}
