// Resources: locks and their rules, pools across loss and Reset, read-backs
// and copies, video memory.
#include "GfxTestUtil.h"

#include <cstring>
#include <vector>

class GfxResourceTest : public GfxTest {};

TEST_F(GfxResourceTest, LockRules) {
    GfxDevice* dev = Device9();
    GfxTexture* managed = nullptr;
    GfxTexture* def = nullptr;
    GfxTexture* dyn = nullptr;
    GfxTexture* target = nullptr;
    GfxTexture* dxt = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &def, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(64, 32, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dyn, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateTexture(64, 64, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &dxt, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    const GfxRect inner = {8, 4, 16, 12}, outside = {0, 0, 65, 8}, empty = {4, 4, 4, 8};
    const GfxRect dxtAligned = {4, 8, 12, 16}, dxtMisaligned = {2, 0, 8, 8};
    struct Case {
        const char* what;
        GfxTexture* t;
        uint32_t level;
        const GfxRect* rect;
        uint32_t flags;
        HRESULT expect;
    } cases[] = {
        {"managed whole", managed, 0, nullptr, 0, D3D_OK},
        {"managed level 6 (1 x 1)", managed, 6, nullptr, 0, D3D_OK},
        {"managed level past the chain", managed, 7, nullptr, 0, D3DERR_INVALIDCALL},
        {"managed inner rectangle", managed, 0, &inner, 0, D3D_OK},
        {"rectangle outside", managed, 0, &outside, 0, D3DERR_INVALIDCALL},
        {"empty rectangle", managed, 0, &empty, 0, D3DERR_INVALIDCALL},
        {"discard on a static texture", managed, 0, nullptr, D3DLOCK_DISCARD, D3DERR_INVALIDCALL},
        {"no-overwrite on a texture", managed, 0, nullptr, D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL},
        {"default pool, static", def, 0, nullptr, 0, D3DERR_INVALIDCALL},
        {"default pool, dynamic, discard", dyn, 0, nullptr, D3DLOCK_DISCARD, D3D_OK},
        {"render target", target, 0, nullptr, 0, D3DERR_INVALIDCALL},
        {"DXT, whole blocks", dxt, 0, &dxtAligned, 0, D3D_OK},
        {"DXT, partial blocks", dxt, 0, &dxtMisaligned, 0, D3DERR_INVALIDCALL},
        {"DXT, 2 x 2 level", dxt, 5, nullptr, 0, D3D_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.t->LockRect(c.level, &lr, c.rect, c.flags), c.expect) << c.what;
        if (c.expect == D3D_OK) {
            // Locked twice: refused; unlocked twice: refused.
            D3DLOCKED_RECT again{};
            EXPECT_EQ(c.t->LockRect(c.level, &again, nullptr, 0), D3DERR_INVALIDCALL) << c.what;
            EXPECT_EQ(c.t->UnlockRect(c.level), D3D_OK) << c.what;
            EXPECT_EQ(c.t->UnlockRect(c.level), D3DERR_INVALIDCALL) << c.what;
        }
    }
    // The pointer of a rectangle lock lies at the rectangle's first pixel or block.
    ASSERT_EQ(managed->LockRect(0, &lr, &inner, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(lr.pBits), managed->Memory() + 4 * lr.Pitch + 8 * 4);
    ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
    ASSERT_EQ(dxt->LockRect(0, &lr, &dxtAligned, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 16 * 16);
    EXPECT_EQ(static_cast<uint8_t*>(lr.pBits), dxt->Memory() + 2 * lr.Pitch + 1 * 16);
    ASSERT_EQ(dxt->UnlockRect(0), D3D_OK);
    for (GfxTexture* t : {managed, def, dyn, target, dxt})
        t->Release();
}

// A buffer lock hands out the buffer's memory at the offset, may be nested,
// and records what was written.
TEST_F(GfxResourceTest, BufferLocks) {
    GfxDevice* dev = Device9();
    GfxVertexBuffer* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(1024, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    vb->TakeDirty();
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(1000, 100, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 0, &p, D3DLOCK_READONLY | D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Lock(256, 64, &p, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(p, vb->Bits() + 256);
    void* q = nullptr;
    ASSERT_EQ(vb->Lock(512, 0, &q, D3DLOCK_NOOVERWRITE), D3D_OK);
    memset(p, 0xAB, 64);
    EXPECT_EQ(vb->LockCount(), 2u);
    EXPECT_EQ(vb->DirtyLo(), 256u);
    EXPECT_EQ(vb->DirtyHi(), 1024u);
    const uint64_t v = vb->Version();
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Version(), v);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Version(), v + 1);
    EXPECT_EQ(vb->Bits()[256], 0xAB);
    EXPECT_EQ(vb->Bits()[320], 0);
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(vb->Discards(), 1u);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    GfxIndexBuffer* ib = nullptr;
    GfxVertexBuffer* bad = nullptr;
    EXPECT_EQ(dev->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &bad, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &bad, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(bad, nullptr);
    // The buffer keeps the device alive after the last outside reference.
    m_dev9 = nullptr;
    EXPECT_EQ(dev->Release(), 1u);
    EXPECT_EQ(vb->Lock(0, 4, &p, 0), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    vb->Release();
}

struct TexCase {
    uint32_t w, h, levels, usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expect;
};

TEST_F(GfxResourceTest, TextureCreationRules) {
    UseMachine(GfxMachineTwoAdapters());
    GfxDevice* dev = Device9();
    const TexCase usual[] = {
        {64, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3D_OK},
        {30, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},   // partial blocks at level 0
        {64, 64, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},   // more levels than the chain
        {8192, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},   // beyond the caps
        {64, 64, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},   // not offered
        {64, 64, 1, 0, D3DFMT_R8G8B8, D3DPOOL_SCRATCH, D3D_OK},   // scratch takes any format
        {64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, D3D_OK},
        {64, 64, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {48, 20, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},   // any size on the usual card
    };
    for (const TexCase& c : usual) {
        GfxTexture* t = nullptr;
        EXPECT_EQ(dev->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t, nullptr), c.expect)
            << c.w << "x" << c.h << " " << c.format;
        if (t)
            t->Release();
    }
    // The old adapter of the same machine: powers of two, no DXT5, no mip-mapped cubes.
    GfxDirect3D* d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
    D3DPRESENT_PARAMETERS p = Windowed(640, 480, D3DFMT_D16);
    p.BackBufferFormat = D3DFMT_R5G6B5;
    GfxDevice* old = nullptr;
    ASSERT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &old), D3D_OK);
    GfxTexture* t = nullptr;
    EXPECT_EQ(old->CreateTexture(48, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(old->CreateTexture(64, 64, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
    GfxCubeTexture* cube = nullptr;
    EXPECT_EQ(old->CreateCubeTexture(32, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(old->CreateCubeTexture(32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 1u);
    cube->Release();
    old->Release();
    d3d->Release();
}

// Direct3D's lifetime rule for what the device draws into: binding a render
// target or a depth surface takes a reference of the device's own, binding
// another lets it go. So a target the caller releases while it is bound
// lives on, and is drawn into, until it is unbound; then it is freed (its
// video memory comes back). For a target surface, a render-target
// texture's level and a depth surface.
TEST_F(GfxResourceTest, ABoundTargetReleasedByTheCallerLivesUntilUnbound) {
    GfxDevice* dev = Device9();
    GfxSurface* back = nullptr;
    GfxSurface* autoDepth = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&autoDepth), D3D_OK);
    enum Kind { TargetSurface, TextureLevel, DepthSurface };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"render-target surface", TargetSurface}, {"texture level", TextureLevel}, {"depth surface", DepthSurface}};
    const uint32_t size = 4u << 20;  // 1024 x 1024 at four bytes
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = dev->GetAvailableTextureMem();
        GfxSurface* s = nullptr;
        GfxTexture* texture = nullptr;
        if (c.kind == TargetSurface) {
            ASSERT_EQ(dev->CreateRenderTarget(1024, 1024, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &s, nullptr), D3D_OK);
        } else if (c.kind == TextureLevel) {
            ASSERT_EQ(dev->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                         nullptr),
                      D3D_OK);
            ASSERT_EQ(texture->GetSurfaceLevel(0, &s), D3D_OK);
        } else {
            ASSERT_EQ(dev->CreateDepthStencilSurface(1024, 1024, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &s, nullptr),
                      D3D_OK);
        }
        EXPECT_EQ(dev->GetAvailableTextureMem(), before - size);
        if (c.kind == DepthSurface)
            ASSERT_EQ(dev->SetDepthStencilSurface(s), D3D_OK);
        else
            ASSERT_EQ(dev->SetRenderTarget(0, s), D3D_OK);
        // The caller lets go of everything it had: the device's reference
        // is what is left.
        if (texture) {
            s->Release();
            EXPECT_EQ(texture->Release(), 1u);
        } else {
            EXPECT_EQ(s->Release(), 1u);
        }
        EXPECT_EQ(dev->GetAvailableTextureMem(), before - size);
        GfxSurface* bound = nullptr;
        if (c.kind == DepthSurface) {
            ASSERT_EQ(dev->GetDepthStencilSurface(&bound), D3D_OK);
        } else {
            ASSERT_EQ(dev->GetRenderTarget(0, &bound), D3D_OK);
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3060C0, 1.0f, 0), D3D_OK);
        }
        EXPECT_EQ(bound, s);
        bound->Release();
        if (c.kind == TargetSurface) {
            D3DLOCKED_RECT lr{};
            ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            EXPECT_EQ(static_cast<const uint32_t*>(lr.pBits)[0], 0xFF3060C0u);  // drawn into while bound
            ASSERT_EQ(s->UnlockRect(), D3D_OK);
        }
        // Unbinding it frees it.
        if (c.kind == DepthSurface)
            ASSERT_EQ(dev->SetDepthStencilSurface(autoDepth), D3D_OK);
        else
            ASSERT_EQ(dev->SetRenderTarget(0, back), D3D_OK);
        EXPECT_EQ(dev->GetAvailableTextureMem(), before);
    }
    back->Release();
    autoDepth->Release();
}

// The device lets go of its bound target and depth surface when it is
// reset (the swap chain's surfaces are bound again) and when the last
// reference from outside goes, on both faces: a released device is then
// destroyed and releases its Direct3D object, even when the surfaces it had
// bound were released by the caller first.
TEST_F(GfxResourceTest, TheDeviceLetsGoOfItsBoundTargetsAtResetAndAtItsRelease) {
    GfxDevice* dev = Device9();
    GfxSurface* back = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &back), D3D_OK);
    const uint32_t before = dev->GetAvailableTextureMem();
    GfxSurface* target = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(1024, 1024, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    target->Release();
    back->Release();
    D3DPRESENT_PARAMETERS p = Windowed();
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    EXPECT_EQ(dev->GetAvailableTextureMem(), before);
    GfxSurface* now = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &now), D3D_OK);
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(now, back);
    now->Release();
    back->Release();

    GfxSurface* depth = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &depth, nullptr), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    target->Release();
    depth->Release();
    EXPECT_EQ(dev->Release(), 0u);
    m_dev9 = nullptr;
    EXPECT_EQ(m_d3d9->RefCount(), 1u);

    GfxDevice8* dev8 = Device8();
    ASSERT_EQ(dev8->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, &target), D3D_OK);
    ASSERT_EQ(dev8->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    ASSERT_EQ(dev8->SetRenderTarget(target, depth), D3D_OK);
    target->Release();
    depth->Release();
    EXPECT_EQ(dev8->Release(), 0u);
    m_dev8 = nullptr;
    EXPECT_EQ(m_d3d8->Core()->RefCount(), 1u);
}

