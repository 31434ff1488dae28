// The Direct3D 9-shaped device core: the Direct3D object, the device and its
// resources. Resources hold real memory in the layout of their format;
// every lock hands out that memory. The device keeps its whole pipeline
// state in one state block with change bits, records every draw and hands
// it, with the state, to an executor when one is attached (the OpenGL
// executor draws; without one nothing is drawn, but clears fill the target's
// memory so that read-backs see them).
//
// Objects are reference counted as Direct3D's are: created with one
// reference, freed at the last Release; a resource holds a reference on its
// device, a texture's surfaces share their texture's count, and the device
// holds references on what is bound to it.
#pragma once

#include "Platform/Gfx/GfxFault.h"
#include "Platform/Gfx/GfxFormat.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Platform/Gfx/GfxTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class GfxDevice;
class GfxSurface;
class GfxBaseTexture;

class GfxUnknown {
public:
    virtual uint32_t AddRef() { return ++m_refs; }
    virtual uint32_t Release();
    uint32_t RefCount() const { return m_refs; }

protected:
    virtual ~GfxUnknown() = default;
    uint32_t m_refs = 1;
};

// Everything a device creates: holds a reference on its device while it
// lives and is unbound from it when it dies.
class GfxDeviceChild : public GfxUnknown {
public:
    GfxDevice* Device() const { return m_device; }
    HRESULT GetDevice(GfxDevice** device);

protected:
    // owned: part of another object (a texture level, the swap chain), which
    // holds the device reference for it.
    GfxDeviceChild(GfxDevice* device, bool owned);
    ~GfxDeviceChild() override;
    friend class GfxDevice;
    GfxDevice* m_device;
    bool m_owned;
};

// What the device tells an executor. The core calls these after it has
// validated a call and updated its own state and memory.
struct GfxDrawCall {
    D3DPRIMITIVETYPE type;
    bool indexed;
    int32_t baseVertex;
    uint32_t minIndex, numVertices, start, primCount;
    const void* upVertices;      // DrawPrimitiveUP / DrawIndexedPrimitiveUP data, else null
    uint32_t upStride;
    const void* upIndices;
    D3DFORMAT upIndexFormat;
};

class GfxExecutor {
public:
    virtual ~GfxExecutor() = default;
    virtual void Draw(GfxDevice& device, const GfxDrawCall& call) = 0;
    // Return true when the executor cleared the targets itself; the core then
    // leaves their memory alone.
    virtual bool Clear(GfxDevice&, uint32_t, const GfxRect*, uint32_t, D3DCOLOR, float, uint32_t) { return false; }
    virtual void Present(GfxDevice&) {}
    virtual void ResourceGone(GfxDevice&, GfxUnknown&) {}
    // Before the core reads or writes a render target's or depth buffer's
    // memory (read-backs, copies, locks, the copy to the front buffer): the
    // executor brings the memory up to date with what it drew there.
    virtual void Sync(GfxDevice&, GfxSurface&) {}
    // True when Present copies the back buffer to the front buffer itself
    // (the core then neither copies nor reads the back buffer's memory, and
    // syncs the front buffer before reading it).
    virtual bool OwnsFrontBuffer() const { return false; }
};

class GfxResource : public GfxDeviceChild {
public:
    D3DRESOURCETYPE Type() const { return m_type; }
    D3DPOOL Pool() const { return m_pool; }
    uint32_t Usage() const { return m_usage; }
    D3DFORMAT Format() const { return m_format; }
    // Bumped by every change of the memory (unlock after a writing lock,
    // copies into it), so an executor can tell stale uploads.
    uint64_t Version() const { return m_version; }

    uint32_t SetPriority(uint32_t priority);
    uint32_t GetPriority() const { return m_priority; }
    void PreLoad();

protected:
    GfxResource(GfxDevice* device, bool owned, D3DRESOURCETYPE type, D3DPOOL pool, uint32_t usage, D3DFORMAT format);
    ~GfxResource() override;

    friend class GfxDevice;
    D3DRESOURCETYPE m_type;
    D3DPOOL m_pool;
    uint32_t m_usage;
    D3DFORMAT m_format;
    uint32_t m_priority = 0;
    uint64_t m_version = 1;
    uint64_t m_videoBytes = 0;   // charged to the adapter's video memory
    bool m_implicit = false;     // the swap chain's own back buffer or depth buffer
};

