// Pipeline validation with Direct3D's codes, the recorded draws, the state
// block an executor reads, faults on chosen calls and the call log.
#include "GfxTestUtil.h"

#include <cstring>
#include <string>

// Drives devices of both Direct3D versions through state setters, draws and cursor calls, and
// compares the result codes with tables of expected ones. Accepted values are then looked for
// where they should arrive: in the getters, in the state block behind State(), in the last
// recorded draw, in an attached executor or in the call log. Refused or injected failures must
// leave that state unchanged. Draw tests depend on order, since a scene, a vertex format, a stream
// and indices are added step by step between draws.
class GfxPipelineTest : public GfxTest {};

namespace {
// State values travel as 32-bit words, so a float has to be passed by its bits, not converted:
// F(-3.5f) is 0xC0600000, whereas a cast would try to turn -3.5 into an integer. memcpy copies the
// bits without breaking the aliasing rules.
uint32_t F(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}
}  // namespace

TEST_F(GfxPipelineTest, RenderStatesPerFace) {
    GfxDevice* d9 = Device9();
    GfxDevice8* d8 = Device8();
    // One row is one value tried on both faces, with a code for each. Rows whose two codes differ
    // mark states or values that only one version knows, such as D3DRS_ZBIAS for 8 and
    // D3DRS_DEPTHBIAS for 9. The states are plain numbers so that values without an enumerator,
    // like 138, can be tried as well.
    struct {
        uint32_t state, value;
        HRESULT on9, on8;
    } cases[] = {
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, D3D_OK, D3D_OK},
        {D3DRS_ZFUNC, 0, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {D3DRS_ZFUNC, 9, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {D3DRS_CULLMODE, 4, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, D3D_OK, D3D_OK},
        {D3DRS_FOGVERTEXMODE, 4, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {D3DRS_FOGSTART, F(-3.5f), D3D_OK, D3D_OK},
        {D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS, D3D_OK, D3D_OK},
        {D3DRS_VERTEXBLEND, 4, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {D3DRS_COLORWRITEENABLE, 0xF, D3D_OK, D3D_OK},
        {D3DRS_COLORWRITEENABLE, 0x10, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {D3DRS_SRCBLEND, 14, D3D_OK, D3DERR_INVALIDCALL},   // blend factor: Direct3D 9 only
        {D3DRS_ZBIAS, 1, D3DERR_INVALIDCALL, D3D_OK},
        {D3DRS_SOFTWAREVERTEXPROCESSING, 1, D3DERR_INVALIDCALL, D3D_OK},
        {D3DRS_DEPTHBIAS, 0, D3D_OK, D3DERR_INVALIDCALL},
        {D3DRS_SCISSORTESTENABLE, 1, D3D_OK, D3DERR_INVALIDCALL},
        {0, 0, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {1000, 0, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {138, 0, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},   // a hole in the numbering
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d9->SetRenderState(D3DRENDERSTATETYPE(c.state), c.value), c.on9) << c.state << " " << c.value;
        EXPECT_EQ(d8->SetRenderState(D3DRENDERSTATETYPE(c.state), c.value), c.on8) << c.state << " " << c.value;
        // Starts as a value that no row sets, so a getter that leaves it untouched is noticed.
        // Only the Direct3D 9 device is read back.
        uint32_t v = 0xDEAD;
        if (c.on9 == D3D_OK) {
            ASSERT_EQ(d9->GetRenderState(D3DRENDERSTATETYPE(c.state), &v), D3D_OK);
            EXPECT_EQ(v, c.value);
        }
    }
    // A refused value leaves the state as it was.
    uint32_t v = 0;
    ASSERT_EQ(d9->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER), D3D_OK);
    ASSERT_EQ(d9->SetRenderState(D3DRS_ZFUNC, 42), D3DERR_INVALIDCALL);
    ASSERT_EQ(d9->GetRenderState(D3DRS_ZFUNC, &v), D3D_OK);
    EXPECT_EQ(v, uint32_t(D3DCMP_GREATER));
}

// Direct3D 8 keeps sampler states among its stage states; the face moves
// them to the core's sampler states, which Direct3D 9 sets by themselves.
TEST_F(GfxPipelineTest, StageAndSamplerStates) {
    GfxDevice* d9 = Device9();
    GfxDevice8* d8 = Device8();
    EXPECT_EQ(d8->SetTextureStageState(2, D3DTSS_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    // The stage number becomes the sampler number, but the state number changes: D3DTSS_MINFILTER
    // and D3DSAMP_MINFILTER are different values, so the face must translate and cannot pass the
    // number through.
    EXPECT_EQ(d8->Core()->State().sampler[2][D3DSAMP_MINFILTER], uint32_t(D3DTEXF_LINEAR));
    EXPECT_EQ(d8->SetTextureStageState(1, D3DTSS_ADDRESSW, 3), D3D_OK);
    EXPECT_EQ(d8->Core()->State().sampler[1][D3DSAMP_ADDRESSW], 3u);
    EXPECT_EQ(d8->SetTextureStageState(0, D3DTSS_MAGFILTER, 4), D3D_OK);   // flat cubic: linear here
    EXPECT_EQ(d8->Core()->State().sampler[0][D3DSAMP_MAGFILTER], uint32_t(D3DTEXF_LINEAR));
    uint32_t v = 0;
    // Reads by the Direct3D 8 name, so the getter has to find the value in the sampler states
    // where the setter put it.
    ASSERT_EQ(d8->GetTextureStageState(2, D3DTSS_MINFILTER, &v), D3D_OK);
    EXPECT_EQ(v, uint32_t(D3DTEXF_LINEAR));
    EXPECT_EQ(d8->SetTextureStageState(0, D3DTSS_CONSTANT, 0), D3DERR_INVALIDCALL);
    // Many rows sit on the edge of a range: stage 7 is the last and 8 is refused, operation 27 is
    // one past D3DTOP_LERP, coordinate set 8 is one past the last. Some values are combined, with
    // a generator or flag in the high bits and an index or count in the low ones, and the parts
    // have to be judged separately: 3 | D3DTTFF_PROJECTED passes while a count of 5 does not.
    struct {
        uint32_t stage, type, value;
        HRESULT expect;
    } stages[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE, D3D_OK},
        {7, D3DTSS_COLOROP, D3DTOP_LERP, D3D_OK},
        {8, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DERR_INVALIDCALL},
        {0, D3DTSS_COLOROP, 0, D3DERR_INVALIDCALL},
        {0, D3DTSS_COLOROP, 27, D3DERR_INVALIDCALL},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3D_OK},
        {0, D3DTSS_COLORARG1, 7, D3DERR_INVALIDCALL},
        {0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1, D3D_OK},
        {0, D3DTSS_TEXCOORDINDEX, 8, D3DERR_INVALIDCALL},
        {0, D3DTSS_TEXTURETRANSFORMFLAGS, 3 | D3DTTFF_PROJECTED, D3D_OK},
        {0, D3DTSS_TEXTURETRANSFORMFLAGS, 5, D3DERR_INVALIDCALL},
        {0, D3DTSS_BUMPENVMAT00, F(0.5f), D3D_OK},
        {0, D3DTSS_RESULTARG, D3DTA_TEMP, D3D_OK},
        {0, D3DTSS_RESULTARG, D3DTA_TEXTURE, D3DERR_INVALIDCALL},
        {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR, D3DERR_INVALIDCALL},   // a sampler state on the Direct3D 9 face
    };
    for (const auto& c : stages)
        EXPECT_EQ(d9->SetTextureStageState(c.stage, D3DTEXTURESTAGESTATETYPE(c.type), c.value), c.expect)
            << c.stage << " " << c.type << " " << c.value;
    // Samplers run from 0 to 15 here, twice as many as the blend stages. State numbers run from 1
    // to 13, so 0 and 14 are the nearest ones outside.
    struct {
        uint32_t sampler, type, value;
        HRESULT expect;
    } samplers[] = {
        {15, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC, D3D_OK},
        {16, D3DSAMP_MINFILTER, D3DTEXF_POINT, D3DERR_INVALIDCALL},
        {0, D3DSAMP_ADDRESSU, 6, D3DERR_INVALIDCALL},
        {0, D3DSAMP_MAXANISOTROPY, 0, D3DERR_INVALIDCALL},
        {0, 0, 0, D3DERR_INVALIDCALL},
        {0, 14, 0, D3DERR_INVALIDCALL},
    };
    for (const auto& c : samplers)
        EXPECT_EQ(d9->SetSamplerState(c.sampler, D3DSAMPLERSTATETYPE(c.type), c.value), c.expect)
            << c.sampler << " " << c.type << " " << c.value;
}

TEST_F(GfxPipelineTest, SettersAgainstCaps) {
    // The machine has to be chosen before Device9, because the limits tested below come from the
    // adapter the device is made on.
    UseMachine(GfxMachineTwoAdapters());
    GfxDevice* dev = Device9();
    const float plane[4] = {0, 1, 0, 2};
    EXPECT_EQ(dev->SetClipPlane(5, plane), D3D_OK);
    EXPECT_EQ(dev->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
    // wide has the full 640 pixel width but starts at x = 1, so it ends at 641, one past the
    // render target. depth fits in size and fails on its far value of 1.5, above the allowed 1.
    const D3DVIEWPORT9 inside = {0, 0, 640, 480, 0, 1}, wide = {1, 0, 640, 480, 0, 1}, depth = {0, 0, 10, 10, 0, 1.5f};
    EXPECT_EQ(dev->SetViewport(&inside), D3D_OK);
    EXPECT_EQ(dev->SetViewport(&wide), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetViewport(&depth), D3DERR_INVALIDCALL);
    D3DMATRIX m{};
    EXPECT_EQ(dev->SetTransform(D3DTS_WORLDMATRIX(255), &m), D3D_OK);
    EXPECT_EQ(dev->SetTransform(D3DTRANSFORMSTATETYPE(4), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
    // Room for 97 registers of four floats, one more than the 96 the device accepts. A count of 96
    // from register 0 ends at register 95; from register 1 it would reach 96 and is refused. The
    // pixel constants follow the same rule with 8 registers: 7 + 2 is one too many.
    float c[4 * 97] = {};
    EXPECT_EQ(dev->SetVertexShaderConstantF(0, c, 96), D3D_OK);
    EXPECT_EQ(dev->SetVertexShaderConstantF(1, c, 96), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetPixelShaderConstantF(0, c, 8), D3D_OK);
    EXPECT_EQ(dev->SetPixelShaderConstantF(7, c, 2), D3DERR_INVALIDCALL);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    // The limit lies near the square root of the largest float, about 1.84e19: 1e19 squared still
    // fits in a float, 2e19 squared does not.
    l.Range = 1e19f;
    EXPECT_EQ(dev->SetLight(31, &l), D3D_OK);
    l.Range = 2e19f;
    EXPECT_EQ(dev->SetLight(31, &l), D3DERR_INVALIDCALL);
    l.Type = D3DLIGHT_DIRECTIONAL;
    EXPECT_EQ(dev->SetLight(0, &l), D3DERR_INVALIDCALL);   // no direction
    // Light 3 was never set. Enabling it creates one with default values, a directional light
    // along +z, and GetLight then returns that instead of failing.
    EXPECT_EQ(dev->LightEnable(3, 1), D3D_OK);             // a default light
    EXPECT_EQ(dev->GetLight(3, &l), D3D_OK);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(l.Direction.z, 1.0f);
    GfxVertexBuffer* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(4096, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    EXPECT_EQ(dev->SetStreamSource(15, vb, 0, 32), D3D_OK);
    EXPECT_EQ(dev->SetStreamSource(16, vb, 0, 32), D3DERR_INVALIDCALL);
    // A stride of 256 is refused although the buffer is large enough, so the limit is on the
    // stride itself and not on the buffer size.
    EXPECT_EQ(dev->SetStreamSource(0, vb, 0, 256), D3DERR_INVALIDCALL);
    GfxTexture* sys = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    EXPECT_EQ(dev->SetTexture(0, sys), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
    // LASTBETA_UBYTE4 turns the last blend weight into packed indices, so it needs a format that
    // has at least one weight. Plain XYZ has none; XYZB1 in the next call has one.
    EXPECT_EQ(dev->SetFVF(D3DFVF_XYZ | D3DFVF_LASTBETA_UBYTE4), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetFVF(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX2), D3D_OK);
    // Releasing a bound resource unbinds it.
    EXPECT_EQ(dev->State().streams[15].buffer, vb);
    // Being bound does not keep the buffer alive: the test's Release is enough to empty slot 15.
    // Code holding on to a State() pointer must expect it to turn null this way.
    vb->Release();
    EXPECT_EQ(dev->State().streams[15].buffer, nullptr);
    sys->Release();
}

// Draws: refused without a scene, a vertex format, streams, indices or
// enough vertices; recorded (with the state block) when accepted.
TEST_F(GfxPipelineTest, Draws) {
    GfxDevice* dev = Device9();
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    // Three floats and a colour make 16 bytes, so the vertex buffer holds 30 vertices; the index
    // buffer holds 60 indices of 2 bytes. The limits in the draws below follow from these two
    // counts.
    const uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;   // 16 bytes
    ASSERT_EQ(dev->CreateVertexBuffer(16 * 30, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(2 * 60, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);   // outside a scene
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);   // no vertex format
    ASSERT_EQ(dev->SetFVF(fvf), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);   // no stream
    ASSERT_EQ(dev->SetStreamSource(0, vb, 0, 16), D3D_OK);
    // A list of n triangles needs 3n vertices and a strip n + 2. With 30 vertices, 10 triangles
    // fit in a list and 28 in a strip; a list triangle starting at vertex 27 uses 27 to 29, and
    // one starting at 28 would need vertex 30.
    struct {
        const char* what;
        D3DPRIMITIVETYPE type;
        uint32_t start, count;
        HRESULT expect;
    } plain[] = {
        {"ten triangles", D3DPT_TRIANGLELIST, 0, 10, D3D_OK},
        {"eleven triangles", D3DPT_TRIANGLELIST, 0, 11, D3DERR_INVALIDCALL},
        {"last vertex", D3DPT_TRIANGLELIST, 27, 1, D3D_OK},
        {"one past", D3DPT_TRIANGLELIST, 28, 1, D3DERR_INVALIDCALL},
        {"strip of 28", D3DPT_TRIANGLESTRIP, 0, 28, D3D_OK},
        {"strip of 29", D3DPT_TRIANGLESTRIP, 0, 29, D3DERR_INVALIDCALL},
        {"no primitives", D3DPT_TRIANGLELIST, 0, 0, D3DERR_INVALIDCALL},
        {"unknown type", D3DPRIMITIVETYPE(7), 0, 1, D3DERR_INVALIDCALL},
    };
    for (const auto& c : plain)
        EXPECT_EQ(dev->DrawPrimitive(c.type, c.start, c.count), c.expect) << c.what;
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 30, 0, 20), D3DERR_INVALIDCALL);   // no indices
    ASSERT_EQ(dev->SetIndices(ib), D3D_OK);
    // 20 triangles use all 60 indices, so starting at index 3 would need 63. In the vertex checks
    // that follow, base vertex 10 plus a range of 21 makes 31 and is refused, while 10 + 20 just
    // reaches the 30 vertices.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 30, 0, 20), D3D_OK);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 30, 3, 20), D3DERR_INVALIDCALL);   // past the indices
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 10, 0, 21, 0, 1), D3DERR_INVALIDCALL);   // past the vertices
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 10, 0, 20, 0, 1), D3D_OK);
    EXPECT_EQ(dev->LastDraw().baseVertex, 10);
    const uint64_t draws = dev->DrawCount();
    // From user memory: stream 0 and the indices are unbound afterwards.
    const float tri[3][4] = {};
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 16), D3D_OK);
    EXPECT_EQ(dev->State().streams[0].buffer, nullptr);
    EXPECT_EQ(dev->DrawCount(), draws + 1);
    // The recorded draw keeps the caller's pointer, not a copy of the vertices, so upVertices may
    // be read only as long as the caller's array lives.
    EXPECT_EQ(dev->LastDraw().upVertices, static_cast<const void*>(tri));
    // While lost a draw answers D3D_OK and records nothing.
    dev->Lose();
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 16), D3D_OK);
    EXPECT_EQ(dev->DrawCount(), draws + 1);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
    vb->Release();
    ib->Release();
}

