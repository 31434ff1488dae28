// The call log of the Direct3D-shaped device: one fixed-size record per call
// that enters either face (method, four argument words, result), kept in a
// ring so that it stays cheap enough to leave on. Tests read and compare it.
#pragma once

#include "Platform/Gfx/GfxTypes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Every method of both faces, in one list (the Direct3D 8 face's own names
// where they differ).
#define GFX_METHODS(X)                                                                                    \
    X(Direct3DCreate8) X(Direct3DCreate9) X(GetAdapterCount) X(GetAdapterIdentifier) X(GetAdapterModeCount) \
    X(EnumAdapterModes) X(GetAdapterDisplayMode) X(CheckDeviceType) X(CheckDeviceFormat)                  \
    X(CheckDeviceMultiSampleType) X(CheckDepthStencilMatch) X(GetDeviceCaps) X(CreateDevice)             \
    X(TestCooperativeLevel) X(GetAvailableTextureMem) X(EvictManagedResources) X(ResourceManagerDiscardBytes) \
    X(GetDisplayMode) X(SetCursorProperties) X(SetCursorPosition) X(ShowCursor) X(Reset) X(Present)      \
    X(GetBackBuffer) X(SetDialogBoxMode) X(SetGammaRamp) X(GetGammaRamp) X(CreateTexture)               \
    X(CreateCubeTexture) X(CreateVertexBuffer) X(CreateIndexBuffer) X(CreateRenderTarget)               \
    X(CreateDepthStencilSurface) X(CreateOffscreenPlainSurface) X(CreateImageSurface) X(UpdateTexture)   \
    X(GetRenderTargetData) X(GetFrontBufferData) X(GetFrontBuffer) X(StretchRect) X(CopyRects)           \
    X(SetRenderTarget) X(GetRenderTarget) X(SetDepthStencilSurface) X(GetDepthStencilSurface)           \
    X(BeginScene) X(EndScene) X(Clear) X(SetTransform) X(GetTransform) X(SetViewport) X(GetViewport)     \
    X(SetMaterial) X(GetMaterial) X(SetLight) X(GetLight) X(LightEnable) X(SetClipPlane)                \
    X(SetRenderState) X(GetRenderState) X(SetTexture) X(GetTexture) X(SetTextureStageState)             \
    X(GetTextureStageState) X(SetSamplerState) X(GetSamplerState) X(ValidateDevice) X(DrawPrimitive)    \
    X(DrawIndexedPrimitive) X(DrawPrimitiveUP) X(DrawIndexedPrimitiveUP) X(CreateVertexDeclaration)      \
    X(SetVertexDeclaration) X(SetFVF) X(CreateVertexShader) X(SetVertexShader) X(DeleteVertexShader)     \
    X(SetVertexShaderConstantF) X(SetVertexShaderConstant) X(CreatePixelShader) X(SetPixelShader)        \
    X(DeletePixelShader) X(SetPixelShaderConstantF) X(SetPixelShaderConstant) X(SetStreamSource)         \
    X(SetIndices) X(LockRect) X(UnlockRect) X(Lock) X(Unlock) X(GetSurfaceLevel) X(GetCubeMapSurface)    \
    X(AddDirtyRect) X(SetLOD) X(SetPriority) X(PreLoad) X(GetDesc) X(GetLevelDesc)                      \
    X(DirectDrawCreate) X(GetAvailableVidMem) X(DxDiagDisplayMemory)

enum class GfxMethod : uint16_t {
#define GFX_METHOD_ENUM(name) name,
    GFX_METHODS(GFX_METHOD_ENUM)
#undef GFX_METHOD_ENUM
    Count
};

const char* GfxMethodName(GfxMethod method);

struct GfxCall {
    GfxMethod method;
    uint8_t face;   // 8 or 9: the face the call entered
    HRESULT result;
    uint64_t arg[4];
};

class GfxCallLog {
public:
    explicit GfxCallLog(uint32_t capacityLog2 = 16);

    void SetEnabled(bool on) { m_on = on; }
    bool Enabled() const { return m_on; }
    void Clear();

    // Calls recorded since the last Clear (all of them, also those the ring
    // no longer holds) and the number still held.
    uint64_t Total() const { return m_total; }
    uint32_t Size() const;
    // Record i of those held, 0 the oldest.
    const GfxCall& At(uint32_t i) const;
    const GfxCall& Last() const { return At(Size() - 1); }
    // The index of the first held record of a method at or after `from`, or
    // -1 when there is none.
    int32_t Find(GfxMethod method, uint32_t from = 0) const;
    uint32_t Count(GfxMethod method) const;
    // "SetRenderState(7, 1) = 0x0" with as many arguments as given.
    static std::string Format(const GfxCall& call, uint32_t argCount = 4);

    void Add(GfxMethod method, uint8_t face, HRESULT result, uint64_t a0, uint64_t a1, uint64_t a2, uint64_t a3) {
        if (!m_on)
            return;
        GfxCall& c = m_ring[m_total & m_mask];
        c.method = method;
        c.face = face;
        c.result = result;
        c.arg[0] = a0;
        c.arg[1] = a1;
        c.arg[2] = a2;
        c.arg[3] = a3;
        ++m_total;
    }

private:
    std::vector<GfxCall> m_ring;
    uint64_t m_mask;
    uint64_t m_total = 0;
    bool m_on = true;
};

// The process's call log, shared by every object of both faces.
GfxCallLog& GfxLog();

template <typename T>
inline uint64_t GfxArg(T v) {
    if constexpr (std::is_pointer_v<T>)
        return uint64_t(reinterpret_cast<uintptr_t>(v));
    else if constexpr (std::is_same_v<T, float>) {
        uint32_t u;
        memcpy(&u, &v, 4);
        return u;
    } else
        return uint64_t(v);
}
