// The Direct3D 8-shaped face: a thin layer over the device core where the
// two differ (shader handles with their declarations and FVF codes, sampler
// states among the stage states, CopyRects, GetFrontBuffer, image surfaces,
// stream offsets and the base vertex index of SetIndices). Resources are
// the core's own objects under their Direct3D 8 names.
#pragma once

#include "Platform/Gfx/GfxCore.h"

#include <vector>

// CreateDevice below hands out a GfxDevice8 before that class is defined, so the name has to be
// known here.
class GfxDevice8;

// Entry object of the Direct3D 8 face. It holds one GfxDirect3D and keeps no state besides it, so
// the inline calls are answered by the core and return its HRESULT unchanged. The destructor is
// private: callers can't delete the object or put it on the stack, and it ends through the
// reference count of GfxUnknown.
class GfxDirect3D8 final : public GfxUnknown {
public:
    GfxDirect3D8();
    // Gives the bare pointer without adding a reference. A caller that keeps it beyond the life of
    // this object must take its own.
    GfxDirect3D* Core() { return m_core; }

    uint32_t GetAdapterCount() { return m_core->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER8* identifier) {
        return m_core->GetAdapterIdentifier(adapter, flags, identifier);
    }
    // Direct3D 8 counts the modes of every format together.
    uint32_t GetAdapterModeCount(uint32_t adapter) { return m_core->GetAdapterModeCount(adapter, D3DFMT_UNKNOWN); }
    // The mode index is only meaningful against the list that GetAdapterModeCount counted, so both
    // must pass the same format, D3DFMT_UNKNOWN.
    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t mode, D3DDISPLAYMODE* out) {
        return m_core->EnumAdapterModes(adapter, D3DFMT_UNKNOWN, mode, out);
    }
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) { return m_core->GetAdapterDisplayMode(adapter, mode); }
    HRESULT CheckDeviceType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer, int32_t windowed) {
        return m_core->CheckDeviceType(adapter, type, display, backBuffer, windowed);
    }
    HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, uint32_t usage, D3DRESOURCETYPE rtype,
                              D3DFORMAT format) {
        return m_core->CheckDeviceFormat(adapter, type, display, usage, rtype, format);
    }
    // Direct3D 8 knows no multisample quality levels, so the core gets a null pointer for that
    // output.
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format, int32_t windowed,
                                       D3DMULTISAMPLE_TYPE ms) {
        return m_core->CheckDeviceMultiSampleType(adapter, type, format, windowed, ms, nullptr);
    }
    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT target, D3DFORMAT depth) {
        return m_core->CheckDepthStencilMatch(adapter, type, display, target, depth);
    }
    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) { return m_core->GetDeviceCaps(adapter, type, caps); }
    // GfxDevice8 is still an incomplete type at this point, so an inline body couldn't construct
    // one.
    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour, D3DPRESENT_PARAMETERS* params,
                         GfxDevice8** device);

private:
    ~GfxDirect3D8() override;
    GfxDirect3D* m_core;
};

// The device of the Direct3D 8 face. Render state, bindings and resources live in the core device,
// and textures, surfaces and buffers pass through as the core's own objects, so no pointer needs
// unwrapping. What this class stores itself is the two shader tables, because Direct3D 8 names
// shaders by number and the core by object.
class GfxDevice8 final : public GfxUnknown {
public:
    GfxDevice* Core() { return m_core; }