namespace {
// Counts the calls it gets and keeps the change bits of the latest draw. Nothing is drawn; Clear
// returns true without touching a pixel.
struct Recorder : GfxExecutor {
    uint32_t draws = 0, presents = 0, clears = 0;
    uint32_t lastChanged = 0;
    void Draw(GfxDevice& d, const GfxDrawCall&) override {
        ++draws;
        lastChanged = d.State().changed;
        // The executor resets the bits after taking them. They add up between draws, so without
        // this the second draw would also report what was set before the first.
        d.State().changed = 0;
    }
    bool Clear(GfxDevice&, uint32_t, const GfxRect*, uint32_t, D3DCOLOR, float, uint32_t) override {
        ++clears;
        return true;
    }
    void Present(GfxDevice&) override { ++presents; }
};
}  // namespace

// An executor sees each draw with the state block's change bits.
TEST_F(GfxPipelineTest, ExecutorSeesDrawsAndChanges) {
    GfxDevice* dev = Device9();
    Recorder rec;
    // The device gets the address of a local object. It is detached at the end of the test because
    // the device belongs to the fixture and lives on after rec is gone.
    dev->AttachExecutor(&rec);
    const float tri[3][4] = {};
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    ASSERT_EQ(dev->SetFVF(D3DFVF_XYZRHW), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 16), D3D_OK);
    ASSERT_EQ(dev->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 16), D3D_OK);
    // DrawPrimitiveUP unbinds stream 0 and the indices, which may set their change bits between
    // the two draws. Those bits are masked out, leaving just the one caused by D3DRS_ZENABLE; the
    // vertex format bit of the first draw must not reappear.
    EXPECT_EQ(rec.lastChanged & ~uint32_t(GfxState::ChStream | GfxState::ChIndices), uint32_t(GfxState::ChRender));
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0), D3D_OK);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(rec.draws, 2u);
    EXPECT_EQ(rec.clears, 1u);
    EXPECT_EQ(rec.presents, 1u);
    dev->AttachExecutor(nullptr);
}