// Loss at a chosen call, the answers of TestCooperativeLevel, and the pool
// rules of Reset: default-pool resources block it, managed and system-memory
// ones keep their contents through it.
TEST_F(GfxResourceTest, LossAndResetKeepManagedAndSystemMemory) {
    GfxDevice* dev = Device9();
    GfxMachine m = GfxMachineUsual();
    GfxTexture* managed = nullptr;
    GfxTexture* target = nullptr;
    GfxSurface* sys = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
    memset(lr.pBits, 0x5A, 16 * 16 * 4);
    ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
    ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
    memset(lr.pBits, 0xC3, 16 * 16 * 4);
    ASSERT_EQ(sys->UnlockRect(), D3D_OK);

    GfxFaultLoseAt(GfxMethod::Present, 2);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_TRUE(dev->IsLost());
    // While lost, drawing-side calls still answer D3D_OK.
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    D3DPRESENT_PARAMETERS p = Windowed();
    // Before the device may be reset, Reset answers lost as well.
    EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // A default-pool texture still alive: refused, and still not reset.
    EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    target->Release();
    // An outside reference to the back buffer blocks it too.
    GfxSurface* back = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
    back->Release();
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_FALSE(dev->IsLost());
    EXPECT_EQ(managed->Memory()[0], 0x5A);
    EXPECT_EQ(managed->Memory()[16 * 16 * 4 - 1], 0x5A);
    EXPECT_EQ(sys->Bits()[0], 0xC3);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Reset restores the default states.
    uint32_t v = 0;
    ASSERT_EQ(dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS), D3D_OK);
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    ASSERT_EQ(dev->GetRenderState(D3DRS_ZFUNC, &v), D3D_OK);
    EXPECT_EQ(v, uint32_t(D3DCMP_LESSEQUAL));
    managed->Release();
    sys->Release();
    (void)m;
}

