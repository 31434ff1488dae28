// The adapter and display-mode queries of the engine (they need no device)
// and the light slots the vertex shaders read.
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Handlers.h"

namespace {
constexpr const char* kSrc = "Dx9Enum";
}

uint32_t Dx9CmdAdapterInfo(Dx9Device*, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdAdapterInfo*>(cmd);
    IDirect3D9* d3d = Dx9GetDirect3D();
    if (!d3d) return DDI_NO_RUNTIME;
    Dx9AdapterRecord a{};
    if (!Dx9AdapterGet(c->adapter, &a)) return DDI_NO_DEVICE;
    D3DADAPTER_IDENTIFIER9 id{};
    DX9_CHECK(d3d->GetAdapterIdentifier(a.ordinal, 0, &id));
    auto* name = DdiAddrAs<char16_t>(c->buffer);
    if (name && c->chars) {
        uint32_t i = 0;
        for (; i + 1 < c->chars && id.Description[i]; ++i) name[i] = char16_t(uint8_t(id.Description[i]));
        name[i] = 0;
    }
    if (auto* caps = DdiAddrAs<uint32_t>(c->outCaps)) *caps = a.caps;
    // The word holds 32 bits; larger memories report the most it can hold.
    if (auto* mem = DdiAddrAs<uint32_t>(c->outVideoMemory)) *mem = GfxSaturate32(a.videoMemory);
    return DDI_OK;
}

uint32_t Dx9CmdAdapterMode(Dx9Device*, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdAdapterMode*>(cmd);
    IDirect3D9* d3d = Dx9GetDirect3D();
    if (!d3d) return DDI_NO_RUNTIME;
    Dx9AdapterRecord a{};
    if (!Dx9AdapterGet(c->adapter, &a)) return DDI_NO_DEVICE;
    if (c->mode >= d3d->GetAdapterModeCount(a.ordinal, D3DFMT_X8R8G8B8)) return DDI_NO_MODE;
    D3DDISPLAYMODE m{};
    DX9_CHECK(d3d->EnumAdapterModes(a.ordinal, D3DFMT_X8R8G8B8, c->mode, &m));
    const bool b24 = m.Format == D3DFMT_R8G8B8 || m.Format == D3DFMT_A8R8G8B8 || m.Format == D3DFMT_X8R8G8B8;
    if (auto* p = DdiAddrAs<uint32_t>(c->outWidth)) *p = m.Width;
    if (auto* p = DdiAddrAs<uint32_t>(c->outHeight)) *p = m.Height;
    if (auto* p = DdiAddrAs<uint32_t>(c->outBits)) *p = b24 ? 24 : 16;
    if (auto* p = DdiAddrAs<uint32_t>(c->outRefresh)) *p = m.RefreshRate;
    return DDI_OK;
}

uint32_t Dx9CmdSetLight(Dx9Device* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdLight*>(cmd);
    ASSERT_AT(d && c->slot < 32, kSrc, 50);
    Dx9LightSlot& s = d->lights[c->slot];
    // The record's words after the kind: vector A, vector B, three words, one
    // word not used here, the range.
    uint32_t w[12];
    float f[12];
    memcpy(w, &c->kind, sizeof w);
    memcpy(f, &c->kind, sizeof f);
    s.kind = w[0];
    s.a[0] = f[3], s.a[1] = f[2], s.a[2] = f[1], s.a[3] = 0;
    s.b[0] = f[6], s.b[1] = f[5], s.b[2] = f[4], s.b[3] = 0;
    s.words[0] = w[7], s.words[1] = w[8], s.words[2] = w[9];
    const float range = f[11];
    s.invRange32 = 32.0f / range;
    s.range = range < 1e19f ? range : 1e19f;
    return DDI_OK;
}
