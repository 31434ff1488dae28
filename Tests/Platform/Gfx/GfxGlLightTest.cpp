// Fixed-function lighting against an independent implementation of
// Direct3D's lighting equations in Python (tools/d3dlight.py): random
// vertices and lights (directional, point, spot, with attenuation and range),
// the lit colours written to a float target and compared.
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

// Lights 48 random vertices in two rounds, one with a local viewer and one without, and holds the
// colours against the Python reference. The fixture first installs a machine whose first adapter
// also lists the 32-bit float target format. Each round feeds the same random numbers to the
// device and into a JSON text. The device draws every vertex as one pixel of a one-row target, in
// one pass for diffuse and one for specular. The script reads the JSON on its standard input and
// prints seven numbers per vertex, in vertex order.
GfxMachine FloatTargets() {
    GfxMachine m = GfxMachineUsual();
    m.adapters[0].renderTargetFormats.push_back(D3DFMT_A32B32G32R32F);
    return m;
}

class GfxGlLightTest : public GfxGlTest {
protected:
    void SetUp() override {
        GfxGlTest::SetUp();
        UseMachine(FloatTargets());
    }
};

std::string Vec(const float* v, int n) {
    std::ostringstream s;
    // Nine significant digits are enough to bring any float back bit for bit, so the script
    // computes with exactly the numbers the device was given.
    s.precision(9);
    s << "[";
    for (int i = 0; i < n; ++i) s << (i ? ", " : "") << v[i];
    s << "]";
    return s.str();
}