    HRESULT TestCooperativeLevel() { return m_core->TestCooperativeLevel(); }
    uint32_t GetAvailableTextureMem() { return m_core->GetAvailableTextureMem(); }
    HRESULT ResourceManagerDiscardBytes(uint32_t bytes);
    // The pointer goes straight to a core method that takes D3DCAPS9, so the two structure names
    // must stay compatible.
    HRESULT GetDeviceCaps(D3DCAPS8* caps) { return m_core->GetDeviceCaps(caps); }
    // The Direct3D 8 calls have no swap chain argument. Zero is the one number the core accepts
    // here and in GetBackBuffer and the gamma calls.
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) { return m_core->GetDisplayMode(0, mode); }
    // The core copies the pixels of the bitmap, so the caller may release the surface after the
    // call.
    HRESULT SetCursorProperties(uint32_t hotX, uint32_t hotY, GfxSurface* bitmap) {
        return m_core->SetCursorProperties(hotX, hotY, bitmap);
    }
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) { m_core->SetCursorPosition(x, y, flags); }
    int32_t ShowCursor(int32_t show) { return m_core->ShowCursor(show); }
    // For a windowed device the core writes the desktop's format and size into fields left at
    // zero, and the caller sees them because its own structure is passed on.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) { return m_core->Reset(params); }
    // The core refuses either rectangle unless the swap effect is D3DSWAPEFFECT_COPY.
    HRESULT Present(const GfxRect* src, const GfxRect* dst, void* window, const void* dirty) {
        return m_core->Present(src, dst, window, dirty);
    }
    HRESULT GetBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE type, GfxSurface** surface) {
        return m_core->GetBackBuffer(0, index, type, surface);
    }
    void SetGammaRamp(uint32_t flags, const D3DGAMMARAMP* ramp) { m_core->SetGammaRamp(0, flags, ramp); }
    void GetGammaRamp(D3DGAMMARAMP* ramp) { m_core->GetGammaRamp(0, ramp); }
    // The trailing null is the shared handle argument of the core, which refuses anything else.
    // The other creation calls below do the same.
    HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          GfxTexture** texture) {
        return m_core->CreateTexture(w, h, levels, usage, format, pool, texture, nullptr);
    }
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              GfxCubeTexture** texture) {
        return m_core->CreateCubeTexture(edge, levels, usage, format, pool, texture, nullptr);
    }
    // An FVF code of zero is allowed and means no fixed vertex layout. Any other code must be
    // valid, and the buffer must hold at least one vertex of it.
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool, GfxVertexBuffer** buffer) {
        return m_core->CreateVertexBuffer(length, usage, fvf, pool, buffer, nullptr);
    }
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool, GfxIndexBuffer** buffer) {
        return m_core->CreateIndexBuffer(length, usage, format, pool, buffer, nullptr);
    }
    // The zero is the quality level, which Direct3D 8 doesn't have. A multisampled target comes
    // out not lockable, whatever the caller asked for.
    HRESULT CreateRenderTarget(uint32_t w, uint32_t h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, int32_t lockable,
                               GfxSurface** surface) {
        return m_core->CreateRenderTarget(w, h, format, ms, 0, lockable, surface, nullptr);
    }
    // The two zeros are quality and discard. Neither changes the surface the core creates.
    HRESULT CreateDepthStencilSurface(uint32_t w, uint32_t h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, GfxSurface** surface) {
        return m_core->CreateDepthStencilSurface(w, h, format, ms, 0, 0, surface, nullptr);
    }
    HRESULT CreateImageSurface(uint32_t w, uint32_t h, D3DFORMAT format, GfxSurface** surface);
    HRESULT CopyRects(GfxSurface* src, const GfxRect* rects, uint32_t count, GfxSurface* dst, const GfxPoint* points);
    HRESULT UpdateTexture(GfxBaseTexture* src, GfxBaseTexture* dst) { return m_core->UpdateTexture(src, dst); }
    HRESULT GetFrontBuffer(GfxSurface* destination);
    HRESULT SetRenderTarget(GfxSurface* target, GfxSurface* depth);
    // Direct3D 8 has a single colour target, which is target 0 of the core.
    HRESULT GetRenderTarget(GfxSurface** target) { return m_core->GetRenderTarget(0, target); }
    HRESULT GetDepthStencilSurface(GfxSurface** depth) { return m_core->GetDepthStencilSurface(depth); }
    HRESULT BeginScene() { return m_core->BeginScene(); }
    HRESULT EndScene() { return m_core->EndScene(); }
    HRESULT Clear(uint32_t count, const GfxRect* rects, uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil) {
        return m_core->Clear(count, rects, flags, colour, z, stencil);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* m) { return m_core->SetTransform(type, m); }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m) { return m_core->GetTransform(type, m); }
    HRESULT SetViewport(const D3DVIEWPORT8* v) { return m_core->SetViewport(v); }
    HRESULT GetViewport(D3DVIEWPORT8* v) { return m_core->GetViewport(v); }
    HRESULT SetMaterial(const D3DMATERIAL8* m) { return m_core->SetMaterial(m); }
    HRESULT SetLight(uint32_t index, const D3DLIGHT8* light) { return m_core->SetLight(index, light); }
    HRESULT LightEnable(uint32_t index, int32_t enable) { return m_core->LightEnable(index, enable); }
    HRESULT SetClipPlane(uint32_t index, const float* plane) { return m_core->SetClipPlane(index, plane); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) { return m_core->SetRenderState(state, value); }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) { return m_core->GetRenderState(state, value); }
    // The binding holds no reference. When a bound texture dies, GfxDevice::Unregister clears the
    // stage.
    HRESULT SetTexture(uint32_t stage, GfxBaseTexture* texture) { return m_core->SetTexture(stage, texture); }
    // Stage states 13 to 21 and 25 are the core's sampler states.
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
    // Takes the same state numbers as SetTextureStageState, so the split between stage and sampler
    // states has to be the same in both, or a value would be read from another table than it was
    // written to.
    HRESULT GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value);
    HRESULT ValidateDevice(uint32_t* passes) { return m_core->ValidateDevice(passes); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t start, uint32_t count) {
        return m_core->DrawPrimitive(type, start, count);
    }
    // There is no base vertex argument here: in Direct3D 8 it is given beforehand, with the index
    // buffer, to SetIndices.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                 uint32_t primCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t count, const void* data, uint32_t stride) {
        return m_core->DrawPrimitiveUP(type, count, data, stride);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* data, uint32_t stride) {
        return m_core->DrawIndexedPrimitiveUP(type, minIndex, numVertices, primCount, indices, indexFormat, data, stride);
    }
    // A declaration (D3DVSD tokens) and an optional function; the handle has
    // bit 0 set, which FVF codes never have.
    HRESULT CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle, uint32_t usage);
    // An FVF code or a shader handle.
    HRESULT SetVertexShader(uint32_t handle);
    HRESULT DeleteVertexShader(uint32_t handle);
    HRESULT SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count);
    HRESULT CreatePixelShader(const uint32_t* function, uint32_t* handle);
    HRESULT SetPixelShader(uint32_t handle);
    HRESULT DeletePixelShader(uint32_t handle);
    HRESULT SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count);
    HRESULT SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t stride);
    // The base vertex index given here applies to later DrawIndexedPrimitive calls, which have no
    // argument for it.
    HRESULT SetIndices(GfxIndexBuffer* indices, uint32_t baseVertexIndex);

