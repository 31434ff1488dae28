// Generated vertex shaders against the vs 1.1 interpreter: for a table of
// keys, the outputs of the generated stream on random vertices equal the
// transform, lighting, fog and texture-coordinate results computed here
// from their definitions.
#include "Engine/Dx/DxFfShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "Engine/Dx/Ddi.h"
#include "Tests/Platform/Gfx/GfxVs11.h"

namespace {

using V4 = GfxVs11::V4;
struct V3 {
    float x, y, z;
};
// Small vector helpers for the reference results, so that the expected values do not come from the
// code being tested.
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero; the random ones used here practically never are.
V3 Norm(V3 a) { return a * (1.f / std::sqrt(Dot(a, a))); }
// Pass w as 1 for a point, which adds the row's translation, and as 0 for a direction, which
// leaves it out.
float Dot4(const V4& r, V3 p, float w) { return r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3] * w; }

// A 3x4 affine transform by rows: out_i = rows[i] . (p, 1).
struct Affine {
    V4 r[3];
    V3 Apply(V3 p) const { return {Dot4(r[0], p, 1), Dot4(r[1], p, 1), Dot4(r[2], p, 1)}; }
    // Normals go through the same 3x3 part as positions, without an inverse transpose, so the
    // shader is expected to do likewise.
    V3 Dir(V3 d) const { return {Dot4(r[0], d, 0), Dot4(r[1], d, 0), Dot4(r[2], d, 0)}; }
    // Multiplies b by this one with an implied last row (0, 0, 0, 1). That is why the fourth
    // column starts from b's own translation.
    Affine Then(const Affine& b) const {  // b after this
        Affine o{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = j == 3 ? b.r[i][3] : 0.f;
                for (int k = 0; k < 3; ++k) s += b.r[i][size_t(k)] * r[k][size_t(j)];
                o.r[i][size_t(j)] = s;
            }
        return o;
    }
};

// Holds the inputs in two forms: as constants under their ids for the shader, and as plain
// matrices and distances for Reference(). Both must describe the same scene.
struct Scene {
    // The fixed seed repeats the same numbers in each run, so a failure can be reproduced. Adding
    // or moving a draw of U() changes all later values.
    std::mt19937 rng{7};
    float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    Affine RandomAffine() {
        Affine a{};
        for (auto& row : a.r)
            for (float& f : row) f = U(-1.f, 1.f);
        // Moves the diagonal into the range 1 to 3, which makes a nearly singular matrix, and with
        // it a normal too short to normalise well, unlikely.
        a.r[0][0] += 2.f, a.r[1][1] += 2.f, a.r[2][2] += 2.f;
        return a;
    }
    // Read with at(), so a shader that asks for an id not set here makes the test fail with an
    // exception instead of running on zeros.
    std::map<uint32_t, V4> c;  // shadow array by id
    Affine world, view, bones[6];
    V4 texRows[7][3];  // texture transform rows by stage, kept apart from the shadow ids
    float fogStart = 2, fogEnd = 9, hazeStart = -1, hazeEnd = 4;
    void Set(uint32_t id, V4 v) { c[id] = v; }
    Scene() {
        world = RandomAffine();
        view = RandomAffine();
        for (Affine& b : bones) b = RandomAffine();
        // World then view, in the order in which Reference() applies the two one after the other.
        const Affine wv = world.Then(view);
        for (int i = 0; i < 3; ++i) {
            Set(DX_C_WORLD + uint32_t(i), world.r[i]);
            Set(DX_C_VIEW + uint32_t(i), view.r[i]);
            Set(DX_C_WORLDVIEW + uint32_t(i), wv.r[i]);
        }
        for (uint32_t i = 0; i < 4; ++i) {
            // These matrices are random and unrelated to world and view. A shader that built the
            // position from other matrices would therefore not match.
            Set(DX_C_WVP + i, {U(-1, 1), U(-1, 1), U(-1, 1), U(-1, 1)});
            Set(DX_C_VIEWPROJ + i, {U(-1, 1), U(-1, 1), U(-1, 1), U(-1, 1)});
        }
        Set(DX_C_AMBIENT, {0.1f, 0.2f, 0.3f, 0.6f});
        for (uint32_t i = 0; i < 8; ++i) {
            V3 d = Norm({U(-1, 1), U(-1, 1), U(-1, 1)});
            Set(DX_C_LIGHTDIR + i, {d.x, d.y, d.z, 0});
            Set(DX_C_LIGHTDIRDIFFUSE + i, {U(0, 1), U(0, 1), U(0, 1), 0});
            // The fourth component is the reciprocal of a linear attenuation between 0.05 and 0.5;
            // Reference() inverts it again.
            Set(DX_C_POINTPOS + i, {U(-3, 3), U(-3, 3), U(-3, 3), 1.f / U(0.05f, 0.5f)});
            Set(DX_C_POINTDIFFUSE + i, {U(0, 1), U(0, 1), U(0, 1), U(2, 6)});
        }
        for (uint32_t k = 0; k < 7; ++k)
            for (uint32_t r = 0; r < 3; ++r) {
                texRows[k][r] = {U(-1, 1), U(-1, 1), U(-1, 1), U(-1, 1)};
                Set(DxShadTexTransId(k) + r, texRows[k][r]);
            }
        // With fog from 2 to 9 this is (2, 9, 1/7, 9/7), so the factor can be computed as 9/7 -
        // z/7 without a division.
        Set(DX_C_FOGPARAMS, {fogStart, fogEnd, 1 / (fogEnd - fogStart), fogEnd / (fogEnd - fogStart)});
        // For haze from -1 to 4 this is (-1, 0.1, 0.2, 0.8): the height term becomes 0.8 - 0.2 *
        // height, and 0.1 scales the distance term.
        Set(DX_C_HAZEPARAMS, {hazeStart, 1 / (2 * (hazeEnd - hazeStart)), 1 / (hazeEnd - hazeStart), hazeEnd / (hazeEnd - hazeStart)});
        Set(DX_C_ZHOT, {0, 0.5f, 1, 2});
        Set(DX_C_HALF, {0.5f, 0.5f, 0.5f, 0.5f});
        Set(DX_C_ONE, {1, 1, 1, 1});
        Set(DX_C_CONSTCOLOR, {1, 1, 1, 1});
    }
};