// A rectangle of pixels (a texture level, a cube face level, a render target,
// a depth buffer or an off-screen plain surface).
class GfxSurface final : public GfxResource {
public:
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT LockRect(D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags);
    HRESULT UnlockRect();
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    HRESULT GetContainer(GfxBaseTexture** texture);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Pitch() const { return m_pitch; }
    uint8_t* Bits() const { return m_bits; }
    uint64_t Bytes() const { return uint64_t(m_pitch) * m_rows; }
    bool Locked() const { return m_locked; }
    const GfxFormatInfo& Info() const { return *m_info; }
    D3DMULTISAMPLE_TYPE MultiSample() const { return m_multiSample; }
    // The texture this surface is a level of (null for a surface of its own).
    GfxBaseTexture* Container() const { return m_container; }
    // The rectangle written since the executor last took it (empty: right <= left).
    GfxRect Dirty() const { return m_dirty; }
    void TakeDirty() { m_dirty = {0, 0, 0, 0}; }
    void MarkDirty(const GfxRect& r);
    void Touch() { ++m_version; }

private:
    friend class GfxDevice;
    friend class GfxBaseTexture;
    friend class GfxTexture;
    friend class GfxCubeTexture;
    GfxSurface(GfxDevice* device, D3DPOOL pool, uint32_t usage, const GfxFormatInfo& info, uint32_t width, uint32_t height,
               D3DMULTISAMPLE_TYPE ms, bool lockable, GfxBaseTexture* container, uint8_t* bits, bool implicit);
    ~GfxSurface() override;
    HRESULT LockImpl(D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags);
    HRESULT UnlockImpl();

    const GfxFormatInfo* m_info;
    uint32_t m_width, m_height, m_pitch, m_rows;
    D3DMULTISAMPLE_TYPE m_multiSample;
    bool m_lockable;
    bool m_locked = false;
    uint32_t m_lockFlags = 0;
    GfxRect m_lockRect{};
    GfxRect m_dirty{};
    GfxBaseTexture* m_container;
    uint8_t* m_bits;
    std::unique_ptr<uint8_t[]> m_own;
};

class GfxBaseTexture : public GfxResource {
public:
    uint32_t GetLevelCount() const { return m_levels; }
    uint32_t SetLOD(uint32_t lod);
    uint32_t GetLOD() const { return m_lod; }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc);
    uint32_t Faces() const { return m_faces; }
    GfxSurface* Level(uint32_t face, uint32_t level) const { return m_surfaces[face * m_levels + level]; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    // All levels (a cube: face after face, each with all its levels), as a
    // DDS file body holds them.
    const uint8_t* Memory() const { return m_memory.get(); }
    uint64_t MemoryBytes() const { return m_bytes; }
    // Dirty regions for UpdateTexture, per face (level 0 coordinates).
    bool HasDirty() const;

protected:
    GfxBaseTexture(GfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, uint32_t usage, const GfxFormatInfo& info,
                   uint32_t width, uint32_t height, uint32_t levels, uint32_t faces);
    ~GfxBaseTexture() override;
    HRESULT LockLevel(uint32_t face, uint32_t level, D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags);
    HRESULT UnlockLevel(uint32_t face, uint32_t level);
    HRESULT AddDirty(uint32_t face, const GfxRect* rect);

    friend class GfxDevice;
    friend class GfxSurface;
    uint32_t m_width, m_height, m_levels, m_faces;
    uint32_t m_lod = 0;
    uint64_t m_bytes = 0;
    std::unique_ptr<uint8_t[]> m_memory;
    std::vector<GfxSurface*> m_surfaces;
    GfxRect m_faceDirty[6]{};
};

class GfxTexture final : public GfxBaseTexture {
public:
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t level);
    HRESULT GetSurfaceLevel(uint32_t level, GfxSurface** surface);
    HRESULT AddDirtyRect(const GfxRect* rect);

private:
    friend class GfxDevice;
    using GfxBaseTexture::GfxBaseTexture;
};

class GfxCubeTexture final : public GfxBaseTexture {
public:
    HRESULT LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, uint32_t level);
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, GfxSurface** surface);
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const GfxRect* rect);

private:
    friend class GfxDevice;
    using GfxBaseTexture::GfxBaseTexture;
};