TEST_F(GfxResourceTest, LossBySequenceNumber) {
    GfxDevice* dev = Device9();
    GfxFaultLoseAtSeq(GfxCallSeq() + 3);
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_FALSE(dev->IsLost());
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
}

// Read-backs of the render target: the cleared colour comes back; a lost
// device and a format the device cannot read fail with their codes and
// leave the destination as it was.
TEST_F(GfxResourceTest, ReadBack) {
    GfxMachine m = GfxMachineUsual();
    m.adapters[0].unreadableFormats = {D3DFMT_R5G6B5};
    UseMachine(m);
    GfxDevice* dev = Device9();
    GfxSurface* back = nullptr;
    GfxSurface* copy = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(640, 480, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    const D3DVIEWPORT9 vp = {10, 20, 100, 50, 0.0f, 1.0f};
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto at = [&](int x, int y) {
        uint32_t v;
        memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(at(10, 20), 0xFF336699u);
    EXPECT_EQ(at(109, 69), 0xFF336699u);
    EXPECT_EQ(at(110, 69), 0xFF0000FFu);   // the clear covers the viewport only
    EXPECT_EQ(at(9, 20), 0xFF0000FFu);
    ASSERT_EQ(copy->UnlockRect(), D3D_OK);
    // Front buffer after a present, as A8R8G8B8 of the desktop's size.
    GfxSurface* front = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(1024, 768, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &front, nullptr), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(dev->GetFrontBufferData(0, front), D3D_OK);
    uint32_t px;
    memcpy(&px, front->Bits() + 20 * front->Pitch() + 10 * 4, 4);
    EXPECT_EQ(px, 0xFF336699u);
    // Wrong destinations.
    GfxSurface* small = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(back, small), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetFrontBufferData(0, small), D3DERR_INVALIDCALL);
    // Lost: the real code, and the copy keeps what it had.
    memset(copy->Bits(), 0x11, 16);
    dev->Lose();
    EXPECT_EQ(dev->GetRenderTargetData(back, copy), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->GetFrontBufferData(0, front), D3DERR_DEVICELOST);
    EXPECT_EQ(copy->Bits()[0], 0x11);
    uint32_t passes = 0;
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_DEVICELOST);
    back->Release();
    copy->Release();
    front->Release();
    small->Release();
    // A format the device cannot read.
    D3DPRESENT_PARAMETERS p = Windowed();
    ASSERT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    p.BackBufferFormat = D3DFMT_R5G6B5;
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(640, 480, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(back, copy), D3DERR_NOTAVAILABLE);
    back->Release();
    copy->Release();
}

