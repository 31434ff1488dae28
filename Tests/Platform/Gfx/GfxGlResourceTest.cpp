// Resources mirrored into GL: every texture format the back ends use
// (compressed ones through S3TC), cube textures, render-target textures,
// dynamic vertex buffers with discard and no-overwrite locks, updates after
// first use; and fog at known depths and user clip planes.
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

namespace {

// Fills textures, buffers and render targets with known values, draws them over a back buffer a
// few pixels wide and checks single pixels read back. The two 565 helpers work out what a colour
// becomes after the trip through 16 bits, so the table of formats can expect the loss. Every test
// makes its own device and sets the texture stages to pass one input straight through, texture or
// vertex colour, so that a pixel can be traced to the one resource under test. The fog test alone
// goes through the transforms, since it needs view depths.
uint16_t To565(uint32_t c) { return uint16_t(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31)); }
// Widens each channel by repeating its top bits below, so that full stays full: 31 becomes 255.
// The test colour 0x3080C0 packs to 0x3418 (6, 32, 24) and comes back as 0x3182C6.
uint32_t From565(uint16_t v) {
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return 0xFF000000 | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// One texel (or 4 x 4 block) of a format filled with a colour, and the
// colour the texture then gives.
struct FormatCase {
    D3DFORMAT format;
    std::vector<uint8_t> block;   // a 4 x 4 texture's whole level
    // As A8R8G8B8. Colour and alpha are checked by separate draws, so both parts must be right.
    uint32_t want;
};

std::vector<FormatCase> FormatCases() {
    auto repeat = [](std::vector<uint8_t> px, int n) {
        std::vector<uint8_t> v;
        for (int i = 0; i < n; ++i) v.insert(v.end(), px.begin(), px.end());
        return v;
    };
    const uint16_t c565 = To565(0xFF3080C0);
    // Texels are stored low byte first: 0x3418 goes in as 0x18, 0x34.
    const uint8_t lo = uint8_t(c565), hi = uint8_t(c565 >> 8);
    // Both end colours are the same and all the index bits are zero, so each of the 16 texels
    // takes the first colour. Equal ends select DXT1's mode with a transparent entry, but that is
    // index 3, so index 0 stays opaque.
    const std::vector<uint8_t> colourBlock = {lo, hi, lo, hi, 0, 0, 0, 0};
    // DXT3 keeps four bits of alpha for each texel; 8 widens to 0x88.
    std::vector<uint8_t> dxt3(8, 0x88);
    dxt3.insert(dxt3.end(), colourBlock.begin(), colourBlock.end());
    // Two alpha ends, then 48 index bits, all zero, which pick the first end. The second end
    // differs, so a decoder that took the wrong one would give 0x20 and not 0x60.
    std::vector<uint8_t> dxt5 = {0x60, 0x20, 0, 0, 0, 0, 0, 0};
    dxt5.insert(dxt5.end(), colourBlock.begin(), colourBlock.end());
    // The bytes read backwards against the wanted colour: 40 80 C0 90 is 0x90C08040. Formats
    // without alpha must read as opaque, even where the unused byte is 0, as in the X8R8G8B8
    // entry.
    return {
        {D3DFMT_A8R8G8B8, repeat({0x40, 0x80, 0xC0, 0x90}, 16), 0x90C08040},
        {D3DFMT_X8R8G8B8, repeat({0x40, 0x80, 0xC0, 0x00}, 16), 0xFFC08040},
        {D3DFMT_R5G6B5, repeat({lo, hi}, 16), From565(c565)},
        {D3DFMT_A1R5G5B5, repeat({0x1F, 0x7C}, 16), 0x00FF00FF},   // alpha bit clear, red and blue full
        {D3DFMT_X1R5G5B5, repeat({0x1F, 0x7C}, 16), 0xFFFF00FF},
        {D3DFMT_A4R4G4B4, repeat({0x48, 0xAC}, 16), 0xAACC4488},
        {D3DFMT_L8, repeat({0x66}, 16), 0xFF666666},
        {D3DFMT_A8L8, repeat({0x66, 0x99}, 16), 0x99666666},
        {D3DFMT_A8, repeat({0x77}, 16), 0x77000000},
        {D3DFMT_DXT1, colourBlock, From565(c565)},
        {D3DFMT_DXT3, dxt3, (From565(c565) & 0xFFFFFF) | 0x88000000},
        {D3DFMT_DXT5, dxt5, (From565(c565) & 0xFFFFFF) | 0x60000000},
    };
}

TEST_F(GfxGlTest, TextureFormats) {
    GfxDevice* d = GlDevice9(4, 4);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (const FormatCase& c : FormatCases()) {
        GfxTexture* t = nullptr;
        ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK) << c.format;
        D3DLOCKED_RECT r;
        ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        // A 4 x 4 level of a compressed format is a single row holding one block, copied in one
        // go. Other formats have four rows, copied one by one because the pitch may be wider than
        // the texels: A8R8G8B8 has 64 bytes, so 16 for each row.
        const size_t rows = GfxFormatIsBlock(*GfxFormatFind(c.format)) ? 1 : 4;
        for (size_t y = 0; y < rows; ++y)
            memcpy(static_cast<uint8_t*>(r.pBits) + y * size_t(r.Pitch), c.block.data() + y * c.block.size() / rows,
                   c.block.size() / rows);
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        ASSERT_EQ(d->SetTexture(0, t), D3D_OK);
        // The alpha reaches the target through the blend: draw over white
        // with alpha blending off and read colour, then alpha separately.
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
        Quad(d, 0, 0, 4, 4, 0xFFFFFFFF);
        // Pixel 5 is column 1 of row 1, away from the edges of the target.
        const uint32_t got = Pixels(d)[5];
        EXPECT_TRUE(NearRgb(got, c.want, 2)) << "format " << c.format << std::hex << " got " << got << " want " << c.want;
        // Alpha through the texture-factor blend: colour = alpha.
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE), D3D_OK);
        Quad(d, 0, 0, 4, 4, 0xFFFFFFFF);
        // With alpha replicated, red, green and blue all hold the texture's alpha; the low byte,
        // blue, is enough.
        const uint32_t a = Pixels(d)[5] & 0xFF;
        EXPECT_NEAR(int(a), int(c.want >> 24), 2) << "alpha of format " << c.format;
        // Put back for the next format, whose colour check would otherwise read alpha.
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
        ASSERT_EQ(d->SetTexture(0, nullptr), D3D_OK);
        t->Release();
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
}