struct Vertex {
    V3 pos, normal;
    V4 diffuse;
    float uv[2][2];
    uint32_t bone;
};

// The expected outputs. Each texMask bit marks a component the shader must write; the others must
// keep the value they had before the run.
struct Expect {
    V4 pos;
    V3 d0, d1;
    float fog;
    bool texWritten[7];
    V4 tex[7];
    uint32_t texMask[7];
};

// The results by their definitions.
Expect Reference(const Scene& s, const DxShadKey& k, const Vertex& v) {
    Expect e{};
    // The bits under 0xE give the kind of position; 6 is the one with a blend weight, which here
    // carries the bone index.
    const bool skinned = (k.fvf & 0xE) == 6;
    // A skinned vertex follows a single bone whose matrix leads straight to world space; no
    // weights are blended.
    const Affine& w = skinned ? s.bones[v.bone] : s.world;
    const V3 p = w.Apply(v.pos);
    const V3 n = Norm(w.Dir(v.normal));
    // A skinned position is already in world space, so it needs just view and projection;
    // otherwise the model position goes through the combined matrix.
    for (uint32_t i = 0; i < 4; ++i)
        e.pos[i] = skinned ? Dot4(s.c.at(DX_C_VIEWPROJ + i), p, 1) : Dot4(s.c.at(DX_C_WVP + i), v.pos, 1);
    // With w equal to z the depth after the division is 1, the farthest there is.
    if (k.farDepth) e.pos[3] = e.pos[2];
    V3 dir{0, 0, 0}, point{0, 0, 0};
    for (uint32_t i = 0; i < k.dirLights; ++i) {
        const V4& d = s.c.at(DX_C_LIGHTDIR + i);
        const V4& col = s.c.at(DX_C_LIGHTDIRDIFFUSE + i);
        // The stored direction is the way the light travels, so it is negated to measure how far
        // the normal faces the light.
        const float f = std::max(-Dot(n, {d[0], d[1], d[2]}), 0.f);
        dir = {dir.x + f * col[0], dir.y + f * col[1], dir.z + f * col[2]};
    }
    for (uint32_t j = 0; j < k.pointLights; ++j) {
        const V4& lp = s.c.at(DX_C_POINTPOS + j);
        const V4& col = s.c.at(DX_C_POINTDIFFUSE + j);
        const V3 l = V3{lp[0], lp[1], lp[2]} - p;
        const float d = std::sqrt(Dot(l, l));
        // Beyond the range the light gives nothing. Within it the factor is the cosine over
        // distance times attenuation: at distance 2 with attenuation 0.25 it is doubled, as there
        // is no upper limit.
        const float f = d < col[3] ? std::max(Dot(n, l * (1 / d)), 0.f) / (d * (1 / lp[3])) : 0.f;
        point = {point.x + f * col[0], point.y + f * col[1], point.z + f * col[2]};
    }
    const V4& amb = s.c.at(DX_C_AMBIENT);
    e.d0 = {dir.x + point.x + amb[0], dir.y + point.y + amb[1], dir.z + point.z + amb[2]};
    // The second colour of a dual-light key leaves out the directional lights but keeps the
    // ambient.
    e.d1 = {point.x + amb[0], point.y + amb[1], point.z + amb[2]};
    // With no lights at all the vertex colour is passed on, without the ambient.
    if (k.dirLights + k.pointLights == 0) e.d0 = {v.diffuse[0], v.diffuse[1], v.diffuse[2]};
    const float z = s.view.Apply(p).z;
    const float linear = (s.fogEnd - z) / (s.fogEnd - s.fogStart);
    if (k.hazeMode == 0) e.fog = linear;
    if (k.hazeMode == 1) {
        const float height = (s.hazeEnd - p.z) / (s.hazeEnd - s.hazeStart);
        // Takes the thinner of the two factors but not less than a term falling with distance. For
        // view depth 5 and world height 3 the factors are 0.571 and 0.2, the floor is 0.5, so the
        // result is 0.5.
        e.fog = std::max(std::min(linear, height), 1 - z / (2 * (s.hazeEnd - s.hazeStart)));
    }
    const V3 camN = Norm(s.view.Dir(n));
    const V3 camP = s.view.Apply(p);
    // The camera is the origin of view space, so this is the direction from the vertex back to it.
    const V3 eye = Norm(camP) * -1.f;
    const V3 refl = camN * (2 * Dot(camN, eye)) - eye;
    const uint32_t sets = (k.fvf >> 8) & 0xF;
    int last = -1;
    for (uint32_t t = 0; t < 7; ++t) {
        const uint32_t src = k.texSource[t], fl = k.texFlags[t];
        // A stage that names a coordinate set the vertex lacks is left out; generated sources
        // start at 0x10000 and are exempt.
        if (src < 0x10000 && src >= sets) continue;
        // Stages left out below a used one get (1, 1), so the written outputs have no gap. Stages
        // left out after the last used one remain unwritten.
        for (int j = last + 1; j < int(t); ++j) {
            e.texWritten[j] = true;
            e.tex[j] = {1, 1, 0, 0};
            e.texMask[j] = 3;
        }
        last = int(t);
        e.texWritten[t] = true;
        V4 g;
        const bool generated = src >= 0x10000;
        if (!generated)
            g = {v.uv[src][0], v.uv[src][1], 0, 0};
        else {
            const V3 x = src == 0x10000 ? camN : src == 0x20000 ? camP : refl;
            g = {x.x, x.y, x.z, src == 0x20000 ? camP.z : 0};
        }
        // Without flags the coordinates pass untransformed, and only two components are written.
        if (fl == 0) {
            e.tex[t] = g;
            e.texMask[t] = 3;
            continue;
        }
        const bool three = generated || (fl & 0xFF) >= 3;
        // Three coordinates are extended to (x, y, z, 1), two to (u, v, 1, 1), so for a pair both
        // the third and the fourth column of the matrix act as an offset.
        if (three)
            g[3] = 1;
        else
            g[2] = g[3] = 1;
        auto row = [&](uint32_t r) {
            const V4& m = s.texRows[t][r];
            return g[0] * m[0] + g[1] * m[1] + g[2] * m[2] + g[3] * m[3];
        };
        e.tex[t] = {row(0), row(1), 0, 0};
        e.texMask[t] = 3;
        // Flag 0x100 asks for projected coordinates: the third row goes into both z and w, where w
        // serves as the divisor.
        if (three && (fl & 0x100)) {
            e.tex[t][2] = e.tex[t][3] = row(2);
            e.texMask[t] = 15;
        }
    }
    return e;
}

