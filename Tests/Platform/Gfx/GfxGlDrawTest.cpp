// Analytic scenes drawn by the OpenGL executor headless and checked pixel by
// pixel: clears and viewports, texel-centre sampling with each filter and
// address mode, depth, alpha and stencil tests, blending, texture-stage
// operations, fog, clip planes, culling and resource updates.
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

namespace {

TEST_F(GfxGlTest, ClearsAndViewports) {
    // The first clear runs before a viewport is set and must fill the whole 16 x 16 target.
    GfxDevice* d = GlDevice9(16, 16);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
    // Covers x 4 to 11 and y 2 to 7. Two rows lie above it and eight below, so a viewport placed
    // from the bottom, as OpenGL counts, would land on the wrong rows.
    D3DVIEWPORT9 vp = {4, 2, 8, 6, 0, 1};
    ASSERT_EQ(d->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0), D3D_OK);
    // A rectangle partly outside the viewport is cut by it.
    const GfxRect r = {0, 0, 6, 4};
    // The right and bottom edges are exclusive. Cut by the viewport, the rectangle leaves x 4 to 5
    // and y 2 to 3, four blue pixels.
    ASSERT_EQ(d->Clear(1, &r, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), D3D_OK);
    const std::vector<uint32_t> px = Pixels(d);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t want = 0xFFFF0000;
            if (x >= 4 && x < 12 && y >= 2 && y < 8) want = (x < 6 && y < 4) ? 0xFF0000FF : 0xFF00FF00;
            // Setting the alpha bits on the read pixel keeps alpha out of the comparison. ASSERT
            // stops at the first wrong pixel instead of reporting up to 256 of them.
            ASSERT_EQ(px[y * 16 + x] | 0xFF000000, want) << x << "," << y;
        }
}

// A 4 x 4 texture drawn 1:1 gives its texels at every filter; over twice
// its size each address mode repeats it its own way.
TEST_F(GfxGlTest, TexelCentresAndAddressModes) {
    GfxDevice* d = GlDevice9(8, 8);
    ASSERT_NE(d, nullptr);
    std::vector<uint32_t> texels(16);
    // Every texel gets its own colour: red goes up by 16, green down by 16 and blue up by 7. Texel
    // 5 is 0xFF50AF23. Such steps are far above the tolerance of 1, so a neighbour taken by
    // mistake is noticed.
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 7);
    GfxTexture* t = Texture(d, 4, 4, texels);
    ASSERT_EQ(d->SetTexture(0, t), D3D_OK);
    // Shows the texture alone, so the quad's diffuse colour has no part in the result.
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // When pixel and texel centres meet, linear filtering gives one texel its full weight and must
    // equal point filtering. Half a texel off, it would mix neighbours: red 0 and 16 would give 8.
    for (uint32_t filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        ASSERT_EQ(d->SetSamplerState(0, D3DSAMP_MINFILTER, filter), D3D_OK);
        ASSERT_EQ(d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter), D3D_OK);
        Quad(d, 0, 0, 4, 4, 0xFFFFFFFF);
        const std::vector<uint32_t> px = Pixels(d);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(px[y * 8 + x], texels[y * 4 + x], 1)) << filter << " " << x << "," << y;
    }
    // With point filtering each pixel is one whole texel, so a map from pixel to texel describes
    // the expected picture fully.
    ASSERT_EQ(d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    // The map turns a pixel coordinate from 0 to 7 into a texel coordinate, or -1 for the border
    // colour. Pixel 5 gives 1 when repeated, 2 when mirrored, 3 when clamped and -1 with a border.
    struct Case {
        uint32_t mode;
        int (*map)(int);
    } cases[] = {
        {1, [](int x) { return x % 4; }},
        {2, [](int x) { return x < 4 ? x : 7 - x; }},
        {3, [](int x) { return std::min(x, 3); }},
        {4, [](int x) { return x < 4 ? x : -1; }},
    };
    for (const Case& c : cases) {
        // Both axes get the same mode, so one map serves x and y. Mirrored, pixel (5, 6) reads
        // texel (2, 1), which is texels[6].
        ASSERT_EQ(d->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode), D3D_OK);
        ASSERT_EQ(d->SetSamplerState(0, D3DSAMP_ADDRESSV, c.mode), D3D_OK);
        ASSERT_EQ(d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF123456), D3D_OK);
        // Texture coordinates up to 2 over 8 pixels keep one texel per pixel and run one full
        // texture width past the edge.
        Quad(d, 0, 0, 8, 8, 0xFFFFFFFF, 0, 0, 2, 2);
        const std::vector<uint32_t> px = Pixels(d);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int tx = c.map(x), ty = c.map(y);
                // One coordinate outside is enough for the border colour, even when the other is
                // inside.
                const uint32_t want = tx < 0 || ty < 0 ? 0xFF123456 : texels[ty * 4 + tx];
                EXPECT_TRUE(Near(px[y * 8 + x], want, 1)) << "mode " << c.mode << " at " << x << "," << y;
            }
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    t->Release();
}

