// The device commands the shader side answers: prepare a material program
// (command 32) and release a program id (release kind 8).
#include "Engine/Dx9/Dx9DevPrivate.h"
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Fvf.h"
#include "Engine/Dx9/Dx9Shader.h"

// Links the device's life to the state kept for shaders. Dx9ShaderDeviceReady copies the device's
// settings and capabilities into an environment, then creates the shader state or refreshes the
// one that is there; Dx9ShaderDeviceGone undoes this, wholly or in part. The two command handlers
// go through the same device->shader pointer and do no work while it is null.
uint32_t Dx9CmdPrepareProgram(Dx9Device* device, const DdiCommand* cmd) {
    // The entry answers "no device" and "lost" before it calls here.
    if (!device || !device->shader || cmd->size < sizeof(DdiCmdPrepareProgram)) return DDI_NOT_AVAILABLE;
    return Dx9ShaderPrepareProgram(device->shader, reinterpret_cast<const DdiCmdPrepareProgram*>(cmd)->programId);
}

void Dx9ProgramRelease(Dx9Device* device, uint32_t id) {
    if (device && device->shader) Dx9ShaderDeleteProgram(device->shader, id);
}

namespace {
void SetDeclaration(void* device, uint32_t fvf) { Dx9FvfSet(static_cast<Dx9Device*>(device), fvf); }
}  // namespace

void Dx9ShaderDeviceReady(Dx9Device* d) {
    Dx9ShaderEnv env;
    env.d3d = d->d3dDevice;
    env.deviceId = d->deviceId;
    env.callbacks = Dx9DdiCallbacks();
    D3DCAPS9 caps{};
    if (!GfxFailed(d->d3dDevice->GetDeviceCaps(&caps))) {
        env.textureStages = caps.MaxSimultaneousTextures;
        // Rounds down to a step of 16, 8 or 4: a device limit of 12 gives 8, and a limit of 2
        // gives 0, which turns anisotropic filtering off.
        env.anisotropy = caps.MaxAnisotropy >= 16 ? 16 : caps.MaxAnisotropy >= 8 ? 8 : caps.MaxAnisotropy >= 4 ? 4 : 0;
        env.pixelShaderVersion = caps.PixelShaderVersion;
        env.vertexShaderVersion = caps.VertexShaderVersion;
    }
    env.compatFlags = d->adapter.compatFlags;
    env.shaderQuality = d->shaderQuality;
    env.trilinear = d->trilinear != 0;
    env.highQualityFilter = Dx9PropOr(d, DX9_PROP_HIGH_QUALITY_FILTER, 0);
    env.boneBudget = d->boneBudget;
    env.fogOn = d->fog.enabled != 0;
    env.hazeOn = d->haze.enabled != 0;
    env.fogColor = d->fog.color;
    env.setDeclaration = SetDeclaration;
    env.declarationContext = d;
    // The state survives Dx9ShaderDeviceGone when destroy is false, so only its environment is
    // replaced then; creating another would leak the first.
    if (!d->shader)
        d->shader = Dx9ShaderCreate(env);
    else
        d->shader->env = env;
    Dx9ShaderResetStates(d->shader);
    Dx9DrawDeviceReset(d);
}

void Dx9ShaderDeviceGone(Dx9Device* d, bool destroy) {
    if (!d->shader) return;
    if (destroy) {
        Dx9ShaderDestroy(d->shader);
        d->shader = nullptr;
    } else {
        Dx9ShaderReleaseObjects(d->shader);
    }
}