// Vertex and index buffers. Buffers may be locked more than once at a time
// (each lock is undone by one Unlock), as Direct3D allows.
class GfxBuffer : public GfxResource {
public:
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    // The Direct3D 8 form.
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
        return Lock(offset, size, reinterpret_cast<void**>(data), flags);
    }
    HRESULT Unlock();
    uint32_t Length() const { return m_length; }
    const uint8_t* Bits() const { return m_memory.get(); }
    uint32_t LockCount() const { return m_lockCount; }
    // The byte range written since the executor last took it (lo >= hi: none).
    uint32_t DirtyLo() const { return m_dirtyLo; }
    uint32_t DirtyHi() const { return m_dirtyHi; }
    void TakeDirty() { m_dirtyLo = m_length, m_dirtyHi = 0; }
    uint64_t Discards() const { return m_discards; }

protected:
    GfxBuffer(GfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, uint32_t usage, D3DFORMAT format, uint32_t length);
    friend class GfxDevice;
    uint32_t m_length;
    std::unique_ptr<uint8_t[]> m_memory;
    uint32_t m_lockCount = 0;
    bool m_writeLock = false;
    uint32_t m_dirtyLo, m_dirtyHi = 0;
    uint64_t m_discards = 0;
};

class GfxVertexBuffer final : public GfxBuffer {
public:
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc);
    uint32_t Fvf() const { return m_fvf; }

private:
    friend class GfxDevice;
    GfxVertexBuffer(GfxDevice* device, D3DPOOL pool, uint32_t usage, uint32_t fvf, uint32_t length)
        : GfxBuffer(device, D3DRTYPE_VERTEXBUFFER, pool, usage, D3DFMT_VERTEXDATA, length), m_fvf(fvf) {}
    uint32_t m_fvf;
};

class GfxIndexBuffer final : public GfxBuffer {
public:
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc);

private:
    friend class GfxDevice;
    using GfxBuffer::GfxBuffer;
};

// A vertex declaration. Elements made from a Direct3D 8 declaration also
// carry the input register each one feeds (-1 for Direct3D 9 elements,
// which are bound by usage).
class GfxVertexDeclaration final : public GfxDeviceChild {
public:
    struct Element {
        D3DVERTEXELEMENT9 e;
        int32_t reg;
    };
    const std::vector<Element>& Elements() const { return m_elements; }
    // The bytes per vertex that stream `stream` needs (end of its last element).
    uint32_t StreamSize(uint32_t stream) const;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count);

private:
    friend class GfxDevice;
    GfxVertexDeclaration(GfxDevice* device, std::vector<Element> elements)
        : GfxDeviceChild(device, false), m_elements(std::move(elements)) {}
    std::vector<Element> m_elements;
};

class GfxShader final : public GfxDeviceChild {
public:
    bool Vertex() const { return m_vertex; }
    uint32_t Version() const { return m_tokens.empty() ? 0 : m_tokens[0]; }
    const std::vector<uint32_t>& Tokens() const { return m_tokens; }
    HRESULT GetFunction(void* data, uint32_t* size);

private:
    friend class GfxDevice;
    GfxShader(GfxDevice* device, bool vertex, const uint32_t* tokens, uint32_t count)
        : GfxDeviceChild(device, false), m_vertex(vertex), m_tokens(tokens, tokens + count) {}
    bool m_vertex;
    std::vector<uint32_t> m_tokens;
};
using GfxVertexShader = GfxShader;
using GfxPixelShader = GfxShader;

// The device's whole pipeline state. `changed` has one bit per group, set by
// every call that changes the group and cleared by whoever applies it (the
// executor).
struct GfxState {
    enum : uint32_t {
        ChRender = 1, ChStage = 2, ChSampler = 4, ChTransform = 8, ChTexture = 16, ChStream = 32, ChIndices = 64,
        ChVertexFormat = 128, ChVertexShader = 256, ChPixelShader = 512, ChVsConst = 1024, ChPsConst = 2048,
        ChViewport = 4096, ChMaterial = 8192, ChLight = 16384, ChClip = 32768, ChTarget = 65536, ChScissor = 131072,
    };
    static constexpr uint32_t Stages = 8, Samplers = 16, Streams = 16, VsConsts = 256, PsConsts = 32, ClipPlanes = 6;
    struct Stream {
        GfxVertexBuffer* buffer;
        uint32_t offset, stride;
    };
    struct Light {
        D3DLIGHT9 light;
        bool set, enabled;
    };