// Each blend mode against its formula, over a known destination.
TEST_F(GfxGlTest, BlendModes) {
    GfxDevice* d = GlDevice9(4, 4);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    // Selecting the second argument passes the quad's own colour and alpha to the blender
    // unchanged, with no texture needed.
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), D3D_OK);
    // Red, green and blue are 192, 96, 16 in the source and 64, 32, 128 in the destination. Source
    // is larger in some channels and smaller in others, so subtraction clamps in one place and not
    // in another, and minimum and maximum pick from both sides.
    const uint32_t dst = 0xFF402080, src = 0x80C06010;   // source alpha 128/255
    const float sa = 128.f / 255.f;
    // The formula works on one channel scaled to 0..1: source, destination, source alpha. The
    // first row gives red 192 x 128/255 + 64 x 127/255, about 128. Minimum and maximum ignore the
    // blend factors, so their formulas have none.
    struct Case {
        uint32_t srcBlend, dstBlend, op;
        float (*f)(float s, float dd, float a);
    } cases[] = {
        {5, 6, 1, [](float s, float dd, float a) { return s * a + dd * (1 - a); }},
        {2, 2, 1, [](float s, float dd, float) { return std::min(1.f, s + dd); }},
        {9, 1, 1, [](float s, float dd, float) { return s * dd; }},
        {2, 2, 3, [](float s, float dd, float) { return std::max(0.f, dd - s); }},
        {2, 2, 2, [](float s, float dd, float) { return std::max(0.f, s - dd); }},
        {2, 2, 4, [](float s, float dd, float) { return std::min(s, dd); }},
        {2, 2, 5, [](float s, float dd, float) { return std::max(s, dd); }},
        {12, 0, 1, [](float s, float dd, float a) { return s * a + dd * (1 - a); }},
        {4, 3, 1, [](float s, float dd, float) { return s * (1 - s) + dd * s; }},
    };
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (const Case& c : cases) {
        ASSERT_EQ(d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0), D3D_OK);
        // Puts the known destination back, so that no case blends over the result of the one
        // before.
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, dst, 1, 0), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_SRCBLEND, c.srcBlend), D3D_OK);
        // A destination blend of 0 in the table means the state is left alone. It then still holds
        // 2 from the row before, yet the expected formula uses 1 - a, so source mode 12 must set
        // both factors by itself.
        if (c.dstBlend) {
            ASSERT_EQ(d->SetRenderState(D3DRS_DESTBLEND, c.dstBlend), D3D_OK);
        }
        ASSERT_EQ(d->SetRenderState(D3DRS_BLENDOP, c.op), D3D_OK);
        Quad(d, 0, 0, 4, 4, src);
        // Index 5 is pixel (1, 1), away from the edges of the quad.
        const uint32_t got = Pixels(d)[5];
        // Blue, green and red in turn; the alpha left in the target is not checked.
        for (int sh : {0, 8, 16}) {
            const float s = float((src >> sh) & 255) / 255.f, dd = float((dst >> sh) & 255) / 255.f;
            const int want = int(std::lround(c.f(s, dd, sa) * 255.f));
            EXPECT_NEAR(int((got >> sh) & 255), want, 2) << "blend " << c.srcBlend << "/" << c.dstBlend << " op " << c.op;
        }
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
}