// A chosen call fails with a chosen code and does nothing; the calls around
// it are untouched.
TEST_F(GfxPipelineTest, ChosenCallFails) {
    GfxDevice* dev = Device9();
    // The last two arguments pick the failures: start at the second matching call and fail two of
    // them. Of the four SetRenderState calls below, the first and fourth succeed and the two in
    // between fail.
    GfxFaultFail(GfxMethod::SetRenderState, D3DERR_DRIVERINTERNALERROR, 2, 2);
    EXPECT_EQ(dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), D3D_OK);
    EXPECT_EQ(dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL), D3DERR_DRIVERINTERNALERROR);
    uint32_t v = 0;
    ASSERT_EQ(dev->GetRenderState(D3DRS_ZFUNC, &v), D3D_OK);
    EXPECT_EQ(v, uint32_t(D3DCMP_LESS));
    EXPECT_EQ(dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL), D3D_OK);
    // Without the extra arguments the fault hits the next matching call, once. CreateTexture runs
    // in between and is not affected, because only LockRect is named.
    GfxFaultFail(GfxMethod::LockRect, D3DERR_WASSTILLDRAWING);
    GfxTexture* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_WASSTILLDRAWING);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);   // nothing was locked
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    t->Release();
}

// The log holds every call of either face with its arguments and result.
TEST_F(GfxPipelineTest, CallLog) {
    GfxDevice8* dev = Device8();
    GfxCallLog& log = GfxLog();
    // Making the device may leave records of its own. After clearing, index 0 is the first
    // SetRenderState below, and the checks by index depend on that.
    log.Clear();
    ASSERT_EQ(dev->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(dev->SetRenderState(D3DRS_ZFUNC, 99), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(log.Size(), 4u);
    // Records show the numbers the caller passed: 18 is the Direct3D 8 stage state for the mip
    // filter, not the sampler state it is moved to, and 258 is D3DFVF_XYZ (2) plus D3DFVF_TEX1
    // (256). The refused call is logged too, with D3DERR_INVALIDCALL as 0x8876086c.
    const std::string expect[] = {
        "SetRenderState(137, 0) = 0x0",
        "SetTextureStageState(0, 18, 2) = 0x0",
        "SetRenderState(23, 99) = 0x8876086c",
        "SetVertexShader(258) = 0x0",
    };
    // How many arguments to print for the matching record. A record does not tell this itself, so
    // Format has to be given the count.
    const uint32_t args[] = {2, 3, 2, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(GfxCallLog::Format(log.At(i), args[i]), expect[i]);
        EXPECT_EQ(log.At(i).face, 8);
    }
    EXPECT_EQ(log.Count(GfxMethod::SetRenderState), 2u);
    EXPECT_EQ(log.Find(GfxMethod::SetVertexShader), 3);
    log.SetEnabled(false);
    ASSERT_EQ(dev->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
    EXPECT_EQ(log.Total(), 4u);
    log.SetEnabled(true);
    // The ring keeps the newest records.
    GfxCallLog small(2);
    for (uint32_t i = 0; i < 10; ++i)
        small.Add(GfxMethod::Clear, 9, D3D_OK, i, 0, 0, 0);
    EXPECT_EQ(small.Size(), 4u);
    EXPECT_EQ(small.Total(), 10u);
    EXPECT_EQ(small.At(0).arg[0], 6u);
    EXPECT_EQ(small.Last().arg[0], 9u);
}

// Cursor properties take a square, power-of-two A8R8G8B8 picture with its
// hot spot inside; the gamma ramp comes back as it was set.
TEST_F(GfxPipelineTest, CursorAndGamma) {
    GfxDevice* dev = Device9();
    // The picture is created size x size, so the rows vary the size, format and hot spot but not
    // the shape. Hot spots count from 0, so 31 is the last valid one in a 32 pixel picture; 30
    // fails as it is not a power of two.
    struct {
        uint32_t size;
        D3DFORMAT format;
        uint32_t hotX, hotY;
        HRESULT expect;
    } cases[] = {
        {32, D3DFMT_A8R8G8B8, 0, 0, D3D_OK},
        {32, D3DFMT_A8R8G8B8, 31, 31, D3D_OK},
        {32, D3DFMT_A8R8G8B8, 32, 0, D3DERR_INVALIDCALL},
        {30, D3DFMT_A8R8G8B8, 0, 0, D3DERR_INVALIDCALL},
        {32, D3DFMT_X8R8G8B8, 0, 0, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        GfxSurface* s = nullptr;
        ASSERT_EQ(dev->CreateOffscreenPlainSurface(c.size, c.size, c.format, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        EXPECT_EQ(dev->SetCursorProperties(c.hotX, c.hotY, s), c.expect) << c.size << " " << c.format << " " << c.hotX;
        s->Release();
    }
    EXPECT_EQ(dev->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);
    // ShowCursor returns the visibility from before the call, not the new one: 0 while still
    // hidden, then 1 when it is hidden again.
    EXPECT_EQ(dev->ShowCursor(1), 0);
    EXPECT_EQ(dev->ShowCursor(0), 1);
    D3DGAMMARAMP ramp{}, back{};
    dev->GetGammaRamp(0, &back);
    EXPECT_EQ(back.red[255], 0xFFFF);   // identity at the start
    // The steps of 100 differ from the identity ramp, so getting the start values back would be
    // noticed. The largest entry is 255 * 100 = 25500, which fits in 16 bits.
    for (uint32_t i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(i * 100);
    dev->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    dev->GetGammaRamp(0, &back);
    EXPECT_EQ(memcmp(&ramp, &back, sizeof ramp), 0);
}