TEST_F(GfxGlLightTest, LitColoursMatchTheEquations) {
    constexpr uint32_t N = 48;
    GfxDevice* d = GlDevice9(N, 1, D3DFMT_UNKNOWN);
    ASSERT_NE(d, nullptr);
    GfxSurface* target = nullptr;
    GfxSurface* copy = nullptr;
    ASSERT_TRUE(FloatRowTarget(d, N, &target, &copy));
    // The fixed seed makes every run draw the same sequence. Both rounds go on with one generator,
    // so a random draw added anywhere changes all the values after it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.f, 1.f), s(-1.f, 1.f);
    for (int round = 0; round < 2; ++round) {
        const bool localViewer = round == 0;
        std::ostringstream js;
        js.precision(9);
        // Material and ambient.
        D3DMATERIAL9 mat{};
        mat.Diffuse = {u(rng), u(rng), u(rng), u(rng)};
        mat.Ambient = {u(rng), u(rng), u(rng), 1};
        mat.Specular = {u(rng), u(rng), u(rng), 1};
        mat.Emissive = {u(rng) * .2f, u(rng) * .2f, u(rng) * .2f, 0};
        mat.Power = 2 + 30 * u(rng);
        ASSERT_EQ(d->SetMaterial(&mat), D3D_OK);
        const D3DCOLOR amb = 0xFF000000 | uint32_t(u(rng) * 80) << 16 | uint32_t(u(rng) * 80) << 8 | uint32_t(u(rng) * 80);
        ASSERT_EQ(d->SetRenderState(D3DRS_AMBIENT, amb), D3D_OK);
        // Taken back from the packed colour, not from the random numbers, because packing rounds
        // down to whole 255ths: 0.5 * 80 is stored as 40, and the script has to see 40 / 255.
        const float ambF[3] = {float((amb >> 16) & 255) / 255, float((amb >> 8) & 255) / 255, float(amb & 255) / 255};
        js << "{\"localViewer\": " << (localViewer ? "true" : "false") << ", \"ambient\": " << Vec(ambF, 3)
           << ", \"material\": {\"diffuse\": " << Vec(&mat.Diffuse.r, 4) << ", \"ambient\": " << Vec(&mat.Ambient.r, 4)
           << ", \"specular\": " << Vec(&mat.Specular.r, 4) << ", \"emissive\": " << Vec(&mat.Emissive.r, 4)
           << ", \"power\": " << mat.Power << "}, \"lights\": [";
        for (uint32_t i = 0; i < 8; ++i) {
            D3DLIGHT9 l{};
            // Types run 1 point, 2 spot, 3 directional. Round 0 gives 1 2 3 1 2 3 1 2 and round 1
            // starts at 2, so each type is met with both viewer settings.
            l.Type = D3DLIGHTTYPE(1 + (i + round) % 3);
            l.Diffuse = {u(rng) * .6f, u(rng) * .6f, u(rng) * .6f, 1};
            l.Specular = {u(rng) * .5f, u(rng) * .5f, u(rng) * .5f, 1};
            l.Ambient = {u(rng) * .1f, u(rng) * .1f, u(rng) * .1f, 1};
            l.Position = {3 * s(rng), 3 * s(rng), 4 + 3 * s(rng)};
            // The z part is at least 0.5, so the direction is never the zero vector. It is not of
            // unit length, and both sides get it that way.
            l.Direction = {s(rng), s(rng), 0.5f + u(rng)};
            l.Range = 3 + 6 * u(rng);
            // A constant term of at least 0.5 keeps the attenuation's divisor above zero at any
            // distance.
            l.Attenuation0 = 0.5f + u(rng);
            l.Attenuation1 = 0.3f * u(rng);
            l.Attenuation2 = 0.05f * u(rng);
            l.Theta = 0.3f + u(rng);
            // The outer cone is at least 0.2 radians wider than the inner one, so the falloff
            // between them never divides by zero. The largest value, 1.3 + 0.2 + 1 = 2.5, stays
            // below pi.
            l.Phi = l.Theta + 0.2f + u(rng);
            l.Falloff = 0.5f + 2 * u(rng);
            ASSERT_EQ(d->SetLight(i, &l), D3D_OK);
            ASSERT_EQ(d->LightEnable(i, 1), D3D_OK);
            const float att[3] = {l.Attenuation0, l.Attenuation1, l.Attenuation2};
            js << (i ? ", " : "") << "{\"type\": " << l.Type << ", \"diffuse\": " << Vec(&l.Diffuse.r, 3)
               << ", \"specular\": " << Vec(&l.Specular.r, 3) << ", \"ambient\": " << Vec(&l.Ambient.r, 3)
               << ", \"pos\": " << Vec(&l.Position.x, 3) << ", \"dir\": " << Vec(&l.Direction.x, 3)
               << ", \"range\": " << l.Range << ", \"att\": " << Vec(att, 3) << ", \"theta\": " << l.Theta
               << ", \"phi\": " << l.Phi << ", \"falloff\": " << l.Falloff << "}";
        }
        js << "], \"vertices\": [";
        struct V {
            float p[3], n[3];
        };
        std::vector<V> verts(N);
        for (uint32_t i = 0; i < N; ++i) {
            // The shift by -0.5 turns most normals towards the viewer at the origin, since the
            // vertices lie at z 3 to 5; some still face away and test the unlit side.
            float n[3] = {s(rng), s(rng), s(rng) - 0.5f};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            verts[i] = {{2 * s(rng), 2 * s(rng), 3 + 2 * u(rng)}, {n[0] / len, n[1] / len, n[2] / len}};
            js << (i ? ", " : "") << "{\"p\": " << Vec(verts[i].p, 3) << ", \"n\": " << Vec(verts[i].n, 3) << "}";
        }
        js << "]}";
        // Each vertex becomes the point of pixel i: a 1 x 1 viewport there and
        // a projection that sends everything to its top left corner.
        D3DMATRIX id{}, proj{};
        for (int i = 0; i < 4; ++i) id.m[i][i] = 1;
        // With the other rows zero, every position times this matrix gives (-1, 1, 0.5, 1), the
        // viewport's top left corner. Lighting works before projection, so it still sees the real
        // positions.
        proj.m[3][0] = -1, proj.m[3][1] = 1, proj.m[3][2] = 0.5f, proj.m[3][3] = 1;
        ASSERT_EQ(d->SetTransform(D3DTS_WORLD, &id), D3D_OK);
        ASSERT_EQ(d->SetTransform(D3DTS_VIEW, &id), D3D_OK);
        ASSERT_EQ(d->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_SPECULARENABLE, 1), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_NORMALIZENORMALS, 1), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_LOCALVIEWER, localViewer), D3D_OK);
        // The vertices carry no colours, so the lit result takes all its colours from the
        // material.
        ASSERT_EQ(d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
        std::vector<float> got[2];
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 shows the diffuse colour; pass 1 black (the texture
            // factor) plus the specular colour the specular add brings.
            ASSERT_EQ(d->SetRenderState(D3DRS_SPECULARENABLE, pass == 1), D3D_OK);
            ASSERT_EQ(d->SetRenderState(D3DRS_TEXTUREFACTOR, 0), D3D_OK);
            ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
            ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG1, pass ? D3DTA_TFACTOR : D3DTA_DIFFUSE), D3D_OK);
            ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
            ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
            for (uint32_t i = 0; i < N; ++i) {
                // One viewport for each point, hence one draw call for each vertex: vertex i lands
                // on pixel i, whose four floats start at index i * 4.
                const D3DVIEWPORT9 vp = {i, 0, 1, 1, 0, 1};
                ASSERT_EQ(d->SetViewport(&vp), D3D_OK);
                ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &verts[i], sizeof(V)), D3D_OK);
            }
            ASSERT_EQ(d->GetRenderTargetData(target, copy), D3D_OK);
            const float* f = reinterpret_cast<const float*>(copy->Bits());
            // Copied out at once, because the next pass draws over the same target and reads back
            // into the same surface. The format stores red, green, blue, alpha in that order, as
            // the script prints them.
            got[pass].assign(f, f + N * 4);
        }
        ASSERT_EQ(d->EndScene(), D3D_OK);
        // The reference.
        char in[] = "/tmp/gfxlightXXXXXX";
        // mkstemp writes the final name over the X characters, so the name must be a writable
        // array, and the command below has to be built after this call.
        const int fd = mkstemp(in);
        ASSERT_GE(fd, 0);
        const std::string text = js.str();
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        // Closed before the script starts, which then finds the whole text.
        close(fd);
        const std::string cmd = std::string("python3 " VY_SOURCE_DIR "/Tests/Platform/Gfx/tools/d3dlight.py < ") + in;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        for (uint32_t i = 0; i < N; ++i) {
            float w[7];
            // The first four numbers are the diffuse colour with alpha, the last three the
            // specular colour. If the script cannot start or stops early, the count falls short of
            // seven and the test ends here.
            ASSERT_EQ(fscanf(p, "%f %f %f %f %f %f %f", &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6]), 7)
                << "the reference printed too little";
            // The tolerance is about a twentieth of an 8-bit step (1 / 255 is 0.0039), which is
            // why the target has to be a float one.
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[0][i * 4 + c], w[c], 2e-4f) << "diffuse, vertex " << i << " channel " << c << " viewer " << localViewer;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[1][i * 4 + c], w[4 + c], 2e-4f) << "specular, vertex " << i << " channel " << c << " viewer " << localViewer;
        }
        // The exit status also catches a script that fails after printing all its lines.
        EXPECT_EQ(pclose(p), 0);
        unlink(in);
    }
    target->Release();
    copy->Release();
}

}  // namespace