// Texture-stage operations against their formulas: diffuse, texture and
// texture factor combined by stage 0, and a second stage over the result.
TEST_F(GfxGlTest, TextureStageOperations) {
    GfxDevice* d = GlDevice9(4, 4);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    // The three alphas differ (64, 192 and 128), so an operation that takes its alpha from the
    // wrong input gives another colour. The row for operation 14 has the factor's alpha written
    // out as 128/255 and must be changed together with tf.
    const uint32_t tex = 0x40C08040, dif = 0xC0406080, tf = 0x80204060;
    // A single texel gives the same colour at any coordinate and with any filter.
    GfxTexture* t = Texture(d, 1, 1, {tex});
    ASSERT_EQ(d->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_TEXTUREFACTOR, tf), D3D_OK);
    // Shift 0, 8 or 16 picks blue, green or red, and 24 picks alpha, scaled to 0..1.
    auto ch = [](uint32_t c, int sh) { return float((c >> sh) & 255) / 255.f; };
    // The formula takes the texture, diffuse and factor channel, then the texture and diffuse
    // alpha, whichever arguments the row selects. For operation 12 red is 192 x 192/255 + 64 x
    // 63/255, about 160. Operation 16 blends by the current alpha, which in stage 0 is the diffuse
    // one, so its formula is the same. a0 matters only to the operations with three arguments.
    struct Case {
        uint32_t op, a1, a2, a0;
        float (*f)(float t, float dd, float tf, float ta, float da);
    } cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float, float, float, float) { return t; }},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float, float dd, float, float, float) { return dd; }},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return t * dd; }},
        {5, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return std::min(1.f, 2 * t * dd); }},
        {6, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return std::min(1.f, 4 * t * dd); }},
        {7, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return std::min(1.f, t + dd); }},
        {8, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return std::clamp(t + dd - .5f, 0.f, 1.f); }},
        {9, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return std::clamp(2 * (t + dd - .5f), 0.f, 1.f); }},
        {10, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return std::max(0.f, t - dd); }},
        {11, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float) { return t + dd - t * dd; }},
        {12, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float da) { return t * da + dd * (1 - da); }},
        {13, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float ta, float) { return t * ta + dd * (1 - ta); }},
        {14, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
         [](float t, float dd, float, float, float) { return t * (128.f / 255) + dd * (1 - 128.f / 255); }},
        {15, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float ta, float) { return std::min(1.f, t + dd * (1 - ta)); }},
        {16, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float, float da) { return t * da + dd * (1 - da); }},
        {18, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float ta, float) { return std::min(1.f, t + ta * dd); }},
        {20, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float t, float dd, float, float ta, float) { return std::min(1.f, t + (1 - ta) * dd); }},
        {D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [](float, float, float, float, float) { return -1.f; }},
        {D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [](float t, float dd, float f, float, float) { return std::min(1.f, f + t * dd); }},
        {D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [](float t, float dd, float f, float, float) { return f * t + (1 - f) * dd; }},
        {D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_TFACTOR, 0,
         [](float t, float, float f, float, float) { return (1 - t) * f; }},
        {D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0,
         [](float, float dd, float, float ta, float) { return ta * dd; }},
    };
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (const Case& c : cases) {
        // All four states are set for every row, since the rows change the arguments as well as
        // the operation.
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, c.op), D3D_OK);
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG1, c.a1), D3D_OK);
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG2, c.a2), D3D_OK);
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG0, c.a0), D3D_OK);
        Quad(d, 0, 0, 4, 4, dif);
        const uint32_t got = Pixels(d)[5];
        // A dot product needs all three channels at once, which the formula for one channel cannot
        // see. Its row returns -1 as a filler, and the value is replaced below by four times this
        // sum, clamped and the same in each channel. Here that is about -0.25, so 0 is expected.
        float dot = 0;
        for (int sh : {0, 8, 16}) dot += (ch(tex, sh) - .5f) * (ch(dif, sh) - .5f);
        for (int sh : {0, 8, 16}) {
            float want = c.f(ch(tex, sh), ch(dif, sh), ch(tf, sh), ch(tex, 24), ch(dif, 24));
            if (c.op == D3DTOP_DOTPRODUCT3) want = std::clamp(4 * dot, 0.f, 1.f);
            EXPECT_NEAR(int((got >> sh) & 255), int(std::lround(want * 255)), 2) << "op " << c.op << " channel " << sh;
        }
    }
    // Two stages: stage 1 adds the texture factor to what stage 0 made.
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    // The arguments must be set again, because the last row of the table left the alpha-replicate
    // modifier on the first one.
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    // Stage 1 has no texture and needs none, as it reads only the current colour and the factor.
    // Red becomes 192 x 64/255 + 32, about 80.
    ASSERT_EQ(d->SetTextureStageState(1, D3DTSS_COLOROP, 7), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR), D3D_OK);
    Quad(d, 0, 0, 4, 4, dif);
    const uint32_t got = Pixels(d)[5];
    for (int sh : {0, 8, 16})
        EXPECT_NEAR(int((got >> sh) & 255), int(std::lround(std::min(1.f, ch(tex, sh) * ch(dif, sh) + ch(tf, sh)) * 255)), 2);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    t->Release();
}

