// Command 29: one light into a slot.
#include "Engine/Dx/DxLight.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/DxHandlers.h"

namespace {
constexpr const char* kSrc = "DxLight";
}

// The slot must be below 32, the width of the mask.
void DxDrawForgetLight(DxShadDevice* dev, uint32_t slot) { dev->shaderLightMask &= ~(1u << slot); }

uint32_t DxLightSet(DxShadDevice* dev, const DdiCmdLight* cmd) {
    if (!dev || !dev->d3d) {
        LogMsgA(LOG_LEVEL_ERROR, "DxLight: light set without a Direct3D device");
        return DDI_NO_DEVICE;
    }
    if (dev->lost) return DDI_LOST;
    D3DLIGHT8 l{};
    const bool point = cmd->kind != 0;
    l.Type = point ? D3DLIGHT_POINT : D3DLIGHT_DIRECTIONAL;
    // The command holds its colours as blue, green, red; Direct3D wants red first, hence the
    // reversed indices.
    l.Diffuse = {cmd->diffuse[2], cmd->diffuse[1], cmd->diffuse[0], 0.f};
    l.Ambient = {cmd->ambient[2], cmd->ambient[1], cmd->ambient[0], 0.f};
    const D3DVECTOR v = {cmd->position[0], cmd->position[1], cmd->position[2]};
    if (point) {
        l.Position = v;
    } else {
        l.Direction = v;
        // A zero direction is the caller's fault; the light is still set.
        if (v.x == 0.f && v.y == 0.f && v.z == 0.f)
            LogMsgA(LOG_LEVEL_ERROR, "DxLight: directional light %u without a direction", cmd->slot);
    }
    // Linear falloff: brightness is range / (32 * distance). A range of 64 gives Attenuation1 =
    // 0.5, so full strength at distance 2 and 1/32 at distance 64. Other lights get a constant
    // factor of 1.
    if (point && cmd->falloffStart < kDxLightLimit) {
        l.Attenuation0 = 0.f;
        l.Attenuation1 = 32.f / cmd->range;
        l.Range = cmd->range <= kDxLightLimit ? cmd->range : kDxLightLimit;
    } else {
        l.Attenuation0 = 1.f;
        l.Range = kDxLightLimit;
    }
    // The identity matrices stay set on the device after this call, so a later draw that needs
    // others has to set them.
    if (dev->compat & 0x1000000) {
        D3DMATRIX id{};
        for (int i = 0; i < 4; ++i) id.m[i][i] = 1.f;
        dev->d3d->SetTransform(D3DTS_VIEW, &id);
        dev->d3d->SetTransform(D3DTS_PROJECTION, &id);
    }
    const HRESULT r = dev->d3d->SetLight(cmd->slot, &l);
    if (r != D3D_OK) LogMsgA(LOG_LEVEL_ERROR, "!FAILED(result), result = 0x%x", uint32_t(r));
    ASSERT_AT(cmd->slot <= 31, kSrc, 50);
    // The copy is stored even when SetLight failed. Clearing the mask bit goes with it, or shader
    // draws would keep the old light's constants.
    dev->lights[cmd->slot] = l;
    DxDrawForgetLight(dev, cmd->slot);
    return DDI_OK;
}

uint32_t DxCmdSetLight(DxDevice* device, const DdiCommand* cmd) {
    return DxLightSet(device ? DxDeviceShad(device) : nullptr, reinterpret_cast<const DdiCmdLight*>(cmd));
}