// UpdateTexture copies the dirty part of a system-memory texture into a
// default-pool one, at every level.
TEST_F(GfxResourceTest, UpdateTextureCopiesDirtyRegions) {
    GfxDevice* dev = Device9();
    GfxTexture* src = nullptr;
    GfxTexture* dst = nullptr;
    ASSERT_EQ(dev->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &src, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dst, nullptr), D3D_OK);
    memset(const_cast<uint8_t*>(src->Memory()), 0x22, src->MemoryBytes());
    ASSERT_EQ(dev->UpdateTexture(src, dst), D3D_OK);   // new textures are dirty all over
    EXPECT_EQ(memcmp(src->Memory(), dst->Memory(), src->MemoryBytes()), 0);
    // Write the whole level 0 without marking it dirty, then mark one rectangle.
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(src->LockRect(0, &lr, nullptr, D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
    memset(lr.pBits, 0x77, 32 * 32 * 4);
    ASSERT_EQ(src->UnlockRect(0), D3D_OK);
    const GfxRect r = {0, 0, 8, 8};
    ASSERT_EQ(src->AddDirtyRect(&r), D3D_OK);
    ASSERT_EQ(dev->UpdateTexture(src, dst), D3D_OK);
    EXPECT_EQ(dst->Memory()[0], 0x77);
    EXPECT_EQ(dst->Memory()[7 * 128 + 7 * 4], 0x77);
    EXPECT_EQ(dst->Memory()[8 * 4], 0x22);   // outside the rectangle
    EXPECT_EQ(dst->Memory()[8 * 128], 0x22);
    EXPECT_EQ(dev->UpdateTexture(dst, src), D3DERR_INVALIDCALL);
    src->Release();
    dst->Release();
}

// Default-pool resources take video memory; a card runs out, and freeing
// gives it back.
TEST_F(GfxResourceTest, OutOfVideoMemory) {
    UseMachine(GfxMachineOldCard());
    D3DPRESENT_PARAMETERS p = Windowed(640, 480, D3DFMT_D16);
    p.BackBufferFormat = D3DFMT_R5G6B5;
    GfxDevice* dev = Device9(D3DCREATE_SOFTWARE_VERTEXPROCESSING, p);
    std::vector<GfxTexture*> held;
    HRESULT r = D3D_OK;
    while (r == D3D_OK && held.size() < 100) {
        GfxTexture* t = nullptr;
        r = dev->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &t, nullptr);
        if (t)
            held.push_back(t);
    }
    EXPECT_EQ(r, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(held.size(), size_t(((16u << 20) - 640 * 480 * 4) / (512 * 512 * 2)));
    GfxTexture* managed = nullptr;
    EXPECT_EQ(dev->CreateTexture(512, 512, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    managed->Release();
    held.back()->Release();
    held.pop_back();
    GfxTexture* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK);
    held.push_back(t);
    for (GfxTexture* h : held)
        h->Release();
    // The injected form refuses even a small one.
    GfxFaultOutOfVideoMemory(true);
    GfxSurface* s = nullptr;
    EXPECT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, 0, &s, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
}

// StretchRect between default-pool surfaces: nearest samples into a smaller
// target; refused from system memory, for depth and compressed surfaces, and
// on a lost device.
TEST_F(GfxResourceTest, StretchRect) {
    GfxDevice* dev = Device9();
    const GfxRect left = {0, 0, 320, 480};
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    GfxSurface* back = nullptr;
    GfxSurface* half = nullptr;
    GfxSurface* sys = nullptr;
    GfxSurface* depth = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(dev->CreateRenderTarget(4, 2, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &half, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(640, 480, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(dev->StretchRect(back, nullptr, half, nullptr, D3DTEXF_POINT), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(half->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint32_t* row = static_cast<const uint32_t*>(lr.pBits);
    EXPECT_EQ(row[0], 0xFFFF0000u);
    EXPECT_EQ(row[1], 0xFFFF0000u);
    EXPECT_EQ(row[2], 0xFF00FF00u);
    EXPECT_EQ(row[3], 0xFF00FF00u);
    ASSERT_EQ(half->UnlockRect(), D3D_OK);
    EXPECT_EQ(dev->StretchRect(sys, nullptr, half, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(depth, nullptr, half, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    const GfxRect outside = {0, 0, 641, 480};
    EXPECT_EQ(dev->StretchRect(back, &outside, half, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    dev->Lose();
    EXPECT_EQ(dev->StretchRect(back, nullptr, half, nullptr, D3DTEXF_POINT), D3DERR_DEVICELOST);
    for (GfxSurface* s : {back, half, sys, depth})
        s->Release();
}