TEST_F(GfxGlTest, CubeFacesByDirection) {
    GfxDevice* d = GlDevice9(4, 4);
    ASSERT_NE(d, nullptr);
    GfxCubeTexture* cube = nullptr;
    ASSERT_EQ(d->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // In the order of the face numbers: +x, -x, +y, -y, +z, -z. The directions below follow the
    // same order, so index f means the same face in both.
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (uint32_t f = 0; f < 6; ++f) {
        D3DLOCKED_RECT r;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &r, nullptr, 0), D3D_OK);
        // Rows are reached through the pitch, which need not be two texels.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + i * r.Pitch)[j] = colours[f];
        ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(f), 0), D3D_OK);
    }
    ASSERT_EQ(d->SetTexture(0, cube), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    struct V {
        float x, y, z, rhw, u, v, w;
    };
    // The largest component picks the face. The small ones keep the direction off the exact
    // centre, and as each face has one colour, only the choice of face decides the result.
    const float dirs[6][3] = {{1, .1f, .2f}, {-1, .1f, .2f}, {.1f, 1, .2f}, {.1f, -1, .2f}, {.1f, .2f, 1}, {.1f, .2f, -1}};
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // The extra bits give texture coordinate 0 three components, to match the u, v, w at the end
    // of the vertex. Without them the runtime would expect two, and the stride would no longer fit
    // the format.
    ASSERT_EQ(d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | (1u << D3DFVF_TEXCOORDSIZE_SHIFT(0))), D3D_OK);
    for (int f = 0; f < 6; ++f) {
        const float* c = dirs[f];
        // All four corners carry the same direction, so interpolation leaves it unchanged over the
        // quad. Direct3D 9 puts pixel centres on whole numbers, so -0.5 to 3.5 covers exactly four
        // pixels.
        const V q[4] = {{-.5f, -.5f, .5f, 1, c[0], c[1], c[2]}, {3.5f, -.5f, .5f, 1, c[0], c[1], c[2]},
                        {-.5f, 3.5f, .5f, 1, c[0], c[1], c[2]}, {3.5f, 3.5f, .5f, 1, c[0], c[1], c[2]}};
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
        EXPECT_TRUE(NearRgb(Pixels(d)[5], colours[f], 1)) << "face " << f;
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    cube->Release();
}