    uint32_t changed;
    uint32_t render[GfxRenderStateSlots];
    uint32_t stage[Stages][GfxStageStateSlots];
    uint32_t sampler[Samplers][GfxSamplerStateSlots];
    D3DMATRIX view, projection, texture[8], world[256];
    GfxBaseTexture* textures[Samplers];
    Stream streams[Streams];
    GfxIndexBuffer* indices;
    uint32_t baseVertexIndex;   // the Direct3D 8 face's SetIndices argument
    uint32_t fvf;
    GfxVertexDeclaration* declaration;
    GfxShader* vertexShader;
    GfxShader* pixelShader;
    float vsConst[VsConsts][4];
    float psConst[PsConsts][4];
    D3DVIEWPORT9 viewport;
    D3DMATERIAL9 material;
    std::vector<Light> lights;
    float clip[ClipPlanes][4];
    GfxSurface* renderTarget;
    GfxSurface* depthStencil;
    GfxRect scissor;
};

struct GfxCreationParameters {
    uint32_t adapter;
    D3DDEVTYPE deviceType;
    void* focusWindow;
    uint32_t behaviour;
};

class GfxDirect3D final : public GfxUnknown {
public:
    // face: 8 or 9, which face made the object (its SDK rules and its log).
    explicit GfxDirect3D(uint8_t face) : m_face(face) {}
    uint8_t Face() const { return m_face; }

    uint32_t GetAdapterCount();
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier);
    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format);
    HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out);
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode);
    HRESULT CheckDeviceType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer, int32_t windowed);
    HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, uint32_t usage, D3DRESOURCETYPE rtype,
                              D3DFORMAT format);
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format, int32_t windowed,
                                       D3DMULTISAMPLE_TYPE ms, uint32_t* qualities);
    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT target, D3DFORMAT depth);
    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps);
    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour,
                         D3DPRESENT_PARAMETERS* params, GfxDevice** device);

    // The same checks without the log (the faces' shared implementation).
    HRESULT CheckFormatImpl(uint32_t adapter, D3DDEVTYPE type, uint32_t usage, D3DRESOURCETYPE rtype, D3DFORMAT format);
    HRESULT CheckMultiSampleImpl(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                 uint32_t* qualities);
    HRESULT CreateDeviceImpl(uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour,
                             D3DPRESENT_PARAMETERS* params, GfxDevice** device);
    const GfxAdapterConfig* Adapter(uint32_t adapter) const;

private:
    HRESULT Log(GfxMethod m, HRESULT r, uint64_t a0 = 0, uint64_t a1 = 0, uint64_t a2 = 0, uint64_t a3 = 0) {
        GfxLog().Add(m, m_face, r, a0, a1, a2, a3);
        return r;
    }
    uint8_t m_face;
};