private:
    friend class GfxDirect3D8;
    // Private, with GfxDirect3D8 as a friend, so outside code can't wrap a core device by itself.
    // The pointer is stored as it is, without adding a reference.
    explicit GfxDevice8(GfxDevice* core) : m_core(core) {}
    ~GfxDevice8() override;
    // What one Direct3D 8 vertex shader handle stands for. Direct3D 8 creates the function and the
    // vertex declaration in one call, while the core has a separate object for each.
    struct VertexShader {
        GfxShader* shader;
        GfxVertexDeclaration* declaration;
        // A D3DVSD declaration can carry constant values among its tokens, and these need a place
        // outside the core's declaration object.
        std::vector<std::pair<uint32_t, std::vector<float>>> constants;
        bool live;
    };
    GfxDevice* m_core;
    // The caller only gets numbers for its shaders, so the objects behind them have to be kept
    // here.
    std::vector<VertexShader> m_vertexShaders;
    std::vector<GfxShader*> m_pixelShaders;
};

using IDirect3D8 = GfxDirect3D8;
using IDirect3DDevice8 = GfxDevice8;
using IDirect3DResource8 = GfxResource;
using IDirect3DBaseTexture8 = GfxBaseTexture;
using IDirect3DTexture8 = GfxTexture;
using IDirect3DCubeTexture8 = GfxCubeTexture;
using IDirect3DSurface8 = GfxSurface;
using IDirect3DVertexBuffer8 = GfxVertexBuffer;
using IDirect3DIndexBuffer8 = GfxIndexBuffer;