// Depth test, alpha test and stencil on overlapping quads.
TEST_F(GfxGlTest, DepthAlphaAndStencilTests) {
    GfxDevice* d = GlDevice9(8, 8);
    ASSERT_NE(d, nullptr);
    // The quads show their own diffuse colour, and their own alpha reaches the alpha test.
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // Depth: a far quad over a near one stays hidden with LESSEQUAL.
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1, 0), D3D_OK);
    // The near quad is drawn first and only on the left. Without a depth test the later, far quad
    // would cover it, so red at x = 1 proves the test, and green at x = 6 proves that the far quad
    // was drawn at all.
    Quad(d, 0, 0, 4, 8, 0xFFFF0000, 0, 0, 1, 1, 0.25f);
    Quad(d, 0, 0, 8, 8, 0xFF00FF00, 0, 0, 1, 1, 0.75f);
    std::vector<uint32_t> px = Pixels(d);
    EXPECT_EQ(px[2 * 8 + 1] | 0xFF000000, 0xFFFF0000u);
    EXPECT_EQ(px[2 * 8 + 6] | 0xFF000000, 0xFF00FF00u);
    // Alpha test: only alpha >= 0x80 passes GREATEREQUAL 0x80.
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_ALPHATESTENABLE, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_ALPHAREF, 0x80), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), D3D_OK);
    // Only the colour is cleared. The depths of the step before stay in the buffer, and the depth
    // test is off so that they cannot hide these quads.
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
    // The alphas 0x7F and 0x80 lie on either side of the limit, one just below and one equal to
    // it, so a strict comparison or a reference off by one fails.
    Quad(d, 0, 0, 4, 8, 0x7F0000FF);
    Quad(d, 4, 0, 8, 8, 0x800000FF);
    px = Pixels(d);
    EXPECT_EQ(px[1] | 0xFF000000, 0xFF000000u);
    EXPECT_EQ(px[6] | 0xFF000000, 0xFF0000FFu);
    ASSERT_EQ(d->SetRenderState(D3DRS_ALPHATESTENABLE, 0), D3D_OK);
    // Stencil: the left half writes 1; a quad drawn where stencil == 1 shows only there.
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1, 0), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_STENCILENABLE, 1), D3D_OK);
    // The mask quad passes everywhere it covers, and pass operation 3 stores the reference value,
    // 1, there. The rest keeps the 0 from the clear.
    ASSERT_EQ(d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_STENCILREF, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_STENCILPASS, 3), D3D_OK);
    // Colour writes are off while the mask is drawn, so it changes the stencil only and leaves no
    // white behind.
    ASSERT_EQ(d->SetRenderState(D3DRS_COLORWRITEENABLE, 0), D3D_OK);
    Quad(d, 0, 0, 4, 8, 0xFFFFFFFF);
    ASSERT_EQ(d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF), D3D_OK);
    // The reference is still 1, so the full-size quad passes only on the left half. Pass operation
    // 1 leaves the stencil values as they are.
    ASSERT_EQ(d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_STENCILPASS, 1), D3D_OK);
    Quad(d, 0, 0, 8, 8, 0xFFFFFF00);
    px = Pixels(d);
    EXPECT_EQ(px[3 * 8 + 2] | 0xFF000000, 0xFFFFFF00u);
    // The right half must still be the black of the clear: the stencil test rejected the yellow
    // quad there.
    EXPECT_EQ(px[3 * 8 + 5] | 0xFF000000, 0xFF000000u);
    ASSERT_EQ(d->EndScene(), D3D_OK);
}

// Culling follows Direct3D's winding: with the default CCW culling a
// triangle clockwise on screen shows, its mirror does not.
TEST_F(GfxGlTest, CullingWinding) {
    GfxDevice* d = GlDevice9(8, 8);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    // Screen y points down, so top left, top right, bottom left runs clockwise. Swapping the last
    // two vertices turns the winding but covers the same pixels, so culling is the only thing that
    // can differ. OpenGL's y points up, which is where a winding can get reversed.
    const GfxRhwVertex cw[3] = {{0, 0, .5f, 1, 0xFFFFFFFF, 0, 0}, {8, 0, .5f, 1, 0xFFFFFFFF, 0, 0}, {0, 8, .5f, 1, 0xFFFFFFFF, 0, 0}};
    const GfxRhwVertex ccw[3] = {cw[0], cw[2], cw[1]};
    // What each cull mode must let through. The mode names the winding that is dropped, not the
    // one that is kept.
    struct Case {
        uint32_t cull;
        bool cwShows, ccwShows;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // Set once, as nothing in the loop changes it. It must describe GfxRhwVertex, whose size is
    // the stride of the draws below.
    ASSERT_EQ(d->SetFVF(kRhwFvf), D3D_OK);
    for (const Case& c : cases) {
        ASSERT_EQ(d->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
        for (int which = 0; which < 2; ++which) {
            // Without this clear, a triangle from the turn before would be taken for one that was
            // just drawn.
            ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
            ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, which ? ccw : cw, sizeof(GfxRhwVertex)), D3D_OK);
            // Pixel (1, 1) is well inside both triangles, far from the diagonal, so the edge fill
            // rules do not affect the answer.
            const bool shown = (Pixels(d)[1 * 8 + 1] & 0xFFFFFF) == 0xFFFFFF;
            EXPECT_EQ(shown, which ? c.ccwShows : c.cwShows) << "cull " << c.cull << (which ? " ccw" : " cw");
        }
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
}

}  // namespace