// Drawing into a texture level, then sampling it; a texture updated after
// its first use shows the new texels; the render target reads back.
TEST_F(GfxGlTest, RenderTargetTexturesAndUpdates) {
    GfxDevice* d = GlDevice9(4, 4);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    GfxTexture* rt = nullptr;
    ASSERT_EQ(d->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr), D3D_OK);
    GfxSurface* level = nullptr;
    GfxSurface* back = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    // Kept so that the back buffer can be bound again later; the reference this call adds is
    // released at the end.
    ASSERT_EQ(d->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(d->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1, 0), D3D_OK);
    // The second argument is by default the current colour, which in stage 0 is the vertex colour,
    // so no texture is needed here.
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    // Covers columns 2 and 3 only. The left half keeps the clear colour, so one read back shows
    // both the clear and the draw, and swapped columns would be noticed.
    Quad(d, 2, 0, 4, 4, 0xFFA0B0C0);
    GfxSurface* sys = nullptr;
    ASSERT_EQ(d->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    ASSERT_EQ(d->GetRenderTargetData(level, sys), D3D_OK);
    const uint32_t* mem = reinterpret_cast<const uint32_t*>(sys->Bits());
    // Elements 0 and 3 are the two ends of the first row, so the pitch does not matter. Setting
    // the alpha bits on both sides leaves only red, green and blue to compare.
    EXPECT_EQ(mem[0] | 0xFF000000, 0xFF204060u);
    EXPECT_EQ(mem[3] | 0xFF000000, 0xFFA0B0C0u);
    // The texture has to stop being the target before it is sampled: reading a level while drawing
    // into it gives undefined results.
    ASSERT_EQ(d->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(d->SetTexture(0, rt), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    Quad(d, 0, 0, 4, 4, 0xFFFFFFFF);
    std::vector<uint32_t> px = Pixels(d);
    // Row 1, first and last column: the same two halves, now seen through the sampler.
    EXPECT_EQ(px[4] | 0xFF000000, 0xFF204060u);
    EXPECT_EQ(px[7] | 0xFF000000, 0xFFA0B0C0u);
    // A managed texture changed after it was drawn.
    GfxTexture* t = Texture(d, 1, 1, {0xFF112233});
    ASSERT_EQ(d->SetTexture(0, t), D3D_OK);
    Quad(d, 0, 0, 4, 4, 0xFFFFFFFF);
    // This draw and check must come before the second lock. They make sure the texture has been
    // used with its old texel, so that the change below is a true update and not the first upload.
    EXPECT_EQ(Pixels(d)[5] | 0xFF000000, 0xFF112233u);
    D3DLOCKED_RECT r;
    ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(r.pBits) = 0xFF445566;
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    Quad(d, 0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(Pixels(d)[5] | 0xFF000000, 0xFF445566u);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    ASSERT_EQ(d->SetTexture(0, nullptr), D3D_OK);
    t->Release();
    sys->Release();
    back->Release();
    level->Release();
    rt->Release();
}

// A dynamic buffer filled by discard, then appended to without overwrite,
// and indices with a base vertex: every draw shows its own vertices.
TEST_F(GfxGlTest, DynamicBuffersDiscardAndNoOverwrite) {
    GfxDevice8* d8 = GlDevice8(8, 4);
    ASSERT_NE(d8, nullptr);
    GfxDevice* d = d8->Core();
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(d8->CreateVertexBuffer(16 * sizeof(GfxRhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kRhwFvf,
                                     D3DPOOL_DEFAULT, &vb), D3D_OK);
    // Twelve bytes hold the six 16-bit indices of two triangles, which share the edge from vertex
    // 1 to vertex 2.
    ASSERT_EQ(d8->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    uint8_t* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    memcpy(p, idx, sizeof idx);
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    ASSERT_EQ(d8->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(d8->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(d8->SetVertexShader(kRhwFvf), D3D_OK);
    ASSERT_EQ(d8->SetStreamSource(0, vb, sizeof(GfxRhwVertex)), D3D_OK);
    auto quad = [](GfxRhwVertex* v, float x0, float x1, D3DCOLOR c) {
        v[0] = {x0 - .5f, -.5f, .5f, 1, c, 0, 0};
        v[1] = {x1 - .5f, -.5f, .5f, 1, c, 0, 0};
        v[2] = {x0 - .5f, 3.5f, .5f, 1, c, 0, 0};
        v[3] = {x1 - .5f, 3.5f, .5f, 1, c, 0, 0};
    };
    GfxGlStats before{}, after{};
    // Taken after setup, so the difference at the end counts only what the three frames do.
    ASSERT_TRUE(GfxGlGetStats(d, &before));
    ASSERT_EQ(d8->BeginScene(), D3D_OK);
    for (int frame = 0; frame < 3; ++frame) {
        // Red on the left and blue on the right, brighter in each frame (0x40, 0x80, 0xC0), so
        // vertices left from an earlier frame would show as a wrong colour.
        const D3DCOLOR a = 0xFF000000 | uint32_t(0x40 * (frame + 1)) << 16, b = 0xFF000000 | uint32_t(0x40 * (frame + 1));
        ASSERT_EQ(vb->Lock(0, 4 * sizeof(GfxRhwVertex), &p, D3DLOCK_DISCARD), D3D_OK);
        quad(reinterpret_cast<GfxRhwVertex*>(p), 0, 4, a);
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        ASSERT_EQ(d8->SetIndices(ib, 0), D3D_OK);
        ASSERT_EQ(d8->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
        // Vertices 4 to 7 lie behind those just drawn. The flag promises to leave alone what
        // earlier draws may still be reading, so the offset must not reach back into the first
        // four.
        ASSERT_EQ(vb->Lock(4 * sizeof(GfxRhwVertex), 4 * sizeof(GfxRhwVertex), &p, D3DLOCK_NOOVERWRITE), D3D_OK);
        quad(reinterpret_cast<GfxRhwVertex*>(p), 4, 8, b);
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        // The indices stay 0 to 3 and the base adds 4, so they fetch vertices 4 to 7. With the
        // base ignored, the left quad would be drawn again and the right half would miss its
        // colour.
        ASSERT_EQ(d8->SetIndices(ib, 4), D3D_OK);   // base vertex 4
        ASSERT_EQ(d8->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
        const std::vector<uint32_t> px = Pixels(d);
        // Columns 1 and 6 of row 1, one in each quad. Both are read after both draws, so this also
        // shows that the append left the first quad whole.
        EXPECT_EQ(px[8 + 1] | 0xFF000000, a) << "frame " << frame;
        EXPECT_EQ(px[8 + 6] | 0xFF000000, b) << "frame " << frame;
    }
    ASSERT_EQ(d8->EndScene(), D3D_OK);
    ASSERT_TRUE(GfxGlGetStats(d, &after));
    // The first discard finds the buffer new; the two after it give it new storage.
    EXPECT_EQ(after.bufferOrphans - before.bufferOrphans, 2u);
    ASSERT_EQ(d8->SetStreamSource(0, nullptr, 0), D3D_OK);
    ASSERT_EQ(d8->SetIndices(nullptr, 0), D3D_OK);
    vb->Release();
    ib->Release();
}

// Vertex fog (linear) and table fog (exp) at known view depths, and a user
// clip plane cutting a quad in half.
TEST_F(GfxGlTest, FogAtKnownDepthsAndClipPlanes) {
    GfxDevice* d = GlDevice9(8, 8, D3DFMT_UNKNOWN);
    ASSERT_NE(d, nullptr);
    D3DMATRIX id{}, proj{};
    for (int i = 0; i < 4; ++i) id.m[i][i] = 1;
    // x and y over z: the view frustum's 90 degree square.
    proj.m[0][0] = proj.m[1][1] = 1;
    // Depth becomes (1.01 z - 0.101) / z, which is 0 at z = 0.1 and 1 at z = 10.1, so all the
    // depths drawn below lie inside. The next entry makes w the view depth itself.
    proj.m[2][2] = 1.01f;
    proj.m[2][3] = 1;
    proj.m[3][2] = -0.101f;
    ASSERT_EQ(d->SetTransform(D3DTS_WORLD, &id), D3D_OK);
    ASSERT_EQ(d->SetTransform(D3DTS_VIEW, &id), D3D_OK);
    ASSERT_EQ(d->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    auto draw = [&](float z) {
        // The corners grow with z, so after the division they are at -2 and 2 for any depth, and
        // the quad always covers the whole screen.
        const V q[4] = {{-2 * z, -2 * z, z, 0xFFFF8000}, {2 * z, -2 * z, z, 0xFFFF8000}, {-2 * z, 2 * z, z, 0xFFFF8000},
                        {2 * z, 2 * z, z, 0xFFFF8000}};
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
    };
    // Render states are 32-bit integers, and the fog values are passed as the bits of a float, not
    // converted to a number.
    auto bits = [](float f) {
        uint32_t u;
        memcpy(&u, &f, 4);
        return u;
    };
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGCOLOR, 0xFF0040FF), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGSTART, bits(2)), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGEND, bits(10)), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGDENSITY, bits(0.25f)), D3D_OK);
    // f is the share of the quad's own colour that remains. Linear fog from 2 to 10 gives (10 - z)
    // / 8: 0.75 at 4, 0.25 at 8, and 9 / 8 clamped to 1 at depth 1. With density 0.25 at depth 4
    // the exponent is 1, and its square is 1 too, so both exponential modes give exp(-1).
    struct Case {
        uint32_t vertexMode, tableMode;
        float z, f;
    } cases[] = {{D3DFOG_LINEAR, 0, 4, 0.75f}, {D3DFOG_LINEAR, 0, 8, 0.25f}, {D3DFOG_LINEAR, 0, 1, 1.f},
                 {0, D3DFOG_EXP, 4, std::exp(-1.f)}, {0, D3DFOG_EXP2, 4, std::exp(-1.f)}, {0, D3DFOG_LINEAR, 6, 0.5f}};
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (const Case& c : cases) {
        // Each case sets both modes, one of them to zero, so no fog mode carries over from the
        // case before.
        ASSERT_EQ(d->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode), D3D_OK);
        draw(c.z);
        const uint32_t got = Pixels(d)[4 * 8 + 4];
        // Mixes the quad's (255, 128, 0) with the fog's (0, 64, 255). For f = 0.75 that is 191, 96
        // + 16 = 112 and 64.
        const uint32_t want = 0xFF000000 | std::lround(255 * c.f) << 16 |
                              uint32_t(std::lround(128 * c.f + 64 * (1 - c.f))) << 8 | uint32_t(std::lround(255 * (1 - c.f)));
        EXPECT_TRUE(NearRgb(got, want, 3)) << "fog " << c.vertexMode << "/" << c.tableMode << " at " << c.z << std::hex
                                           << " got " << got << " want " << want;
    }
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGENABLE, 0), D3D_OK);
    // Keep x >= 0 (world space): the right half of the screen.
    const float plane[4] = {1, 0, 0, 0};
    ASSERT_EQ(d->SetClipPlane(0, plane), D3D_OK);
    // The state is a mask with one bit for each plane; bit 0 turns on plane 0.
    ASSERT_EQ(d->SetRenderState(D3DRS_CLIPPLANEENABLE, 1), D3D_OK);
    // The fog quads have covered the whole target, so without this clear the half that is cut away
    // would not be black.
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
    draw(4);
    const std::vector<uint32_t> px = Pixels(d);
    // In row 4, columns 0 to 3 must keep the black of the clear, and columns 4 to 7 must show the
    // quad.
    for (int x = 0; x < 8; ++x) EXPECT_EQ((px[4 * 8 + x] & 0xFFFFFF) != 0, x >= 4) << x;
    ASSERT_EQ(d->EndScene(), D3D_OK);
}

}  // namespace