// Stage s takes coordinate set s unless a case changes it. With a vertex of one set, stages 1 to 6
// thus drop out by themselves.
DxShadKey Key(uint32_t fvf, uint32_t haze, uint32_t dir, uint32_t point, uint32_t dual = 0) {
    DxShadKey k{};
    k.fvf = fvf;
    k.hazeMode = haze;
    k.dirLights = dir;
    k.pointLights = point;
    k.dualLight = dual;
    for (uint32_t s = 0; s < 7; ++s) k.texSource[s] = s;
    k.vertexProgram = -1;
    return k;
}

// The tolerance has a fixed and a relative part: about 0.0002 near zero and 0.0022 at 10. A result
// that is not a number fails.
bool Close(float got, float want) { return std::fabs(got - want) <= 2e-4f + 2e-4f * std::fabs(want); }

TEST(DxFfShader, GeneratedShadersMatchTheirDefinitionsOnTheInterpreter) {
    struct Case {
        const char* what;
        DxShadKey key;
        uint32_t caps;
    };
    // Mixes all three generated sources with plain sets, projected and not, on a vertex with two
    // sets. Stage 6 still names set 6 and so stays unwritten.
    DxShadKey gen = Key(0x2 | 0x10 | 0x200, 0, 1, 0);
    gen.texSource[0] = 0x10000, gen.texFlags[0] = 3;
    gen.texSource[1] = 0x20000, gen.texFlags[1] = 0x103;
    gen.texSource[2] = 0x30000, gen.texFlags[2] = 3;
    gen.texSource[3] = 1, gen.texFlags[3] = 0;
    gen.texSource[4] = 0, gen.texFlags[4] = 2;  // rows of their own, clear of the fog constants
    gen.texSource[5] = 0x30000, gen.texFlags[5] = 0x103;
    gen.farDepth = 1;
    DxShadKey skip = Key(0x2 | 0x40 | 0x100, 2, 0, 0);
    skip.texSource[2] = 0, skip.texFlags[2] = 2;  // stage 1 has no set: it gets (1, 1)
    DxShadKey skinGen = Key(0x6 | 0x10 | 0x100, 1, 2, 1);
    skinGen.texSource[0] = 0x30000, skinGen.texFlags[0] = 3;
    skinGen.texSource[1] = 0x20000, skinGen.texFlags[1] = 3;
    const Case cases[] = {
        {"unlit, vertex colour, no fog", Key(0x2 | 0x40 | 0x100, 2, 0, 0), 0},
        {"two directional lights, fog", Key(0x2 | 0x10 | 0x100, 0, 2, 0), 0},
        {"dual light, three point lights, haze", Key(0x2 | 0x10 | 0x40 | 0x200, 1, 1, 3, 1), 0},
        {"eight of each", Key(0x2 | 0x10 | 0x100, 0, 8, 0), 0},
        {"skinned, four-byte indices", Key(0x6 | 0x10 | 0x100, 0, 1, 1), 0x1000000},
        {"skinned, colour indices, haze", Key(0x6 | 0x10 | 0x100, 1, 0, 2, 1), 0},
        {"generated coordinates, far depth", gen, 0},
        {"skinned generated coordinates", skinGen, 0x1000000},
        {"a skipped stage", skip, 0},
    };
    Scene s;
    for (const Case& c : cases) {
        std::vector<uint32_t> tokens;
        DxShadConstList list;
        uint32_t usage = 0;
        ASSERT_EQ(DxShadAsmBuild(c.caps, c.key, true, &tokens, &list, &usage, nullptr), 1u) << c.what;
        for (int n = 0; n < 24; ++n) {
            Vertex v{};
            v.pos = {s.U(-2, 2), s.U(-2, 2), s.U(-2, 2)};
            v.normal = {s.U(-1, 1), s.U(-1, 1), s.U(-1, 1)};
            v.diffuse = {s.U(0, 1), s.U(0, 1), s.U(0, 1), s.U(0, 1)};
            for (auto& uv : v.uv) uv[0] = s.U(-1, 1), uv[1] = s.U(-1, 1);
            // Goes through the six bones in turn, four vertices each over the 24 runs.
            v.bone = uint32_t(n % 6);
            GfxVs11 cpu;
            // The scale turns the vertex's index into a register offset, three registers per bone.
            // A colour byte arrives divided by 255, so 768 gives slightly more than three per
            // bone: bone 5 yields 15.06, which the address register floors to 15.
            const float scale = (c.caps & 0x1000000) ? 3.f : 768.f;
            // Loads the registers as the shader's own list assigns them. The bone scale depends on
            // the capability of the case, so it is not kept in the scene.
            for (const DxShadConst& k : list)
                cpu.c[k.reg] = k.id == DX_C_BONESCALE ? V4{scale, scale, scale, scale} : s.c.at(k.id);
            // The six bones fill registers 75 to 92, the base at which the generated code must
            // look for them.
            for (uint32_t b = 0; b < 6; ++b)
                for (uint32_t r = 0; r < 3; ++r) cpu.c[75 + 3 * b + r] = s.bones[b].r[r];
            cpu.v[0] = {v.pos.x, v.pos.y, v.pos.z, 1};
            // Four-byte indices arrive as whole numbers with the first in x. In a colour the
            // lowest byte is blue, which arrives in z.
            cpu.v[2] = (c.caps & 0x1000000) ? V4{float(v.bone), 0, 0, 0} : V4{0, 0, float(v.bone) / 255.f, 0};
            cpu.v[3] = {v.normal.x, v.normal.y, v.normal.z, 1};
            cpu.v[5] = v.diffuse;
            cpu.v[7] = {v.uv[0][0], v.uv[0][1], 0, 1};
            cpu.v[8] = {v.uv[1][0], v.uv[1][1], 0, 1};
            // Lies far outside any expected result, so an output that still holds it was not
            // written.
            const float unset = -1234.f;
            for (auto& t : cpu.oT) t = {unset, unset, unset, unset};
            cpu.oFog = {unset, unset, unset, unset};
            cpu.oD[1] = {unset, unset, unset, unset};
            cpu.Run(tokens);
            const Expect e = Reference(s, c.key, v);
            for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(Close(cpu.oPos[i], e.pos[i])) << c.what << " oPos." << i;
            const float d0[3] = {e.d0.x, e.d0.y, e.d0.z}, d1[3] = {e.d1.x, e.d1.y, e.d1.z};
            for (uint32_t i = 0; i < 3; ++i) {
                EXPECT_TRUE(Close(cpu.oD[0][i], d0[i])) << c.what << " oD0." << i << " " << cpu.oD[0][i] << " vs " << d0[i];
                if (c.key.dualLight) {
                    EXPECT_TRUE(Close(cpu.oD[1][i], d1[i])) << c.what << " oD1." << i;
                }
            }
            if (c.key.dirLights + c.key.pointLights) {
                // Compared exactly, since the alpha is copied and not computed.
                EXPECT_EQ(cpu.oD[0][3], s.c.at(DX_C_AMBIENT)[3]) << c.what << ": the lit alpha is the ambient's";
            }
            // Without dual light the second colour must not be written at all.
            if (!c.key.dualLight) {
                EXPECT_EQ(cpu.oD[1][0], unset) << c.what;
            }
            // Haze mode 2 means no fog, so the fog output must be left alone.
            if (c.key.hazeMode == 2) {
                EXPECT_EQ(cpu.oFog[0], unset) << c.what;
            } else {
                EXPECT_TRUE(Close(cpu.oFog[0], e.fog)) << c.what << " fog " << cpu.oFog[0] << " vs " << e.fog;
            }
            for (uint32_t t = 0; t < 7; ++t) {
                if (!e.texWritten[t]) {
                    EXPECT_EQ(cpu.oT[t][0], unset) << c.what << " oT" << t;
                    continue;
                }
                for (uint32_t i = 0; i < 4; ++i) {
                    // Components outside the mask are checked too: writing more than needed counts
                    // as an error.
                    if (e.texMask[t] & (1u << i)) {
                        EXPECT_TRUE(Close(cpu.oT[t][i], e.tex[t][i]))
                            << c.what << " oT" << t << "." << i << " " << cpu.oT[t][i] << " vs " << e.tex[t][i];
                    } else {
                        EXPECT_EQ(cpu.oT[t][i], unset) << c.what << " oT" << t << "." << i;
                    }
                }
            }
        }
    }
}

TEST(DxFfShader, HazeNeverFallsBelowItsDistanceTerm) {
    Scene s;
    const DxShadKey k = Key(0x2 | 0x10, 1, 0, 0);
    std::vector<uint32_t> tokens;
    DxShadConstList list;
    ASSERT_EQ(DxShadAsmBuild(0, k, false, &tokens, &list, nullptr, nullptr), 1u);
    for (int n = 0; n < 64; ++n) {
        GfxVs11 cpu;
        for (const DxShadConst& c : list) cpu.c[c.reg] = s.c.at(c.id);
        // The range is wider than in the test above because the floor takes over from the linear
        // fog only beyond a view depth of about 6.7, where 9/7 - z/7 drops below 1 - z/10.
        const V3 p{s.U(-8, 8), s.U(-8, 8), s.U(-8, 8)};
        cpu.v[0] = {p.x, p.y, p.z, 1};
        cpu.Run(tokens);
        const float z = s.view.Apply(s.world.Apply(p)).z;
        // The small slack allows for rounding when the floor itself is the result.
        EXPECT_GE(cpu.oFog[0] + 1e-5f, 1 - z / (2 * (s.hazeEnd - s.hazeStart)));
    }
}

}  // namespace