class GfxDevice final : public GfxUnknown {
public:
    // Once only its own children hold it, the device lets go of the render
    // target and depth surface it has bound (Direct3D's rule), which may be
    // all that keeps them and, through them, the device alive.
    uint32_t Release() override;
    // Direct3D 9-shaped methods.
    HRESULT TestCooperativeLevel();
    uint32_t GetAvailableTextureMem();
    HRESULT EvictManagedResources();
    HRESULT GetDirect3D(GfxDirect3D** d3d);
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    HRESULT GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode);
    HRESULT GetCreationParameters(GfxCreationParameters* params);
    HRESULT SetCursorProperties(uint32_t hotX, uint32_t hotY, GfxSurface* bitmap);
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags);
    int32_t ShowCursor(int32_t show);
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT Present(const GfxRect* src, const GfxRect* dst, void* window, const void* dirtyRegion);
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type, GfxSurface** surface);
    HRESULT SetDialogBoxMode(int32_t on);
    void SetGammaRamp(uint32_t swapChain, uint32_t flags, const D3DGAMMARAMP* ramp);
    void GetGammaRamp(uint32_t swapChain, D3DGAMMARAMP* ramp);
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          GfxTexture** texture, void* shared);
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              GfxCubeTexture** texture, void* shared);
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool, GfxVertexBuffer** buffer,
                               void* shared);
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool, GfxIndexBuffer** buffer,
                              void* shared);
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                               int32_t lockable, GfxSurface** surface, void* shared);
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                      uint32_t quality, int32_t discard, GfxSurface** surface, void* shared);
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                        GfxSurface** surface, void* shared);
    HRESULT UpdateTexture(GfxBaseTexture* source, GfxBaseTexture* destination);
    HRESULT GetRenderTargetData(GfxSurface* target, GfxSurface* destination);
    HRESULT GetFrontBufferData(uint32_t swapChain, GfxSurface* destination);
    HRESULT StretchRect(GfxSurface* source, const GfxRect* srcRect, GfxSurface* destination, const GfxRect* dstRect,
                        D3DTEXTUREFILTERTYPE filter);
    HRESULT SetRenderTarget(uint32_t index, GfxSurface* target);
    HRESULT GetRenderTarget(uint32_t index, GfxSurface** target);
    HRESULT SetDepthStencilSurface(GfxSurface* depth);
    HRESULT GetDepthStencilSurface(GfxSurface** depth);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(uint32_t count, const GfxRect* rects, uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material);
    HRESULT SetLight(uint32_t index, const D3DLIGHT9* light);
    HRESULT GetLight(uint32_t index, D3DLIGHT9* light);
    HRESULT LightEnable(uint32_t index, int32_t enable);
    HRESULT SetClipPlane(uint32_t index, const float* plane);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value);
    HRESULT SetTexture(uint32_t sampler, GfxBaseTexture* texture);
    HRESULT GetTexture(uint32_t sampler, GfxBaseTexture** texture);
    HRESULT GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value);
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
    HRESULT GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value);
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    HRESULT ValidateDevice(uint32_t* passes);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primCount, const void* data, uint32_t stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* data, uint32_t stride);
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, GfxVertexDeclaration** declaration);
    HRESULT SetVertexDeclaration(GfxVertexDeclaration* declaration);
    HRESULT SetFVF(uint32_t fvf);
    HRESULT CreateVertexShader(const uint32_t* function, GfxShader** shader);
    HRESULT SetVertexShader(GfxShader* shader);
    HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    HRESULT CreatePixelShader(const uint32_t* function, GfxShader** shader);
    HRESULT SetPixelShader(GfxShader* shader);
    HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    HRESULT SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride);
    HRESULT SetIndices(GfxIndexBuffer* indices);

    // For executors, tests and the Direct3D 8 face.
    GfxState& State() { return m_state; }
    const D3DPRESENT_PARAMETERS& Params() const { return m_params; }
    const GfxAdapterConfig& Adapter() const { return m_adapter; }
    bool IsLost() const { return m_lost; }
    bool InScene() const { return m_inScene; }
    bool SoftwareVertexProcessing() const { return m_softwareVp; }
    uint64_t VideoBytesUsed() const { return m_videoUsed; }
    uint64_t DrawCount() const { return m_draws; }
    const GfxDrawCall& LastDraw() const { return m_lastDraw; }
    const D3DGAMMARAMP& GammaRamp() const { return m_gamma; }
    GfxSurface* FrontBuffer() const { return m_front; }
    uint32_t PresentCount() const { return m_presents; }
    void AttachExecutor(GfxExecutor* executor) { m_executor = executor; }
    // Attaches an executor the device deletes when it dies (after its own
    // surfaces are gone).
    void AdoptExecutor(std::unique_ptr<GfxExecutor> executor) {
        m_ownedExecutor = std::move(executor);
        m_executor = m_ownedExecutor.get();
    }
    GfxExecutor* Executor() const { return m_executor; }
    GfxSurface* BackBuffer() const { return m_back; }
    GfxSurface* AutoDepth() const { return m_depth; }
    // The frame clip, an extension of this device layer for pictures that
    // change in one place: while set, draws and clears into the back buffer
    // and into render targets of its size touch only this rectangle (in
    // their pixels, top row 0), so the rest keeps what the last frames drew
    // (the back buffer keeps its contents across Present, which copies it).
    // Null removes it.
    void SetFrameClip(const GfxRect* clip) {
        m_frameClipOn = clip != nullptr;
        if (clip) m_frameClip = *clip;
    }
    // The clip for draws into `target`, or null when they are not clipped.
    const GfxRect* FrameClipFor(const GfxSurface* target) const {
        if (!m_frameClipOn || !target || !m_back) return nullptr;
        return target->Width() == m_back->Width() && target->Height() == m_back->Height() ? &m_frameClip : nullptr;
    }
    // Asks the executor to bring a surface's memory up to date (no-op without one).
    void SyncSurface(GfxSurface* s) {
        if (m_executor && s)
            m_executor->Sync(*this, *s);
    }
    // Loses the device now (as the faults do).
    void Lose();
    uint8_t Face() const { return m_face; }

    // Implementations shared by both faces (no log, no fault step).
    HRESULT ResetImpl(D3DPRESENT_PARAMETERS* params);
    HRESULT PresentImpl();
    HRESULT CreateTextureImpl(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, GfxTexture** texture);
    HRESULT CreateCubeTextureImpl(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  GfxCubeTexture** texture);
    HRESULT CreateBufferImpl(bool vertex, uint32_t length, uint32_t usage, uint32_t fvfOrFormat, D3DPOOL pool,
                             GfxBuffer** buffer);
    HRESULT CreateSurfaceImpl(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool, uint32_t usage,
                              D3DMULTISAMPLE_TYPE ms, bool lockable, GfxSurface** surface);
    HRESULT CopySurfaceImpl(GfxSurface* src, const GfxRect* srcRect, GfxSurface* dst, const GfxPoint* dstPoint);
    HRESULT ReadBackImpl(GfxSurface* src, GfxSurface* dst);
    HRESULT FrontBufferImpl(GfxSurface* destination);
    HRESULT StretchImpl(GfxSurface* src, const GfxRect* srcRect, GfxSurface* dst, const GfxRect* dstRect,
                        D3DTEXTUREFILTERTYPE filter);
    HRESULT UpdateTextureImpl(GfxBaseTexture* src, GfxBaseTexture* dst);
    HRESULT SetRenderStateImpl(D3DRENDERSTATETYPE state, uint32_t value);
    HRESULT SetStageStateImpl(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
    HRESULT SetSamplerStateImpl(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    HRESULT SetTextureImpl(uint32_t sampler, GfxBaseTexture* texture);
    HRESULT SetTransformImpl(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
    HRESULT SetVsConstImpl(uint32_t start, const float* data, uint32_t count);
    HRESULT SetPsConstImpl(uint32_t start, const float* data, uint32_t count);
    HRESULT SetStreamImpl(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride);
    HRESULT SetIndicesImpl(GfxIndexBuffer* indices);
    HRESULT SetFvfImpl(uint32_t fvf);
    HRESULT SetDeclarationImpl(GfxVertexDeclaration* declaration);
    HRESULT SetVertexShaderImpl(GfxShader* shader);
    HRESULT SetPixelShaderImpl(GfxShader* shader);
    HRESULT CreateShaderImpl(bool vertex, const uint32_t* function, size_t maxTokens, GfxShader** shader);
    HRESULT CreateDeclarationImpl(std::vector<GfxVertexDeclaration::Element> elements, GfxVertexDeclaration** out);
    HRESULT DrawImpl(const GfxDrawCall& call);
    HRESULT ClearImpl(uint32_t count, const GfxRect* rects, uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil);
    HRESULT SetRenderTargetImpl(uint32_t index, GfxSurface* target, bool depthToo, GfxSurface* depth);
    HRESULT SetViewportImpl(const D3DVIEWPORT9* viewport);
    HRESULT BeginSceneImpl();
    HRESULT EndSceneImpl();
    HRESULT ValidateImpl(uint32_t* passes);
    HRESULT SetLightImpl(uint32_t index, const D3DLIGHT9* light);
    HRESULT LightEnableImpl(uint32_t index, int32_t enable);
    HRESULT SetClipPlaneImpl(uint32_t index, const float* plane);
    HRESULT TestCooperativeLevelImpl();
    HRESULT SetCursorImpl(uint32_t hotX, uint32_t hotY, GfxSurface* bitmap);

    // Entry step of a call: counts it, applies faults; non-zero: answer it.
    HRESULT Enter(GfxMethod m) {
        const GfxEntry e = GfxEnter(m);
        if (__builtin_expect(e.lose | (e.fail != 0), 0))
            return EnterFault(e);
        return D3D_OK;
    }
    HRESULT Log(GfxMethod m, HRESULT r, uint64_t a0 = 0, uint64_t a1 = 0, uint64_t a2 = 0, uint64_t a3 = 0) {
        GfxLog().Add(m, m_face, r, a0, a1, a2, a3);
        return r;
    }

private:
    friend class GfxDirect3D;
    friend class GfxDeviceChild;
    friend class GfxResource;
    friend class GfxBaseTexture;
    friend class GfxSurface;
    GfxDevice(GfxDirect3D* d3d, uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour);
    ~GfxDevice() override;
    HRESULT EnterFault(const GfxEntry& e);
    HRESULT CheckParams(D3DPRESENT_PARAMETERS* params) const;
    HRESULT BuildSwapChain(const D3DPRESENT_PARAMETERS& params);
    void DropSwapChain();
    void ResetState();
    // The bound render target and depth surface hold a reference of the
    // device's own, except the swap chain's surfaces, which live as long
    // as it does.
    static void HoldBound(GfxSurface* s);
    static void DropBound(GfxSurface* s);
    // Binds the back buffer and the automatic depth buffer again and lets go
    // of what was bound.
    void ReleaseBindings();
    bool ChargeVideo(GfxResource& r, uint64_t bytes);
    // Hands a new resource out once its memory exists and, in the default
    // pool, the video memory holds it; releases it otherwise.
    template <class Resource, class Out>
    HRESULT HandOut(Resource* r, bool hasMemory, D3DPOOL pool, uint64_t bytes, Out** out) {
        if (!hasMemory) {
            r->Release();
            return E_OUTOFMEMORY;
        }
        if (pool == D3DPOOL_DEFAULT && !ChargeVideo(*r, bytes)) {
            r->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        *out = r;
        return D3D_OK;
    }
    void Register(GfxDeviceChild* c);
    void Unregister(GfxDeviceChild* c);
    // Puts the back buffer (and no depth buffer) in place of a bound target
    // that is c or one of its levels.
    void UnbindTargets(GfxDeviceChild* c);
    bool StageStateOk(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) const;
    bool SamplerStateOk(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) const;
    void FillSurface(GfxSurface* s, const GfxRect* rect, uint32_t value);
    uint32_t VsConstLimit() const;
    uint32_t VsVersionLimit() const;

    GfxDirect3D* m_d3d;
    uint8_t m_face;
    GfxAdapterConfig m_adapter;
    GfxCreationParameters m_creation;
    D3DPRESENT_PARAMETERS m_params{};
    GfxState m_state{};
    bool m_lost = false;
    bool m_needsReset = false;      // lost and past the lost answers: Reset may succeed
    uint32_t m_lostAnswersLeft = 0;
    bool m_inScene = false;
    bool m_softwareVp = false;
    bool m_dialogBoxMode = false;
    uint64_t m_videoUsed = 0;
    uint64_t m_draws = 0;
    uint32_t m_presents = 0;
    bool m_frameClipOn = false;
    GfxRect m_frameClip{};
    GfxDrawCall m_lastDraw{};
    D3DGAMMARAMP m_gamma{};
    GfxSurface* m_back = nullptr;
    GfxSurface* m_depth = nullptr;
    GfxSurface* m_front = nullptr;
    std::vector<uint32_t> m_cursorPixels;
    uint32_t m_cursorSize = 0;
    GfxPoint m_cursorHot{};
    GfxPoint m_cursorPos{};
    bool m_cursorShown = false;
    std::vector<GfxDeviceChild*> m_children;
    GfxExecutor* m_executor = nullptr;
    std::unique_ptr<GfxExecutor> m_ownedExecutor;
};

// Direct3D's names for the core's classes, for code written against them.
using IDirect3D9 = GfxDirect3D;
using IDirect3DDevice9 = GfxDevice;
using IDirect3DResource9 = GfxResource;
using IDirect3DBaseTexture9 = GfxBaseTexture;
using IDirect3DTexture9 = GfxTexture;
using IDirect3DCubeTexture9 = GfxCubeTexture;
using IDirect3DSurface9 = GfxSurface;
using IDirect3DVertexBuffer9 = GfxVertexBuffer;
using IDirect3DIndexBuffer9 = GfxIndexBuffer;
using IDirect3DVertexDeclaration9 = GfxVertexDeclaration;
using IDirect3DVertexShader9 = GfxShader;
using IDirect3DPixelShader9 = GfxShader;
